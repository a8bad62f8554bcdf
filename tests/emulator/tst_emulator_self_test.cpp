/*
 * Builds self-test tables byte by byte, writes them into the emulator's memory and checks the
 * per-site records that a run leaves there. The command table holds a site mask, a queue of item
 * numbers and one record per item; the result table takes a 32-byte record for a site that fails,
 * while a passing site stays all zero. A run starts by itself after the table write when
 * autoRunSelfTest is set, otherwise through RunSelfTest. Expected records come from SiteRecord and
 * are compared whole, so stray bytes show up too.
 */
#include "emulator/quadrel_emulator.h"
#include "raw_block.h"

#include <QTest>

namespace {
void PutRecord(QByteArray& table, int k, const std::vector<uint8_t>& cdb,
               std::vector<std::pair<int, int>> limits) {
    // Records are 64 bytes long and start after the 64-byte header. The index k counts from 0 but
    // the queue counts items from 1, so item 2 is k = 1 at offset 128.
    const int base = 64 + 64 * k;
    // Copies exactly 12 command bytes, so cdb must have at least that many.
    for (int i = 0; i < 12; ++i)
        table[base + i] = static_cast<char>(cdb[i]);
    table[base + 17] = static_cast<char>(limits.size());
    for (size_t j = 0; j < limits.size(); ++j) {
        // A limit pair takes four bytes, high limit first and each value high byte first. From
        // offset 18, eleven pairs fit before the next record begins.
        table[base + 18 + 4 * static_cast<int>(j)] = static_cast<char>(limits[j].first >> 8);
        table[base + 19 + 4 * static_cast<int>(j)] = static_cast<char>(limits[j].first & 0xFF);
        table[base + 20 + 4 * static_cast<int>(j)] = static_cast<char>(limits[j].second >> 8);
        table[base + 21 + 4 * static_cast<int>(j)] = static_cast<char>(limits[j].second & 0xFF);
    }
}

// Two items: the version register (limits 1..5) and the part number (high limit 0x4D20, so it fails).
QByteArray CommandTable(uint8_t siteFlag, std::vector<uint8_t> queue) {
    QByteArray table(1024, 0);
    table[0] = 'S';
    table[1] = 'T';
    table[1022] = 'S';
    table[1023] = 'T';
    // One bit per site: 0x0F runs four sites and 0xFF eight.
    table[15] = static_cast<char>(siteFlag);
    // The queue has room for 48 items, from byte 16 up to the first record at 64.
    for (size_t i = 0; i < queue.size(); ++i)
        table[16 + static_cast<int>(i)] = static_cast<char>(queue[i]);
    PutRecord(table, 0, Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x08, 0, 0, 4}), {{5, 1}});
    PutRecord(table, 1, Block({0xF7, 0x02, 0x00, 0x80, 0x08, 0x00, 0x0A, 0, 0, 4}), {{0x4D20, 0}});
    // Item 3 is the tester board's status command. It has no limits, so its outcome rests on the
    // command status, as failedCommandGivesItsStatus uses.
    PutRecord(table, 2, Block({0xF8, 0x0F, 0x00, 0x01}), {});
    return table;
}

void WriteTables(QuadrelEmulator& emu, const QByteArray& command) {
    QByteArray result(1024, 0);
    result[0] = 'R';
    result[1] = 'T';
    result[1022] = 'R';
    result[1023] = 'T';
    const auto write = [&emu](int address, const QByteArray& half) {
        // The address goes high byte first, and 0x02 0x00 is the length, 512 bytes, so a 1024-byte
        // table takes two writes.
        return Status(
            SendOut(emu, Block({0xF7, 0x05, 0x07, 0, 0, address >> 8, address & 0xFF, 0, 0x02, 0x00}), half));
    };
    // The result table has to go first. The command table can start a run, and a result table
    // written after that would wipe the records.
    QCOMPARE(write(0xF800, result.left(512)), 0);
    QCOMPARE(write(0xFA00, result.mid(512)), 0);
    QCOMPARE(write(0xFC00, command.left(512)), 0);
    QCOMPARE(write(0xFE00, command.mid(512)), 0);
}

QByteArray ResultTable(QuadrelEmulator& emu) {
    // The result table was written to 0xF800, which is the start of this RAM.
    return emu.Memory().Ram().left(1024);
}

// Layout of one result: four cycle bytes with the high byte first, the item, the code, then 16-bit
// values from offset 6. Unused bytes stay 0, and 13 values fill the record.
QByteArray SiteRecord(uint32_t cycle, uint8_t item, uint8_t code, std::vector<uint16_t> values) {
    QByteArray r(32, 0);
    r[0] = static_cast<char>(cycle >> 24);
    r[1] = static_cast<char>(cycle >> 16);
    r[2] = static_cast<char>(cycle >> 8);
    r[3] = static_cast<char>(cycle);
    r[4] = static_cast<char>(item);
    r[5] = static_cast<char>(code);
    for (size_t j = 0; j < values.size(); ++j) {
        r[6 + 2 * static_cast<int>(j)] = static_cast<char>(values[j] >> 8);
        r[7 + 2 * static_cast<int>(j)] = static_cast<char>(values[j] & 0xFF);
    }
    return r;
}
} // namespace

class EmulatorSelfTestTest : public QObject {
    Q_OBJECT
private slots:
    void runsAfterTheTableWrite();
    void passingSitesStayEmpty();
    void eightSites();
    void badTableWritesNothing();
    void itemNumberOutOfRange();
    void failedCommandGivesItsStatus();
    void forcedSiteFailure();
    void noAutoRunWithoutTheOption();
};

void EmulatorSelfTestTest::runsAfterTheTableWrite() {
    QuadrelEmulator emu(Persona::Lite);
    emu.Options().autoRunSelfTest = true;
    const uint64_t mark = emu.Log().Mark();
    WriteTables(emu, CommandTable(0x0F, {1, 2}));
    QCOMPARE(emu.SelfTest().RunCount(), 1);
    QCOMPARE(emu.Log().Since(mark).size(), size_t(4)); // the items' commands stay out of the log
    const QByteArray t = ResultTable(emu);
    QCOMPARE(t.left(2), QByteArray("RT"));
    QCOMPARE(t.mid(1022, 2), QByteArray("RT"));
    // Item 1 passes and item 2 fails on all four sites, since 0x4D21 is above the high limit
    // 0x4D20. Site 4 is not in the mask, so its slot stays empty.
    for (int s = 0; s < 4; ++s)
        QCOMPARE(t.mid(16 + 32 * s, 32), SiteRecord(1, 2, 0x01, {0x4D21}));
    QCOMPARE(t.mid(16 + 32 * 4, 32), QByteArray(32, 0));
}

void EmulatorSelfTestTest::passingSitesStayEmpty() {
    QuadrelEmulator emu(Persona::Lite);
    emu.Options().autoRunSelfTest = true;
    WriteTables(emu, CommandTable(0x0F, {1, 1}));
    QCOMPARE(ResultTable(emu).mid(16, 4 * 32), QByteArray(4 * 32, 0));
    QCOMPARE(emu.RunSelfTest(3), SelfTestOutcome::Ran);
    QCOMPARE(ResultTable(emu).mid(16, 4 * 32), QByteArray(4 * 32, 0));
}

void EmulatorSelfTestTest::eightSites() {
    QuadrelEmulator emu(Persona::Lite);
    WriteTables(emu, CommandTable(0xFF, {2}));
    QCOMPARE(emu.RunSelfTest(), SelfTestOutcome::Ran);
    for (int s = 0; s < 8; ++s)
        QCOMPARE(ResultTable(emu).mid(16 + 32 * s, 32), SiteRecord(1, 2, 0x01, {0x4D21}));
}

void EmulatorSelfTestTest::badTableWritesNothing() {
    QuadrelEmulator emu(Persona::Lite);
    QByteArray table = CommandTable(0x0F, {2});
    // Breaks the closing mark alone; the rest of the table is valid, so the refusal can come from
    // nothing else.
    table[1023] = 'X';
    WriteTables(emu, table);
    const QByteArray before = ResultTable(emu);
    QCOMPARE(emu.RunSelfTest(), SelfTestOutcome::BadTable);
    QCOMPARE(ResultTable(emu), before);
}

void EmulatorSelfTestTest::itemNumberOutOfRange() {
    QuadrelEmulator emu(Persona::Lite);
    WriteTables(emu, CommandTable(0x0F, {1, 15, 2}));
    emu.RunSelfTest();
    // Record 15 would start at 64 + 64 * 14 = 960 and run into the closing mark at 1022. The site
    // keeps code 0xFF for item 15, although item 2, queued after it, would fail as well.
    QCOMPARE(ResultTable(emu).mid(16, 32), SiteRecord(1, 15, 0xFF, {}));
}

void EmulatorSelfTestTest::failedCommandGivesItsStatus() {
    QuadrelEmulator emu(Persona::Lite);
    // Without the board item 3 ends with status 2, which becomes the code in the record. Item 1
    // reads the chip and still passes.
    emu.SetTesterPresent(false);
    WriteTables(emu, CommandTable(0x0F, {1, 3}));
    emu.RunSelfTest(2);
    // The record carries cycle 1 although the run was started with 2: the first failure stays.
    QCOMPARE(ResultTable(emu).mid(16, 32), SiteRecord(1, 3, 0x02, {}));
}

void EmulatorSelfTestTest::forcedSiteFailure() {
    QuadrelEmulator emu(Persona::Lite);
    WriteTables(emu, CommandTable(0x0F, {1}));
    emu.FailSelfTestSite(2, 1, 0x33);
    emu.RunSelfTest();
    const QByteArray t = ResultTable(emu);
    QCOMPARE(t.mid(16, 32), QByteArray(32, 0));
    // Site numbers count from 0, so site 2 has its record at 16 + 64. The forced code replaces the
    // verdict, but the value is the one really read, 0x0002, which lies within the limits 1 to 5.
    QCOMPARE(t.mid(16 + 64, 32), SiteRecord(1, 1, 0x33, {0x0002}));
}

void EmulatorSelfTestTest::noAutoRunWithoutTheOption() {
    QuadrelEmulator emu(Persona::Lite);
    WriteTables(emu, CommandTable(0x0F, {2}));
    QCOMPARE(emu.SelfTest().RunCount(), 0);
    QCOMPARE(ResultTable(emu).mid(16, 32), QByteArray(32, 0));
}

QTEST_GUILESS_MAIN(EmulatorSelfTestTest)
#include "tst_emulator_self_test.moc"
