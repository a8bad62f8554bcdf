/*
 * Checks the text form of a scan log in both directions, on strings in memory. ScanLogHeaderLines
 * and ScanDataLineText produce lines, ReadScanLog parses stamped lines into a result with entries
 * and an error state, and ApplyScanImport or ConvertCloseToOpen carries that result into a
 * ScanPageValues. Reading and applying are separate steps, so a test can check the outcome of a
 * read and then what it does to a page that already holds values.
 */
#include "tuning/scan_import.h"
#include "tuning/scan_log.h"

#include <QTest>

namespace {

// Lines as the log writer stamps them.
QStringList Stamped(const QStringList& texts) {
    // The tab parts the stamp from the text. The time is the same on every line, as no test here
    // depends on it.
    QStringList lines;
    for (const QString& t : texts)
        lines << "12:34:56.789\t" + t;
    return lines;
}

// The shown flags keep their defaults, so only points 1 and 2 are written although rpm and duty
// have five slots each.
ScanLogHeader TwoPointHeader() {
    ScanLogHeader h;
    h.intervalMs = 1000;
    h.loopMode = "Close Loop";
    h.poleIndex = 1;
    h.rpm = {"500", "2500", "", "", ""};
    h.duty = {"20", "100", "", "", ""};
    h.ld = "20";
    h.ldOff = "15";
    h.hd = "100";
    return h;
}

} // namespace

class ScanLogTest : public QObject {
    Q_OBJECT

private slots:
    void headerLines_data();
    void headerLines();
    void dataLineText();
    void writtenFileReadsBack();
    void importAxisFollowsLastLine_data();
    void importAxisFollowsLastLine();
    void malformedLineChangesNothing_data();
    void malformedLineChangesNothing();
    void naLineStopsWithFalse();
    void emptyLineStopsReading();
    void intervalWithoutParenEmpties();
    void pointThreeAloneShowsRowThree();
    void closeToOpen_data();
    void closeToOpen();
};

void ScanLogTest::headerLines_data() {
    QTest::addColumn<int>("shownRows"); // rows 3.. shown in order
    QTest::addColumn<int>("points");
    QTest::newRow("rows 3..5 hidden") << 0 << 2;
    QTest::newRow("row 3") << 1 << 3;
    QTest::newRow("rows 3..5") << 3 << 5;
}

void ScanLogTest::headerLines() {
    QFETCH(int, shownRows);
    QFETCH(int, points);
    ScanLogHeader h = TwoPointHeader();
    // shown[0] stands for row 3, so one shown row means three points in the log.
    for (int n = 0; n < shownRows; ++n)
        h.shown[size_t(n)] = true;
    const QStringList lines = ScanLogHeaderLines(h);
    // Four opening lines, two for each point and four closing ones: 12 lines for two points, 18
    // for five.
    QCOMPARE(lines.size(), 4 + 2 * points + 4);
    QCOMPARE(lines[0], "ITEM: Scan Speed Test");
    QCOMPARE(lines[1], "Interval Time = 1000(ms)");
    QCOMPARE(lines[2], "Loop Mode = Close Loop");
    QCOMPARE(lines[3], "Pole Number = 1");
    QCOMPARE(lines[4], "SET_SPEED1_RPM = 500");
    QCOMPARE(lines[5], "SET_SPEED1_DUTY = 20");
    // The RPM line of the last point, lines[8] for three points. Points 3 to 5 have empty texts
    // here, so a shown row is written even without a value.
    QCOMPARE(lines[4 + 2 * points - 2],
             QString("SET_SPEED%1_RPM = ").arg(points) + h.rpm[size_t(points - 1)]);
    QCOMPARE(lines.mid(lines.size() - 4),
             QStringList({"LD = 20", "LD Off = 15", "HD = 100", ", INDuty,  OUTRPM, OUTDuty, TarOUTDuty"}));
}

void ScanLogTest::dataLineText() {
    // The input duty is padded to 020.00 and the speed to seven digits, and the third argument
    // fills both of the last two columns.
    QCOMPARE(ScanDataLineText(20, 1250, 41.73), ",020.00%, 0001250, 041.73%, 041.73%");
    QCOMPARE(ScanDataLineText(100.5, 0, 100), ",100.50%, 0000000, 100.00%, 100.00%");
}

void ScanLogTest::writtenFileReadsBack() {
    QStringList texts = ScanLogHeaderLines(TwoPointHeader());
    texts << ScanDataLineText(20, 1250, 41.73) << ScanDataLineText(21, 1310, 43.5);
    const ScanLogRead read = ReadScanLog(Stamped(texts));
    QVERIFY(read.ok);
    ScanPageValues page;
    const ImportResult imported = ApplyScanImport(read, page);
    QCOMPARE(page.interval, "1000");
    QCOMPARE(page.poleIndex, 1);
    // val0 takes the RPM texts and val1 the duty texts, counted from 0, so val1[1] is the duty of
    // point 2.
    QCOMPARE(page.val0[0], "500");
    QCOMPARE(page.val1[1], "100");
    QCOMPARE(page.ld, "20");
    QCOMPARE(page.ldOff, "15");
    QCOMPARE(page.hd, "100");
    QCOMPARE(imported.points, (std::vector<QPointF>{{20, 1250}, {21, 1310}}));
    // The last speed, 1310, is taken up to the next multiple of 500.
    QCOMPARE(imported.rightAxisMax, 1500.0);
}

// The axis ends at the first multiple of 500 strictly above the last speed, so 2000 gives 2500 and
// a speed of 0 still gives an axis of 500.
void ScanLogTest::importAxisFollowsLastLine_data() {
    QTest::addColumn<uint32_t>("lastSpeed");
    QTest::addColumn<double>("axisMax");
    QTest::newRow("1999") << 1999u << 2000.0;
    QTest::newRow("2000") << 2000u << 2500.0;
    QTest::newRow("0") << 0u << 500.0;
}

void ScanLogTest::importAxisFollowsLastLine() {
    QFETCH(uint32_t, lastSpeed);
    QFETCH(double, axisMax);
    ScanPageValues page;
    const ScanLogRead read =
        ReadScanLog(Stamped({ScanDataLineText(20, 3000, 50), ScanDataLineText(21, lastSpeed, 51)}));
    QCOMPARE(ApplyScanImport(read, page).rightAxisMax, axisMax);
}

void ScanLogTest::malformedLineChangesNothing_data() {
    QTest::addColumn<QString>("line");
    QTest::newRow("time stamp only") << "12:34:56.789";
    QTest::newRow("three values") << "12:34:56.789\t,020.00%, 0001250, 041.73%";
    QTest::newRow("speed not a number") << "12:34:56.789\t,020.00%, 12x, 041.73%, 041.73%";
    QTest::newRow("duty not a number") << "12:34:56.789\t,abc%, 0001250, 041.73%, 041.73%";
    QTest::newRow("output not a number") << "12:34:56.789\t,020.00%, 0001250, x%, x%";
    QTest::newRow("pole not an integer") << "12:34:56.789\tPole Number = four";
    QTest::newRow("LD alone") << "12:34:56.789\tLD";
    QTest::newRow("point without value") << "12:34:56.789\tSET_SPEED1_RPM =";
}

void ScanLogTest::malformedLineChangesNothing() {
    QFETCH(QString, line);
    QStringList lines = Stamped({"LD = 33", ScanDataLineText(20, 1250, 41.73)});
    lines << line << Stamped({"HD = 90"});
    const ScanLogRead read = ReadScanLog(lines);
    QVERIFY(!read.ok);
    QCOMPARE(read.errorLine, 3);
    QVERIFY(!read.error.isEmpty());
    ScanPageValues page;
    page.ld = "20";
    QVERIFY(ApplyScanImport(read, page).points.empty());
    // The good LD = 33 line ahead of the error is not applied either: a malformed line voids the
    // whole import.
    QCOMPARE(page.ld, "20");
}

void ScanLogTest::naLineStopsWithFalse() {
    const ScanLogRead read = ReadScanLog(Stamped(
        {ScanDataLineText(20, 1250, 41.73), ",021.00%, 0001300, NA%, NA", ScanDataLineText(22, 1400, 45)}));
    QVERIFY(!read.ok);
    // An NA line also makes ok false, but errorLine stays 0 and the data before it is still
    // imported. The line after it, at 22 %, is not.
    QCOMPARE(read.errorLine, 0);
    ScanPageValues page;
    QCOMPARE(ApplyScanImport(read, page).points, (std::vector<QPointF>{{20, 1250}}));
}

void ScanLogTest::emptyLineStopsReading() {
    QStringList lines = Stamped({ScanDataLineText(20, 1250, 41.73)});
    // A line of spaces counts as empty and ends the reading without an error, so the data line
    // behind it is never taken in.
    lines << "   " << Stamped({ScanDataLineText(21, 1300, 42)});
    const ScanLogRead read = ReadScanLog(lines);
    QVERIFY(read.ok);
    QCOMPARE(read.entries.size(), size_t(1));
}

void ScanLogTest::intervalWithoutParenEmpties() {
    ScanPageValues page;
    page.interval = "1000";
    (void)ApplyScanImport(ReadScanLog(Stamped({"Interval Time = 2000ms"})), page);
    // The log writes the interval as 1000(ms). Without the parenthesis the field is emptied and
    // does not keep its old 1000. QString() compares equal to an empty text as well as a null one.
    QCOMPARE(page.interval, QString());
}

void ScanLogTest::pointThreeAloneShowsRowThree() {
    ScanPageValues page;
    page.val0 = {"1", "2", "3", "4", "5"};
    const ScanLogRead read = ReadScanLog(Stamped({"SET_SPEED3_RPM = 1800", "SET_SPEED3_DUTY = 60"}));
    (void)ApplyScanImport(read, page);
    QCOMPARE(page.shown, (std::array<bool, 3>{true, false, false}));
    // Only index 2, the slot of point 3, changes; points absent from the log keep what the page
    // held.
    QCOMPARE(page.val0, (std::array<QString, 5>{"1", "2", "1800", "4", "5"}));
    QCOMPARE(page.val1[2], "60");
}

// Each item is input duty and output duty. In the first row 20 fills the first output, 40 is short
// of 60 and is passed over, 60 fills the second, 80 is short of 100, and 100 fills the third.
void ScanLogTest::closeToOpen_data() {
    QTest::addColumn<QStringList>("data"); // input duty, output duty
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<bool>("result");
    // Points: 20 %, 60 %, 100 % input duty.
    QTest::newRow("each point at its duty") << QStringList{"20:12.3", "40:30", "60:45.5", "80:70", "100:99.6"}
                                            << QStringList{"12.3", "45.5", "99.6"} << true;
    QTest::newRow("below the next duty fills nothing")
        << QStringList{"10:5", "19:9", "20:12.3"} << QStringList{"12.3", "", ""} << true;
    // The first slot is still waiting for 20 %, and the 100 % line fills that one and no other.
    QTest::newRow("100 % fills whatever its duty")
        << QStringList{"100:99"} << QStringList{"99", "", ""} << true;
    // The slot left without a line ends up empty, and the conversion still reports true.
    QTest::newRow("lines run out first")
        << QStringList{"20:10", "60:40"} << QStringList{"10", "40", ""} << true;
}

void ScanLogTest::closeToOpen() {
    QFETCH(QStringList, data);
    QFETCH(QStringList, outputs);
    QFETCH(bool, result);
    QStringList texts{
        "Pole Number = 2",      "SET_SPEED1_RPM = 500",  "SET_SPEED1_DUTY = 20",  "SET_SPEED2_RPM = 1500",
        "SET_SPEED2_DUTY = 60", "SET_SPEED3_RPM = 2500", "SET_SPEED3_DUTY = 100", "LD = 20"};
    for (const QString& d : data) {
        const QStringList parts = d.split(':');
        // The speed is the same on every line because the expected outputs come from the output
        // duty alone.
        texts << ScanDataLineText(parts[0].toDouble(), 1000, parts[1].toDouble());
    }
    ScanPageValues page;
    // Filled with the RPM texts beforehand, so an empty expected output shows that the old text
    // was removed.
    page.val0 = {"500", "1500", "2500", "", ""};
    QCOMPARE(ConvertCloseToOpen(ReadScanLog(Stamped(texts)), page), result);
    QCOMPARE(page.poleIndex, 2);
    QCOMPARE(page.shown[0], true);
    QCOMPARE(QStringList({page.val0[0], page.val0[1], page.val0[2]}), outputs);
    QCOMPARE(page.ld, "20");
}

// The guiless main creates only a core application, which is enough because no test here touches a
// widget.
QTEST_GUILESS_MAIN(ScanLogTest)
#include "tst_scan_log.moc"
