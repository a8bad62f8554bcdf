/*
 * Checks small helpers that convert text to numbers, round, filter typed keys, judge texts and
 * files, and format numbers the C way. For most of them a table of rows feeds one slot that makes
 * the call and compares the result; inputs that must throw have tables of their own. The helpers
 * disagree in ways a caller has to know: RoundToDecimals takes a tie away from zero while CFormat
 * takes it to the even digit, and an empty text is an error to StrToInt but 0 to
 * ParseNumberLiteral. The last test changes the process locale and must put it back.
 */
#include "base/text_utils.h"

#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cmath>
#include <cstdio>

class TextUtilsTest : public QObject {
    Q_OBJECT
private slots:
    void strToInt_data();
    void strToInt();
    void strToIntRejects_data();
    void strToIntRejects();
    void conversionErrorNamesTheKindOfNumber_data();
    void conversionErrorNamesTheKindOfNumber();
    void hexTextToInt_data();
    void hexTextToInt();
    void roundToDecimals_data();
    void roundToDecimals();
    void parseNumberLiteral_data();
    void parseNumberLiteral();
    void parseNumberLiteralRejects_data();
    void parseNumberLiteralRejects();
    void checkedToInt32_data();
    void checkedToInt32();
    void filterKey_data();
    void filterKey();
    void validateText_data();
    void validateText();
    void fileIsReadable();
    void cFormat_data();
    void cFormat();
    void cFormatKeepsThePointUnderACommaLocale();
};

// Makes NumberKind known to Qt's metatype system, through which QTest stores its columns; it has
// to stand at global scope and before the first addColumn of that type.
Q_DECLARE_METATYPE(NumberKind)

void TextUtilsTest::strToInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << "12" << 12;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("plus") << "+7" << 7;
    QTest::newRow("0x prefix") << "0x1F" << 0x1F;
    QTest::newRow("0X prefix") << "0X1f" << 0x1F;
    QTest::newRow("dollar prefix") << "$80" << 0x80;
    QTest::newRow("leading blank") << " 42" << 42;
    QTest::newRow("int max") << "2147483647" << 2147483647;
    QTest::newRow("int min") << "-2147483648" << int(-2147483648LL);
    // Hex may fill all 32 bits and is then read as signed, so 0xFFFFFFFF is -1. In decimal the
    // limit is the signed range, and 2147483648 is already rejected.
    QTest::newRow("hex all ones") << "0xFFFFFFFF" << -1;
}

void TextUtilsTest::strToInt() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(StrToInt(text), value);
}

void TextUtilsTest::strToIntRejects_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("bare prefix") << "0x";
    QTest::newRow("trailing blank") << "12 ";
    QTest::newRow("decimal overflow") << "2147483648";
    QTest::newRow("hex overflow") << "0x100000000";
    // Without 0x or $ the text is taken as decimal; HexTextToInt is the one that reads 1F as it
    // stands.
    QTest::newRow("hex digit in decimal") << "1F";
}

// StrToInt and StrToIntDef must refuse the same texts. No row spells -77, so getting it back shows
// that the default was used.
void TextUtilsTest::strToIntRejects() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(ConversionError, StrToInt(text));
    QCOMPARE(StrToIntDef(text, -77), -77);
}

// The texts the platform gives a text that is no number: an integer's, and a real number's of its own.
void TextUtilsTest::conversionErrorNamesTheKindOfNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<NumberKind>("kind");
    QTest::addColumn<QString>("what");
    QTest::newRow("integer") << "x9z" << NumberKind::Integer << "'x9z' is not a valid integer value";
    QTest::newRow("real") << "." << NumberKind::Real << "'.' is not a valid floating point value";
    QTest::newRow("empty real") << "" << NumberKind::Real << "'' is not a valid floating point value";
}

void TextUtilsTest::conversionErrorNamesTheKindOfNumber() {
    QFETCH(QString, text);
    QFETCH(NumberKind, kind);
    QFETCH(QString, what);
    const ConversionError error(text, kind);
    QCOMPARE(QString::fromStdString(error.what()), what);
    QCOMPARE(error.text, text);
    // StrToInt speaks of an integer whatever kind the row has: for "." the object built above says
    // floating point value, the one thrown here integer value. If nothing is thrown, QFAIL records
    // the failure and leaves the slot.
    try {
        StrToInt(text);
        QFAIL("no conversion error");
    } catch (const ConversionError& e) {
        QCOMPARE(QString::fromStdString(e.what()), QString("'%1' is not a valid integer value").arg(text));
    }
}

void TextUtilsTest::hexTextToInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("1F") << "1F" << 0x1F;
    QTest::newRow("0080") << "0080" << 0x80;
    QTest::newRow("lower") << "b00d" << 0xB00D;
    // The top bit is set, so the result is negative as an int: 0x80080000 becomes -2146959360.
    QTest::newRow("eight digits") << "80080000" << int(0x80080000u);
}

void TextUtilsTest::hexTextToInt() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(HexTextToInt(text), value);
    QVERIFY_THROWS_EXCEPTION(ConversionError, HexTextToInt("G1"));
    QVERIFY_THROWS_EXCEPTION(ConversionError, HexTextToInt(""));
}

void TextUtilsTest::roundToDecimals_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    QTest::newRow("half up") << 2.5 << 0 << 3.0;
    QTest::newRow("half away from zero") << -2.5 << 0 << -3.0;
    // 0.125 times 100 is 12.5, a tie that goes up to 13. CFormat with "%0.2f" gives 0.12 for the
    // same value, so one cannot replace the other.
    QTest::newRow("two decimals") << 0.125 << 2 << 0.13;
    QTest::newRow("negative n unchanged") << 1.23456 << -1 << 1.23456;
    QTest::newRow("minus zero") << -0.0 << 2 << 0.0;
    QTest::newRow("below half") << 1.44 << 1 << 1.4;
    // 3000000.0 times 1000 is 3e9, above the int32 limit of 2147483647, so the scaled value must
    // not pass through a 32-bit integer. The 1e30 row rules out a 64-bit one in the same way.
    QTest::newRow("scaled past 32 bits") << 3000000.0 << 3 << 3000000.0;
    QTest::newRow("scaled past 32 bits, negative") << -2500000.1234 << 3 << -2500000.123;
    QTest::newRow("whole beyond 64 bits") << 1e30 << 2 << 1e30;
    QTest::newRow("ten decimals") << 0.25 << 10 << 0.25;
}

void TextUtilsTest::roundToDecimals() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    QCOMPARE(RoundToDecimals(value, decimals), expected);
}

// The result is the low byte of the number: 300 - 256 = 44, and 1FFh keeps FF. Lower-case letters
// choose the base, and b goes before h: 1bh is binary 1, while in 1Bh the capital B is a digit and
// the h makes it hexadecimal.
void TextUtilsTest::parseNumberLiteral_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("binary") << "0101b" << 5;
    QTest::newRow("hex low 8 bits") << "1FFh" << 0xFF;
    QTest::newRow("decimal modulo 256") << "300" << 44;
    QTest::newRow("1Bh is hexadecimal") << "1Bh" << 0x1B;
    QTest::newRow("1bh is binary") << "1bh" << 1;
    QTest::newRow("binary without digits") << "xb" << 0;
    QTest::newRow("plain 12") << "12" << 12;
    QTest::newRow("63 binary digits") << QString(63, '1') + "b" << 0xFF;
    QTest::newRow("leading zeros run on") << QString(100, '0') + "101b" << 5;
    QTest::newRow("negative binary") << "-1b" << 0xFF;
}

void TextUtilsTest::parseNumberLiteral() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(int(ParseNumberLiteral(text)), value);
}

void TextUtilsTest::parseNumberLiteralRejects_data() {
    QTest::addColumn<QString>("text");
    // No lower-case "h": the whole text goes to the decimal conversion and fails.
    QTest::newRow("upper-case H") << "1FH";
    // A one and 63 zeros is 2^63, one more than the largest signed 64-bit value. The negative row
    // below would just fit in 64 bits but is refused too, so the magnitude is what counts. Length
    // alone does no harm: 100 leading zeros are accepted above.
    QTest::newRow("64-bit magnitude") << "1" + QString(63, '0') + "b";
    QTest::newRow("smallest 64-bit value") << "-1" + QString(63, '0') + "b";
    QTest::newRow("long binary") << QString(200, '1') + "b";
}

void TextUtilsTest::parseNumberLiteralRejects() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(ConversionError, ParseNumberLiteral(text));
}

void TextUtilsTest::checkedToInt32_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<int>("expected");
    QTest::newRow("zero") << 0.0 << true << 0;
    QTest::newRow("truncates toward zero") << 2.9 << true << 2;
    QTest::newRow("negative truncates toward zero") << -2.9 << true << -2;
    // The range applies to the truncated value: 2147483647.9 becomes 2147483647 and fits,
    // 2147483648.0 does not. In C++ casting an out-of-range double or a NaN to an integer is
    // undefined, so the range has to be tested before the cast.
    QTest::newRow("largest") << 2147483647.9 << true << 2147483647;
    QTest::newRow("smallest") << -2147483648.9 << true << int(INT32_MIN);
    QTest::newRow("just above") << 2147483648.0 << false << 0;
    QTest::newRow("just below") << -2147483649.0 << false << 0;
    QTest::newRow("1e30") << 1e30 << false << 0;
    QTest::newRow("-3e9") << -3e9 << false << 0;
    QTest::newRow("nan") << std::nan("") << false << 0;
    QTest::newRow("infinity") << HUGE_VAL << false << 0;
}

void TextUtilsTest::checkedToInt32() {
    QFETCH(double, value);
    QFETCH(bool, converts);
    QFETCH(int, expected);
    const std::optional<int32_t> result = CheckedToInt32(value);
    // Compared first, because QCOMPARE leaves the slot on a mismatch; *result is thus read only
    // when a value is there. The 0 in the refused rows is a filler and is not compared.
    QCOMPARE(result.has_value(), converts);
    if (converts)
        QCOMPARE(*result, expected);
}

void TextUtilsTest::filterKey_data() {
    QTest::addColumn<char>("key");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("passes");
    QTest::newRow("minus mode 0") << '-' << 0 << false;
    QTest::newRow("minus mode 1") << '-' << 1 << true;
    QTest::newRow("point mode 2") << '.' << 2 << true;
    QTest::newRow("point mode 0") << '.' << 0 << false;
    QTest::newRow("e mode 3") << 'e' << 3 << true;
    QTest::newRow("E mode 3") << 'E' << 3 << true;
    QTest::newRow("g mode 3") << 'g' << 3 << false;
    QTest::newRow("digit mode 1") << '7' << 1 << true;
    // Character 8 is backspace; it has to pass in each mode, or typed text could not be corrected.
    for (int mode = 0; mode <= 3; ++mode)
        QTest::addRow("backspace mode %d", mode) << char(8) << mode << true;
}

void TextUtilsTest::filterKey() {
    QFETCH(char, key);
    QFETCH(int, mode);
    QFETCH(bool, passes);
    QCOMPARE(FilterKey(key, uint8_t(mode)), passes ? key : char(0));
}

void TextUtilsTest::validateText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("valid");
    QTest::newRow("mode 5 two points") << "1.2.3" << 5 << 0;
    QTest::newRow("mode 5 one point") << "1.23" << 5 << 1;
    // The check looks at the characters, not at whether they form a number: a lone point passes, a
    // second point does not.
    QTest::newRow("mode 5 lone point") << "." << 5 << 1;
    QTest::newRow("mode 0 A_b.c") << "A_b.c" << 0 << 1;
    QTest::newRow("mode 1 A_b.c") << "A_b.c" << 1 << 0;
    QTest::newRow("mode 2 underscore") << "a_1" << 2 << 0;
    QTest::newRow("mode 3 digit") << "ab1" << 3 << 0;
    QTest::newRow("mode 4 empty") << "" << 4 << 1;
    QTest::newRow("mode 6 list") << "1,2,3" << 6 << 1;
    QTest::newRow("mode 7 hex") << "0aF9" << 7 << 1;
    QTest::newRow("mode 7 g") << "0g" << 7 << 0;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("Ä") << 3 << 0;
    QTest::newRow("mode above 7") << "!?" << 8 << 1;
    // 256 + 4 shrinks to 4 in the uint8_t cast of the test slot, so the text is judged by mode 4.
    QTest::newRow("only the low byte of the mode") << "12" << (256 + 4) << 1;
}

void TextUtilsTest::validateText() {
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(int, valid);
    QCOMPARE(int(ValidateText(text, uint8_t(mode))), valid);
}

void TextUtilsTest::fileIsReadable() {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    // The path does not exist yet. Opening it for writing then creates an empty file, which counts
    // as readable, while the directory gives 0 although it exists.
    QCOMPARE(int(FileIsReadable(path)), 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QCOMPARE(int(FileIsReadable(path)), 1);
    QCOMPARE(int(FileIsReadable(dir.path())), 0);
}

void TextUtilsTest::cFormat_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Exact binary ties go to the even digit; QString::asprintf rounds each of them up.
    QTest::newRow("0.40625, four decimals") << QByteArray("%0.4f") << 0.40625 << "0.4062";
    // 0.40625 is 13/32 and held exactly, halfway between 0.4062 and 0.4063; the even last digit
    // wins, and the sign makes no difference.
    QTest::newRow("-0.40625, four decimals") << QByteArray("%0.4f") << -0.40625 << "-0.4062";
    QTest::newRow("2.5, no decimals") << QByteArray("%0.0f") << 2.5 << "2";
    QTest::newRow("3.5, no decimals") << QByteArray("%0.0f") << 3.5 << "4";
    QTest::newRow("0.125, two decimals") << QByteArray("%0.2f") << 0.125 << "0.12";
    QTest::newRow("0.375, two decimals") << QByteArray("%0.2f") << 0.375 << "0.38";
    QTest::newRow("0.40625, four digits") << QByteArray("%.4g") << 0.40625 << "0.4062";
    // 0.40635 is held a little below itself, so it rounds down.
    QTest::newRow("0.40635, not a tie") << QByteArray("%0.4f") << 0.40635 << "0.4063";
    QTest::newRow("padded, with a percent") << QByteArray("%06.2f%%") << 5.125 << "005.12%";
    QTest::newRow("exponent") << QByteArray("%e") << 0.40625 << "4.062500e-01";
    // 1e300 with one decimal has 301 digits before the point, 303 characters in all. The null
    // QString marks a row without a written-out text, which is checked against snprintf alone.
    QTest::newRow("longer than the first buffer") << QByteArray("%0.1f") << 1e300 << QString();
}

void TextUtilsTest::cFormat() {
    QFETCH(QByteArray, format);
    QFETCH(double, value);
    QFETCH(QString, text);
    char c[512];
    // snprintf is the reference for every row. It returns the length the text needs, so a result
    // below the buffer size shows that nothing was cut off.
    const int n = std::snprintf(c, sizeof c, format.constData(), value);
    QVERIFY(n > 0 && n < int(sizeof c));
    const QString formatted = CFormat(format.constData(), value);
    QCOMPARE(formatted, QString::fromLatin1(c, n));
    if (!text.isNull())
        QCOMPARE(formatted, text);
}

// The application takes its locale from the environment; the texts keep the C point whatever it is.
void TextUtilsTest::cFormatKeepsThePointUnderACommaLocale() {
    // Copied at once, because the string that setlocale returns may be overwritten by the next
    // call.
    const QByteArray before = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    // Systems spell the same locale differently, hence the pairs of names. A failed setlocale
    // returns null and changes nothing, so a run that finds none can skip without restoring.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    if (!comma)
        QSKIP("no locale with a decimal comma is installed");
    char c[32];
    // Shows that the comma locale is in force; otherwise a point in the CFormat text would prove
    // nothing.
    std::snprintf(c, sizeof c, "%0.4f", 0.40625);
    const QString text = CFormat("%0.4f", 0.40625);
    // Put back before the comparisons: QCOMPARE returns on a mismatch, which would leave the comma
    // locale set for the rest of the process.
    std::setlocale(LC_NUMERIC, before.constData());
    QCOMPARE(QString(c), QString("0,4062"));
    QCOMPARE(text, QString("0.4062"));
}

QTEST_GUILESS_MAIN(TextUtilsTest)
#include "tst_text_utils.moc"
