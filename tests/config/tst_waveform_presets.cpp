/*
 * Checks the way of a waveform preset from its WAVEnn line in the ini text to an entry of the
 * waveform menu. ParseWaveformEntry() turns one line into type, method, alias and 16 points,
 * LoadWaveformTable() fills a table from the [WAVEFORM] section, WaveformMenuItems() picks the
 * entries of one mode, and LoadWaveformPresets() does the load and builds the menu. The parser and
 * table tests work on local tables; the tests of the built menu need a GuiSession, since the menu
 * belongs to the window.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/text_utils.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "config/waveform_menu_ui.h"
#include "config/waveform_presets.h"
#include "session_gui.h"
#include "test_home.h"
#include "waveform_menu_gui.h"

#include <QTest>

namespace {
// Puts the given values into WAVE00, WAVE01 and so on. QStringList::value() gives an empty string
// past the end of the list, so the remaining lines become "WAVEnn=" and no shipped preset is left
// over.
QStringList WithWaves(const QStringList& values) {
    QStringList lines = DefaultIniLines();
    const int first = lines.indexOf("[WAVEFORM]") + 1;
    // Overwrites the 100 lines after the section header in place, so the default text must hold
    // that many WAVE lines right there.
    for (int n = 0; n < 100; ++n)
        lines[first + n] = QString::asprintf("WAVE%02d=", n) + values.value(n);
    return lines;
}

} // namespace

class WaveformPresetsTest : public QObject {
    Q_OBJECT
private slots:
    void parseEntry_data();
    void parseEntry();
    void parseEntryRejects_data();
    void parseEntryRejects();
    void loadStopsAtEmptyOrZero();
    void loadErrorKeepsEarlierEntries();
    void menuItemsOfTable_data();
    void menuItemsOfTable();
    void menuOfDefaultPresets();
    void menuSkipsOtherModesAndEndsAtShortAlias();
    void menuRejectsBadMethod();
};

void WaveformPresetsTest::parseEntry_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("points");
    QTest::newRow("shipped") << "Sin_1,0,SIN001,25,50,74,97,120,141,161,180,196,211,224,235,243,249,252,253"
                             << QStringList{"Sin_1", "0", "SIN001"}
                             << QList<int>{25,  50,  74,  97,  120, 141, 161, 180,
                                           196, 211, 224, 235, 243, 249, 252, 253};
    // Numbers after the sixteenth are dropped without an error, while too few of them are rejected
    // in parseEntryRejects().
    QTest::newRow("18 numbers keep the first 16")
        << "Asy_0,1,A,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18" << QStringList{"Asy_0", "1", "A"}
        << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Each number is cut to one byte: 256 becomes 0 and -1 becomes 255. Both 0x10 and $FF are read
    // as hexadecimal, giving 16 and 255.
    QTest::newRow("low 8 bits, hex") << "T,0,AB,256,-1,0x10,$FF,0,0,0,0,0,0,0,0,0,0,0,0"
                                     << QStringList{"T", "0", "AB"}
                                     << QList<int>{0, 255, 16, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("empty texts stored")
        << ",,,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1" << QStringList{"", "", ""} << QList<int>(16, 1);
}

void WaveformPresetsTest::parseEntry() {
    QFETCH(QString, text);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, points);
    WAVEFORM_TABLE entry;
    ParseWaveformEntry(entry, text);
    QCOMPARE((QStringList{entry.type, entry.method, entry.alias}), texts);
    QCOMPARE(QList<int>(entry.points.begin(), entry.points.end()), points);
}

void WaveformPresetsTest::parseEntryRejects_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("15 points") << "Sin_1,0,S,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15";
    QTest::newRow("empty point") << "Sin_1,0,S,1,2,3,4,5,6,7,,9,10,11,12,13,14,15,16";
    QTest::newRow("no number") << "Sin_1,0,S,1,2,3,4,5,6,7,x,9,10,11,12,13,14,15,16";
}

void WaveformPresetsTest::parseEntryRejects() {
    QFETCH(QString, text);
    WAVEFORM_TABLE entry;
    // These marks show that a rejected line leaves the entry as it was. The parser must therefore
    // convert every point before it writes to the entry.
    entry.alias = "KEEP";
    entry.points[0] = 9;
    QVERIFY_THROWS_EXCEPTION(ConversionError, ParseWaveformEntry(entry, text));
    QCOMPARE(entry.alias, QString("KEEP"));
    QCOMPARE(int(entry.points[0]), 9);
}

void WaveformPresetsTest::loadStopsAtEmptyOrZero() {
    TestHome home;
    const QString p = ",0,P%1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1";
    // Entry 3 is the text "0", which ends the load. Entry 4 is well formed and stays empty all the
    // same, because nothing after the end mark is read.
    QStringList ini = WithWaves({"A" + p.arg(0), "A" + p.arg(1), "A" + p.arg(2), "0", "A" + p.arg(4)});
    WaveformPresetTable table{};
    LoadWaveformTable(ini, table);
    QCOMPARE(table[2].alias, QString("P2"));
    QVERIFY(table[3].alias.isEmpty());
    QVERIFY(table[4].alias.isEmpty());

    // An empty line ends the load just as "0" does, so P2 behind the gap is not reached.
    QStringList gap = WithWaves({"A" + p.arg(0), "", "A" + p.arg(2)});
    WaveformPresetTable fresh{};
    LoadWaveformTable(gap, fresh);
    QCOMPARE(fresh[0].alias, QString("P0"));
    QVERIFY(fresh[2].alias.isEmpty());
}

void WaveformPresetsTest::loadErrorKeepsEarlierEntries() {
    TestHome home;
    // The second line has 3 points instead of 16. The exception leaves the function after entry 0
    // was stored, so a caller that catches it holds a partly filled table.
    QStringList ini = WithWaves({"A,0,P0,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1", "A,0,P1,1,1,1"});
    WaveformPresetTable table{};
    QVERIFY_THROWS_EXCEPTION(ConversionError, LoadWaveformTable(ini, table));
    QCOMPARE(table[0].alias, QString("P0"));
    QVERIFY(table[1].alias.isEmpty());
}

// Each table as "method:alias" entries from index 0; the rest of the table stays empty.
void WaveformPresetsTest::menuItemsOfTable_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("indexes");
    QTest::newRow("empty table") << QStringList() << 0 << QList<int>();
    // The index stays the position in the table and is not renumbered: BB is the first match for
    // mode 1 but is reported as 1.
    QTest::newRow("other mode skipped") << QStringList{"0:AA", "1:BB", "0:CC"} << 1 << QList<int>{1};
    // An alias shorter than two characters marks the end, so CC at index 2 is missing although its
    // mode matches.
    QTest::newRow("ends at a one-letter alias") << QStringList{"0:AA", "0:B", "0:CC"} << 0 << QList<int>{0};
    QStringList full;
    QList<int> all;
    for (int n = 0; n < 100; ++n) {
        full << QString("0:W%1").arg(n);
        all << n;
    }
    // With 100 usable entries there is no short alias to stop at, so the loop has to end at the
    // table size.
    QTest::newRow("full table, no end marker") << full << 0 << all;
}

void WaveformPresetsTest::menuItemsOfTable() {
    QFETCH(QStringList, entries);
    QFETCH(int, mode);
    QFETCH(QList<int>, indexes);
    WaveformPresetTable table{};
    for (int n = 0; n < entries.size(); ++n) {
        // section() splits at the colon: "1:BB" gives method "1" and alias "BB".
        table[size_t(n)].method = entries[n].section(':', 0, 0);
        table[size_t(n)].alias = entries[n].section(':', 1);
    }
    QList<int> found;
    for (const WaveformMenuItem& item : WaveformMenuItems(table, mode)) {
        QCOMPARE(item.alias, table[size_t(item.index)].alias);
        found << item.index;
    }
    QCOMPARE(found, indexes);
}

void WaveformPresetsTest::menuOfDefaultPresets() {
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    QStringList ini = DefaultIniLines();
    LoadWaveformPresets(ini);
    // A caption is the alias, a '#' and the table index, which ties the menu entry to its preset.
    QCOMPARE(WaveformMenuCaptions(), (QStringList{"SIN001#0", "SIN002#1", "SIN003#2", "SIN004#3", "SIN005#4",
                                                  "ASY001#5", "ASY002#6"}));
    LoadWaveformPresets(ini); // rebuilding replaces the items
    QCOMPARE(WaveformMenuCaptions().size(), 7);
}

void WaveformPresetsTest::menuSkipsOtherModesAndEndsAtShortAlias() {
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    const QString pts = ",1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1";
    // AA and CC have method 0 and are listed, BB has method 1 and is skipped. The one-letter D
    // ends the menu before EE.
    QStringList ini =
        WithWaves({"S,0,AA" + pts, "S,1,BB" + pts, "S,0,CC" + pts, "S,0,D" + pts, "S,0,EE" + pts});
    LoadWaveformPresets(ini);
    QCOMPARE(WaveformMenuCaptions(), (QStringList{"AA#0", "CC#2"}));
}

void WaveformPresetsTest::menuRejectsBadMethod() {
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    // The parser stores the method as plain text and accepts even an empty one, so "x" fails
    // later, when the method is needed as a number.
    QStringList ini = WithWaves({"S,x,AA,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"});
    QVERIFY_THROWS_EXCEPTION(ConversionError, LoadWaveformPresets(ini));
}

QTEST_MAIN(WaveformPresetsTest)
#include "tst_waveform_presets.moc"
