/*
 * Runs the device layer against an emulated adapter and checks the commands it sends and the state
 * it ends in. commandSet() is table driven: a row holds a sender and the commands expected from
 * it, and the emulator's log is compared with that list entry by entry. The other tests choose a
 * persona or change the emulated tester board and read the outcome from Device() or the emulator.
 * Each test scans first, because the scan puts the adapter into Device(), where the senders need
 * it.
 */
#include "config/config_state.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/register_access.h"
#include "device/tester_board.h"
#include "device/vendor_commands.h"
#include "emulated_session.h"
#include "emulator/quadrel_emulator.h"

#include <QTest>

// Every command block of the vendor command set, sent by its sender through the emulated full and
// Lite adapter: block, direction and length byte by byte, and the adapter took it (status 0).
class DeviceLinkEmulatorTest : public QObject {
    Q_OBJECT
private slots:
    void commandSet_data();
    void commandSet();
    void identification_data();
    void identification();
    void testerStatusFailureShowsErr255();
    void supplyFollowsPower();
};

using Sender = std::function<void()>;
// Lets QTest carry the type in a data column; the vector below needs the same.
Q_DECLARE_METATYPE(Sender)

struct Expected {
    // Twelve bytes as hex text; the blanks are removed before the comparison.
    const char* cdb;
    DataDirection dir;
    // Size of the data transfer in bytes, 0 for a command that moves no data.
    uint32_t length;
};
Q_DECLARE_METATYPE(std::vector<Expected>)

void DeviceLinkEmulatorTest::commandSet_data() {
    QTest::addColumn<bool>("lite");
    QTest::addColumn<Sender>("send");
    QTest::addColumn<std::vector<Expected>>("expected");
    const auto in = DataDirection::In;
    const auto out = DataDirection::Out;
    for (const bool lite : {false, true}) {
        const QByteArray tag = lite ? "lite: " : "full: ";
        // Capturing by reference works because row() is called within this pass of the loop. The
        // senders run much later, from commandSet(), so one that needs lite must copy it.
        auto row = [&](const char* name, Sender send, std::vector<Expected> expected) {
            QTest::newRow((tag + name).constData()) << lite << send << expected;
        };
        row("link open", [] { QCOMPARE(InitAdapterLink(), ScsiStatus::Good); },
            {{"F0 01 51 44 52 4C 4E 4B 30 31 00 AA", in, 0}});
        // Bytes 3 to 6 of the block, counted from 0, hold the address with the high byte first,
        // and bytes 7 to 9 the length. One register byte is wanted, yet four are transferred.
        row("read 8-bit register",
            [] {
                uint8_t bytes[4] = {};
                QCOMPARE(ReadRegister(RegisterField(0x80080041, 1, 0, 7), bytes), ScsiStatus::Good);
            },
            {{"F7 00 00 80 08 00 41 00 00 04 00 00", in, 4}});
        // A write is two commands: four bytes are read from the address, then four are sent to it.
        // Byte 1 tells the forms apart: 0 and 1 read and write an 8-bit register, 2 and 3 a 16-bit
        // one.
        row("write 16-bit register",
            [] {
                const uint8_t value[2] = {0x34, 0x12};
                QCOMPARE(WriteRegister(RegisterField(0x80080046, 2, 0, 15), value), ScsiStatus::Good);
            },
            {{"F7 02 00 80 08 00 46 00 00 04 00 00", in, 4},
             {"F7 03 00 80 08 00 46 00 00 04 00 00", out, 4}});
        row("write 8-bit register",
            [] {
                const uint8_t value[1] = {0x5A};
                QCOMPARE(WriteRegister(RegisterField(0x80080041, 1, 0, 7), value), ScsiStatus::Good);
            },
            {{"F7 00 00 80 08 00 41 00 00 04 00 00", in, 4},
             {"F7 01 00 80 08 00 41 00 00 04 00 00", out, 4}});
        if (lite) {
            // The call takes no length, so the buffer must be as large as the image of the adapter
            // in use: 512 bytes at 0x0800FC00 for the Lite, 4096 bytes at 0x0007F000 for the full
            // one. In the block these lengths read 00 02 00 and 00 10 00.
            row("setting image",
                [] {
                    std::vector<uint8_t> image(512, 0x11);
                    QCOMPARE(AccessAdapterSettingImage(kAccessWrite, image.data()), Success::Done);
                    QCOMPARE(AccessAdapterSettingImage(kAccessRead, image.data()), Success::Done);
                },
                {{"F7 05 07 08 00 FC 00 00 02 00 00 00", out, 512},
                 {"F7 04 07 08 00 FC 00 00 02 00 00 00", in, 512}});
        } else {
            row("setting image",
                [] {
                    std::vector<uint8_t> image(4096, 0x11);
                    QCOMPARE(AccessAdapterSettingImage(kAccessWrite, image.data()), Success::Done);
                    QCOMPARE(AccessAdapterSettingImage(kAccessRead, image.data()), Success::Done);
                },
                {{"F7 05 07 00 07 F0 00 00 10 00 00 00", out, 4096},
                 {"F7 04 07 00 07 F0 00 00 10 00 00 00", in, 4096}});
        }
        row("adapter memory",
            [] {
                std::vector<uint8_t> table(512, 0x22);
                QCOMPARE(WriteAdapterMemory(0xFC00, table.data(), 512), Success::Done);
                QCOMPARE(
                    SendCdbBuffered(AdapterMemoryBlock(kAccessRead, 0xF800, 512), table.data(), 512, kDataIn),
                    ScsiStatus::Good);
            },
            {{"F7 05 07 00 00 FC 00 00 02 00 00 00", out, 512},
             {"F7 04 07 00 00 F8 00 00 02 00 00 00", in, 512}});
        // The first argument picks the direction: 0 reads into the image, 1 writes it out.
        row("chip buffer",
            [] {
                std::array<uint8_t, 256> image{};
                QCOMPARE(AccessChipBuffer(0, 0, image.data(), 256), Success::Done);
                QCOMPARE(AccessChipBuffer(1, 0, image.data(), 256), Success::Done);
            },
            {{"F7 00 09 00 00 00 00 00 01 00 00 00", in, 256},
             {"F7 01 09 00 00 00 00 00 01 00 00 00", out, 256}});
        // The id travels in byte 9. The full adapter transfers no data here and the Lite one a
        // single byte; the interface codes below are sent with the same split.
        row("select id", [] { QCOMPARE(SetMotorId(3), ScsiStatus::Good); },
            {{"F8 0A 21 00 00 00 00 00 00 03 00 00", in, lite ? 1u : 0u}});
        // The count goes into byte 10, so 0xFF asks for 255 bytes and the last one of the 256-byte
        // buffer is not transferred.
        row("read otp",
            [] {
                std::array<uint8_t, 256> otp{};
                QCOMPARE(ReadChipOtp(otp.data(), 0xFF), Success::Done);
            },
            {{"F8 0A F0 00 00 00 00 00 00 00 FF 00", in, 255}});
        // Both numbers become single bits counted from 1: in the third command 8 gives 0x80 and 3
        // gives 0x04.
        row("socket selection", [] { QCOMPARE(SelectTesterSocket(8, 3), uint8_t(99)); },
            {{"F8 0A 01 00 00 00 00 00 00 00 00 00", out, 0},
             {"F8 0A 02 00 00 00 00 00 00 00 00 00", out, 0},
             {"F8 0A 11 80 04 00 00 00 00 00 00 00", out, 0}});
        // The 3 is again bit 0x04. It goes out as it is under code 26, inverted to 0xFB under code
        // 25, and then code 26 is set back to 0.
        row("socket outputs", [] { QVERIFY(SwitchTesterSocketRelay(1, 3)); },
            {{"F8 0B 20 26 04 00 00 00 00 00 00 00", out, 0},
             {"F8 0B 20 25 FB 00 00 00 00 00 00 00", out, 0},
             {"F8 0B 20 26 00 00 00 00 00 00 00 00", out, 0}});
        // lite is copied into the sender, since the loop variable is gone by the time it runs.
        row("interface codes",
            [lite] {
                uint8_t reply[1] = {};
                const uint32_t length = lite ? 1 : 0;
                QCOMPARE(SendCdbDirect(InterfaceModeBlock(0x00, 0x03), reply, length, kDataIn),
                         ScsiStatus::Good);
                QCOMPARE(SendCdbDirect(InterfaceModeBlock(0x10, 0x10), reply, length, kDataIn),
                         ScsiStatus::Good);
                QCOMPARE(SendCdbDirect(InterfaceModeBlock(0x00, 0x00), reply, length, kDataIn),
                         ScsiStatus::Good);
            },
            {{"F8 0C 00 03 00 00 00 00 00 00 00 00", in, lite ? 1u : 0u},
             {"F8 0C 10 10 00 00 00 00 00 00 00 00", in, lite ? 1u : 0u},
             {"F8 0C 00 00 00 00 00 00 00 00 00 00", in, lite ? 1u : 0u}});
        // 505 is 0x01F9 and fills bytes 8 and 9, high byte first; byte 10 holds the reply length
        // of 4.
        row("pwm output and speed count",
            [] {
                uint8_t reply[4] = {};
                QCOMPARE(SendCdbDirect(PwmOutputBlock(505), reply, 4, kDataIn), ScsiStatus::Good);
                QCOMPARE(SendCdbDirect(SpeedCountBlock(), reply, 4, kDataIn), ScsiStatus::Good);
            },
            {{"F8 0C 10 10 00 00 00 00 01 F9 04 00", in, 4}, {"F8 0C 10 11 00 00 00 00 00 00 04 00", in, 4}});
        // Six calls give ten commands, listed as one sequence, so a change of order within or
        // between the calls shows. Freq12V lands in bytes 9 and 10 with the high byte first,
        // 0x0BB8 as 0B B8.
        row("tester board",
            [] {
                Config().BuzzerRelay = 0;
                Config().Freq12V = 0x0BB8;
                QCOMPARE(PrepareTesterBoard(), Success::Done);
                QCOMPARE(ReadTesterBoardStatus(), uint8_t(0));
                SetTesterBoard12V(1, 1);
                QCOMPARE(SetTesterBoardPower(kSupplyOff), Success::Done);
                ForceChipI2cMode();
                QCOMPARE(SwitchTesterBoardTo7V5(), Success::Done);
            },
            {{"F8 0F 00 00 00 00 00 00 00 00 00 00", in, 4},
             {"F8 0F 00 01 00 00 00 00 00 00 00 00", in, 4},
             {"F8 0F 00 04 01 00 00 00 00 0B B8 00", in, 4},
             {"F8 0F 00 06 82 00 00 00 00 00 00 00", in, 4},
             {"F8 0F 00 05 00 00 00 00 00 00 00 00", in, 0},
             {"F8 0F 00 05 01 00 00 00 00 00 00 00", in, 0},
             {"F8 0F 00 03 00 00 00 00 00 00 00 00", in, 4},
             {"F8 0F 00 06 00 00 00 00 00 00 00 00", in, 4},
             {"F8 0F 00 06 00 00 00 00 00 00 00 00", in, 4},
             {"F8 0F 00 06 01 00 00 00 00 00 00 00", in, 4}});
    }
}

void DeviceLinkEmulatorTest::commandSet() {
    QFETCH(bool, lite);
    QFETCH(Sender, send);
    QFETCH(std::vector<Expected>, expected);
    EmulatedSession session({.persona = lite ? Persona::Lite : Persona::Full});
    QCOMPARE(ScanAdapterDrives(), Success::Done);
    QCOMPARE(Device().AdapterKind, uint8_t(lite ? 1 : 0));
    // Taken after the scan, so that the scan's own commands do not count as sent by the row.
    const uint64_t mark = session.Emulator().Log().Mark();
    // A QCOMPARE that fails inside a sender returns only from the lambda, so the log is still
    // compared afterwards.
    send();
    const std::vector<CommandRecord> sent = session.Emulator().Log().Since(mark);
    // Must come before the loop: a mismatch returns here, whereas expected[i] would run past its
    // end if more commands were sent than listed.
    QCOMPARE(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        const CommandRecord& record = sent[i];
        const QByteArray cdb(reinterpret_cast<const char*>(record.cdb.data()), 12);
        QCOMPARE(cdb.toHex(' ').toUpper(),
                 QByteArray::fromHex(QByteArray(expected[i].cdb).replace(' ', "")).toHex(' ').toUpper());
        QCOMPARE(record.dir, expected[i].dir);
        QCOMPARE(record.length, expected[i].length);
        QCOMPARE(record.timeoutMs, 7000u);
        QVERIFY2(record.family != CommandFamily::Rejected, qPrintable(CommandLog::DumpLine(record)));
        QCOMPARE(record.status, uint8_t(0));
    }
}

// The too old personas are found just like the current ones: identification reports the version
// and does not refuse it. A foreign drive and a failed inquiry end alike, with kind 2, no handle
// and an empty version.
void DeviceLinkEmulatorTest::identification_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("boot");
    QTest::addColumn<QString>("version");
    QTest::newRow("full") << int(Persona::Full) << 1 << 0 << 0 << "B00D";
    QTest::newRow("full too old") << int(Persona::FullTooOld) << 1 << 0 << 0 << "B00C";
    QTest::newRow("lite") << int(Persona::Lite) << 1 << 1 << 0 << "C001";
    QTest::newRow("lite too old") << int(Persona::LiteTooOld) << 1 << 1 << 0 << "C000";
    QTest::newRow("lite boot code") << int(Persona::LiteBoot) << 1 << 1 << 1 << "C001";
    QTest::newRow("full boot code") << int(Persona::FullBoot) << 1 << 0 << 1 << "B00D";
    QTest::newRow("full boot code by revision") << int(Persona::FullBootByRev) << 1 << 0 << 1 << "CB01";
    QTest::newRow("foreign drive") << int(Persona::Foreign) << 0 << 2 << 0 << "";
    QTest::newRow("inquiry fails") << int(Persona::InquiryFails) << 0 << 2 << 0 << "";
}

void DeviceLinkEmulatorTest::identification() {
    QFETCH(int, persona);
    QFETCH(int, found);
    QFETCH(int, kind);
    QFETCH(int, boot);
    QFETCH(QString, version);
    EmulatedSession session({.persona = static_cast<Persona>(persona)});
    QCOMPARE(ScanAdapterDrives(), static_cast<Success>(found));
    QCOMPARE(bool(Device().AdapterHandle), found == 1);
    QCOMPARE(int(Device().AdapterKind), kind);
    QCOMPARE(int(Device().AdapterBootCode), boot);
    QCOMPARE(Device().AdapterVersionText, version);
}

void DeviceLinkEmulatorTest::testerStatusFailureShowsErr255() {
    EmulatedSession session;
    QCOMPARE(ScanAdapterDrives(), Success::Done);
    session.Emulator().SetTesterPresent(false);
    // 255 stands for a status that could not be read; one that the board does give, such as the 7
    // below, is passed on unchanged.
    QCOMPARE(ReadTesterBoardStatus(), uint8_t(255));
    session.Emulator().SetTesterPresent(true);
    session.Emulator().SetTesterStatus(7);
    QCOMPARE(ReadTesterBoardStatus(), uint8_t(7));
}

// Looks at the effect on the emulated board instead of the bytes sent. The steps follow on from
// each other: off, then 12 V with the buzzer output at 1, then 7.5 V from there.
void DeviceLinkEmulatorTest::supplyFollowsPower() {
    EmulatedSession session;
    QCOMPARE(ScanAdapterDrives(), Success::Done);
    Config().BuzzerRelay = 0;
    QCOMPARE(SetTesterBoardPower(kSupplyOff), Success::Done);
    QCOMPARE(session.Emulator().Tester().supply, TesterSupply::Off);
    QCOMPARE(session.Emulator().Tester().buzzer, uint8_t(0));
    QCOMPARE(SetTesterBoardPower(kSupplyOn), Success::Done);
    QCOMPARE(session.Emulator().Tester().supply, TesterSupply::V12);
    QCOMPARE(session.Emulator().Tester().buzzer, uint8_t(1));
    QCOMPARE(SwitchTesterBoardTo7V5(), Success::Done);
    QCOMPARE(session.Emulator().Tester().supply, TesterSupply::V7p5);
}

QTEST_GUILESS_MAIN(DeviceLinkEmulatorTest)
#include "tst_device_link_emulator.moc"
