/*
 * Sends the tester board's commands to the emulator and checks both the reply and the state kept
 * in Tester(): supply, buzzer, relay and socket masks, outputs and counters. The supply is the
 * part with the widest effect, as it decides whether the chip is powered, adds to SupplyHistory()
 * and brings in the next chip after an off and on cycle. A refused command answers status 2 and
 * leaves the earlier state in place. Most tests start from a new emulator with its board present
 * and the supply at 12 V.
 */
#include "emulator/quadrel_emulator.h"
#include "raw_block.h"

#include <QTest>

// Lets the enum travel through QTest::addColumn and QFETCH. The macro has to stand at global
// scope, so it cannot move into the namespace below.
Q_DECLARE_METATYPE(TesterSupply)

namespace {
RawReply Supply(QuadrelEmulator& emu, uint8_t mode) {
    return SendIn(emu, Block({0xF8, 0x0F, 0x00, 0x06, mode}), 4);
}

// Every board block, with the data phase it takes.
struct BoardBlock {
    std::vector<uint8_t> cdb;
    // Used for commands that read data; those marked out are sent with an empty payload.
    uint32_t length;
    bool out;
};

std::vector<BoardBlock> BoardBlocks() {
    return {{Block({0xF8, 0x0F, 0x00, 0x00}), 4, false},
            {Block({0xF8, 0x0F, 0x00, 0x01}), 4, false},
            {Block({0xF8, 0x0F, 0x00, 0x03}), 4, false},
            {Block({0xF8, 0x0F, 0x00, 0x04, 0x01, 0, 0, 0, 0, 0x00, 0x01}), 4, false},
            {Block({0xF8, 0x0F, 0x00, 0x05, 0x01}), 0, false},
            {Block({0xF8, 0x0F, 0x00, 0x06, 0x00}), 4, false},
            {Block({0xF8, 0x0A, 0x01}), 0, true},
            {Block({0xF8, 0x0A, 0x02}), 0, true},
            {Block({0xF8, 0x0A, 0x11, 0x80, 0x04}), 0, true},
            {Block({0xF8, 0x0B, 0x20, 0x25, 0xFF}), 0, true}};
}
} // namespace

class EmulatorTesterTest : public QObject {
    Q_OBJECT
private slots:
    void statusCode();
    void absentBoardRefusesBoardBlocks();
    void supplyModes_data();
    void supplyModes();
    void supplyHistoryAndReply();
    void buzzerAndRelay();
    void twelveVoltOutput();
    void socketsAndOutputs();
    void prepareAndForceCounts();
    void chipAfterChip();
};

void EmulatorTesterTest::statusCode() {
    QuadrelEmulator emu;
    RawReply r = SendIn(emu, Block({0xF8, 0x0F, 0x00, 0x01}), 4);
    QCOMPARE(r.data, QByteArray(4, 0));
    emu.SetTesterStatus(2);
    QCOMPARE(Byte(SendIn(emu, Block({0xF8, 0x0F, 0x00, 0x01}), 4), 0), 2);
    // The fault takes precedence over the value from SetTesterStatus, so 7 is returned and not 2.
    // The code fills the first of the four reply bytes.
    emu.Faults().TesterStatus(7);
    r = SendIn(emu, Block({0xF8, 0x0F, 0x00, 0x01}), 4);
    QCOMPARE(r.data, QByteArray::fromHex("07000000"));
}

void EmulatorTesterTest::absentBoardRefusesBoardBlocks() {
    // The board can be missing by fault or by setting, and both ways must look the same to the
    // host.
    for (bool byFault : {false, true}) {
        QuadrelEmulator emu;
        if (byFault)
            emu.Faults().TesterAbsent();
        else
            emu.SetTesterPresent(false);
        for (const BoardBlock& b : BoardBlocks()) {
            const RawReply r = b.out ? SendOut(emu, b.cdb, QByteArray()) : SendIn(emu, b.cdb, b.length);
            QCOMPARE(Status(r), 2);
        }
        QCOMPARE(emu.Tester().supply, TesterSupply::V12);
        // These three commands are answered without the board, so they must still succeed when it
        // is absent.
        QCOMPARE(Status(SendIn(emu, Block({0xF8, 0x0A, 0x21, 0, 0, 0, 0, 0, 0, 1}), 0)), 0);
        QCOMPARE(Status(SendIn(emu, Block({0xF8, 0x0C, 0x00, 0x00}), 0)), 0);
        QCOMPARE(Status(SendIn(emu, Block({0xF8, 0x0A, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0x10}), 16)), 0);
    }
    // The counter-check: with a board present the same list is accepted, so the refusals above
    // come from its absence and not from malformed commands.
    QuadrelEmulator present;
    for (const BoardBlock& b : BoardBlocks()) {
        const RawReply r = b.out ? SendOut(present, b.cdb, QByteArray()) : SendIn(present, b.cdb, b.length);
        QCOMPARE(Status(r), 0);
    }
}

void EmulatorTesterTest::supplyModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<TesterSupply>("after");
    QTest::newRow("12 V") << 0x00 << 0 << TesterSupply::V12;
    QTest::newRow("7.5 V") << 0x01 << 0 << TesterSupply::V7p5;
    QTest::newRow("off") << 0x02 << 0 << TesterSupply::Off;
    QTest::newRow("on with relay") << 0x80 << 0 << TesterSupply::V12;
    QTest::newRow("off with relay") << 0x82 << 0 << TesterSupply::Off;
    QTest::newRow("7.5 V with bit 7") << 0x81 << 0 << TesterSupply::V7p5;
    // A refused mode keeps the supply that was set before, which is 7.5 V because supplyModes
    // starts there. Bit 7 does not change the choice: 0x85 is refused just as 0x03 is, and 0x82
    // switches off just as 0x02 does.
    QTest::newRow("unknown") << 0x03 << 2 << TesterSupply::V7p5;
    QTest::newRow("unknown with bit 7") << 0x85 << 2 << TesterSupply::V7p5;
}

void EmulatorTesterTest::supplyModes() {
    QFETCH(int, mode);
    QFETCH(int, status);
    QFETCH(TesterSupply, after);
    QuadrelEmulator emu;
    // Starts at 7.5 V and not at the default 12 V, so that a switch to 12 V and a refused mode can
    // be told apart.
    Supply(emu, 0x01);
    const RawReply r = Supply(emu, static_cast<uint8_t>(mode));
    QCOMPARE(Status(r), status);
    QCOMPARE(emu.Tester().supply, after);
    if (status == 0) {
        QCOMPARE(r.data, QByteArray::fromHex("01000000"));
        // The mode is stored as sent, bit 7 included.
        QCOMPARE(emu.Tester().lastSupplyMode, mode);
        QCOMPARE(emu.SupplyHistory().back().mode, mode);
    }
    QCOMPARE(emu.Chip().Powered(), after != TesterSupply::Off);
}

void EmulatorTesterTest::supplyHistoryAndReply() {
    auto clock = std::make_shared<ManualClock>();
    QuadrelEmulator emu(Persona::Full, clock);
    clock->Advance(10);
    // Taken before the command, so it equals the log count that the first history entry must hold.
    const uint64_t first = emu.Log().Mark();
    Supply(emu, 0x80);
    clock->Advance(250);
    Supply(emu, 0x82);
    // Mode 0x07 is refused and adds no entry, so the history ends at two.
    Supply(emu, 0x07);
    QCOMPARE(emu.SupplyHistory().size(), size_t(2));
    QCOMPARE(emu.SupplyHistory()[0].timeMs, 10);
    QCOMPARE(emu.SupplyHistory()[0].logCount, first);
    // 10 ms before the first switch plus 250 ms before the second.
    QCOMPARE(emu.SupplyHistory()[1].timeMs, 260);
    QCOMPARE(emu.SupplyHistory()[1].after, TesterSupply::Off);

    emu.Faults().SupplyReply(0x00);
    QCOMPARE(Supply(emu, 0x00).data, QByteArray(4, 0));
}

void EmulatorTesterTest::buzzerAndRelay() {
    QuadrelEmulator emu;
    QCOMPARE(Status(SendIn(emu, Block({0xF8, 0x0F, 0x00, 0x05, 0x01}), 0)), 0);
    QCOMPARE(emu.Tester().buzzer, 1);
    // State 2 takes a 16-bit value, high byte first. State 1 with a nonzero value is refused
    // further down, as is state 3, and the buzzer then stays off.
    QCOMPARE(Status(SendIn(emu, Block({0xF8, 0x0F, 0x00, 0x05, 0x02, 0x12, 0x34}), 0)), 0);
    QCOMPARE(emu.Tester().buzzer, 2);
    QCOMPARE(emu.Tester().buzzerValue, 0x1234);
    QCOMPARE(Status(SendIn(emu, Block({0xF8, 0x0F, 0x00, 0x05, 0x00}), 0)), 0);
    QCOMPARE(emu.Tester().buzzer, 0);
    QCOMPARE(Status(SendIn(emu, Block({0xF8, 0x0F, 0x00, 0x05, 0x01, 0x00, 0x01}), 0)), 2);
    QCOMPARE(Status(SendIn(emu, Block({0xF8, 0x0F, 0x00, 0x05, 0x03}), 0)), 2);
    QCOMPARE(emu.Tester().buzzer, 0);
}

void EmulatorTesterTest::twelveVoltOutput() {
    QuadrelEmulator emu;
    // The frequency is in the last two bytes, high byte first: 0x03E8 is 1000.
    SendIn(emu, Block({0xF8, 0x0F, 0x00, 0x04, 0x01, 0, 0, 0, 0, 0x03, 0xE8}), 4);
    QCOMPARE(emu.Tester().output12VState, 1);
    QCOMPARE(emu.Tester().output12VFrequency, 1000);
    QVERIFY(emu.Chip().Powered());
}

void EmulatorTesterTest::socketsAndOutputs() {
    QuadrelEmulator emu;
    SendOut(emu, Block({0xF8, 0x0A, 0x01}), QByteArray());
    SendOut(emu, Block({0xF8, 0x0A, 0x02}), QByteArray());
    SendOut(emu, Block({0xF8, 0x0A, 0x11, 0x80, 0x04}), QByteArray());
    // Steps are kept in the order sent, by their third command byte; the two bytes after 0x11
    // become the masks.
    QCOMPARE(emu.Tester().socketSteps, (std::vector<uint8_t>{0x01, 0x02, 0x11}));
    QCOMPARE(emu.Tester().socketMask1, 0x80);
    QCOMPARE(emu.Tester().socketMask2, 0x04);
    SendOut(emu, Block({0xF8, 0x0B, 0x20, 0x26, 0x04}), QByteArray());
    SendOut(emu, Block({0xF8, 0x0B, 0x20, 0x25, 0xFB}), QByteArray());
    QCOMPARE(emu.Tester().output26, 0x04);
    QCOMPARE(emu.Tester().output25, 0xFB);
}

void EmulatorTesterTest::prepareAndForceCounts() {
    QuadrelEmulator emu;
    SendIn(emu, Block({0xF8, 0x0F, 0x00, 0x00}), 4);
    SendIn(emu, Block({0xF8, 0x0F, 0x00, 0x03}), 4);
    SendIn(emu, Block({0xF8, 0x0F, 0x00, 0x03}), 4);
    QCOMPARE(emu.Tester().prepareCount, 1);
    QCOMPARE(emu.Tester().forceI2cCount, 2);
}

void EmulatorTesterTest::chipAfterChip() {
    QuadrelEmulator emu;
    emu.SetChipSupplier([](int k) {
        ChipSetup setup;
        setup.partNumber = static_cast<uint16_t>(0x1000 + k);
        return setup;
    });
    // Setting a supplier does not replace the chip already in place, so the first read still gives
    // the default part number.
    QCOMPARE(ReadReg16(emu, 0x0A), 0x4D21);
    Supply(emu, 0x82);
    // Power coming back after an off brings the next chip. The supplier is called with 1 for the
    // first one, which gives 0x1001.
    Supply(emu, 0x80);
    QCOMPARE(ReadReg16(emu, 0x0A), 0x1001);
    Supply(emu, 0x01); // 12 V to 7.5 V keeps the chip
    Supply(emu, 0x02);
    // A second off in a row must not count as another change of chip, or the next read would give
    // 0x1003 and not 0x1002.
    Supply(emu, 0x02); // already off
    Supply(emu, 0x00);
    QCOMPARE(ReadReg16(emu, 0x0A), 0x1002);
    QCOMPARE(emu.Tester().chipsSupplied, 2);
}

QTEST_GUILESS_MAIN(EmulatorTesterTest)
#include "tst_emulator_tester.moc"
