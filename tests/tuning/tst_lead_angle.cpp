/*
 * Checks the lead angle calculation and the sending of its results to an emulated chip. The
 * calculation half feeds four text points and a set of constants to CalculateLeadAngle, then
 * compares the stop reason, the result texts and the edits painted red. The sending half passes
 * edits to SendLeadAngle or an index to WriteMotionCombo, then reads back the command log, the
 * stored registers and the combo state. The two halves meet in LeadAngleEdits, whose texts and red
 * marks decide whether a send is refused. Send tests need their combos filled first and take a log
 * mark just before the send when they inspect its commands.
 */
#include "base/text_utils.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "emulated_session.h"
#include "emulator/quadrel_emulator.h"
#include "fault_matches.h"
#include "tuning/lead_angle.h"

#include "tst_motion_elements.h"

#include <QTest>

#include <optional>

// Needed so that a stop value can be a test data column, written by addColumn and read by QFETCH.
// The macro has to stand at global scope, so it cannot move into the unnamed namespace below.
Q_DECLARE_METATYPE(LeadAngleStop)

namespace {
// Baseline that gives a clean calculation for the points 3000, 20, 600, 5. Method 1 with modeIndex
// 1 takes the speed form, and method 1 with modeIndex 0 the duty form, where outputBits 9 gives
// the factor 512. The item counts of 256 are wide enough that a range stop appears only where a
// test lowers one of them.
LeadAngleConstants BaseConstants() {
    LeadAngleConstants k;
    k.rpsc = 4.0;
    k.poleText = "4";
    k.defaultPole = 4;
    k.startGain4 = 1.0;
    k.startGain16 = 4.0;
    k.intervalGain4 = 1.0;
    k.intervalGain16 = 4.0;
    k.method = 1;
    k.modeIndex = 1;
    k.outputBits = 9;
    k.startSpeedItems = 256;
    k.startAngleItems = 256;
    k.intervalItems = 256;
    return k;
}

// Gives the named control the entries "0" to items - 1, so an index and its text agree. Differs is
// cleared last, so a later true value comes from the code under test and not from this setup.
void FillCombo(const QString& name, int items, int index) {
    ControlState& combo = FixedControl(name);
    QStringList texts;
    for (int i = 0; i < items; ++i)
        texts << QString::number(i);
    combo.SetItems(texts);
    combo.Select(index);
    combo.Differs = false;
}

// The register write blocks of a command log slice, as (offset, data byte).
QList<QPair<int, int>> RegisterWrites(const std::vector<CommandRecord>& records) {
    QList<QPair<int, int>> writes;
    // A record without data yields -1, which no real byte can equal: the cast to uint8_t keeps
    // data bytes in 0 to 255 even where char is signed.
    for (const CommandRecord& r : records)
        if (r.cdb[0] == 0xF7 && r.cdb[1] == 0x01)
            writes.append({r.cdb[6], r.out.isEmpty() ? -1 : uint8_t(r.out[0])});
    return writes;
}
} // namespace

class LeadAngleTest : public QObject {
    Q_OBJECT
private:
    std::optional<EmulatedSession> session;

    // Puts the five target combos at index 0 with 16 entries, the span of a 4-bit field. The send
    // tests rely on that start: an index still at 0 afterwards shows that the step was skipped or
    // failed.
    void PrepareSendCombos() {
        for (const char* name :
             {"cb_aAutoLeadAngleStartSpeed", "cb_aAutoLeadAngleStartAngle", "cb_aAutoLeadAngleSpeedInterval",
              "cb_aLeadAnglePolarity", "cb_aAutoLeadAngleChangeMode"})
            FillCombo(name, 16, 0);
    }

private slots:
    // Qt Test runs this before each test function and each data row, so register contents, command
    // log and injected faults from one case do not reach the next.
    void init() {
        session.emplace(SessionOptions{.connect = true, .demoElements = true});
        FillMotionElements();
    }
    void cleanup() { session.reset(); }

    // Presence is judged on trimmed text, not on a parsed number. A speed of "0" or blank counts
    // as missing, and so does an empty angle.
    void pointsPresent_data() {
        QTest::addColumn<QString>("maxSpeed");
        QTest::addColumn<QString>("maxAngle");
        QTest::addColumn<QString>("minSpeed");
        QTest::addColumn<QString>("minAngle");
        QTest::addColumn<bool>("present");
        QTest::newRow("all given") << "3000"
                                   << "20"
                                   << "600"
                                   << "5" << true;
        QTest::newRow("max speed 0") << "0"
                                     << "20"
                                     << "600"
                                     << "5" << false;
        QTest::newRow("max speed blank") << "  "
                                         << "20"
                                         << "600"
                                         << "5" << false;
        // The padding is trimmed before the comparison, so " 0 " is treated like "0".
        QTest::newRow("min speed 0") << "3000"
                                     << "20"
                                     << " 0 "
                                     << "5" << false;
        QTest::newRow("min angle empty") << "3000"
                                         << "20"
                                         << "600"
                                         << "" << false;
        QTest::newRow("max angle empty") << "3000"
                                         << ""
                                         << "600"
                                         << "5" << false;
        // "00" is numerically zero but differs from the text "0", so it counts as present. Parsing
        // the number here would change this result.
        QTest::newRow("two zeros pass") << "00"
                                        << "20"
                                        << "00"
                                        << "5" << true;
    }
    void pointsPresent() {
        QFETCH(QString, maxSpeed);
        QFETCH(QString, maxAngle);
        QFETCH(QString, minSpeed);
        QFETCH(QString, minAngle);
        QFETCH(bool, present);
        QCOMPARE(LeadAnglePointsPresent({maxSpeed, maxAngle, minSpeed, minAngle}), present);
    }

    // Each row lists the five result texts, including those filled before a stop. An empty text
    // therefore shows how far the calculation got, and the order of the checks is part of what is
    // tested.
    void calculate_data() {
        QTest::addColumn<QStringList>("points"); // max speed, max angle, min speed, min angle
        QTest::addColumn<double>("rpsc");
        QTest::addColumn<double>("method");
        QTest::addColumn<int>("modeIndex");
        QTest::addColumn<int>("startAngleItems");
        QTest::addColumn<double>("defaultPole");
        QTest::addColumn<LeadAngleStop>("stop");
        QTest::addColumn<QStringList>("results"); // start speed, start angle, interval, polarity, change mode
        QTest::addColumn<QList<int>>("red");      // edits painted red

        using S = LeadAngleStop;
        // Vmin = 600 * 4 / 60 = 40, Vmax = 200, D = 160 / 15.
        QTest::newRow("4 RPS speed form")
            << QStringList{"3000", "20", "600", "5"} << 4.0 << 1.0 << 1 << 256 << 4.0 << S::Done
            << QStringList{"40", "5", "10.667", "1", "0"} << QList<int>{};
        // Vmin = 150 * 16 / 60 = 40 with the 16-RPS gains of 4.
        QTest::newRow("16 RPS gains")
            << QStringList{"600", "20", "150", "5"} << 16.0 << 1.0 << 1 << 256 << 4.0 << S::Done
            << QStringList{"160", "5", "32", "1", "0"} << QList<int>{};
        // D = 160 / (5 - 20) = -10.667: the interval keeps its sign, and the falling angle turns
        // change mode to 1. The start angle is the angle at minimum speed, here 20.
        QTest::newRow("min angle above max")
            << QStringList{"3000", "5", "600", "20"} << 4.0 << 1.0 << 1 << 256 << 4.0 << S::Done
            << QStringList{"40", "20", "-10.667", "1", "1"} << QList<int>{};
        // The range check uses the magnitude: 30 is the last index of 31 items, so it still fits.
        // The sign goes into polarity, which becomes 0, and D = 160 / (20 + 30) = 3.2.
        QTest::newRow("negative start angle fits 31 items")
            << QStringList{"3000", "20", "600", "-30"} << 4.0 << 1.0 << 1 << 31 << 4.0 << S::Done
            << QStringList{"40", "-30", "3.2", "0", "0"} << QList<int>{};
        // With 30 items the last index is 29, so 30 is too large. The later results are filled all
        // the same; the stop shows in the returned reason and the red start angle.
        QTest::newRow("negative start angle over 30 items")
            << QStringList{"3000", "20", "600", "-30"} << 4.0 << 1.0 << 1 << 30 << 4.0 << S::StartAngleLarge
            << QStringList{"40", "-30", "3.2", "0", "0"} << QList<int>{kLeadStartAngle};
        // Method 0 fills neither polarity nor change mode.
        QTest::newRow("method 0 passes")
            << QStringList{"3000", "30", "600", "0"} << 4.0 << 0.0 << 0 << 256 << 4.0 << S::Done
            << QStringList{"40", "0", "5.333", "", ""} << QList<int>{};
        // D = 160 / 5 = 32 is at least half of the rounded Vmin 40.
        QTest::newRow("method 0 min speed too small")
            << QStringList{"3000", "10", "600", "5"} << 4.0 << 0.0 << 0 << 256 << 4.0 << S::MinSpeedTooSmall
            << QStringList{"40", "", "32", "", ""} << QList<int>{kLeadSpeedInterval};
        // Duty form: start 10 * 0.01 * 2^9 * 1, interval (50 - 10) * 0.01 / 15 * 2^9.
        QTest::newRow("duty form") << QStringList{"50", "20", "10", "5"} << 4.0 << 1.0 << 0 << 256 << 4.0
                                   << S::Done << QStringList{"51.2", "5", "13.653", "1", "0"} << QList<int>{};
        // Equal angles would make the divisor of D zero. The start speed is already filled by
        // then, and both angle inputs turn red.
        QTest::newRow("equal angles")
            << QStringList{"3000", "7", "600", "7"} << 4.0 << 1.0 << 1 << 256 << 4.0 << S::AngleInvalid
            << QStringList{"40", "", "", "", ""} << QList<int>{kLeadMaxAngle, kLeadMinAngle};
        // Vmax = 500 * 4 / 60 = 33.3 lies below Vmin = 40. This stop comes before any result is
        // written, and it paints nothing red.
        QTest::newRow("max below min speed")
            << QStringList{"500", "20", "600", "5"} << 4.0 << 1.0 << 1 << 256 << 4.0 << S::SpeedInvalid
            << QStringList{"", "", "", "", ""} << QList<int>{};
        // "2x" is rejected as a whole rather than read as 2. The start speed 40 stays, since it
        // needs no angle.
        QTest::newRow("angle no number")
            << QStringList{"3000", "2x", "600", "5"} << 4.0 << 1.0 << 1 << 256 << 4.0 << S::FormatIncorrect
            << QStringList{"40", "", "", "", ""} << QList<int>{};
        // A zero default pole is reported as a format stop before the start speed is filled,
        // although the four points themselves are well formed.
        QTest::newRow("default pole 0")
            << QStringList{"3000", "20", "600", "5"} << 4.0 << 1.0 << 1 << 256 << 0.0 << S::FormatIncorrect
            << QStringList{"", "", "", "", ""} << QList<int>{};
    }
    void calculate() {
        QFETCH(QStringList, points);
        QFETCH(double, rpsc);
        QFETCH(double, method);
        QFETCH(int, modeIndex);
        QFETCH(int, startAngleItems);
        QFETCH(double, defaultPole);
        QFETCH(LeadAngleStop, stop);
        QFETCH(QStringList, results);
        QFETCH(QList<int>, red);

        // The row replaces five of the constants; the gains, the pole text and the other item
        // counts stay at the baseline.
        LeadAngleConstants k = BaseConstants();
        k.rpsc = rpsc;
        k.method = method;
        k.modeIndex = modeIndex;
        k.startAngleItems = startAngleItems;
        k.defaultPole = defaultPole;
        LeadAngleEdits edits;
        const LeadAngleOutcome outcome =
            CalculateLeadAngle({points[0], points[1], points[2], points[3]}, k, edits);
        QCOMPARE(outcome.stop, stop);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(edits.text[size_t(i)], results[i]);
        // This loop runs over the input edits as well as the results, so a red mark on an edit the
        // row does not name fails the test.
        for (int i = 0; i < kLeadEditCount; ++i)
            QCOMPARE(edits.red[size_t(i)], red.contains(i));
    }

    void rangeMessageNamesValueAndMaximum() {
        LeadAngleConstants k = BaseConstants();
        // 16 items make 15 the highest index, and the calculated start speed is 600 * 4 / 60 = 40.
        // The message has to quote both numbers.
        k.startSpeedItems = 16;
        LeadAngleEdits edits;
        const LeadAngleOutcome outcome = CalculateLeadAngle({"3000", "20", "600", "5"}, k, edits);
        QCOMPARE(outcome.stop, LeadAngleStop::StartSpeedLarge);
        QVERIFY(edits.red[kLeadStartSpeed]);
        QCOMPARE(
            LeadAngleStopMessage(outcome),
            QString("Lead Angle Start Speed Not Correct!\nCalculate Value(40) Large Than Max Value(15)!"));
    }

    void tooSmallLogsIntervalAndSpeed() {
        LeadAngleConstants k = BaseConstants();
        // Method 0 refuses an interval of at least half the start speed: 160 / 5 = 32 against 40 /
        // 2 = 20. The log line keeps both operands with six decimals.
        k.method = 0;
        LeadAngleEdits edits;
        const LeadAngleOutcome outcome = CalculateLeadAngle({"3000", "10", "600", "5"}, k, edits);
        QCOMPARE(outcome.logLine, QString("dSpeedInterval=32.000000, minNrps=40.000000"));
        QCOMPARE(LeadAngleStopMessage(outcome), QString("Min Speed RPM Too Small! Please Increase It."));
    }

    void poleZeroRefusesWithFormatMessage() {
        LeadAngleConstants k = BaseConstants();
        k.defaultPole = 0;
        LeadAngleEdits edits;
        const LeadAngleOutcome outcome = CalculateLeadAngle({"3000", "20", "600", "5"}, k, edits);
        QCOMPARE(LeadAngleStopMessage(outcome),
                 QString("Min & Max's Speed & Angle Values Format Incorrect!"));
        QVERIFY(edits.text[kLeadStartSpeed].isEmpty());
        // The stopped calculation left the start speed empty, and that alone blocks a send; no red
        // mark is needed.
        QCOMPARE(LeadAngleSendRefusal(edits), QString("Press [Calculate] First!"));
    }

    void poleTextNoNumberIsConversionError() {
        LeadAngleConstants k = BaseConstants();
        // Unlike a malformed point, which returns FormatIncorrect, a pole text that is no number
        // leaves the function as an exception, so a caller has to handle both paths.
        k.poleText = "four";
        LeadAngleEdits edits;
        QVERIFY_THROWS_EXCEPTION(ConversionError, CalculateLeadAngle({"3000", "20", "600", "5"}, k, edits));
    }

    void sendRefusals() {
        LeadAngleEdits edits;
        edits.text[kLeadStartSpeed] = "40";
        edits.text[kLeadSpeedInterval] = "32";
        QCOMPARE(LeadAngleSendRefusal(edits), QString("Press [Calculate] First!"));
        // Start speed, interval and start angle are enough to allow sending. Polarity and change
        // mode are still empty here and do not block it, as method 0 leaves them so.
        edits.text[kLeadStartAngle] = "5";
        QVERIFY(LeadAngleSendRefusal(edits).isEmpty());
        // A red mark blocks the send even with the needed texts present, and even when it sits on
        // an input edit.
        edits.red[kLeadMinAngle] = true;
        QCOMPARE(LeadAngleSendRefusal(edits), QString("Calculated Result Is Invalid!"));
    }

    void sendWritesFieldsInOrder() {
        PrepareSendCombos();
        FixedControl("cb_aAutoLeadAngleStartAngle").Select(3); // already on the value: stays black
        LeadAngleEdits edits;
        // The texts become indices by rounding and dropping the sign: "5.4" gives 5, "-3" gives 3
        // and "7.5" gives 8.
        edits.text = {"5.4", "-3", "7.5", "1", "1", "20", "-3"};
        const uint64_t mark = session->Mark();
        const LeadAngleSendResult result = SendLeadAngle(edits, true, true);
        QVERIFY(result.done);
        // Start speed 0x1B [3:0], start angle 0x1B [7:4], interval 0x1C [3:0], polarity 0x1A bit 2,
        // change mode 0x1A bit 3; each a read-modify-write.
        const auto writes = RegisterWrites(session->Since(mark));
        QCOMPARE(writes.size(), 5);
        QCOMPARE(writes[0], (QPair<int, int>{0x1B, 0x05}));
        // 0x35 is the angle 3 in the high nibble with the speed 5 kept from the write before. A
        // write that did not read the register first would lose one of the two.
        QCOMPARE(writes[1], (QPair<int, int>{0x1B, 0x35}));
        QCOMPARE(writes[2], (QPair<int, int>{0x1C, 0x08}));
        // The rest of register 0x1A is not fixed by this test, so just the offsets are compared
        // here and bits 2 and 3 are checked on the stored value.
        QCOMPARE(writes[3].first, 0x1A);
        QCOMPARE(writes[4].first, 0x1A);
        QCOMPARE(session->Emulator().Chip().Stored(0x1A) & 0x0C, 0x0C);
        for (const CommandRecord& r : session->Since(mark)) {
            if (r.cdb[0] != 0xF7 || r.cdb[1] != 0x01)
                continue;
            // Byte 6, the register offset, is the one part of the command that may vary between
            // these writes.
            const std::array<uint8_t, 12> expected{0xF7,     0x01, 0x00, 0x80, 0x08, 0x00,
                                                   r.cdb[6], 0,    0,    0x04, 0,    0};
            QCOMPARE(r.cdb, expected);
        }
        QCOMPARE(FixedControl("cb_aAutoLeadAngleStartSpeed").ItemIndex, 5);
        // Differs is raised where the send moved the index, here from 0 to 5. The angle combo
        // already stood at 3, so it stays unmarked although its register was written.
        QVERIFY(FixedControl("cb_aAutoLeadAngleStartSpeed").Differs);
        QCOMPARE(FixedControl("cb_aAutoLeadAngleStartAngle").ItemIndex, 3);
        QVERIFY(!FixedControl("cb_aAutoLeadAngleStartAngle").Differs);
        QCOMPARE(FixedControl("cb_aAutoLeadAngleSpeedInterval").ItemIndex, 8);
    }

    void sendSkipsHiddenPolarityAndEmptyChangeMode() {
        PrepareSendCombos();
        LeadAngleEdits edits;
        edits.text = {"5", "3", "7", "", "", "20", "3"};
        const uint64_t mark = session->Mark();
        // The change-mode row is shown, but method 0 left its edit empty: skipped, not a conversion error.
        const LeadAngleSendResult result = SendLeadAngle(edits, false, true);
        QVERIFY(result.done);
        const auto writes = RegisterWrites(session->Since(mark));
        // Three writes remain: speed, angle and interval. The first flag, false, leaves out
        // polarity, and the empty text leaves out change mode.
        QCOMPARE(writes.size(), 3);
        QCOMPARE(FixedControl("cb_aAutoLeadAngleChangeMode").ItemIndex, 0);
        QVERIFY(!FixedControl("cb_aAutoLeadAngleChangeMode").Differs);
    }

    void sendStopsAtFailedWrite() {
        PrepareSendCombos();
        LeadAngleEdits edits;
        edits.text = {"5", "3", "7", "1", "1", "20", "3"};
        // The fault hits the third step. The two fields written before it stay on the chip, with
        // no rollback, and the later steps are not attempted. The interval combo keeps index 0
        // because a combo follows its register only after a successful write.
        session->Emulator().Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0x1C));
        const LeadAngleSendResult result = SendLeadAngle(edits, true, true);
        QVERIFY(!result.done);
        QCOMPARE(result.failMessage, QString("Auto Lead Angle - Write Speed Interval Fail!"));
        QCOMPARE(session->Emulator().Chip().Stored(0x1B), uint8_t(0x35));
        QCOMPARE(FixedControl("cb_aAutoLeadAngleStartAngle").ItemIndex, 3);
        QCOMPARE(FixedControl("cb_aAutoLeadAngleSpeedInterval").ItemIndex, 0);
        QCOMPARE(FixedControl("cb_aLeadAnglePolarity").ItemIndex, 0);
        QCOMPARE(session->Emulator().Chip().Stored(0x1A) & 0x0C, 0);
    }

    void sendResultNoNumberIsConversionError() {
        PrepareSendCombos();
        LeadAngleEdits edits;
        // Texts are converted step by step, not checked up front, so the exception for "x" arrives
        // after the start speed has reached the chip.
        edits.text = {"5", "x", "7", "", "", "20", "3"};
        QVERIFY_THROWS_EXCEPTION(ConversionError, SendLeadAngle(edits, false, false));
        QCOMPARE(session->Emulator().Chip().Stored(0x1B) & 0x0F, 5); // the step before stays written
    }

    void comboWriteSetsReferenceOrReturns() {
        FillCombo("cb_aAutoLeadAngleStartSpeed", 16, 2);
        MotionComboReferences references{};
        // Entry 4 is the reference of the start speed combo, the last index known to be on the
        // chip. It starts at 2 to match the selection made above.
        references[4] = 2;
        FixedControl("cb_aAutoLeadAngleStartSpeed").Differs = true;
        QVERIFY(IsGood(WriteMotionCombo(4, 9, references)));
        QCOMPARE(session->Emulator().Chip().Stored(0x1B) & 0x0F, 9);
        QCOMPARE(references[4], uint8_t(9));
        QVERIFY(!FixedControl("cb_aAutoLeadAngleStartSpeed").Differs);

        // The fault is set after the first write, so reference and register both hold 9. Selecting
        // 11 stands for a new choice; when its write fails, the combo goes back to the reference
        // 9.
        session->Emulator().Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0x1B));
        FixedControl("cb_aAutoLeadAngleStartSpeed").Select(11);
        QVERIFY(!IsGood(WriteMotionCombo(4, 11, references)));
        QCOMPARE(FixedControl("cb_aAutoLeadAngleStartSpeed").ItemIndex, 9);
        QCOMPARE(references[4], uint8_t(9));
        QCOMPARE(session->Emulator().Chip().Stored(0x1B) & 0x0F, 9);
    }
};

// The guiless main creates a QCoreApplication, so tests in this class must not create widgets; the
// controls they use are plain ControlState objects.
QTEST_GUILESS_MAIN(LeadAngleTest)
#include "tst_lead_angle.moc"
