/*
 * Runs value texts through ParameterImage::ByteOfText and whole grid columns through
 * FromGridColumn, then writes an image back with ToGridColumn. The tests hold three cases apart: a
 * number gives a byte, an empty text gives an empty optional, and other text throws
 * ConversionError. Table builds the grid most of them share, with address specs in the spec column
 * and no values, so each test fills only the cells it is about. Grid row 0 is not part of the
 * image, so image.rows[n] belongs to grid row n + 1.
 */
#include "base/text_utils.h"
#include "definitions/string_grid_model.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameter_image.h"

#include <QTest>

#include <memory>
#include <optional>

// The parameter image as bytes: how a value text becomes a data byte, once, where it enters the image,
// and what an absent value is.
class ParameterImageTest : public QObject {
    Q_OBJECT
private slots:
    void byteOfText_data();
    void byteOfText();
    void textThatIsNoNumberIsRefused_data();
    void textThatIsNoNumberIsRefused();
    void absentIsNoZero();
    void columnWithATextThatIsNoNumberGivesNoImage();
    void shownTextKeepsTheCopysOwnText_data();
    void shownTextKeepsTheCopysOwnText();
};

namespace {
std::unique_ptr<StringGridModel> Table(int rows) {
    // The extra four rows are row 0 and three rows without a spec behind the last one. The image
    // tests expect exactly as many image rows as specs, so a row without a spec must not become an
    // image row.
    auto grid = std::make_unique<StringGridModel>(kOtpGridColumns, rows + 4);
    for (int r = 0; r < rows; ++r)
        grid->SetCell(kOtpColSpec, r + 1, QString::asprintf("P%d,8008_00%02X,1[7:0]h", r, 0x40 + r));
    return grid;
}
} // namespace

void ParameterImageTest::byteOfText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("byte"); // -1: no value
    QTest::newRow("device text") << "0x5A" << 0x5A;
    QTest::newRow("decimal") << "10" << 10;
    QTest::newRow("zero is a value") << "0x00" << 0x00;
    QTest::newRow("decimal zero") << "0" << 0x00;
    // 0x1FF is 511; only its low eight bits enter the image, so 0xFF is kept and nothing is
    // refused.
    QTest::newRow("0x1FF keeps its low byte") << "0x1FF" << 0xFF;
    QTest::newRow("16-bit field text") << "0x1234" << 0x34;
    QTest::newRow("dollar hex") << "$7F" << 0x7F;
    QTest::newRow("negative wraps") << "-1" << 0xFF;
    QTest::newRow("empty is no value") << "" << -1;
}

void ParameterImageTest::byteOfText() {
    QFETCH(QString, text);
    QFETCH(int, byte);
    // A byte has no spare value to mean absent, so the data column is an int and -1 becomes
    // nullopt here, while 0 stays a real byte.
    const std::optional<uint8_t> expected = byte < 0 ? std::nullopt : std::optional<uint8_t>(uint8_t(byte));
    QCOMPARE(ParameterImage::ByteOfText(text), expected);
}

void ParameterImageTest::textThatIsNoNumberIsRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("word") << "ten";
    QTest::newRow("bad hex digit") << "0xZZ";
    // One blank is not the same as an empty text: the empty one means no value, the blank is
    // refused.
    QTest::newRow("blank") << " ";
    QTest::newRow("prefix only") << "0x";
    QTest::newRow("trailing junk") << "0x12h";
}

void ParameterImageTest::textThatIsNoNumberIsRefused() {
    QFETCH(QString, text);
    try {
        (void)ParameterImage::ByteOfText(text);
        QFAIL("a text that is no number gave a byte");
    } catch (const ConversionError& error) {
        QCOMPARE(QString::fromStdString(error.what()),
                 QString("'%1' is not a valid integer value").arg(text));
        // The exception carries the refused text unchanged, with its blanks.
        QCOMPARE(error.text, text);
    }
}

void ParameterImageTest::absentIsNoZero() {
    const auto table3 = Table(3);
    StringGridModel& grid = *table3;
    // Rows 1 and 3 hold zero in two spellings and row 2 stays unset, so a loader that took an
    // empty cell for 0 would fail at rows[1].
    grid.SetCell(kOtpColBuffer, 1, "0x00");
    grid.SetCell(kOtpColBuffer, 3, "0");
    const ParameterImage image = ParameterImage::FromGridColumn(grid, kOtpColBuffer);
    QCOMPARE(image.rows.size(), size_t(3));
    QCOMPARE(image.rows[0].value, std::optional<uint8_t>(0));
    QCOMPARE(image.rows[1].value, std::nullopt);
    QCOMPARE(image.rows[2].value, std::optional<uint8_t>(0));
    QCOMPARE(image.rows[1].ShownText(), QString());

    // The burn table alone: specs and addresses, no value in any row.
    const ParameterImage table = ParameterImage::FromGridColumn(grid, kOtpColSpec);
    QCOMPARE(table.rows.size(), size_t(3));
    // The third spec ends in 0x40 + 2, so 8008_0042 is read as 0x80080042 with the underscore
    // dropped.
    QCOMPARE(table.rows[2].address, 0x80080042u);
    for (const ImageRow& row : table.rows)
        QVERIFY(!row.value);
}

void ParameterImageTest::columnWithATextThatIsNoNumberGivesNoImage() {
    const auto table4 = Table(4);
    StringGridModel& grid = *table4;
    for (int r = 1; r <= 4; ++r)
        grid.SetCell(kOtpColFile, r, "0x11");
    // Rows 1, 2 and 4 are good numbers; the one bad text in row 3 must still refuse the whole
    // column instead of giving a partial image.
    grid.SetCell(kOtpColFile, 3, "0x1Q");
    try {
        (void)ParameterImage::FromGridColumn(grid, kOtpColFile);
        QFAIL("a column with a text that is no number gave an image");
    } catch (const ConversionError& error) {
        QCOMPARE(QString::fromStdString(error.what()), QString("'0x1Q' is not a valid integer value"));
    }
    // The other copies of the same rows are not touched by it.
    grid.SetCell(kOtpColOtp, 3, "0x22");
    QCOMPARE(ParameterImage::FromGridColumn(grid, kOtpColOtp).rows[2].value, std::optional<uint8_t>(0x22));
}

void ParameterImageTest::shownTextKeepsTheCopysOwnText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("byte"); // -1: no value
    QTest::addColumn<QString>("shown");
    // The row's own text wins over a text made from the byte: 10 stays 10 and does not turn into
    // 0x0A.
    QTest::newRow("file text as stored") << "10" << 10 << "10";
    QTest::newRow("16-bit field") << "0x0020" << 0x20 << "0x0020";
    QTest::newRow("byte without a text") << "" << 0xAB << "0xAB";
    QTest::newRow("byte 0 without a text") << "" << 0x00 << "0x00";
    QTest::newRow("no value") << "" << -1 << "";
}

void ParameterImageTest::shownTextKeepsTheCopysOwnText() {
    QFETCH(QString, text);
    QFETCH(int, byte);
    QFETCH(QString, shown);
    ImageRow row;
    row.text = text;
    if (byte >= 0)
        row.value = uint8_t(byte);
    QCOMPARE(row.ShownText(), shown);

    const auto table1 = Table(1);
    StringGridModel& grid = *table1;
    ParameterImage image;
    image.rows.push_back(row);
    // The old cell text shows that ToGridColumn overwrites even when the row has no value; the
    // cell must then end up empty.
    grid.SetCell(kOtpColQuadrel, 1, "stale");
    image.ToGridColumn(grid, kOtpColQuadrel);
    QCOMPARE(grid.Cell(kOtpColQuadrel, 1), shown);
}

QTEST_GUILESS_MAIN(ParameterImageTest)
#include "tst_parameter_image.moc"
