/*
 * Checks how a failed step is turned into a sentence for the user and a line for the log.
 * Table-driven tests pass one FailedStep, or all those of one action, to the word functions and
 * compare the whole text; the lists live in Rows(), and a data row carries just an index into
 * them. Other tests walk every step and every wording, so an added entry is held to the same
 * rules. Language texts go into the shared MessageTexts() and alter what later calls return, so
 * init() resets them before each test.
 */
#include "base/message_texts.h"
#include "base/program_state.h"
#include "base/step_words.h"
#include "one_voice.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <vector>

// A failed step is told in words a user can act on: what failed, what it leaves and what to do, the
// group or field named by its caption, never the code's own name; each wording is a language slot.
class StepWordsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void eachStepIsToldInItsWords_data();
    void eachStepIsToldInItsWords();
    void everyStepHasWordsInOneVoice();
    void eachStepIsLoggedByItsName_data();
    void eachStepIsLoggedByItsName();
    void theStepsOfOneActionAreOneSentenceEach_data();
    void theStepsOfOneActionAreOneSentenceEach();
    void aLanguageTextStandsInForTheWords();
    void aLanguageTextThatDropsTheNameIsRefused();
    void everyWordingHasItsOwnKey();
    void theVoiceCheckTellsTheTwoVoicesApart_data();
    void theVoiceCheckTellsTheTwoVoicesApart();
};

namespace {
const QString kWriteOnly = "Taking the chip out of its OTP write-only mode failed: what was read or written "
                           "after it may not be what the chip holds. Check the chip in its socket and the "
                           "adapter, then do it again.";
const QString kIdentity =
    "Reading the chip's identity (its part number or IC code) failed: the chip may not be "
    "the one the window shows. Check the chip in its socket and the adapter, then press "
    "Read IC Info again.";

// The steps of the data rows, by row: a QTest column holds their index.
std::vector<QList<FailedStep>>& Rows() {
    // Grows for the whole run: each _data slot appends to it, and an index stays right because
    // entries are neither removed nor reordered. Keep the index and not a reference, as a later
    // Row() call may make the vector move its entries.
    static std::vector<QList<FailedStep>> rows;
    return rows;
}
// Takes a list by value, so a braced list of plain Step values or FailedStep objects converts at
// the call. The index returned is that of the entry just appended: 0 for the first call, 1 for the
// second.
int Row(QList<FailedStep> steps) {
    Rows().push_back(std::move(steps));
    return int(Rows().size() - 1);
}

} // namespace

void StepWordsTest::init() {
    ResetProgramState();
    // Without this, the step_fail_read_group text set by one language test would still replace the
    // English words when the next test starts.
    ResetMessageTexts();
}

// The words depend on more than the kind of step: a number may pick a group, a half or a mode, and
// a field is named by its caption, else by its group, else not at all. The rows cover these
// choices.
void StepWordsTest::eachStepIsToldInItsWords_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("words");
    QTest::newRow("write-only exit") << Row({Step::DisableWriteOnly}) << kWriteOnly;
    QTest::newRow("write-only exit, identification") << Row({Step::DisableWriteOnlyAlways}) << kWriteOnly;
    // 255 stands for all groups at once, so no group is looked up by name.
    QTest::newRow("fixed values, every group")
        << Row({FailedStep(Step::SendHiddenVisibleDefaults, 255)})
        << "Writing the fixed settings of every group into the chip failed: the chip's buffer may hold other "
           "values than the pages show. Do it again; if it fails again, press Read IC Info.";
    // A group number has no meaning without its step: 2 is PWM Mode for SendHiddenVisibleDefaults
    // but PI for ReadGroup, which has PWM Mode at 0. One table of names cannot serve both.
    QTest::newRow("fixed values, group 2 by its name")
        << Row({FailedStep(Step::SendHiddenVisibleDefaults, 2)})
        << "Writing the fixed settings of the PWM Mode group into the chip failed: the chip's buffer may "
           "hold "
           "other values there. Do it again; if it fails again, press Read IC Info.";
    QTest::newRow("fixed values, the last group")
        << Row({FailedStep(Step::SendHiddenVisibleDefaults, 18)})
        << "Writing the fixed settings of the Space Setting group into the chip failed: the chip's buffer "
           "may "
           "hold other values there. Do it again; if it fails again, press Read IC Info.";
    QTest::newRow("read group 8 by its name")
        << Row({FailedStep(Step::ReadGroup, 8)})
        << "Reading the Current Protect settings from the chip failed: some of the page's values may be the "
           "earlier ones. Do it again.";
    // Zero is a real group here and must not be taken for a missing number.
    QTest::newRow("read group 0") << Row({FailedStep(Step::ReadGroup, 0)})
                                  << "Reading the PWM Mode settings from the chip failed: some of the page's "
                                     "values may be the earlier ones. Do it again.";
    // A field step carries up to three texts: the register name, which goes to the log, the
    // caption, which the user sees, and the group. Here aSpeedSlope2 stays out of the words and
    // Slope 2 goes in.
    QTest::newRow("a speed curve field by its caption")
        << Row({FailedStep(Step::WriteCurveField, "aSpeedSlope2", "Slope 2")})
        << "Writing the speed curve into the chip's buffer failed at Slope 2: the chip holds part of the new "
           "curve. Press Wr Param To Buffer again.";
    // The caption may arrive as a label with its colon; "Auto Lead Angle:" has to lose it, or the
    // colon would stand in the middle of the sentence.
    QTest::newRow("a lead angle field by its label, without its colon")
        << Row({FailedStep(Step::WriteLeadAngle, "aEnableAutoLeadAngle", "Auto Lead Angle:")})
        << "Writing the lead angle setting Auto Lead Angle into the chip's buffer failed: the chip keeps its "
           "earlier value there. Send it again.";
    QTest::newRow("another field")
        << Row({FailedStep(Step::WriteField, "aSpeedCurveMode", "Speed Curve Mode Select:")})
        << "Writing Speed Curve Mode Select into the chip's buffer failed: the chip keeps its earlier value "
           "there. Do it again.";
    QTest::newRow("a field the model gives no caption, by its group")
        << Row({FailedStep(Step::WriteField, "aSpeedCurveMode", "", "Speed Curve")})
        << "Writing the Speed Curve settings into the chip's buffer failed: the chip keeps its earlier "
           "values "
           "there. Do it again.";
    // With nothing to name, the sentence must still read whole: it says "the settings" and leaves
    // out "there", which would point at nothing.
    QTest::newRow("a field with neither caption nor group")
        << Row({FailedStep(Step::WriteField, "aSpeedCurveMode", "")})
        << "Writing the settings into the chip's buffer failed: the chip keeps its earlier settings. Do it "
           "again.";
    QTest::newRow("a curve read by its caption")
        << Row({FailedStep(Step::ReadCurveOtp, "aSpeedGain1", "Gain 1")})
        << "Reading the chip's speed curve failed at Gain 1: the page may not show the curve the chip holds. "
           "Press Refresh on the Speed Curve page.";
    QTest::newRow("tester supply")
        << Row({Step::SetTesterBoardPower})
        << "Switching the tester board's supply failed: the chip may not have the supply that was asked for. "
           "Check the tester board and its cable, then try again.";
    QTest::newRow("the chip's I2C mode")
        << Row({Step::ForceIcIntoI2cMode})
        << "Switching the chip to its I2C interface failed: the chip may not answer the adapter. Check the "
           "chip in its socket and the tester board, then do it again.";
    QTest::newRow("the board's 12 V supply") << Row({Step::TurnDc12VOn})
                                             << "Switching the tester board's 12 V supply on failed: the "
                                                "chip may have no supply. Check the tester "
                                                "board, then do it again.";
    QTest::newRow("IC information after a burn")
        << Row({Step::ReadIcInfoAfterBurn})
        << "The OTP was burned and verified; reading the IC information back failed. Do not burn this chip "
           "again: press Read IC Info to see it.";
    QTest::newRow("result table, second half")
        << Row({FailedStep(Step::ResetResultTable, 1)})
        << "Clearing the second half of the self test's result table failed: it may still hold earlier "
           "results. Write the table again.";
    // The mode number chooses between two different sentences, not just a word in one: 6 says that
    // the verify tells whether the image is there, 0 that the chip may stay ready to burn.
    QTest::newRow("OTP write mode") << Row({FailedStep(Step::SetOtpMode, 6)})
                                    << "Setting the chip's OTP to its write mode failed: the burn's verify "
                                       "tells whether the OTP holds the "
                                       "image. Read the OTP to check it.";
    QTest::newRow("OTP idle mode")
        << Row({FailedStep(Step::SetOtpMode, 0)})
        << "Setting the chip's OTP back to its idle mode failed: the chip may stay ready to burn. Switch its "
           "supply off before you take it out.";
    QTest::newRow("feedback mode's PI group") << Row({Step::WritePiGroupToBuffer})
                                              << "Writing the PI settings of the new feedback mode into the "
                                                 "chip's buffer failed: the chip may keep "
                                                 "the earlier ones. Choose the mode again.";
}

// A list of one must read exactly like the single step. The merging that replaces several fields
// by their group must not set in for one field, or its caption would be lost.
void StepWordsTest::eachStepIsToldInItsWords() {
    QFETCH(int, row);
    QFETCH(QString, words);
    const FailedStep step = Rows()[size_t(row)].first();
    QCOMPARE(FailedStepWords(step), words);
    QCOMPARE(FailedStepsWords({step}), words);
}

// Every step there is has words of its own, in the program's one voice: no name left unfilled, no
// register identifier, sentence case, one line. (A step added to the list without its case in the words'
// switch does not build: the switch has no default.)
void StepWordsTest::everyStepHasWordsInOneVoice() {
    // Two shapes of code name are caught: a register name such as aSpeedGain2 (an "a", a capital,
    // then letters or digits) and a camel case word that starts with small letters. Captions like
    // Gain 2 and terms like I2C pass, since no word in them runs from small letters into a
    // capital.
    static const QRegularExpression identifier("\\ba[A-Z][A-Za-z0-9]+|\\b[a-z]+[A-Z][A-Za-z]+");
    QSet<QString> logNames;
    // Casting the index back to Step relies on the enumerators running from 0 to kStepCount - 1
    // without gaps.
    for (int i = 0; i < kStepCount; ++i) {
        const Step kind = Step(i);
        // Each kind is tried with a number and with a field, whichever of them it uses: the words
        // must come out whole from both, even when the argument does not suit the step.
        for (const FailedStep& step :
             {FailedStep(kind, 2), FailedStep(kind, "aSpeedGain2", "Gain 2", "Speed Curve")}) {
            const QString words = FailedStepWords(step);
            const QString where = StepLogName(step) + ": " + words;
            QVERIFY2(words.size() > 40, qPrintable(where));
            QVERIFY2(!words.contains("%s") && !words.contains('\n'), qPrintable(where));
            QVERIFY2(!identifier.match(words).hasMatch(), qPrintable(where));
            QVERIFY2(one_voice::SentenceCase(words), qPrintable(where));
            QVERIFY2(words.endsWith('.'), qPrintable(where));
        }
        logNames << StepLogName(FailedStep(kind, 1));
    }
    // Each step has a log name of its own; the three writes of a field are all logged "Write <field>".
    QCOMPARE(logNames.size(), kStepCount - 2);
}

// The log keeps what the user's words leave out, the register name and the bare number. The ending
// belongs to the compared line too: the rows end in Fail, except SetInterface, which ends in NG.
void StepWordsTest::eachStepIsLoggedByItsName_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << Row({Step::DisableWriteOnly}) << "DisableWriteOnly Fail";
    QTest::newRow("fixed group") << Row({FailedStep(Step::SendHiddenVisibleDefaults, 3)})
                                 << "SendHiddenVisibleDefaults(3) Fail";
    // Leaving the number out differs from giving 0: this line has no brackets, while
    // ResetResultTable with 0 logs "(0)".
    QTest::newRow("every fixed group, no number")
        << Row({Step::SendHiddenVisibleDefaults}) << "SendHiddenVisibleDefaults Fail";
    QTest::newRow("read group") << Row({FailedStep(Step::ReadGroup, 17)}) << "Read group 17 Fail";
    QTest::newRow("a field by its register name")
        << Row({FailedStep(Step::WriteCurveField, "aSpeedSlope2", "Slope 2")}) << "Write aSpeedSlope2 Fail";
    QTest::newRow("curve read") << Row({FailedStep(Step::ReadCurveOtpByte, "aOTPBank", "OTP Bank")})
                                << "ReadOtpByte aOTPBank Fail";
    QTest::newRow("result table") << Row({FailedStep(Step::ResetResultTable, 0)})
                                  << "Reset Result Table(0) Fail";
    QTest::newRow("OTP mode") << Row({FailedStep(Step::SetOtpMode, 5)}) << "Set OTP Mode 5 Fail";
    QTest::newRow("supply off by its bytes") << Row({Step::SupplyOffCommand}) << "F8 0F 00 06 02 Fail";
    QTest::newRow("the interface switch, as it was always logged")
        << Row({Step::SetInterface}) << "Set InterFace NG";
}

void StepWordsTest::eachStepIsLoggedByItsName() {
    QFETCH(int, row);
    QFETCH(QString, line);
    QCOMPARE(StepFailLogLine(Rows()[size_t(row)].first()), line);
}

// Steps of one kind merge into one sentence, told by their common group or, lacking one, by a list
// of names; steps with different words get a line each. Without merging, an action that fails at
// ten fields would say nearly the same thing ten times.
void StepWordsTest::theStepsOfOneActionAreOneSentenceEach_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("words");
    const auto lead = [](const char* field, const char* caption) {
        return FailedStep(Step::WriteLeadAngle, field, caption);
    };
    QTest::newRow("four lead angle fields: one sentence naming the group")
        << Row({lead("aEnableAutoLeadAngle", "Auto Lead Angle:"),
                lead("aAutoLeadAngleModeSelect", "Lead Angle Mode:"),
                lead("aLeadAnglePolarity", "Lead Angle Polarity:"),
                lead("aAutoLeadAngleChangeMode", "Lead Angle Change Mode:")})
        << "Writing the lead angle settings into the chip's buffer failed: the chip keeps its earlier values "
           "there. Send them again.";
    QTest::newRow("two curve fields: one sentence for the curve")
        << Row({FailedStep(Step::WriteCurveField, "aSpeedSlope2", "Slope 2"),
                FailedStep(Step::WriteCurveField, "aSpeedGain2", "Gain 2")})
        << "Writing the speed curve into the chip's buffer failed: the chip holds part of the new curve. "
           "Press "
           "Wr Param To Buffer again.";
    // Both captions are given, yet the common group wins: neither Speed Unit nor Low Duty Mode
    // appears. The result equals the sentence for a single field that has a group but no caption.
    QTest::newRow("two fields of a group: the group named")
        << Row({FailedStep(Step::WriteField, "aSpeedUnit", "Speed Unit", "Speed Curve"),
                FailedStep(Step::WriteField, "aLowDutyMode", "Low Duty Mode(LD_MOD):", "Speed Curve")})
        << "Writing the Speed Curve settings into the chip's buffer failed: the chip keeps its earlier "
           "values "
           "there. Do it again.";
    QTest::newRow("two fields without a group: both named in one sentence")
        << Row({FailedStep(Step::WriteField, "x", "Speed Unit"),
                FailedStep(Step::WriteField, "y", "LD Duty")})
        << "Writing Speed Unit and LD Duty into the chip's buffer failed: the chip keeps its earlier value "
           "there. "
           "Do it again.";
    QTest::newRow("three read groups in one sentence")
        << Row({FailedStep(Step::ReadGroup, 2), FailedStep(Step::ReadGroup, 5),
                FailedStep(Step::ReadGroup, 8)})
        << "Reading the PI, Soft Start and Current Protect settings from the chip failed: some of the page's "
           "values may be the earlier ones. Do it again.";
    QTest::newRow("part number and IC code: the identity said once")
        << Row({Step::ReadPartNumber, Step::ReadIcCode}) << kIdentity;
    QTest::newRow("the same step twice: said once")
        << Row({Step::DisableWriteOnly, Step::DisableWriteOnlyAlways, Step::DisableWriteOnly}) << kWriteOnly;
    // The first and third failures fold into one line that keeps the place of the first, so the
    // write-only exit comes before group 3. A newline parts the lines and none follows the last.
    QTest::newRow("two kinds of step: a line each, in the order they failed")
        << Row({Step::DisableWriteOnly, FailedStep(Step::ReadGroup, 3), Step::DisableWriteOnly})
        << kWriteOnly +
               "\nReading the Hall Interface settings from the chip failed: some of the page's values "
               "may be the earlier ones. Do it again.";
}

void StepWordsTest::theStepsOfOneActionAreOneSentenceEach() {
    QFETCH(int, row);
    QFETCH(QString, words);
    QCOMPARE(FailedStepsWords(Rows()[size_t(row)]), words);
}

// A language file's text of a slot stands in for the built-in words; a group's name is a slot of its own.
void StepWordsTest::aLanguageTextStandsInForTheWords() {
    // This wording has no name to fill in, so a text without "%s" is accepted; for the read group
    // wording such a text is refused.
    MessageTexts().keyed["step_fail_write_only_exit"] = "Der Chip hat den Schreibmodus nicht verlassen.";
    QCOMPARE(FailedStepWords(Step::DisableWriteOnly),
             QString("Der Chip hat den Schreibmodus nicht verlassen."));
    MessageTexts().keyed["step_fail_read_group"] = "Lesen der Gruppe %s fehlgeschlagen (100%%).";
    // The key carries the group number in two digits, 08 for group 8. Group 2 gets no text here,
    // so its built-in name PI appears in the joined sentence further down, after Stromschutz
    // because the names keep the order of failure.
    MessageTexts().keyed["step_read_group_08"] = "Stromschutz";
    QCOMPARE(FailedStepWords(FailedStep(Step::ReadGroup, 8)),
             QString("Lesen der Gruppe Stromschutz fehlgeschlagen (100%)."));
    MessageTexts().keyed["step_names_and"] = "und";
    QCOMPARE(FailedStepsWords({FailedStep(Step::ReadGroup, 8), FailedStep(Step::ReadGroup, 2)}),
             QString("Lesen der Gruppe Stromschutz und PI fehlgeschlagen (100%)."));
}

// A text that drops the name ("%s") or asks for another argument is not used: the English words are.
void StepWordsTest::aLanguageTextThatDropsTheNameIsRefused() {
    MessageTexts().keyed["step_fail_read_group"] = "Lesen fehlgeschlagen.";
    QCOMPARE(FailedStepWords(FailedStep(Step::ReadGroup, 2)),
             QString("Reading the PI settings from the chip failed: some of the "
                     "page's values may be the earlier ones. Do it again."));
    // With printf-style formatting, "%d" fed with a name instead of an integer is undefined
    // behaviour, so such a text has to be turned down before it is used as a format.
    MessageTexts().keyed["step_fail_read_group"] = "Lesen %d fehlgeschlagen.";
    QVERIFY(FailedStepWords(FailedStep(Step::ReadGroup, 2)).startsWith("Reading the PI settings"));
}

// Every wording has a language key of its own; its English sentences speak in the program's one voice.
void StepWordsTest::everyWordingHasItsOwnKey() {
    QSet<QString> keys;
    for (const StepWording& w : StepWordings()) {
        // Two wordings under one key would share one language text, and translating the first
        // would change the second as well.
        QVERIFY2(!keys.contains(w.key), w.key);
        keys.insert(w.key);
        QVERIFY(QString(w.key).startsWith("step_"));
        QVERIFY(!QString(w.english).isEmpty());
        // The sentences (a group's name is a caption) are in sentence case, the sentences told after a
        // fixed text too, with their name filled in.
        const QString english = QString(w.english).replace("%s", "Speed Curve");
        if (english.endsWith('.'))
            QVERIFY2(one_voice::SentenceCase(english), w.english);
    }
    // Counts the distinct keys, so a wording added or taken away fails here until the number is
    // changed along with the table.
    QCOMPARE(keys.size(), 102);
}

// The check the failure sweeps make of every line they read: a Title Case sentence of the program's own is
// refused, a fixed text stands as written, with a sentence-case sentence after it.
void StepWordsTest::theVoiceCheckTellsTheTwoVoicesApart_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("oneVoice");
    // Captions inside a sentence keep their capitals: Zone Offset 3 and Wr Param To Buffer must
    // not make the line count as Title Case.
    QTest::newRow("sentence naming captions") << "Writing the speed curve into the chip's buffer failed at "
                                                 "Zone Offset 3: the chip holds part of the "
                                                 "new curve. Press Wr Param To Buffer again."
                                              << true;
    QTest::newRow("fixed text alone") << "Read Buffer NG(3)! Process Terminated." << true;
    QTest::newRow("fixed text, sentence after")
        << "Write Register Fail! The chip may keep its earlier value. Read it back, then write it again."
        << true;
    QTest::newRow("short fixed text") << "Read OTP Fail!" << true;
    QTest::newRow("quoted file name")
        << "File \"/tmp/Zorvex GUI/Home Set.Set\": its image was not written." << true;
    QTest::newRow("own sentence in Title Case")
        << "Turn DC 7.5V On Fail: Nothing Was Written To OTP. Check The Tester Board, Then Try Again."
        << false;
    QTest::newRow("own instruction in Title Case")
        << "Set The Chip Aside And Check It With Read IC Info" << false;
    // An accepted fixed start does not cover what follows it: the text after "Flash Fail!" is
    // judged by itself.
    QTest::newRow("fixed text, Title Case after")
        << "Flash Fail! Unplug The Quadrel, Plug It In Again And Re-Start AP." << false;
}

void StepWordsTest::theVoiceCheckTellsTheTwoVoicesApart() {
    QFETCH(QString, line);
    QFETCH(bool, oneVoice);
    QCOMPARE(one_voice::InOneVoice(line), oneVoice);
}

// Text needs no window, so the test runs on a QCoreApplication and works without a display. The
// moc include after it is required because a Q_OBJECT class is defined in a .cpp; without it the
// class's meta-object code would be missing at link time.
QTEST_GUILESS_MAIN(StepWordsTest)
#include "tst_step_words.moc"
