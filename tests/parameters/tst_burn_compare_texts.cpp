/*
 * Checks the exact question BlankDataQuestion returns for a source, a target and a column class,
 * and that a filled message slot takes the place of the built-in wording. The data function lists
 * combinations with their expected text, where an empty string means that nothing is asked, and
 * blankDataQuestion compares one row per run. The message texts are state shared between the
 * tests, so they are reset around each run.
 */
#include "base/message_texts.h"
#include "parameters/burn_compare.h"

#include <QTest>

// The blank-data questions Burn asks, per source, target and column class.
class BurnCompareTextsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each data row as well, so a slot filled in one test
    // cannot change the wording another expects.
    void init() { ResetMessageTexts(); }
    void cleanup() { ResetMessageTexts(); }
    void blankDataQuestion_data();
    void blankDataQuestion();
    void filledSlotReplacesTheQuestion();
};

Q_DECLARE_METATYPE(ColumnClass)

void BurnCompareTextsTest::blankDataQuestion_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<ColumnClass>("cls");
    QTest::addColumn<QString>("question");
    const auto row = [](const char* name, int source, int target, ColumnClass cls, const char* text) {
        QTest::newRow(name) << source << target << cls << QString(text);
    };
    row("file>buffer FF", 1, 2, kColumnAllFF, "All File Data Is 0xFF, Continue To Burn?");
    row("file>buffer 00", 1, 2, kColumnAllZero, "All File Data Is 0x00, Continue To Burn?");
    row("file>otp FF", 1, 3, kColumnAllFF, "All File Data Is 0xFF, Continue To Burn?");
    row("file>quadrel 00", 1, 4, kColumnAllZero, "All File Data Is 0x00, Continue To Burn?");
    // The wording depends on both ends of the copy: a blank buffer reads Empty(0xFF) towards file
    // and OTP but plain 0xFF towards Quadrel, and its 0x00 reads Empty only towards OTP.
    row("buffer>file FF", 2, 1, kColumnAllFF, "All Buffer Data Is Empty(0xFF), Continue To Burn?");
    row("buffer>file 00", 2, 1, kColumnAllZero, "All Buffer Data Is 0x00, Continue To Burn?");
    row("buffer>otp FF", 2, 3, kColumnAllFF, "All Buffer Data Is Empty(0xFF), Continue To Burn?");
    row("buffer>otp 00", 2, 3, kColumnAllZero, "All Buffer Data Is Empty(0x00), Continue To Burn?");
    row("buffer>quadrel FF", 2, 4, kColumnAllFF, "All Buffer Data Is 0xFF, Continue To Burn?");
    row("buffer>quadrel 00", 2, 4, kColumnAllZero, "All Buffer Data Is 0x00, Continue To Burn?");
    row("otp>file FF", 3, 1, kColumnAllFF, "All OTP Data Is Empty(0xFF), Continue To Burn?");
    row("otp>file 00", 3, 1, kColumnAllZero, "All OTP Data Is 0x00, Continue To Burn?");
    row("otp>buffer FF", 3, 2, kColumnAllFF, "All OTP Data Is Empty(0xFF), Continue To Burn?");
    row("otp>buffer 00", 3, 2, kColumnAllZero, "All OTP Data Is Empty(0x00), Continue To Burn?");
    row("otp>quadrel FF", 3, 4, kColumnAllFF, "All OTP Data Is Empty(0xFF), Continue To Burn?");
    row("otp>quadrel 00", 3, 4, kColumnAllZero, "All OTP Data Is 0x00, Continue To Burn?");
    row("quadrel>file FF", 4, 1, kColumnAllFF, "All Quadrel Data Is 0xFF, Continue To Burn?");
    row("quadrel>buffer 00", 4, 2, kColumnAllZero, "All Quadrel Data Is 0x00, Continue To Burn?");
    row("quadrel>otp FF", 4, 3, kColumnAllFF, "All Quadrel Data Is 0xFF, Continue To Burn?");
    // No question for data that is not blank, for a copy onto itself or for the tester target.
    row("mixed", 1, 3, kColumnMixed, "");
    // The column class alone would call for a question here; the equal source and target suppress
    // it. QString compares null and empty as equal, so either return value matches.
    row("file>file", 1, 1, kColumnAllFF, "");
    row("otp>otp", 3, 3, kColumnAllZero, "");
    row("file>tester", 1, 5, kColumnAllFF, "");
    row("no source", 0, 3, kColumnAllFF, "");
}

void BurnCompareTextsTest::blankDataQuestion() {
    QFETCH(int, source);
    QFETCH(int, target);
    QFETCH(ColumnClass, cls);
    QFETCH(QString, question);
    QCOMPARE(BlankDataQuestion(uint8_t(source), uint8_t(target), cls), question);
}

void BurnCompareTextsTest::filledSlotReplacesTheQuestion() {
    // One slot stands for both built-in 0x00 wordings of the OTP source, Empty(0x00) towards the
    // buffer and plain 0x00 towards the file. The 0xFF question does not use it and keeps its own
    // text.
    MessageTexts().keyed["btn_burn_all_otp_data_0x00_still_burn"] = "OTP leer?";
    QCOMPARE(BlankDataQuestion(3, 2, kColumnAllZero), QString("OTP leer?"));
    QCOMPARE(BlankDataQuestion(3, 1, kColumnAllZero), QString("OTP leer?"));
    QCOMPARE(BlankDataQuestion(3, 2, kColumnAllFF),
             QString("All OTP Data Is Empty(0xFF), Continue To Burn?"));
}

QTEST_GUILESS_MAIN(BurnCompareTextsTest)
#include "tst_burn_compare_texts.moc"
