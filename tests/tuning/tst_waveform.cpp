/*
 * Follows a waveform from the text of its sixteen points to the bytes that reach an emulated chip.
 * Most layout, reading and write tests start from one ramp in which no two points are equal, so a
 * wrong index shows as a wrong number. The scaling, layout and conversion tests call plain
 * functions; those that read point texts also look at the debug log. The write tests need a
 * connected session and the pool's fields set up before anything is sent.
 */
#include "base/base_state.h"
#include "base/text_utils.h"
#include "definitions/control_pools.h"
#include "device/quadrel_transport.h"
#include "emulated_session.h"
#include "sync_test_util.h"
#include "tuning/waveform.h"

#include <QFile>
#include <QTest>

// The waveform's scaling, its four chart layouts, the point reading and the write to the chip.
class WaveformTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests, but takes a slot ending in _data as the table for
    // the test of the same name.
    void scaling_data();
    void scaling();
    void shrinkText_data();
    void shrinkText();
    void pointTextsOneByOne();
    void pointTextsAsOneBlock();
    void sineLayoutPerPoint();
    void otherLayoutPerPointSkipsZeroPairs();
    void sineLayoutIsSymmetric();
    void otherLayoutExpanded();
    void writeValues_data();
    void writeValues();
    void writeSendsTypeThenPoints();
    void writeStopsAtTheFirstFailure();
};

namespace {
using Points = std::array<double, kWaveformPoints>;

// The top value, 160, fits in a byte and all are whole numbers, so the same ramp serves the
// drawing tests and the register writes.
Points Ramp() { // 10, 20, ..., 160
    Points p{};
    for (int i = 0; i < kWaveformPoints; ++i)
        p[size_t(i)] = 10.0 * (i + 1);
    return p;
}

// QString::number gives "10" for 10.0, with no fraction; the write refuses fractions and the log
// checks look for exactly this form.
std::array<QString, kWaveformPoints> Texts(const Points& p) {
    std::array<QString, kWaveformPoints> t;
    for (int i = 0; i < kWaveformPoints; ++i)
        t[size_t(i)] = QString::number(p[size_t(i)]);
    return t;
}

// qFuzzyCompare has a relative tolerance that shrinks to nothing at 0, so 1 is added to both sides
// to let angle 0 match.
std::optional<double> ValueAt(const std::vector<WaveformBar>& bars, double angle) {
    for (const WaveformBar& b : bars)
        if (qFuzzyCompare(b.angle + 1, angle + 1))
            return b.value;
    return std::nullopt;
}

// A log that can't be opened reads as empty text, so a check that something is absent proves
// little unless another check has found a line.
QString LogText(const TestHome& home) {
    QFile log(home.File("log.txt"));
    return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
}

// Must come before the call whose log is examined, because the settings go into Base() and are not
// passed along.
void UseLog(const TestHome& home) {
    Base().DebugLogEnabled = 1;
    Base().DebugLogFileName = home.File("log.txt");
}

// The demo chip's waveform registers: the type at 0x20 (bits 1..0), point n at 0x20 + n.
void DemoWaveformFields(ControlPool& pool) {
    // Attrs[0] holds the type and Attrs[n] point n, the same order as the values handed to
    // WriteWaveform.
    SetField(pool.Attrs[0], 0x20, 0, 1, kAttrNormal);
    for (int i = 1; i <= kWaveformPoints; ++i)
        SetField(pool.Attrs[size_t(i)], uint8_t(0x20 + i), 0, 7, kAttrNormal);
}

} // namespace

void WaveformTest::scaling_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<double>("shrink");
    QTest::addColumn<int>("shown");
    QTest::newRow("100 % keeps 0") << 0 << 1.0 << 0;
    QTest::newRow("100 % keeps 137") << 137 << 1.0 << 137;
    QTest::newRow("100 % keeps 255") << 255 << 1.0 << 255;
    QTest::newRow("150 % of 200 clips") << 200 << 1.5 << 255;
    QTest::newRow("150 % of 170 is exactly 255") << 170 << 1.5 << 255;
    // 169 * 1.5 = 253.5; adding 0.5 before truncating gives 254. The 12.5 % row works alike:
    // 31.875 becomes 32.375, then 32.
    QTest::newRow("150 % of 169 rounds half up") << 169 << 1.5 << 254;
    QTest::newRow("50.5 % of 3 truncates 2.015") << 3 << 0.505 << 2;
    QTest::newRow("50 % of 1 rounds 0.5 up") << 1 << 0.5 << 1;
    QTest::newRow("12.5 % of 255") << 255 << 0.125 << 32;
    QTest::newRow("0 % of 255") << 255 << 0.0 << 0;
    QTest::newRow("unselected counts 0") << -1 << 1.0 << 0;
}

void WaveformTest::scaling() {
    QFETCH(int, item);
    QFETCH(double, shrink);
    QFETCH(int, shown);
    QCOMPARE(ScaledWaveformPoint(item, shrink), shown);
}

void WaveformTest::shrinkText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("factor"); // -1: no number
    QTest::newRow("100.0") << "100.0" << 1.0;
    QTest::newRow("12.5") << "12.5" << 0.125;
    QTest::newRow("150") << "150" << 1.5;
    QTest::newRow("empty") << "" << -1.0;
    QTest::newRow("two points") << "1.2.5" << -1.0;
    QTest::newRow("letters") << "abc" << -1.0;
}

void WaveformTest::shrinkText() {
    QFETCH(QString, text);
    QFETCH(double, factor);
    // A negative factor marks text that must be refused, and only a ConversionError passes;
    // another exception type fails the row.
    if (factor < 0)
        QVERIFY_THROWS_EXCEPTION(ConversionError, ShrinkFactor(text));
    else
        QCOMPARE(ShrinkFactor(text), factor);
}

// With false, each text is converted on its own: the bad one becomes 0 and is logged under its
// zero-based index, so P4 appears as 3.
void WaveformTest::pointTextsOneByOne() {
    TestHome home;
    UseLog(home);
    auto texts = Texts(Ramp());
    texts[3] = "x4";
    const Points p = ReadWaveformPoints(texts, false);
    QCOMPARE(p[3], 0.0);
    QCOMPARE(p[2], 30.0);
    QCOMPARE(p[4], 50.0); // the reading goes on
    const QString log = LogText(home);
    QVERIFY2(log.contains("shrink_edit=idx,3,x4"), qPrintable(log));
    QVERIFY(!log.contains("shrink_edit=idx,4,"));
}

// With true, the first bad text ends the conversion, and that point and all later ones stay 0. The
// log still runs on to index 15, good texts included.
void WaveformTest::pointTextsAsOneBlock() {
    TestHome home;
    UseLog(home);
    auto texts = Texts(Ramp());
    texts[5] = "";
    const Points p = ReadWaveformPoints(texts, true);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(p[size_t(i)], 10.0 * (i + 1));
    for (int i = 5; i < kWaveformPoints; ++i)
        QCOMPARE(p[size_t(i)], 0.0);
    const QString log = LogText(home);
    QVERIFY2(log.contains("shrink_edit=idx,0,10") && log.contains("shrink_edit=idx,5,") &&
                 log.contains("shrink_edit=idx,15,160"),
             qPrintable(log));
}

// Sixteen points over 180 degrees stand 11.25 apart, so P16 is at 15 * 11.25 = 168.75. Two markers
// divide each of the 16 gaps into thirds, which makes 32; between P1 = 10 and P2 = 20 they lie at
// 13.33 and 16.67.
void WaveformTest::sineLayoutPerPoint() {
    const WaveformDrawing d = LayoutWaveform(1, 1, Ramp());
    QCOMPARE(d.purple.size(), size_t(17));
    QVERIFY(d.grey.empty());
    QCOMPARE(d.purple.front(), (WaveformBar{0, 10}));
    QCOMPARE(d.purple[15], (WaveformBar{168.75, 160}));
    QCOMPARE(d.purple.back(), (WaveformBar{180, 10})); // P1 again closes the period
    QCOMPARE(d.markers.size(), size_t(32));
    QCOMPARE(d.markers[0].angle, 3.75);
    QCOMPARE(d.markers[1].angle, 7.5);
    QCOMPARE(*ValueAt(d.markers, 3.75), 10 + 10.0 / 3);
    QCOMPARE(*ValueAt(d.markers, 7.5), 10 + 20.0 / 3);
    // From P16 at 168.75 back down to P1 at 180.
    QCOMPARE(*ValueAt(d.markers, 172.5), 160 - 150.0 / 3);
    QCOMPARE(*ValueAt(d.markers, 176.25), 160 - 300.0 / 3);
}

void WaveformTest::otherLayoutPerPointSkipsZeroPairs() {
    Points p = Ramp();
    p[4] = 0; // P5
    const WaveformDrawing d = LayoutWaveform(0, 1, p);
    QCOMPARE(d.purple.size(), size_t(17));
    QCOMPARE(*ValueAt(d.purple, 45), 0.0); // the bar is still there
    // P5 = 0 borders two gaps, and each loses its two markers: 32 - 4 = 28.
    QCOMPARE(d.markers.size(), size_t(28));
    QVERIFY(!ValueAt(d.markers, 33.75 + 3.75)); // P4 to P5
    QVERIFY(!ValueAt(d.markers, 45 + 3.75));    // P5 to P6
    QVERIFY(ValueAt(d.markers, 56.25 + 3.75));  // P6 to P7
    // The sine type draws markers for every pair, zeros included.
    QCOMPARE(LayoutWaveform(1, 1, p).markers.size(), size_t(32));
}

// The points rise to P16 at 90 degrees and are mirrored behind it, in steps of 180 / 32 = 5.625.
// Slot e16 is P16, e17 is P15 again and e31 is P1. Slot e32 gets no bar but counts as 0 for the
// last marker, the mean of 10 and 0.
void WaveformTest::sineLayoutIsSymmetric() {
    const WaveformDrawing d = LayoutWaveform(1, 2, Ramp());
    QCOMPARE(d.purple.size(), size_t(17)); // e0 .. e16
    QCOMPARE(d.grey.size(), size_t(15));   // e17 .. e31
    QCOMPARE(d.purple.front(), (WaveformBar{0, 0}));
    QCOMPARE(*ValueAt(d.purple, 90), 160.0);     // P16
    QCOMPARE(*ValueAt(d.purple, 84.375), 150.0); // P15
    QCOMPARE(*ValueAt(d.grey, 95.625), 150.0);
    QCOMPARE(*ValueAt(d.purple, 5.625), 10.0); // P1
    QCOMPARE(*ValueAt(d.grey, 174.375), 10.0);
    QCOMPARE(d.markers.size(), size_t(32));
    QCOMPARE(d.markers.front(), (WaveformBar{2.8125, 5}));  // between e0 = 0 and P1
    QCOMPARE(d.markers.back(), (WaveformBar{177.1875, 5})); // between P1 and e32 = 0
    QCOMPARE(*ValueAt(d.markers, 87.1875), 155.0);          // P15 to P16
    QCOMPARE(*ValueAt(d.markers, 92.8125), 155.0);          // P16 to P15
}

// Here 64 bars stand 180 / 64 = 2.8125 apart. P1 to P3 take g0, g2 and g4, and P4 to P16 the
// thirteen odd slots from g39, which gives 16 purple bars.
void WaveformTest::otherLayoutExpanded() {
    const WaveformDrawing d = LayoutWaveform(0, 2, Ramp());
    QCOMPARE(d.purple.size() + d.grey.size(), size_t(64));
    QCOMPARE(d.purple.size(), size_t(16)); // g0, g2, g4 and the odd g39 .. g63
    QVERIFY(d.markers.empty());
    QCOMPARE(*ValueAt(d.purple, 0), 10.0);     // P1
    QCOMPARE(*ValueAt(d.grey, 2.8125), 15.0);  // (P1 + P2) / 2
    QCOMPARE(*ValueAt(d.purple, 5.625), 20.0); // P2
    QCOMPARE(*ValueAt(d.grey, 8.4375), 25.0);  // (P2 + P3) / 2
    QCOMPARE(*ValueAt(d.purple, 11.25), 30.0); // P3, held on in grey
    QCOMPARE(*ValueAt(d.grey, 14.0625), 30.0);
    // This is g38, the last slot before P4: it still holds P3 and not the mean of 35.
    QCOMPARE(*ValueAt(d.grey, 106.875), 30.0);
    QCOMPARE(*ValueAt(d.purple, 109.6875), 40.0);  // P4
    QCOMPARE(*ValueAt(d.grey, 112.5), 45.0);       // mean of P4 and P5
    QCOMPARE(*ValueAt(d.purple, 115.3125), 50.0);  // P5
    QCOMPARE(*ValueAt(d.purple, 177.1875), 160.0); // P16
    QCOMPARE(*ValueAt(d.grey, 174.375), 155.0);
}

void WaveformTest::writeValues_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("badPoint"); // -1: all points good
    QTest::addColumn<QString>("badText");
    QTest::addColumn<bool>("written");
    QTest::newRow("sine") << 1 << -1 << "" << true;
    QTest::newRow("other") << 0 << -1 << "" << true;
    QTest::newRow("no type chosen") << -1 << -1 << "" << false;
    QTest::newRow("point above a byte") << 1 << 7 << "256" << false;
    // An empty text refuses the whole write, while reading the points for the chart turns it into
    // 0. The index is zero-based, so 15 is P16.
    QTest::newRow("empty point") << 1 << 15 << "" << false;
    QTest::newRow("fraction") << 1 << 0 << "12.5" << false;
    QTest::newRow("negative") << 0 << 3 << "-1" << false;
}

void WaveformTest::writeValues() {
    QFETCH(int, type);
    QFETCH(int, badPoint);
    QFETCH(QString, badText);
    QFETCH(bool, written);
    auto texts = Texts(Ramp());
    if (badPoint >= 0)
        texts[size_t(badPoint)] = badText;
    const auto values = WaveformWriteValues(type, texts);
    QCOMPARE(values.has_value(), written);
    if (!values)
        return;
    QCOMPARE(int((*values)[0]), type);
    for (int i = 1; i <= kWaveformPoints; ++i)
        QCOMPARE(int((*values)[size_t(i)]), 10 * i);
}

void WaveformTest::writeSendsTypeThenPoints() {
    SessionOptions options;
    options.connect = true;
    EmulatedSession session(options);
    ControlPool& pool = Pool(kPoolWaveform);
    DemoWaveformFields(pool);
    // The type bits start at 0, so writing type 1 must turn 0xFC into 0xFD; a write that ignored
    // the old contents would send 0x01.
    session.Emulator().Chip().SetStored(0x20, 0xFC); // bits above the type field stay

    // Marked after the connection and the stored preset, so that only the commands of this write
    // are compared.
    const uint64_t mark = session.Mark();
    const auto values = WaveformWriteValues(1, Texts(Ramp()));
    QVERIFY(values);
    QCOMPARE(WriteWaveform(pool, *values), Success::Done);

    QList<Write8> expected{{0x20, 0xFD}};
    for (int i = 1; i <= kWaveformPoints; ++i)
        expected.append({uint8_t(0x20 + i), uint8_t(10 * i)});
    const auto records = session.Since(mark);
    QCOMPARE(RegisterWrites8(records), expected);
    // Each write is a read of the register and then its write block, byte for byte.
    const CommandRecord& first = records.at(1);
    const std::array<uint8_t, 12> block = {0xF7, 0x01, 0x00, 0x80, 0x08, 0x00,
                                           0x20, 0x00, 0x00, 0x04, 0x00, 0x00};
    QCOMPARE(first.cdb, block);
    QCOMPARE(first.out, QByteArray::fromHex("fd000000"));
    QCOMPARE(session.Emulator().Chip().Stored(0x30), uint8_t(160));
}

void WaveformTest::writeStopsAtTheFirstFailure() {
    SessionOptions options;
    options.connect = true;
    // The fault is tied to writes of 0x24, the register of P4, so the type and P1 to P3 get
    // through first.
    options.prepare = [](QuadrelEmulator& e) { e.Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0x24)); };
    EmulatedSession session(options);
    ControlPool& pool = Pool(kPoolWaveform);
    DemoWaveformFields(pool);

    const uint64_t mark = session.Mark();
    QCOMPARE(WriteWaveform(pool, *WaveformWriteValues(0, Texts(Ramp()))), Success::Failed);
    const QList<Write8> writes = RegisterWrites8(session.Since(mark));
    QCOMPARE(writes.size(), 4 + kLinkSends); // type, P1 .. P3, the failing P4 on every send; nothing after it
    QCOMPARE(writes.last().offset, uint8_t(0x24));
    // Nothing is rolled back: P3 keeps its new 30, while P5 was never reached and is still 0.
    QCOMPARE(session.Emulator().Chip().Stored(0x23), uint8_t(30)); // earlier fields keep their values
    QCOMPARE(session.Emulator().Chip().Stored(0x25), uint8_t(0));
}

QTEST_GUILESS_MAIN(WaveformTest)
#include "tst_waveform.moc"
