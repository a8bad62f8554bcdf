/*
 * Checks, against an emulated chip and adapter, how monitor values, status flags and the lead
 * angle are read back and how test-duty entries are parsed and sent. A typical test sets chip
 * state or arms a fault on the emulator, calls the function in question, then looks at its result,
 * the combo controls or the commands recorded since a mark. The mark has to be taken before the
 * call, because the records after it are what the test inspects. Fixed controls, elements and the
 * session are shared by the test and the code it calls, so a session must exist first.
 */
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "emulated_session.h"
#include "emulator/quadrel_emulator.h"
#include "sync_test_util.h"
#include "tuning/chip_readback.h"
#include "tuning/duty_test_mode.h"

#include "tst_motion_elements.h"

#include <QTest>

#include <optional>

// QFETCH and addColumn need the enum known to the meta-type system; the declaration has to stand
// at global scope, before its first use in a test table.
Q_DECLARE_METATYPE(TestDutyEntry::Kind)

namespace {
using Block = std::array<uint8_t, 12>;

// The order is a contract: entry i pairs with references[kFirstFlagCombo + i], and entry i from 1
// on shows bit i - 1 of the flags set on the emulator.
const char* const kFlagCombos[] = {"cb_aChipTempValue",   "cb_aOverCurrentFlag", "cb_aUnderVoltageFlag",
                                   "cb_aOverVoltageFlag", "cb_aTSDErrorFlag",    "cb_aTSDAlamFlag"};
} // namespace

class MotionReadbackTest : public QObject {
    Q_OBJECT
private:
    // Optional so that the session can be built and destroyed around a test rather than with the
    // test object.
    std::optional<EmulatedSession> session;

private slots:
    // Qt Test calls init before each test function and again before each data row. The session
    // comes up before the elements are filled.
    void init() {
        session.emplace(SessionOptions{.connect = true, .demoElements = true});
        FillMotionElements();
    }
    void cleanup() { session.reset(); }

    void eqText_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("sign");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<QString>("text");
        // With sign set the byte is two's complement, so 0x80 is -128 and shows as -100%;
        // unsigned, 0x40 (64) is 50%, which puts 128 at 100%.
        QTest::newRow("signed percent 0x80") << 0x80 << true << true << "-100%";
        QTest::newRow("unsigned percent 0xFF") << 0xFF << false << true << "200%";
        QTest::newRow("unsigned percent 0x40") << 0x40 << false << true << "50%";
        QTest::newRow("signed percent 0x7F") << 0x7F << true << true << "100%";
        QTest::newRow("signed decimal 0xFF") << 0xFF << true << false << "-1";
        QTest::newRow("unsigned decimal 0xFF") << 0xFF << false << false << "255";
        // The byte is -1 here, less than one percent below zero, and the text must be a plain 0%
        // without a minus.
        QTest::newRow("signed percent 0xFF") << 0xFF << true << true << "0%";
    }
    void eqText() {
        QFETCH(int, value);
        QFETCH(bool, sign);
        QFETCH(bool, percent);
        QFETCH(QString, text);
        QCOMPARE(EqMonitorText(uint8_t(value), sign, percent), text);
    }

    void eqReadIsOneRegisterRead() {
        const uint64_t mark = session->Mark();
        const std::optional<uint8_t> value = ReadEqMonitorByte();
        QVERIFY(value.has_value());
        const auto records = session->Since(mark);
        // The count is checked before records[0] is touched: a failed QCOMPARE returns from the
        // test, so an empty list is never indexed.
        QCOMPARE(records.size(), size_t(1));
        // Byte 1 is 0x00 for this read, while the writes checked further down carry 0x01 or 0x03
        // there. Byte 6 changes with the register: 0x19 here, 0x0C for the error flags, 0x12 for
        // the duty.
        QCOMPARE(records[0].cdb, (Block{0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x19, 0, 0, 0x04, 0, 0}));

        session->Emulator().Faults().FailNth(1, 2, true);
        QVERIFY(!ReadEqMonitorByte().has_value());
    }

    void flagsTurnRedWhenTheyMove() {
        // The first combo shows the temperature and needs an item for each index used, such as 5;
        // the flag combos need just off and on.
        for (int i = 0; i < kFlagCount; ++i)
            GiveItems(FixedControl(kFlagCombos[i]), i == 0 ? 8 : 2);
        MotionComboReferences references{};
        // The reference is the value last known, and a combo is marked as differing when the
        // chip's value departs from it. Slot 1 starts at 1, so over-current read as 1 stays
        // unmarked, while under-voltage goes from 0 to 1 and is marked.
        references[kFirstFlagCombo + 1] = 1; // over-current was on, still is
        FixedControl(kFlagCombos[1]).Select(1);
        session->Emulator().SetTemperature(5);
        session->Emulator().SetFlags(0x03); // over-current and under-voltage
        QCOMPARE(ReadBackFlags(references), kFlagCount);
        QCOMPARE(FixedControl(kFlagCombos[0]).ItemIndex, 5);
        QVERIFY(FixedControl(kFlagCombos[0]).Differs);
        // The read also stores the new value as the reference, which is why the second read below
        // clears the mark.
        QCOMPARE(references[kFirstFlagCombo], uint8_t(5));
        QCOMPARE(FixedControl(kFlagCombos[1]).ItemIndex, 1);
        QVERIFY(!FixedControl(kFlagCombos[1]).Differs);
        QCOMPARE(FixedControl(kFlagCombos[2]).ItemIndex, 1);
        QVERIFY(FixedControl(kFlagCombos[2]).Differs);
        for (int i = 3; i < kFlagCount; ++i) {
            QCOMPARE(FixedControl(kFlagCombos[i]).ItemIndex, 0);
            QVERIFY(!FixedControl(kFlagCombos[i]).Differs);
        }
        // The same values again: black, as the reference followed the chip.
        QCOMPARE(ReadBackFlags(references), kFlagCount);
        QVERIFY(!FixedControl(kFlagCombos[0]).Differs);
    }

    void flagsStopAtFailedRead() {
        for (int i = 0; i < kFlagCount; ++i)
            GiveItems(FixedControl(kFlagCombos[i]), i == 0 ? 8 : 2);
        session->Emulator().SetTemperature(3);
        session->Emulator().SetFlags(0x1F);
        // The third read from here fails. Temperature and over-current are already in, so the
        // result is 2, and the later combos keep index 0 although their flags are set on the chip.
        session->Emulator().Faults().FailNth(3, 2, true);
        MotionComboReferences references{};
        QCOMPARE(ReadBackFlags(references), 2);
        QCOMPARE(FixedControl(kFlagCombos[0]).ItemIndex, 3);
        QCOMPARE(FixedControl(kFlagCombos[1]).ItemIndex, 1);
        for (int i = 2; i < kFlagCount; ++i)
            QCOMPARE(FixedControl(kFlagCombos[i]).ItemIndex, 0);
    }

    void clearErrorFlagPulses() {
        session->Emulator().SetFlags(0x1F);
        const uint64_t mark = session->Mark();
        QVERIFY(IsGood(ClearErrorFlags()));
        QCOMPARE(session->Emulator().Chip().Flags(), uint8_t(0));
        // Without this flag the loop would pass even if no write had been recorded.
        bool wrote = false;
        for (const CommandRecord& r : session->Since(mark)) {
            if (r.cdb[1] != 0x01)
                continue;
            QCOMPARE(r.cdb, (Block{0xF7, 0x01, 0x00, 0x80, 0x08, 0x00, 0x0C, 0, 0, 0x04, 0, 0}));
            QCOMPARE(uint8_t(r.out[0]) & 0x01, 0x01);
            wrote = true;
        }
        QVERIFY(wrote);
    }

    void leadAngleSignFollowsMethod() {
        // 0xF0 is 240 unsigned and 240 - 256 = -16 signed; the method element, not the chip's
        // byte, decides which is shown.
        session->Emulator().SetLeadAngle(0xF0);
        Element("vAutoLeadAngleMethod").value = 0;
        QCOMPARE(ReadCurrentLeadAngleText().value_or("fail"), QString("240"));
        Element("vAutoLeadAngleMethod").value = 1;
        QCOMPARE(ReadCurrentLeadAngleText().value_or("fail"), QString("-16"));
        session->Emulator().Faults().FailNth(1, 2, true);
        QVERIFY(!ReadCurrentLeadAngleText().has_value());
    }

    void testDutyEntry_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TestDutyEntry::Kind>("kind");
        QTest::addColumn<double>("duty");
        QTest::addColumn<int>("position");
        // The track position is the duty with its fraction cut off: 37.5 gives 37 and .5 gives 0.
        QTest::newRow("decimal") << "37.5" << TestDutyEntry::Send << 37.5 << 37;
        QTest::newRow("full") << "100" << TestDutyEntry::Send << 100.0 << 100;
        QTest::newRow("zero") << "0" << TestDutyEntry::Send << 0.0 << 0;
        // Refused before the track bar moves, so 100 is never sent on the way.
        QTest::newRow("above 100") << "150" << TestDutyEntry::OutOfRange << 0.0 << 0;
        QTest::newRow("just above 100") << "100.5" << TestDutyEntry::OutOfRange << 0.0 << 0;
        // Digits past what a double holds are a number above 100 all the same.
        QTest::newRow("400 digits") << QString(400, '9') << TestDutyEntry::OutOfRange << 0.0 << 0;
        QTest::newRow("two dots") << "1.2.3" << TestDutyEntry::TooManyDots << 0.0 << 0;
        QTest::newRow("a dot alone") << "." << TestDutyEntry::NoNumber << 0.0 << 0;
        QTest::newRow("a trailing dot") << "5." << TestDutyEntry::Send << 5.0 << 5;
        QTest::newRow("a leading dot") << ".5" << TestDutyEntry::Send << 0.5 << 0;
        QTest::newRow("letters") << "4a" << TestDutyEntry::Ignore << 0.0 << 0;
        QTest::newRow("minus") << "-5" << TestDutyEntry::Ignore << 0.0 << 0;
        QTest::newRow("empty") << "" << TestDutyEntry::Ignore << 0.0 << 0;
    }
    void testDutyEntry() {
        QFETCH(QString, text);
        QFETCH(TestDutyEntry::Kind, kind);
        QFETCH(double, duty);
        QFETCH(int, position);
        const TestDutyEntry entry = ParseTestDutyEntry(text);
        QCOMPARE(entry.kind, kind);
        // Duty and position count just for entries to be sent; the zeros in the refused rows are
        // fillers and are not compared.
        if (kind == TestDutyEntry::Send) {
            QCOMPARE(entry.duty, duty);
            QCOMPARE(entry.trackPosition, position);
        }
    }

    void testDutyCommands() {
        uint64_t mark = session->Mark();
        QVERIFY(SendTestDuty(37.5, true));
        auto records = session->Since(mark);
        QCOMPARE(records.size(), size_t(1));
        // The adapter's PWM output in tenths of a percent, big-endian in bytes 8 and 9.
        QCOMPARE(records[0].cdb, (Block{0xF8, 0x0C, 0x10, 0x10, 0, 0, 0, 0, 0x01, 0x77, 0x04, 0}));

        // A new mark keeps the adapter command above out of the records examined next.
        mark = session->Mark();
        QVERIFY(SendTestDuty(37.5, false));
        bool wrote = false;
        for (const CommandRecord& r : session->Since(mark)) {
            if (r.cdb[1] != 0x03)
                continue;
            // The chip's 10-bit duty register: trunc(1023 * 0.375) = 383.
            QCOMPARE(r.cdb, (Block{0xF7, 0x03, 0x00, 0x80, 0x08, 0x00, 0x12, 0, 0, 0x04, 0, 0}));
            // 383 is 0x17F: the low byte 0x7F goes first, then the top two bits, 0x01. The mask
            // leaves the other six bits of the second byte unchecked.
            QCOMPARE(uint8_t(r.out[0]), uint8_t(0x7F));
            QCOMPARE(uint8_t(r.out[1]) & 0x03, 0x01);
            wrote = true;
        }
        QVERIFY(wrote);

        session->Emulator().Faults().FailNth(1, 2, true);
        QVERIFY(!SendTestDuty(20, true));
        QCOMPARE(TestDutyFailMessage(true), QString("Send PWM Command Fail"));
        QCOMPARE(TestDutyFailMessage(false), QString("Send Duty Command Fail"));
    }

    void leavingPwmModeCyclesTheBoardSupply() {
        QString signature = "ZX4D21";
        const uint64_t mark = session->Mark();
        QCOMPARE(LeavePwmMode(signature),
                 QString("Please Press Read IC Info In [OTP] Page For Latest Info!"));
        QVERIFY(signature.isEmpty());
        bool supply = false;
        for (const CommandRecord& r : session->Since(mark)) {
            // Other commands may be recorded as well; byte 3 picks out the supply command, which
            // is then compared in full.
            if (r.cdb[3] != 0x06)
                continue;
            QCOMPARE(r.cdb, (Block{0xF8, 0x0F, 0x00, 0x06, 0x02, 0, 0, 0, 0, 0, 0, 0}));
            QCOMPARE(r.length, uint32_t(4));
            QCOMPARE(r.timeoutMs, uint32_t(7000));
            supply = true;
        }
        QVERIFY(supply);
    }

    void leavingPwmModeWithoutBoardAsksForPowerCycle() {
        session->Emulator().Faults().TesterAbsent();
        const uint64_t mark = session->Mark();
        QString signature = "ZX4D21";
        QCOMPARE(LeavePwmMode(signature),
                 QString("Please Power OFF/ON IC And Press Read IC Info in [OTP] Page!"));
        QVERIFY(signature.isEmpty()); // forgotten whether or not a board answers
        // With no board the supply command must not be sent at all, so each record is checked for
        // its three identifying bytes.
        for (const CommandRecord& r : session->Since(mark))
            QVERIFY(!(r.cdb[0] == 0xF8 && r.cdb[1] == 0x0F && r.cdb[3] == 0x06));
    }
};

// Guiless gives the tests a QCoreApplication, so nothing here may create a widget. The moc include
// after it is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(MotionReadbackTest)
#include "tst_motion_readback.moc"
