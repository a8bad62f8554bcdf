/*
 * Tests how adapter discovery picks a drive: which node files become candidates, how an inquiry
 * reply is judged and what a scan leaves behind. The identification tests put a FakeAdapter
 * straight into Device().AdapterHandle, while the scan tests go through a temporary node folder
 * and an emulator opener switched on by KESTRUM_ADAPTER. Results are read back from the shared
 * Device() state, the AdapterInfo signal and the collected log lines. That state and the variable
 * belong to the whole process, so init() and cleanup() put them in order around each test.
 */
#include "device/adapter_discovery.h"
#include "device/device_events.h"
#include "device/device_state.h"
#include "device/transport.h"
#include "fake_adapter.h"
#include "log_listener.h"
#include "test_home.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <unistd.h>

class AdapterDiscoveryTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void identify_data();
    void identify();
    void inquiryFailureRejects();
    void candidatesInNumberOrder();
    void emulatorOnlyWhenAsked();
    void scanSkipsForeignDriveAndKeepsAdapter();
    void scanWithoutAdapter();
    void unopenableNodeLoggedOncePerRun_data();
    void unopenableNodeLoggedOncePerRun();

private:
    std::unique_ptr<TestHome> home;
    // Scanned as Device().NodeFolder. cleanup() leaves it alone; the next init() replaces it,
    // which deletes the old folder.
    std::unique_ptr<QTemporaryDir> nodes;
};

void AdapterDiscoveryTest::init() {
    home = std::make_unique<TestHome>();
    nodes = std::make_unique<QTemporaryDir>();
    Device().NodeFolder = nodes->path();
    qunsetenv("KESTRUM_ADAPTER");
    SetEmulatorOpener(nullptr);
}

void AdapterDiscoveryTest::cleanup() {
    SetEmulatorOpener(nullptr);
    qunsetenv("KESTRUM_ADAPTER");
    home.reset();
}

// Apart from the empty vendor, the text fields have their INQUIRY widths of 8, 16 and 4 bytes.
// Kind 2 goes with the rejected replies, 1 with the Lite ones and 0 with the other accepted ones.
// An empty kindLine means that the last log line is not compared.
void AdapterDiscoveryTest::identify_data() {
    QTest::addColumn<QByteArray>("vendor");
    QTest::addColumn<QByteArray>("product");
    QTest::addColumn<QByteArray>("revision");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("boot");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("kindLine");

    // The expected info keeps the vendor's padding but drops the product's: eight characters of
    // vendor, "Quadrel", six blanks, then the revision.
    QTest::newRow("full") << QByteArray("Zorvex  ") << QByteArray("Quadrel         ") << QByteArray("B00D")
                          << 1 << 0 << 0 << "Zorvex  Quadrel      B00D"
                          << "";
    QTest::newRow("lower case with blanks")
        << QByteArray("zorvex  ") << QByteArray("Quadrel         ") << QByteArray("B00D") << 1 << 0 << 0
        << "zorvex  Quadrel      B00D"
        << "";
    // The first six letters match, but the seventh counts too, so a vendor that merely begins with
    // the name is rejected.
    QTest::newRow("one letter more") << QByteArray("Zorvexx ") << QByteArray("Quadrel         ")
                                     << QByteArray("B00D") << 0 << 2 << 0 << ""
                                     << "";
    QTest::newRow("foreign") << QByteArray("ATA     ") << QByteArray("Generic Disk    ") << QByteArray("1.00")
                             << 0 << 2 << 0 << ""
                             << "";
    QTest::newRow("empty vendor") << QByteArray("") << QByteArray("Quadrel         ") << QByteArray("B00D")
                                  << 0 << 2 << 0 << ""
                                  << "";
    QTest::newRow("lite") << QByteArray("Zorvex  ") << QByteArray("Quadrel  Lite   ") << QByteArray("C001")
                          << 1 << 1 << 0 << "Zorvex  Quadrel  Lite      C001"
                          << "Found Lite";
    // One blank instead of two between the words loses the Lite kind. The reply is still accepted
    // as kind 0, and since C001 is also the revision of the row above, the revision does not
    // decide the kind.
    QTest::newRow("lite in other bytes")
        << QByteArray("Zorvex  ") << QByteArray("Quadrel Lite    ") << QByteArray("C001") << 1 << 0 << 0
        << "Zorvex  Quadrel Lite      C001"
        << "";
    // An unrelated product is accepted from this vendor, and the info shows a fixed name with the
    // revision instead of the reply's own vendor and product.
    QTest::newRow("korlan boot") << QByteArray("KORLAN  ") << QByteArray("Anything        ")
                                 << QByteArray("B00D") << 1 << 0 << 1 << "Zorvex ChipBoot B00D"
                                 << "";
    QTest::newRow("upper case boot") << QByteArray("ZORVEX  ") << QByteArray("Quadrel         ")
                                     << QByteArray("B00D") << 1 << 0 << 1 << "Zorvex ChipBoot B00D"
                                     << "";
    // Vendor and product are those of the "full" row; the revision alone turns this one into boot
    // code.
    QTest::newRow("boot by revision") << QByteArray("Zorvex  ") << QByteArray("Quadrel         ")
                                      << QByteArray("CB01") << 1 << 0 << 1 << "Zorvex ChipBoot CB01"
                                      << "";
    QTest::newRow("bravolt boot code") << QByteArray("BRAVOLT ") << QByteArray("BootCode        ")
                                       << QByteArray("C001") << 1 << 1 << 1 << "Zorvex ChipBoot C001"
                                       << "Under Lite BootCode";
    QTest::newRow("bravolt without boot code")
        << QByteArray("BRAVOLT ") << QByteArray("Quadrel  Lite   ") << QByteArray("C001") << 1 << 1 << 0
        << "BRAVOLT Quadrel  Lite      C001"
        << "Found Lite";
    QTest::newRow("CB in the product of another vendor is no boot code")
        << QByteArray("Zorvex  ") << QByteArray("CBQuadrel       ") << QByteArray("B00D") << 1 << 0 << 0
        << "Zorvex  CBQuadrel      B00D"
        << "";
}

void AdapterDiscoveryTest::identify() {
    QFETCH(QByteArray, vendor);
    QFETCH(QByteArray, product);
    QFETCH(QByteArray, revision);
    QFETCH(int, result);
    QFETCH(int, kind);
    QFETCH(int, boot);
    QFETCH(QString, info);
    QFETCH(QString, kindLine);
    LogListener listener;
    QSignalSpy infos(&DeviceNotifier(), &DeviceEvents::AdapterInfo);
    auto fake = std::make_shared<FakeAdapter>();
    fake->SetInquiry(vendor, product, revision);
    Device().AdapterHandle = fake;
    // Start values that a rejection must overwrite: it has to end with kind 2 and boot code 0, so
    // leftovers of an earlier adapter would show.
    Device().AdapterKind = 0;
    Device().AdapterBootCode = 1;

    QCOMPARE(IdentifyAdapter(), static_cast<Success>(result));
    QCOMPARE(int(Device().AdapterKind), kind);
    QCOMPARE(int(Device().AdapterBootCode), boot);
    // The INQUIRY asks for 0x24 = 36 bytes: 8 of header, 8 of vendor, 16 of product and 4 of
    // revision. The transfer length must agree with that count.
    QCOMPARE(CdbBytes(fake->log[0].cdb), Hex("12 00 00 00 24 00 00 00 00 00 00 00"));
    QCOMPARE(fake->log[0].length, 36u);
    QCOMPARE(fake->log[0].dir, DataDirection::In);
    const QStringList lines = listener.Take();
    // The vendor is logged for rejected replies as well, and only seven of its eight bytes are
    // shown.
    QCOMPARE(lines.mid(0, 2), (QStringList{"sDevice", QString::fromLatin1(vendor.left(7))}));
    if (result == 1) {
        QCOMPARE(Device().AdapterVersionText, QString::fromLatin1(revision));
        QCOMPARE(lines.mid(2, 2), (QStringList{"sDeviceVer", QString::fromLatin1(revision)}));
        QCOMPARE(infos.size(), 1);
        QCOMPARE(infos[0][0].toString(), info);
    } else {
        QCOMPARE(infos.size(), 0);
        QCOMPARE(lines.size(), 2);
    }
    if (!kindLine.isEmpty())
        QCOMPARE(lines.last(), kindLine);
}

// A failed command and a missing handle end in the same refusal. Kind 2 keeps the failure apart
// from kind 0, which is a valid adapter.
void AdapterDiscoveryTest::inquiryFailureRejects() {
    auto fake = std::make_shared<FakeAdapter>();
    fake->failAt = 1;
    Device().AdapterHandle = fake;
    QCOMPARE(IdentifyAdapter(), Success::Failed);
    QCOMPARE(Device().AdapterKind, uint8_t(2));
    Device().AdapterHandle.reset();
    QCOMPARE(IdentifyAdapter(), Success::Failed);
}

void AdapterDiscoveryTest::candidatesInNumberOrder() {
    // Sorted as text, sg10 would come before sg2. sda and sg1x must drop out, as they are not "sg"
    // followed by digits alone.
    for (const char* name : {"sg10", "sg2", "sg0", "sda", "sg1x"}) {
        QFile file(nodes->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(AdapterCandidates(),
             (QStringList{nodes->filePath("sg0"), nodes->filePath("sg2"), nodes->filePath("sg10")}));
    // sg11 to sg39 join sg0, sg2 and sg10, which makes 32 nodes. The list stops at number 30, so
    // 0, 2 and the 21 numbers from 10 to 30 remain, 23 in all.
    for (int i = 11; i < 40; ++i) {
        QFile file(nodes->filePath(QString("sg%1").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QStringList candidates = AdapterCandidates();
    QCOMPARE(candidates.size(), 23);
    QCOMPARE(candidates.last(), nodes->filePath("sg30"));
}

// The variable must name the emulator and an opener must be registered; one without the other
// gives an empty list. The variable's text itself becomes the candidate, which keeps the Lite
// variant apart.
void AdapterDiscoveryTest::emulatorOnlyWhenAsked() {
    QVERIFY(AdapterCandidates().isEmpty());
    qputenv("KESTRUM_ADAPTER", "emulator");
    QVERIFY(AdapterCandidates().isEmpty()); // no opener registered
    SetEmulatorOpener([](const QString&) { return std::make_shared<FakeAdapter>(); });
    QCOMPARE(AdapterCandidates(), QStringList{"emulator"});
    qputenv("KESTRUM_ADAPTER", "emulator-lite");
    QCOMPARE(AdapterCandidates(), QStringList{"emulator-lite"});
    qputenv("KESTRUM_ADAPTER", "/dev/sg0");
    QVERIFY(AdapterCandidates().isEmpty());
}

void AdapterDiscoveryTest::scanSkipsForeignDriveAndKeepsAdapter() {
    // A node that is no SCSI device refuses SG_IO; it is closed and the scan goes on.
    QFile node(nodes->filePath("sg0"));
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    // A weak pointer does not keep the fake alive, so it expires once the scan has let go of the
    // last reference.
    std::weak_ptr<FakeAdapter> opened;
    qputenv("KESTRUM_ADAPTER", "emulator");
    // The lambda refers to a local of this test. It is replaced further down, or by cleanup()
    // after an early return, so it does not outlive its use.
    SetEmulatorOpener([&](const QString&) {
        auto fake = std::make_shared<FakeAdapter>();
        fake->SetInquiry("ATA     ", "Generic Disk    ", "1.00");
        opened = fake;
        return fake;
    });
    LogListener listener;
    QCOMPARE(ScanAdapterDrives(), Success::Failed);
    QVERIFY(!Device().AdapterHandle);
    QVERIFY(opened.expired());
    const QStringList lines = listener.Take();
    QCOMPARE(lines.count("emulator"), 1);
    QCOMPARE(lines.count(nodes->filePath("sg0")), 1);
    QVERIFY(lines.contains("ErrorCode=25")); // ENOTTY from a plain file

    SetEmulatorOpener([](const QString&) { return std::make_shared<FakeAdapter>(); });
    QCOMPARE(ScanAdapterDrives(), Success::Done);
    QVERIFY(Device().AdapterHandle);
    QCOMPARE(Device().AdapterHandle->Path(), QString("fake"));
    QCOMPARE(Device().AdapterKind, uint8_t(0));
    // Take() returns the lines since the listener was created, so those of the first scan are cut
    // off before counting.
    QCOMPARE(listener.Take().mid(lines.size()).count("emulator"), 2); // tried, then found
}

// A handle from earlier must not survive a scan that finds nothing. Here there is no candidate at
// all, so the scan itself has to drop it.
void AdapterDiscoveryTest::scanWithoutAdapter() {
    Device().AdapterHandle = std::make_shared<FakeAdapter>();
    QCOMPARE(ScanAdapterDrives(), Success::Failed);
    QVERIFY(!Device().AdapterHandle);
}

void AdapterDiscoveryTest::unopenableNodeLoggedOncePerRun_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::newRow("no permission") << "no permission" << EACCES;
    QTest::newRow("dangling link") << "dangling link" << ENOENT;
}

void AdapterDiscoveryTest::unopenableNodeLoggedOncePerRun() {
    QFETCH(QString, kind);
    QFETCH(int, error);
    const QString node = nodes->filePath("sg3");
    if (kind == "no permission") {
        if (::geteuid() == 0)
            QSKIP("root opens a node whatever its mode");
        QFile file(node);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(file.setPermissions(QFile::Permissions()));
    } else {
        // The target does not exist, so the folder entry is there but opening it gives ENOENT.
        QVERIFY(QFile::link(nodes->filePath("gone"), node));
    }
    // A node that opens but is no adapter is no open failure and is not reported.
    QFile plain(nodes->filePath("sg1"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Neither an unreadable node nor a dangling link may drop out of the list; the failure to open
    // is left for the scan to report.
    QCOMPARE(AdapterCandidates(), (QStringList{nodes->filePath("sg1"), node}));

    const QString expected =
        QString("Cannot open %1: %2").arg(node, QString::fromLocal8Bit(std::strerror(error)));
    LogListener listener;
    QCOMPARE(ScanAdapterDrives(), Success::Failed);
    QCOMPARE(ScanAdapterDrives(), Success::Failed);
    QStringList lines = listener.Take();
    QCOMPARE(lines.count(node), 2); // tried on both scans
    QCOMPARE(lines.filter("Cannot open").size(), 1);
    QCOMPARE(lines.count(expected), 1);

    // The memory is program state: a fresh run reports the node again.
    ResetDeviceState();
    Device().NodeFolder = nodes->path();
    QCOMPARE(ScanAdapterDrives(), Success::Failed);
    lines = listener.Take();
    // Take() still includes the lines from before the reset, so two means one report per run.
    QCOMPARE(lines.count(expected), 2);
}

QTEST_GUILESS_MAIN(AdapterDiscoveryTest)
#include "tst_adapter_discovery.moc"
