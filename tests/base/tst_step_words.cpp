#include "base/message_texts.h"
#include "base/program_state.h"
#include "base/step_words.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// A failed step is told in words a user can act on: what failed, what it leaves and what to do, the
// group or field named as the user knows it, never the code's own name; each wording is a language slot.
class StepWordsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void eachStepIsToldInItsWords_data();
    void eachStepIsToldInItsWords();
    void everyStepTheProgramNotesHasItsWords();
    void aLanguageTextStandsInForTheWords();
    void aLanguageTextThatDropsTheNameIsRefused();
    void everyWordingHasItsOwnKey();
};

namespace {
// The words given to a step the table does not know begin so.
const QString kUnknownStep = "The step ";
} // namespace

void StepWordsTest::init() {
    ResetProgramState();
    ResetMessageTexts();
}

void StepWordsTest::eachStepIsToldInItsWords_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("words");
    const QString writeOnly =
        "Taking the chip out of its OTP write-only mode failed: what was read or written "
        "after it may not be what the chip holds. Check the chip in its socket and the "
        "adapter, then do it again.";
    QTest::newRow("write-only exit") << "DisableWriteOnly" << writeOnly;
    QTest::newRow("write-only exit, identification") << "DisableWriteOnlyAlways" << writeOnly;
    QTest::newRow("fixed values, every group")
        << "SendHiddenVisibleDefaults(255)"
        << "Writing the fixed settings of every group into the chip failed: the chip's buffer may hold other "
           "values than the pages show. Do it again; if it fails again, press Read IC Info.";
    QTest::newRow("fixed values, group 2 by its name")
        << "SendHiddenVisibleDefaults(2)"
        << "Writing the fixed settings of the PWM Mode group into the chip failed: the chip's buffer may "
           "hold "
           "other values there. Do it again; if it fails again, press Read IC Info.";
    QTest::newRow("fixed values, the last group")
        << "SendHiddenVisibleDefaults(18)"
        << "Writing the fixed settings of the Space Setting group into the chip failed: the chip's buffer "
           "may "
           "hold other values there. Do it again; if it fails again, press Read IC Info.";
    QTest::newRow("read group 8 by its name")
        << "Read group 8"
        << "Reading the Current Protect settings from the chip failed: some of the page's values may be the "
           "earlier ones. Do it again.";
    QTest::newRow("read group 0") << "Read group 0"
                                  << "Reading the PWM Mode settings from the chip failed: some of the page's "
                                     "values may be the earlier ones. Do it again.";
    QTest::newRow("a group number past the table keeps its number")
        << "Read group 40"
        << "Reading the 40 settings from the chip failed: some of the page's values may be the earlier ones. "
           "Do "
           "it again.";
    QTest::newRow("a speed curve field") << "Write aSpeedSlope2"
                                         << "Writing the speed curve into the chip's buffer failed at "
                                            "aSpeedSlope2: the chip holds part of the "
                                            "new curve. Press Wr Param To Buffer again.";
    QTest::newRow("a lead angle field") << "Write aEnableAutoLeadAngle"
                                        << "Writing the lead angle setting aEnableAutoLeadAngle into the "
                                           "chip's buffer failed: the chip keeps "
                                           "its earlier value there. Send it again.";
    QTest::newRow("another field")
        << "Write aSpeedCurveMode"
        << "Writing aSpeedCurveMode into the chip's buffer failed: the chip keeps its "
           "earlier value there. Do it again.";
    QTest::newRow("tester supply")
        << "SetTesterBoardPower"
        << "Switching the tester board's supply failed: the chip may not have the "
           "supply that was asked for. Check the tester board and its cable, then try "
           "again.";
    QTest::newRow("tester buzzer")
        << "SetTesterBoardBuzzer"
        << "Switching the tester board's buzzer off failed: it may go on sounding. "
           "Check the tester board, then press the button again.";
    QTest::newRow("setting file defaults")
        << "WriteSetFileDefaults"
        << "Writing the setting file's defaults into the chip failed: the chip holds only part of the file. "
           "Load the setting file again.";
    const QString icInfo = "Reading the IC information failed: the window may not show the chip now in the "
                           "socket. Press Read IC Info.";
    QTest::newRow("IC information") << "Read IC Info" << icInfo;
    QTest::newRow("IC information, Close2Open's name") << "ReadIcInfo" << icInfo;
    QTest::newRow("IC information after a burn")
        << "Read IC Info After Burn"
        << "The OTP was burned and verified; reading the IC information back failed. Do not burn this chip "
           "again: press Read IC Info to see it.";
    QTest::newRow("set table read after the flash")
        << "Read Quadrel Set Table"
        << "The firmware went in; reading the adapter's setting table to clear it failed, so the old table "
           "stays. Restart the adapter: unplug it and plug it in again.";
    QTest::newRow("result table, second half")
        << "Reset Result Table(1)"
        << "Clearing the second half of the self test's result table failed: it may still hold earlier "
           "results. Write the table again.";
    QTest::newRow("OTP write mode")
        << "Set OTP Mode 6"
        << "Setting the chip's OTP to its write mode failed: the burn's verify tells "
           "whether the OTP holds the image. Read the OTP to check it.";
    QTest::newRow("feedback mode's PI group") << "WritePiGroupToBuffer"
                                              << "Writing the PI settings of the new feedback mode into the "
                                                 "chip's buffer failed: the chip may keep "
                                                 "the earlier ones. Choose the mode again.";
    QTest::newRow("a step the table does not know")
        << "Frobnicate"
        << "The step Frobnicate failed. Check the adapter and the chip, then do it again.";
}

void StepWordsTest::eachStepIsToldInItsWords() {
    QFETCH(QString, step);
    QFETCH(QString, words);
    QCOMPARE(FailedStepWords(step), words);
    QVERIFY(!words.contains('\n'));
}

// Every step a source file notes by a name of its own (the literal names of LogIfFailed, LogFailedStep
// and NoteFailedStep) has words of its own: a step added without them would show the code's name.
void StepWordsTest::everyStepTheProgramNotesHasItsWords() {
    static const QRegularExpression noted(
        R"re((?:LogIfFailed\((?:[^;]|\n)*?,\s*|LogFailedStep\(|NoteFailedStep\()"([^"]+)"\s*\))re");
    static const QRegularExpression notedByName(R"re((?:LogFailedStep\(|NoteFailedStep\()"([^"]+)"\s*\))re");
    QSet<QString> steps;
    QDirIterator files(QStringLiteral(KESTRUM_SOURCE_DIR) + "/src", {"*.cpp"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The tester board's supply sequences log a failed command by its bytes through a LogIfFailed of
        // their own, which notes no step.
        const QRegularExpression& pattern = path.endsWith("device/tester_board.cpp") ? notedByName : noted;
        for (auto it = pattern.globalMatch(text); it.hasNext();)
            steps << it.next().captured(1);
    }
    // The named steps built at run time, with a number or field they take.
    steps << "SendHiddenVisibleDefaults(3)"
          << "Read group 17"
          << "Write aIntpolSpeedCurveDuty8"
          << "Write aLeadAnglePolarity"
          << "Reset Result Table(0)"
          << "ReadRegister aSpeedGain1"
          << "ReadOtp aSpeedGain1"
          << "Set OTP Mode 5"
          << "Set OTP Mode 0";
    QVERIFY2(steps.size() > 40, qPrintable(QString::number(steps.size())));
    QStringList bare;
    for (const QString& step : std::as_const(steps)) {
        if (FailedStepWords(step).startsWith(kUnknownStep))
            bare << step;
    }
    bare.sort();
    QVERIFY2(bare.isEmpty(), qPrintable("told by the code's name: " + bare.join(", ")));
}

// A language file's text of a slot stands in for the built-in words; a group's name is a slot of its own.
void StepWordsTest::aLanguageTextStandsInForTheWords() {
    MessageTexts().keyed["step_fail_write_only_exit"] = "Der Chip hat den Schreibmodus nicht verlassen.";
    QCOMPARE(FailedStepWords("DisableWriteOnly"), QString("Der Chip hat den Schreibmodus nicht verlassen."));
    MessageTexts().keyed["step_fail_read_group"] = "Lesen der Gruppe %s fehlgeschlagen (100%%).";
    MessageTexts().keyed["step_read_group_08"] = "Stromschutz";
    QCOMPARE(FailedStepWords("Read group 8"), QString("Lesen der Gruppe Stromschutz fehlgeschlagen (100%)."));
}

// A text that drops the name ("%s") or asks for another argument is not used: the English words are.
void StepWordsTest::aLanguageTextThatDropsTheNameIsRefused() {
    MessageTexts().keyed["step_fail_read_group"] = "Lesen fehlgeschlagen.";
    QCOMPARE(FailedStepWords("Read group 2"),
             QString("Reading the PI settings from the chip failed: some of the "
                     "page's values may be the earlier ones. Do it again."));
    MessageTexts().keyed["step_fail_read_group"] = "Lesen %d fehlgeschlagen.";
    QVERIFY(FailedStepWords("Read group 2").startsWith("Reading the PI settings"));
}

void StepWordsTest::everyWordingHasItsOwnKey() {
    QSet<QString> keys;
    for (const StepWording& w : StepWordings()) {
        QVERIFY2(!keys.contains(w.key), w.key);
        keys.insert(w.key);
        QVERIFY(QString(w.key).startsWith("step_"));
        QVERIFY(!QString(w.english).isEmpty());
    }
    QCOMPARE(keys.size(), 90);
}

QTEST_GUILESS_MAIN(StepWordsTest)
#include "tst_step_words.moc"
