#include "chip/read_protect_probe.h"
#include "config/ini_store.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "device/quadrel_transport.h"
#include "emulated_session.h"
#include "emulator/quadrel_emulator.h"
#include "identification_fixture.h"
#include "parameters/parameters_state.h"

#include <QTest>

#include <optional>

namespace {
// The demo chip's registers the probe and the write-only release touch.
constexpr uint8_t kWriteOnlyOffset = 0x04;
constexpr uint8_t kDisableWriteOnlyOffset = 0x05;
constexpr uint8_t kVerifyReadProtectOffset = 0x06;

bool IsRegisterWrite(const CommandRecord& record) {
    return record.family == CommandFamily::RegWrite8 || record.family == CommandFamily::RegWrite16;
}
} // namespace

// The read-protect probe against the emulated chip: its three answers, and a failed access that must
// never read as "protected" nor lead to a write.
class ReadProtectProbeTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void probeAnswers_data();
    void probeAnswers();
    void failedAccessIsReadFailed_data();
    void failedAccessIsReadFailed();
    void identificationWritesNothingAfterFailedProbe();

private:
    std::optional<EmulatedSession> session;
};

void ReadProtectProbeTest::init() {
    session.emplace(SessionOptions{.connect = true, .demoElements = true});
}

void ReadProtectProbeTest::cleanup() {
    session.reset();
}

void ReadProtectProbeTest::probeAnswers_data() {
    QTest::addColumn<bool>("readProtected");
    QTest::addColumn<int>("state");
    QTest::newRow("plain chip") << false << int(ReadProtectState::NotProtected);
    QTest::newRow("read-protected chip") << true << int(ReadProtectState::Protected);
}

void ReadProtectProbeTest::probeAnswers() {
    QFETCH(bool, readProtected);
    QFETCH(int, state);
    ChipSetup setup;
    setup.readProtected = readProtected;
    session->Emulator().InsertChip(setup);
    const uint64_t mark = session->Emulator().Log().Mark();
    QCOMPARE(ProbeReadProtect(), static_cast<ReadProtectState>(state));
    // Read-modify-write of the pattern, then the read back.
    const std::vector<CommandFamily> expected{CommandFamily::RegRead8, CommandFamily::RegWrite8,
                                              CommandFamily::RegRead8};
    QCOMPARE(session->Emulator().Log().Families(mark), expected);
    const auto sent = session->Emulator().Log().Since(mark);
    QCOMPARE(sent[1].cdb[6], kVerifyReadProtectOffset);
    QCOMPARE(uint8_t(sent[1].out[0]), uint8_t(0xAA));
}

void ReadProtectProbeTest::failedAccessIsReadFailed_data() {
    QTest::addColumn<bool>("readProtected");
    QTest::addColumn<int>("failedCommand"); // 1 the pattern's read, 2 its write, 3 the read back
    QTest::addColumn<int>("commands");
    QTest::addColumn<int>("writes");
    // A failed read leaves the zeroed buffer, which would read as "protected" on any chip.
    QTest::newRow("read back, plain chip") << false << 3 << 3 << 1;
    QTest::newRow("read back, protected chip") << true << 3 << 3 << 1;
    QTest::newRow("read before the pattern") << false << 1 << 1 << 0;
    QTest::newRow("pattern write") << false << 2 << 2 << 1;
}

void ReadProtectProbeTest::failedAccessIsReadFailed() {
    QFETCH(bool, readProtected);
    QFETCH(int, failedCommand);
    QFETCH(int, commands);
    QFETCH(int, writes);
    ChipSetup setup;
    setup.readProtected = readProtected;
    session->Emulator().InsertChip(setup);
    session->Emulator().Faults().FailNth(uint64_t(failedCommand), 2, true);
    const uint64_t mark = session->Emulator().Log().Mark();
    QCOMPARE(ProbeReadProtect(), ReadProtectState::ReadFailed);
    const auto sent = session->Emulator().Log().Since(mark);
    // The failed command is sent three times in all.
    QCOMPARE(int(sent.size()), commands + kLinkSends - 1);
    // A failed write is one of the failed command's sends.
    const int failedWrites = IsRegisterWrite(sent[size_t(failedCommand - 1)]) ? kLinkSends - 1 : 0;
    QCOMPARE(int(std::count_if(sent.begin(), sent.end(), IsRegisterWrite)), writes + failedWrites);
}

// A read-protected chip in a slot of part number 0 runs the probe; when its read fails, the
// identification stops on the access failure and the write-only release never reaches the chip.
void ReadProtectProbeTest::identificationWritesNothingAfterFailedProbe() {
    session.reset();
    IdentificationFixture f;
    ChipSetup chip;
    chip.readProtected = true;
    f.emulator->InsertChip(chip);
    f.SetIniKey("MODEL", "PART_NUM00", "0");
    FaultMatch verifyRead;
    verifyRead.family = CommandFamily::RegRead8;
    verifyRead.registerOffset = kVerifyReadProtectOffset;
    f.emulator->Faults().FailWhere(verifyRead);
    const uint64_t mark = f.emulator->Log().Mark();
    QCOMPARE(int(f.IdentifyCore().state), 4); // "access failed"
    for (const CommandRecord& record : f.emulator->Log().Since(mark)) {
        if (!IsRegisterWrite(record))
            continue;
        QVERIFY2(record.cdb[6] != kWriteOnlyOffset && record.cdb[6] != kDisableWriteOnlyOffset &&
                     record.cdb[6] != kVerifyReadProtectOffset,
                 qPrintable(QString("register 0x%1 written").arg(record.cdb[6], 2, 16, QChar('0'))));
    }
    QVERIFY(!f.emulator->Faults().Fired().empty());
}

QTEST_MAIN(ReadProtectProbeTest)
#include "tst_read_protect_probe.moc"
