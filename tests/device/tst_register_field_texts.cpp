/*
 * Feeds each row's text to ParseRegisterSpec and ParseAddressSpec and compares what they make of
 * it with two expected strings. A helper for each parser turns the parsed field, or the exception
 * thrown for a refused text, into one string, so that success and refusal fit the same table
 * columns. The rows go from texts on which the parsers agree to malformed ones on which they part,
 * and a row with two different results fixes that difference on purpose.
 */
#include "base/text_utils.h"
#include "device/register_access.h"

#include <QTest>

// The program reads register spec texts by two rules: the register rule (burn table, grids, register
// pages: the address's low byte on 0x80080000, an 8-bit field's bits at fixed places) and the DEF address
// rule (the whole address, the bit range found by its brackets, bytes kept to 8 bits). Both cut the text
// into items the same way; what each makes of a text that is not well formed stays its own.
class RegisterSpecTextsTest : public QObject {
    Q_OBJECT
private slots:
    void eachRuleReadsTheText_data();
    void eachRuleReadsTheText();
};

namespace {
// Both helpers format through here, so equal fields give equal strings: address 0x80080000, width
// 1, bits 7 to 0 become "80080000 w1 [7:0]".
QString Fields(uint32_t address, int width, int msb, int lsb) {
    return QString::asprintf("%08X w%d [%d:%d]", address, width, msb, lsb);
}

QString ByRegisterRule(const QString& text) {
    try {
        const REG_STRU field = ParseRegisterSpec(text);
        return Fields(field.address, field.width, field.msb, field.lsb);
    } catch (const RegisterSpecError& e) {
        // The exception has to carry the whole input text. If it names something else, the result
        // becomes "error naming ...", which no row expects, so the row fails although the text was
        // refused.
        return e.text == text ? "error" : "error naming " + e.text;
    }
}

QString ByAddressRule(const QString& text) {
    try {
        const AddressSpec spec = ParseAddressSpec(text);
        return Fields(spec.address, spec.width, spec.msb, spec.lsb);
    } catch (const ConversionError&) {
        // ConversionError carries no text that is compared here, so a refusal by this rule is the
        // bare word.
        return "error";
    }
}
} // namespace

void RegisterSpecTextsTest::eachRuleReadsTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("registerRule");
    QTest::addColumn<QString>("addressRule");
    // clang-format off
    QTest::newRow("8-bit field")            << "DEFAULT,8008_0000,1[7:0]h"   << "80080000 w1 [7:0]"  << "80080000 w1 [7:0]";
    QTest::newRow("16-bit field")           << "Y,8008_0040,2[15:0]h"        << "80080040 w2 [15:0]" << "80080040 w2 [15:0]";
    QTest::newRow("no letter after range")  << "Y,8008_0040,2[11:4]"         << "80080040 w2 [11:4]" << "80080040 w2 [11:4]";
    // Shows the low-byte rule: of offset 0x0123 the register rule keeps 0x23 and gives 80080023,
    // while the address rule keeps 80080123.
    QTest::newRow("upper offset digits")    << "X,8008_0123,1[7:0]h"         << "80080023 w1 [7:0]"  << "80080123 w1 [7:0]";
    QTest::newRow("other address base")     << "Y,0000_00A3,2[15:8]h"        << "800800A3 w2 [15:8]" << "000000A3 w2 [15:8]";
    QTest::newRow("blanks around commas")   << "D , 8008_0010 , 1[3:2]h"     << "80080010 w1 [3:2]"  << "80080010 w1 [3:2]";
    // The comma inside the quotes does not split the name, so the address is still the second
    // item.
    QTest::newRow("quoted name")            << "\"A,B\",8008_0010,1[7:0]h"   << "80080010 w1 [7:0]"  << "80080010 w1 [7:0]";
    // A blank separates items as a comma does; "extra" becomes a fourth item, and both rules
    // ignore it.
    QTest::newRow("fourth item")            << "X,8008_00FF,2[15:0]h extra"  << "800800FF w2 [15:0]" << "800800FF w2 [15:0]";
    QTest::newRow("width 3")                << "X,8008_0000,3[7:0]h"         << "80080000 w3 [7:0]"  << "80080000 w3 [7:0]";
    QTest::newRow("empty")                  << ""                            << "error"              << "error";
    QTest::newRow("two items")              << "DEFAULT,8008_0000"           << "error"              << "error";
    QTest::newRow("empty width item")       << "X,8008_0000,\"\""            << "error"              << "error";
    // Here the blank splits the name, so "REG" lands in the address place and is not hex.
    QTest::newRow("blank in the name")      << "MY REG,8008_0010,1[7:0]h"    << "error"              << "error";
    QTest::newRow("address not hex")        << "X,8008_00ZZ,1[7:0]h"         << "error"              << "error";
    QTest::newRow("address of one digit")   << "X,8,1[7:0]h"                 << "error"              << "00000008 w1 [7:0]";
    // The register rule gets by with the address's last digits and does not mind the $ in front;
    // the address rule converts the whole item and refuses it.
    QTest::newRow("address with $")         << "X,$8008_0010,1[7:0]h"        << "80080010 w1 [7:0]"  << "error";
    QTest::newRow("width not a digit")      << "X,8008_0000,w[7:0]h"         << "error"              << "error";
    QTest::newRow("bit not a digit")        << "X,8008_0000,1[x:0]h"         << "error"              << "error";
    // With fixed places the register rule takes the character after the bracket as MSB and the one
    // two further on as LSB. In 1[10:0] that second place holds the colon, hence the error; in the
    // dash row below it holds 0, and the dash between is not looked at.
    QTest::newRow("8-bit MSB of two digits")<< "X,8008_0000,1[10:0]h"        << "error"              << "80080000 w1 [10:0]";
    QTest::newRow("8-bit leading zero")     << "X,8008_0000,1[07:0]h"        << "error"              << "80080000 w1 [7:0]";
    QTest::newRow("8-bit dash for colon")   << "X,8008_0000,1[7-0]h"         << "80080000 w1 [7:0]"  << "error";
    QTest::newRow("8-bit without bracket")  << "X,8008_0000,1[7:0"          << "80080000 w1 [7:0]"  << "error";
    QTest::newRow("8-bit one bit")          << "X,8008_0000,1[7]h"           << "error"              << "error";
    QTest::newRow("short bit range")        << "X,8008_0000,1["              << "error"              << "error";
    QTest::newRow("16-bit without colon")   << "X,8008_0000,2[15]h"          << "error"              << "error";
    QTest::newRow("16-bit bits not numbers")<< "X,8008_0000,2[a:b]h"         << "error"              << "error";
    QTest::newRow("16-bit round brackets")  << "X,8008_0000,2(15:8)h"        << "error"              << "error";
    // For a 16-bit field the register rule accepts another character in place of the opening
    // bracket, yet the round-bracket row above, which also lacks the closing one, is refused.
    QTest::newRow("16-bit without [")       << "X,8008_0000,2x15:8]h"        << "80080000 w2 [15:8]" << "error";
    // Kept to 8 bits, 300 becomes 300 - 256 = 44; in the next row -1 becomes 255.
    QTest::newRow("bit past a byte")        << "X,8008_0000,2[300:0]h"       << "error"              << "80080000 w2 [44:0]";
    QTest::newRow("negative bit")           << "X,8008_0000,2[-1:0]h"        << "error"              << "80080000 w2 [255:0]";
    QTest::newRow("] before the colon")     << "X,8008_0000,2[15]:8]h"       << "error"              << "error";
    // clang-format on
}

void RegisterSpecTextsTest::eachRuleReadsTheText() {
    QFETCH(QString, text);
    QFETCH(QString, registerRule);
    QFETCH(QString, addressRule);
    // QCOMPARE leaves the function on a mismatch, so the address rule is not checked for a row
    // whose register rule already failed.
    QCOMPARE(ByRegisterRule(text), registerRule);
    QCOMPARE(ByAddressRule(text), addressRule);
}

// No application object is created, so code called from these tests must not need one or an event
// loop.
QTEST_APPLESS_MAIN(RegisterSpecTextsTest)
#include "tst_register_field_texts.moc"
