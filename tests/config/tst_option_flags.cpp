/*
 * Checks how ReadIniSettingsFrom turns the lines of the settings file into flags, start page texts
 * and calls on the controls. EditedDefault varies the default lines, RecordedControls notes the
 * calls in place of real windows, and Flags() collects the values that ended up in Config() and
 * Base(). A TestHome comes first in each test, because those two are shared program state. The
 * last test covers the way back, writing one setting into a file on disk.
 */
#include "app/app_state.h"
#include "base/base_state.h"
#include "base/text_utils.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "config/option_flags.h"
#include "device/device_state.h"
#include "test_home.h"

#include <QTest>

namespace {
// Stands in for the program's windows so that the tests run without a GUI. The start value -1
// means the call was not made, which differs from a call with 0 or false; badNumberStopsAtItsKey
// relies on this.
struct RecordedControls final : OptionFlagControls {
    void ApplyLcmDisplay(uint8_t lcmFlag) override { lcm = lcmFlag; }
    void RemoveApBufferCheckEntry() override { apEntryRemoved = true; }
    void SetTesterTargetVisible(bool visible) override { tester = visible ? 1 : 0; }
    void SetUseLastFolderChecked(bool checked) override { lastFolder = checked ? 1 : 0; }
    int lcm = -1;
    bool apEntryRemoved = false;
    int tester = -1;
    int lastFolder = -1;
};

// The default file with some key lines replaced or added to [MISC] ("KEY=value"), dropped ("KEY"), or whole
// sections dropped ("[SECTION]" alone).
QStringList EditedDefault(const QStringList& edits) {
    // Edits are applied in order to one list. A key that has to be added needs the [MISC] header,
    // so that section must not be dropped by an earlier edit.
    QStringList lines = DefaultIniLines();
    for (const QString& edit : edits) {
        if (edit.startsWith('[')) {
            const int start = lines.indexOf(edit);
            int end = start + 1;
            // Stops at the next section header or at the end of the list. The erase leaves out its
            // end position, so the following section keeps its header.
            while (end < lines.size() && !lines[end].startsWith('['))
                ++end;
            lines.erase(lines.begin() + start, lines.begin() + end);
            continue;
        }
        const QString key = edit.section('=', 0, 0);
        // A new key is inserted directly below [MISC]. The loop after it then finds that line and
        // writes the same text again, which changes nothing.
        if (edit.contains('=') && !lines.contains(edit) &&
            std::none_of(lines.begin(), lines.end(),
                         [&](const QString& l) { return l.section('=', 0, 0) == key; }))
            lines.insert(lines.indexOf("[MISC]") + 1, edit);
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].section('=', 0, 0) != key)
                continue;
            if (edit.contains('='))
                lines[i] = edit;
            else
                lines.removeAt(i);
            // Only the first line with the key is changed. Leaving at once also matters after
            // removeAt, because the later lines have moved up by one.
            break;
        }
    }
    return lines;
}

// Flags in record order: tabs 0-3, production, close read protect, I2C after burn, direct write, AP
// buffer check, bypass write-only, LCM, PWM, debug log, EQC, buzzer, 12V freq.
// The sources the program passes: the adapter and the folder of the test's state.
OptionReadSources Sources() {
    return {Device().AdapterKind, Base().ExeFolder};
}

// The program's own targets, which Flags() and the checks below read.
OptionReadTargets ProgramTargets() {
    return {Config(), Base().DebugLogEnabled, Base().DebugLogFileName};
}

// The order here must match the lists in readFlags_data, which are compared by position. Counting
// from 0, 4 is ProductionMode, 10 LcmDisplay and 15 Freq12V; 12 comes from Base() and not from
// Config().
QList<int> Flags() {
    const ConfigState& c = Config();
    return {c.TabEnables[0],        c.TabEnables[1],
            c.TabEnables[2],        c.TabEnables[3],
            c.ProductionMode,       c.CloseReadProtect,
            c.EnableI2cAfterBurn,   c.DirectWrBuffer,
            c.ApBufferCheck,        c.BypassDisableWriteOnly,
            c.LcmDisplay,           c.PwmSupport,
            Base().DebugLogEnabled, c.EqcMode,
            c.BuzzerRelay,          c.Freq12V};
}
} // namespace

class OptionFlagsTest : public QObject {
    Q_OBJECT
private slots:
    void readFlags_data();
    void readFlags();
    void startPageTexts_data();
    void startPageTexts();
    void badNumberStopsAtItsKey();
    void debugLogStaysOffAndNamesItsFile();
    void useLastFolderWritesOneLine();
};

void OptionFlagsTest::readFlags_data() {
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<int>("adapterKind");
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QList<int>>("controls"); // lcm, AP entry removed, tester visible, last folder checked

    QTest::newRow("default file") << QStringList() << 2
                                  << QList<int>{0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1}
                                  << QList<int>{1, 1, 0, 0};
    // Without the section LCM reads 0, both as a flag and in the control call, while
    // CloseReadProtect keeps its 1.
    QTest::newRow("no [PRODUCTION]") << QStringList{"[PRODUCTION]"} << 2
                                     << QList<int>{0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1}
                                     << QList<int>{0, 1, 0, 0};
    // Compared with the default row, direct write, buzzer and 12V frequency fall from 1 to 0.
    QTest::newRow("no [MISC]") << QStringList{"[MISC]"} << 2
                               << QList<int>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}
                               << QList<int>{1, 1, 0, 0};
    // 258 is 256 + 2 and gives 2, $1FF gives 255 and 0x10005 gives 5, so both $ and 0x mark hex
    // numbers. PRODUCTION_MODE is treated as yes or no: 2 becomes 1.
    QTest::newRow("numbers keep their low bits")
        << QStringList{"PRODUCTION_MODE=2", "EQC_MODE=258", "12V_FREQ=0x10005", "BUZZER_RELAY=$1FF"} << 2
        << QList<int>{0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 2, 255, 5} << QList<int>{1, 1, 0, 0};
    // The tab flags become 0 or 1, so -1 counts as on. The self test tab stays 0 with adapter kind
    // 2, and with AP_BUFFER_CHECK on the menu entry is not removed.
    QTest::newRow("tabs and AP buffer on")
        << QStringList{"TAB_INITIAL_PARAMETER_SETTING_ENABLE=1", "TAB_FLASH_BIN_ENABLE=1",
                       "TAB_REGISTER_ACCESS_ENABLE=-1", "TAB_SELFTEST_ENABLE=1", "AP_BUFFER_CHECK=1"}
        << 2 << QList<int>{1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1} << QList<int>{1, 0, 0, 0};
    QTest::newRow("self test with a full Quadrel")
        << QStringList{"TAB_SELFTEST_ENABLE=1"} << 0
        << QList<int>{0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1} << QList<int>{1, 1, 0, 0};
    QTest::newRow("self test with a Lite Quadrel")
        << QStringList{"TAB_SELFTEST_ENABLE=1"} << 1
        << QList<int>{0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1} << QList<int>{1, 1, 0, 0};
    // The x would be a conversion error if it were read. Kind 2 skips the value; of the kinds
    // tested, 1 is the one that turns the tab on.
    QTest::newRow("self test not converted without Lite")
        << QStringList{"TAB_SELFTEST_ENABLE=x"} << 2
        << QList<int>{0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1} << QList<int>{1, 1, 0, 0};
    // USE_LAST_FOLDER is not judged by its number: 00 ticks the box although it equals 0. An empty
    // value, in the next row, does not.
    QTest::newRow("tester shown, last folder 00 checks")
        << QStringList{"USE_LAST_FOLDER=00", "TESTER=1"} << 2
        << QList<int>{0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1} << QList<int>{1, 1, 1, 1};
    QTest::newRow("empty TESTER and USE_LAST_FOLDER count as 0")
        << QStringList{"USE_LAST_FOLDER=", "TESTER="} << 2
        << QList<int>{0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1} << QList<int>{1, 1, 0, 0};
    // An empty flag list: the reading must stop with a conversion error.
    QTest::newRow("DEBUG_LOG no number") << QStringList{"DEBUG_LOG=x"} << 2 << QList<int>{} << QList<int>{};
    QTest::newRow("DEBUG_LOG empty fails its second reading")
        << QStringList{"DEBUG_LOG="} << 2 << QList<int>{} << QList<int>{};
    // An empty number is an error for this key, unlike TESTER and USE_LAST_FOLDER above, where it
    // counts as 0.
    QTest::newRow("empty flag value") << QStringList{"PRODUCTION_MODE="} << 2 << QList<int>{} << QList<int>{};
}

void OptionFlagsTest::readFlags() {
    QFETCH(QStringList, edits);
    QFETCH(int, adapterKind);
    QFETCH(QList<int>, flags);
    QFETCH(QList<int>, controls);
    TestHome home;
    // The adapter kind comes from the row and not from Device(), so that each row can choose its
    // own.
    const OptionReadSources sources{static_cast<uint8_t>(adapterKind), Base().ExeFolder};
    QStringList ini = EditedDefault(edits);
    RecordedControls recorded;
    // An empty flag list is the mark for a row that must throw. The controls column is not
    // compared in that case.
    if (flags.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(ConversionError,
                                 ReadIniSettingsFrom(ini, recorded, sources, ProgramTargets()));
        return;
    }
    ReadIniSettingsFrom(ini, recorded, sources, ProgramTargets());
    QCOMPARE(Flags(), flags);
    QCOMPARE(
        (QList<int>{recorded.lcm, recorded.apEntryRemoved ? 1 : 0, recorded.tester, recorded.lastFolder}),
        controls);
}

void OptionFlagsTest::startPageTexts_data() {
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("checksum");
    QTest::newRow("default: both empty") << QStringList() << ""
                                         << "";
    // A missing key reads as "0", while a key present without a value reads as an empty text. The
    // start page check treats the two differently, so they must stay apart.
    QTest::newRow("both missing") << QStringList{"START_PAGE", "START_PAGE_CS"} << "0"
                                  << "0";
    // The checksum is kept as text in the case it was written in, not turned into a number.
    QTest::newRow("as read") << QStringList{"START_PAGE=lang.xml", "START_PAGE_CS=0x1a2b"} << "lang.xml"
                             << "0x1a2b";
}

void OptionFlagsTest::startPageTexts() {
    QFETCH(QStringList, edits);
    QFETCH(QString, name);
    QFETCH(QString, checksum);
    TestHome home;
    QStringList ini = EditedDefault(edits);
    RecordedControls recorded;
    ReadIniSettingsFrom(ini, recorded, Sources(), ProgramTargets());
    QCOMPARE(Config().StartPageName, name);
    QCOMPARE(Config().StartPageChecksum, checksum);
}

// A bad value ends the reading with an exception, but what was read before it stays in place.
// BYPASS_DISABLE_WRITE_ONLY comes earlier and is 1 afterwards; the buzzer flag comes later and
// stays 0, although the default file sets it to 1.
void OptionFlagsTest::badNumberStopsAtItsKey() {
    TestHome home;
    QStringList ini = EditedDefault({"12V_FREQ=", "BYPASS_DISABLE_WRITE_ONLY=1", "TESTER=1"});
    RecordedControls recorded;
    QVERIFY_THROWS_EXCEPTION(ConversionError,
                             ReadIniSettingsFrom(ini, recorded, Sources(), ProgramTargets()));
    // Steps 1 to 12 took their values; 12V_FREQ and everything after it kept the start values.
    QCOMPARE(Flags(), (QList<int>{0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0}));
    QCOMPARE(recorded.lcm, 1);
    QVERIFY(recorded.apEntryRemoved);
    // Still -1 although the file has TESTER=1: the exception came before this control was called.
    QCOMPARE(recorded.tester, -1);
    QCOMPARE(recorded.lastFolder, -1);
    QVERIFY(Base().DebugLogFileName.isEmpty());
}

void OptionFlagsTest::debugLogStaysOffAndNamesItsFile() {
    TestHome home;
    // Must be set before Sources() is called, since the log file name is built from this folder.
    Base().ExeFolder = home.Path();
    QStringList ini = EditedDefault({"DEBUG_LOG=1"});
    RecordedControls recorded;
    ReadIniSettingsFrom(ini, recorded, Sources(), ProgramTargets());
    // DEBUG_LOG=1 gives the log file its name but leaves the flag at 0.
    QCOMPARE(Base().DebugLogEnabled, uint8_t(0));
    const QString name = Base().DebugLogFileName;
    QVERIFY2(name.startsWith(home.Path() + "DebugLog") && name.endsWith(".Log"), qPrintable(name));
    // Between "DebugLog" and the four characters of ".Log" stand 14 more, so the name is 26
    // characters longer than the folder path.
    QCOMPARE(name.size(), (home.Path() + "DebugLog").size() + 14 + 4);
}

void OptionFlagsTest::useLastFolderWritesOneLine() {
    TestHome home;
    Config().IniFilePath = home.File("Zorvex.ini");
    WriteDefaultIni(Config().IniFilePath);
    QVERIFY(UpdateUseLastFolder(Config().IniFilePath, 1));
    QStringList expected = DefaultIniLines();
    // Index 20 is the 21st line of the default file. A line added above it in DefaultIniLines
    // moves the key, and this number must then follow.
    expected[20] = "USE_LAST_FOLDER=1";
    QCOMPARE(LoadIniText(Config().IniFilePath), expected);
    QVERIFY(UpdateUseLastFolder(Config().IniFilePath, 0));
    // Writing 0 must give back the default file line for line, which shows that the two updates
    // left the other lines alone.
    QCOMPARE(LoadIniText(Config().IniFilePath), DefaultIniLines());
}

// No GUI application is started; this suffices because the control calls go to RecordedControls
// and no widget is created.
QTEST_GUILESS_MAIN(OptionFlagsTest)
#include "tst_option_flags.moc"
