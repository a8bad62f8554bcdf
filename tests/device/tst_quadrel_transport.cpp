#include "app/app_state.h"
#include "base/base_state.h"
#include "device/device_state.h"
#include "device/quadrel_transport.h"
#include "device/vendor_commands.h"
#include "fake_adapter.h"
#include "log_listener.h"
#include "parameters/parameters_state.h"
#include "test_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

class QuadrelTransportTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void noAdapterSendsNothing_data();
    void noAdapterSendsNothing();
    void dataInChangesExactlyLength_data();
    void dataInChangesExactlyLength();
    void dataOutSendsCallerBytes();
    void lengthZeroLeavesBuffer();
    void deviceStatusIsPassedOnWithData();
    void everyStatusByteIsKept_data();
    void everyStatusByteIsKept();
    void refusedRequestLogsErrorCode_data();
    void refusedRequestLogsErrorCode();
    void overlongLengthIsRefused_data();
    void overlongLengthIsRefused();
    void pumpsWhileReadingIcInfo();
    void litePausePumpsAfterEveryDirectCommand();
    void bufferedNeverPumps();
    void litePauseWaitsItsTimeInOneSleep();
    void longWaitServesEventsAsTheyComeDue();

private:
    std::unique_ptr<TestHome> home;
    std::shared_ptr<FakeAdapter> fake;
};

using Sender = ScsiStatus (*)(const Cdb&, uint8_t*, uint32_t, uint8_t, uint32_t);
Q_DECLARE_METATYPE(Sender)
Q_DECLARE_METATYPE(ScsiStatus)

void QuadrelTransportTest::init() {
    home = std::make_unique<TestHome>();
    fake = std::make_shared<FakeAdapter>();
    Device().AdapterHandle = fake;
    Device().AdapterKind = 0;
}

void QuadrelTransportTest::cleanup() {
    fake.reset();
    home.reset();
}

void QuadrelTransportTest::noAdapterSendsNothing_data() {
    QTest::addColumn<Sender>("send");
    QTest::newRow("direct") << Sender(&SendCdbDirect);
    QTest::newRow("buffered") << Sender(&SendCdbBuffered);
}

void QuadrelTransportTest::noAdapterSendsNothing() {
    QFETCH(Sender, send);
    LogListener listener;
    Device().AdapterHandle.reset();
    std::array<uint8_t, 4> buffer{1, 2, 3, 4};
    QCOMPARE(send(InquiryBlock(), buffer.data(), 4, kDataIn, 7), ScsiStatus::CheckCondition);
    QCOMPARE(buffer, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    QVERIFY(fake->log.empty());
    QVERIFY(listener.Take().isEmpty());
}

void QuadrelTransportTest::dataInChangesExactlyLength_data() {
    QTest::addColumn<Sender>("send");
    QTest::newRow("direct") << Sender(&SendCdbDirect);
    QTest::newRow("buffered") << Sender(&SendCdbBuffered);
}

void QuadrelTransportTest::dataInChangesExactlyLength() {
    QFETCH(Sender, send);
    fake->hook = [](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
        std::fill(data.begin(), data.end(), 0x5A);
        return 0;
    };
    std::array<uint8_t, 8> buffer;
    buffer.fill(0xEE);
    QCOMPARE(send(RegisterBlock(0x80080010, 1, false), buffer.data(), 4, kDataIn, 7), ScsiStatus::Good);
    QCOMPARE(buffer, (std::array<uint8_t, 8>{0x5A, 0x5A, 0x5A, 0x5A, 0xEE, 0xEE, 0xEE, 0xEE}));
    QCOMPARE(fake->log.size(), size_t(1));
    QCOMPARE(fake->log[0].dir, DataDirection::In);
    QCOMPARE(fake->log[0].length, 4u);
    QCOMPARE(fake->lastTimeoutMs, 7000u);
}

void QuadrelTransportTest::dataOutSendsCallerBytes() {
    std::array<uint8_t, 4> buffer{0x11, 0x22, 0x33, 0x44};
    QCOMPARE(SendCdbDirect(RegisterBlock(0x80080010, 2, true), buffer.data(), 4, kDataOut), ScsiStatus::Good);
    QCOMPARE(fake->log[0].out, Hex("11 22 33 44"));
    QCOMPARE(fake->log[0].dir, DataDirection::Out);
    std::vector<uint8_t> image(4096, 0xA5);
    QCOMPARE(SendCdbBuffered(SettingImageBlock(kAccessWrite, 0), image.data(), 4096, kDataOut),
             ScsiStatus::Good);
    QCOMPARE(fake->log[1].out, QByteArray(4096, char(0xA5)));
}

void QuadrelTransportTest::lengthZeroLeavesBuffer() {
    fake->hook = [](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
        std::fill(data.begin(), data.end(), 0x5A);
        return 0;
    };
    std::array<uint8_t, 4> buffer{9, 9, 9, 9};
    QCOMPARE(SendCdbDirect(LinkOpenBlock(), buffer.data(), 0, kDataIn), ScsiStatus::Good);
    QCOMPARE(buffer, (std::array<uint8_t, 4>{9, 9, 9, 9}));
    QCOMPARE(fake->log[0].length, 0u);
}

void QuadrelTransportTest::deviceStatusIsPassedOnWithData() {
    fake->hook = [](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
        data[0] = 0x77;
        return 2;
    };
    std::array<uint8_t, 4> buffer{};
    QCOMPARE(SendCdbDirect(RegisterBlock(0x80080000, 1, false), buffer.data(), 4, kDataIn),
             ScsiStatus::CheckCondition);
    QCOMPARE(buffer[0], uint8_t(0x77));
    buffer.fill(0);
    QCOMPARE(SendCdbBuffered(ChipBufferBlock(false, 0, 4), buffer.data(), 4, kDataIn),
             ScsiStatus::CheckCondition);
    QCOMPARE(buffer[0], uint8_t(0x77));
}

void QuadrelTransportTest::everyStatusByteIsKept_data() {
    QTest::addColumn<Sender>("send");
    QTest::addColumn<int>("status");
    // Busy and reservation conflict are failures of their own, not the "no adapter" status 2.
    for (const int status : {0x08, 0x18, 0x28}) {
        QTest::addRow("direct %02X", status) << Sender(&SendCdbDirect) << status;
        QTest::addRow("buffered %02X", status) << Sender(&SendCdbBuffered) << status;
    }
}

void QuadrelTransportTest::everyStatusByteIsKept() {
    QFETCH(Sender, send);
    QFETCH(int, status);
    fake->hook = [status](const Cdb&, std::span<uint8_t>, DataDirection) -> std::optional<uint8_t> {
        return uint8_t(status);
    };
    std::array<uint8_t, 4> buffer{};
    const ScsiStatus got = send(RegisterBlock(0x80080000, 1, false), buffer.data(), 4, kDataIn, 7);
    QCOMPARE(got, ScsiStatusFromByte(uint8_t(status)));
    QCOMPARE(int(StatusByte(got)), status);
    QVERIFY(!IsGood(got));
}

void QuadrelTransportTest::refusedRequestLogsErrorCode_data() {
    QTest::addColumn<Sender>("send");
    QTest::addColumn<int>("error");
    QTest::newRow("direct, device gone") << Sender(&SendCdbDirect) << 19;
    QTest::newRow("buffered, timed out") << Sender(&SendCdbBuffered) << 110;
}

void QuadrelTransportTest::refusedRequestLogsErrorCode() {
    QFETCH(Sender, send);
    QFETCH(int, error);
    LogListener listener;
    fake->refuse = true;
    fake->refuseErrno = error;
    fake->hook = [](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
        std::fill(data.begin(), data.end(), 0x5A);
        return 0;
    };
    std::array<uint8_t, 4> buffer{1, 2, 3, 4};
    QCOMPARE(send(InquiryBlock(), buffer.data(), 4, kDataIn, 7), ScsiStatus::CheckCondition);
    QCOMPARE(buffer, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    QCOMPARE(listener.Take(), QStringList{QString("ErrorCode=%1").arg(error)});
    QCOMPARE(listener.Sizes(), QList<int>{512});
}

void QuadrelTransportTest::overlongLengthIsRefused_data() {
    QTest::addColumn<Sender>("send");
    QTest::addColumn<uint32_t>("length");
    QTest::addColumn<ScsiStatus>("status");
    QTest::newRow("direct 512") << Sender(&SendCdbDirect) << 512u << ScsiStatus::Good;
    QTest::newRow("direct 513") << Sender(&SendCdbDirect) << 513u << ScsiStatus::CheckCondition;
    QTest::newRow("buffered 65536") << Sender(&SendCdbBuffered) << 65536u << ScsiStatus::Good;
    QTest::newRow("buffered 65537") << Sender(&SendCdbBuffered) << 65537u << ScsiStatus::CheckCondition;
}

void QuadrelTransportTest::overlongLengthIsRefused() {
    QFETCH(Sender, send);
    QFETCH(uint32_t, length);
    QFETCH(ScsiStatus, status);
    std::vector<uint8_t> buffer(length, 0x3C);
    QCOMPARE(send(AdapterMemoryBlock(kAccessRead, 0xF800, 0), buffer.data(), length, kDataIn, 7), status);
    QCOMPARE(fake->log.size(), size_t(IsGood(status) ? 1 : 0));
    if (!IsGood(status))
        QCOMPARE(buffer, std::vector<uint8_t>(length, 0x3C));
}

void QuadrelTransportTest::pumpsWhileReadingIcInfo() {
    bool ran = false;
    bool ranBeforeSend = false;
    fake->hook = [&](const Cdb&, std::span<uint8_t>, DataDirection) -> std::optional<uint8_t> {
        ranBeforeSend = ran;
        return 0;
    };
    Device().PumpWhileSending = 0;
    QTimer::singleShot(0, [&] { ran = true; });
    QCOMPARE(SendCdbDirect(LinkOpenBlock(), nullptr, 0, kDataIn), ScsiStatus::Good);
    QVERIFY(!ranBeforeSend);
    QTRY_VERIFY(ran);

    ran = false;
    Device().PumpWhileSending = 1;
    Base().LastPumpMs = -1000; // the pump runs at most every 10 ms
    QTimer::singleShot(0, [&] { ran = true; });
    QCOMPARE(SendCdbDirect(LinkOpenBlock(), nullptr, 0, kDataIn), ScsiStatus::Good);
    QVERIFY(ranBeforeSend);
}

void QuadrelTransportTest::litePausePumpsAfterEveryDirectCommand() {
    bool ran = false;
    Device().AdapterKind = 0;
    QTimer::singleShot(0, [&] { ran = true; });
    QCOMPARE(SendCdbDirect(LinkOpenBlock(), nullptr, 0, kDataIn), ScsiStatus::Good);
    QVERIFY(!ran);
    QTRY_VERIFY(ran);

    ran = false;
    Device().AdapterKind = 1;
    Base().LastPumpMs = -1000;
    QTimer::singleShot(0, [&] { ran = true; });
    fake->refuse = true; // after a failure as well
    QCOMPARE(SendCdbDirect(LinkOpenBlock(), nullptr, 0, kDataIn), ScsiStatus::CheckCondition);
    QVERIFY(ran);
}

void QuadrelTransportTest::bufferedNeverPumps() {
    bool ran = false;
    Device().AdapterKind = 1;
    Device().PumpWhileSending = 1;
    Base().LastPumpMs = -1000;
    QTimer::singleShot(0, [&] { ran = true; });
    std::array<uint8_t, 256> image{};
    QCOMPARE(SendCdbBuffered(ChipBufferBlock(false, 0, 256), image.data(), 256, kDataIn), ScsiStatus::Good);
    QVERIFY(!ran);
    QTRY_VERIFY(ran);
}

// The Lite adapter's pause after a direct command: at least its millisecond, slept in one go. A loop of
// short sleeps woke the program ten times a pause, a fifth of its time while the monitor sampled.
void QuadrelTransportTest::litePauseWaitsItsTimeInOneSleep() {
    Device().AdapterKind = 1;
    Device().DelayScale = 1.0;
    constexpr int kCommands = 50;
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    QElapsedTimer took;
    took.start();
    for (int i = 0; i < kCommands; ++i)
        QCOMPARE(SendCdbDirect(LinkOpenBlock(), nullptr, 0, kDataIn), ScsiStatus::Good);
    const qint64 ns = took.nsecsElapsed();
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    QVERIFY2(ns >= kCommands * 1000000LL,
             qPrintable(QString("%1 ns for %2 commands").arg(ns).arg(kCommands)));
    // A sleep gives the processor away once; the pump between them never waits.
    const long wakeUps = after.ru_nvcsw - before.ru_nvcsw;
    QVERIFY2(wakeUps <= 2 * kCommands,
             qPrintable(QString("%1 wake-ups for %2 pauses").arg(wakeUps).arg(kCommands)));
    QCOMPARE(fake->log.size(), size_t(kCommands));
}

// A wait longer than the pump's interval serves the queue during it, not only at its start: a timer
// that comes due in the middle runs before the wait ends.
void QuadrelTransportTest::longWaitServesEventsAsTheyComeDue() {
    Device().DelayScale = 1.0;
    Base().LastPumpMs = -1000;
    bool ran = false;
    QTimer::singleShot(15, [&] { ran = true; });
    QElapsedTimer took;
    took.start();
    DeviceDelay(60);
    QVERIFY(took.elapsed() >= 60);
    QVERIFY(ran);
}

QTEST_GUILESS_MAIN(QuadrelTransportTest)
#include "tst_quadrel_transport.moc"
