/*
 * Checks how DEF page groups end up in control pools, fixed controls and named element records.
 * Small helpers build group, field and case XML; LoadPage writes one page into the test home and
 * loads it, while LoadDemo runs the full REG and DEF load of the demo model. The tests then
 * compare the shared state behind Definitions(), Pool(), Element() and FixedControl(), and in
 * places the log and the message boxes. Value texts and condition values have to be in place
 * before the DEF is read, because lead angle combos and conditional cases are resolved during that
 * load.
 */
#include "def_test_util.h"
#include "definitions/combo_fill.h"
#include "definitions/condition_cases.h"
#include "definitions/control_pools.h"
#include "definitions/def_xml.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/reg_xml.h"
#include "scripted_dialogs.h"
#include "test_home.h"
#include "tuning/tuning_state.h"

#include <QDomDocument>
#include <QTest>

namespace {
const QString kDemoDef = "XML/ZX4D21_DEF.xml";
const QString kDemoReg = "XML/ZX4D21_REG.xml";

// A negative width leaves out the width element, which gives a group that promises no count. Title
// and fields are inserted as raw XML, so a caller can pass CDATA, a comment or several fields, but
// has to escape special characters itself.
QString Group(const QString& title, const QString& widthElement, int width, const QString& fields,
              const QString& element = "ComboGroup") {
    QString text = "<" + element + "><GroupName>" + title + "</GroupName>";
    if (width >= 0)
        text += QString("<%1>%2</%1>").arg(widthElement).arg(width);
    return text + fields + "</" + element + ">";
}

// The offset becomes four hex digits after 8008_, so 0x70 gives 8008_0070. The extra XML sits
// between the caption and the address, which lets a test put Case elements ahead of the field's
// own address and default.
QString PoolField(const QString& caption, int offset, const QString& attribute = "NORMAL",
                  const QString& value = "0", const QString& extra = QString()) {
    // The last arg call fills %3 to %5 in one pass, so a percent sequence inside the extra XML is
    // not taken for a placeholder.
    return QString("<field><ComboName>%1</ComboName>%5<address>F,8008_%2,1[1:0]h</address><attribute>%3</"
                   "attribute>"
                   "<default>%4</default></field>")
        .arg(caption)
        .arg(offset, 4, 16, QChar('0'))
        .arg(attribute, value, extra);
}

// Addresses follow on from the first offset: with firstOffset 0x20, F19 lands at 0x33. Tests use
// this to tell which field ended up in a row.
QString PoolFields(int count, int firstOffset = 0x70) {
    QString fields;
    for (int i = 0; i < count; ++i)
        fields += PoolField(QString("F%1").arg(i), firstOffset + i);
    return fields;
}

QString Case(const QString& judge, const QString& tag, int offset, const QString& attribute,
             const QString& value) {
    QString text = "<Case>";
    // Null and empty differ here: QString() leaves the element out, while "" writes an empty
    // element. The condition tests depend on both forms.
    if (!judge.isNull())
        text += "<Judge>" + judge + "</Judge>";
    if (!tag.isNull())
        text += "<CaseTag>" + tag + "</CaseTag>";
    return text +
           QString(
               "<address>C,8008_%1,1[3:0]h</address><attribute>%2</attribute><default>%3</default></Case>")
               .arg(offset, 4, 16, QChar('0'))
               .arg(attribute, value);
}

// This helper resets nothing itself and overwrites the same def.xml on each call. A test that
// needs clean element records has to call InitializeElements before it.
Success LoadPage(const TestHome& home, const QString& page, const QString& groups) {
    WriteTextFile(home.File("def.xml"), DefWithPage(page, groups));
    return LoadDefXml(home.File("def.xml"), 1);
}

// The order matters. InitializeElements empties VLE, so it has to run before the REG load brings
// in the value texts, and the DEF load comes last because it picks combo items from those texts.
void LoadDemo(const TestHome& home) {
    InitializeElements();
    HideControlPools();
    QCOMPARE(LoadRegXml(home.File(kDemoReg)), Success::Done);
    ClearComboPools();
    QCOMPARE(LoadDefXml(home.File(kDemoDef), 1), Success::Done);
}
} // namespace

class PageDefsTest : public QObject {
    Q_OBJECT
private slots:
    void demoModelAllPages();
    void demoRowsByAttributeClass();
    void conditionalFieldsFollowTheLoopMode();
    void malformedGroups_data();
    void malformedGroups();
    void oversizedPoolsKeepTheirRows();
    void leadAngleAndMonitorControls();
    void loadConditionCases_data();
    void loadConditionCases();
    void caseWithTwoDefaults();
};

void PageDefsTest::demoModelAllPages() {
    TestHome home(true);
    ScriptedDialogs dialogs; // any box fails the test
    LogCapture log(home.File("test.Log"));
    LoadDemo(home);
    const QStringList lines = log.Lines();
    for (const QString& expected : QStringList{"LOAD PWM Pass, Load Count=4, Item Limit=4",
                                               "LOAD Waveform Pass, Load Count=17, Item Limit=17",
                                               "LOAD PWM PARAM Pass, Load Count=1, Item Limit=1"})
        QVERIFY2(lines.contains(expected), qPrintable(expected));
    // The three pass lines above cover only part of the groups, so a single Fail anywhere in the
    // log also fails the test.
    QVERIFY(!lines.join('\n').contains("Fail"));
    QCOMPARE(dialogs.calls.size(), 0);

    struct Expect {
        int group;
        int count;
        QString first;
    };
    const Expect pools[] = {{kPoolPwm, 4, "PWM Frequency"},
                            {kPoolWaveform, 17, "Waveform Mode"},
                            {kPoolPi, 3, "Speed Loop Kp"},
                            {kPoolHall, 2, "Hall Input Mode"},
                            {kPoolFgPwmPin, 2, "FG Output Ratio"},
                            {kPoolSoftStart, 2, "Soft Start Time"},
                            {kPoolCurrentProtect, 2, "Over Current Level"},
                            {kPoolTsdProtect, 2, "TSD Temperature"},
                            {kPoolLockControl, 2, "Lock Detect Time"},
                            {kPoolVoltageProtect, 2, "UVLO Level"},
                            {kPoolOthersMode, 2, "Brake Mode"},
                            {kPoolTools, 2, "Speed Monitor Select"},
                            {kPoolComm0Trim, 2, "Oscillator Trim"},
                            {kPoolComm1Trim, 1, "Current Sense Trim"},
                            {kPoolComm2Trim, 1, "Temperature Trim"},
                            {kPoolComm3Trim, 1, "Voltage Trim"}};
    for (const Expect& e : pools) {
        const ControlPool& pool = Pool(e.group);
        QCOMPARE(pool.Attrs[0].name, e.first);
        for (int row = 0; row < pool.Size(); ++row) {
            // An address of 0 marks a row the DEF left alone. Used rows must fill the pool from
            // row 0 without a gap, so with a count of 4, rows 0 to 3 have an address and row 4 has
            // none.
            QCOMPARE(pool.Attrs[row].address != 0, row < e.count);
            if (row < e.count)
                QCOMPARE(pool.Combos[row].Tag, row);
        }
        // Row 0 shows which change handler is attached: the waveform and Comm0 trim pools have
        // handlers of their own, and the other listed pools share kGroupParamChange.
        QCOMPARE(int(pool.Combos[0].OnChange), int(e.group == kPoolWaveform    ? kWaveformGroupFocus
                                                   : e.group == kPoolComm0Trim ? kCommTrimParamSelect
                                                                               : kGroupParamChange));
    }
    // The REG file has value texts for every combo box the DEF fills.
    Definitions().GroupRefreshMask = 0x7FFFF;
    FillAllDefCombos();
    for (int group = 0; group < kPoolGroupCount; ++group) {
        if (!PoolHasRows(group))
            continue;
        for (int row = 0; row < Pool(group).Size(); ++row) {
            // Value texts are keyed by address and bit range, so a row without an address has
            // nothing to look up and is skipped.
            if (Pool(group).Attrs[row].address != 0)
                QVERIFY2(!Pool(group).Combos[row].Items.isEmpty(), qPrintable(Pool(group).Attrs[row].name));
        }
    }
    for (const char* combo : {"cb_cOpenLoopSpeedControl",
                              "cb_aLowDutyMode",
                              "cb_aHighDutyMode",
                              "cb_aLowDutyOffMode1",
                              "cb_aZeroDutyMode",
                              "cb_aFullDutyMode",
                              "cb_speed_curve_mode",
                              "cb_aEnableAutoLeadAngle",
                              "cb_aAutoLeadAngleModeSelect",
                              "cb_aLeadAnglePolarity",
                              "cb_aAutoLeadAngleChangeMode",
                              "cb_aAutoLeadAngleStartSpeed",
                              "cb_aAutoLeadAngleStartAngle",
                              "cb_aAutoLeadAngleSpeedInterval",
                              "cb_aEQMonitorSelect",
                              "cb_aChipTempValue",
                              "cb_aOverCurrentFlag",
                              "cb_aUnderVoltageFlag",
                              "cb_aOverVoltageFlag",
                              "cb_aTSDErrorFlag",
                              "cb_aTSDAlamFlag"})
        QVERIFY2(!FixedControl(combo).Items.isEmpty(), combo);
    for (int row : {3, 4, 6, 14, 15})
        QVERIFY(Pool(kPoolIcInformation).Combos[row].Items.size() >= 2);
    QCOMPARE(SpaceTestRegisterPool().Attrs[0].address, 0x8008007Eu);
    QCOMPARE(SpaceTestRegisterPool().Attrs[1].name, QString("Space Setting 2"));
    QCOMPARE(Element("aEnableHBTestMode").address, 0x80080010u);
    QCOMPARE(int(Element("aEnableHBTestMode").msb), 3);
    QCOMPARE(Element("aEnableHBTestMode").name, QString());
    QCOMPARE(Element("cEnableDutyTestMode").value, 1.0f);
    QCOMPARE(Element("cDisableI2CMode").value, 1.0f);
    QCOMPARE(Element("cTargetSpeedMonitorSelect").address, 0x80080014u);
    QCOMPARE(Element("cTargetSpeedMonitorSelect").value, 1.0f);
    QCOMPARE(Element("aSpeedMonitorValue").address, 0x80080016u);
    QCOMPARE(int(Element("aSpeedMonitorValue").width), 2);
    QCOMPARE(Element("vWaveformFormateMethod").name, QString("Waveform Format Method"));
    QCOMPARE(WaveformFormateMethodDefault(), 0.0f);
}

void PageDefsTest::demoRowsByAttributeClass() {
    TestHome home(true);
    LoadDemo(home);
    const ControlPool& pwm = Pool(kPoolPwm);
    // NORMAL: shown and editable; VISIBLE: shown read-only; HIDDEN: committed but hidden.
    QVERIFY(pwm.Labels[0].Visible && pwm.Combos[0].Visible && pwm.Combos[0].Enabled &&
            pwm.Combos[0].DropDownList);
    QVERIFY(pwm.Combos[2].Visible && !pwm.Combos[2].Enabled);
    QVERIFY(!pwm.Combos[3].Visible && !pwm.Labels[3].Visible);
    QCOMPARE(pwm.Labels[0].Caption, QString("PWM Frequency"));
    QCOMPARE(Pool(kPoolWaveform).Combos[5].Width, 180);
    // Unlike VISIBLE, the OTPVISIBLE class leaves the combo enabled.
    QVERIFY(Pool(kPoolSoftStart).Combos[1].Visible && Pool(kPoolSoftStart).Combos[1].Enabled); // OTPVISIBLE
    QVERIFY(Pool(kPoolComm2Trim).Combos[0].Visible && Pool(kPoolComm2Trim).Combos[0].Enabled);
    QVERIFY(!Pool(kPoolPi).Combos[1].Visible); // Ki is HIDDEN in open loop
}

void PageDefsTest::conditionalFieldsFollowTheLoopMode() {
    TestHome home(true);
    LoadDemo(home);
    const ControlPool& pi = Pool(kPoolPi);
    const ControlPool& current = Pool(kPoolCurrentProtect);
    // The demo load itself enters the mode as 0, and the cases follow it: Kp comes from 0x80080070
    // with default 4, and Ki is hidden.
    QCOMPARE(Definitions().vle_cond_pool.Value("tOpenLoopMode"), QString("0"));
    QCOMPARE(pi.Attrs[0].address, 0x80080070u);
    QCOMPARE(pi.Attrs[0].value, 4.0f);
    QCOMPARE(int(pi.Attrs[1].attrClass), int(kAttrHidden));
    QCOMPARE(pi.Attrs[2].name, QString("PI Output Limit"));
    QCOMPARE(current.Attrs[0].address, 0x80080077u);
    QCOMPARE(current.Attrs[0].value, 3.0f);

    // The loop-mode change stores the closed-loop index and reloads keeping the conditions.
    Definitions().FeedbackModeReload = 1;
    // The flag set above makes this reset keep vle_cond_pool, so SetValue below still finds the
    // tOpenLoopMode entry. The new value has to be stored before the DEF load, which judges the
    // cases as it reads them.
    InitializeElements();
    Definitions().vle_cond_pool.SetValue("tOpenLoopMode", "1");
    QCOMPARE(LoadRegXml(home.File(kDemoReg)), Success::Done);
    ClearComboPools();
    QCOMPARE(LoadDefXml(home.File(kDemoDef), 1), Success::Done);
    // The second load must not put the mode back to 0, or the cases would be chosen as in the
    // first load.
    QCOMPARE(Definitions().vle_cond_pool.Value("tOpenLoopMode"), QString("1"));
    QCOMPARE(pi.Attrs[0].address, 0x80080071u);
    QCOMPARE(pi.Attrs[0].value, 8.0f);
    QCOMPARE(pi.Attrs[0].name, QString("Speed Loop Kp"));
    QCOMPARE(int(pi.Attrs[1].attrClass), int(kAttrNormal));
    QCOMPARE(pi.Attrs[1].value, 3.0f);
    QVERIFY(pi.Combos[1].Visible);
    QCOMPARE(pi.Attrs[2].name, QString("PI Output Limit"));
    QCOMPARE(current.Attrs[0].address, 0x80080078u);
    QCOMPARE(current.Attrs[0].value, 5.0f);
    QCOMPARE(current.Attrs[1].address, 0x80080077u);
}

// The result column is the numeric Success value, 1 for a load that passes and 0 for one that
// fails. The boxes are listed in the order they appear, and logged and notLogged hold substrings
// that must or must not occur in the log. The load compares the number of fields it counted with
// the group's width element, so many rows play one against the other.
void PageDefsTest::malformedGroups_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("boxes"); // "title|text"
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("notLogged");

    const QString pwm = "PWMWaveFormParm";
    QTest::newRow("PWM three fields pass")
        << pwm << Group("Output PWM Control", "ComboGroupWidth", 3, PoolFields(3)) << 1 << QStringList{}
        << QStringList{"LOAD PWM Pass, Load Count=3, Item Limit=3"} << QStringList{};
    QTest::newRow("PWM empty group passes")
        << pwm << Group("Output PWM Control", "", -1, "") << 1 << QStringList{}
        << QStringList{"LOAD PWM Pass, Load Count=0, Item Limit=0"} << QStringList{};
    // The first field has no default and is not counted, so one field stands against a promise of
    // two.
    QTest::newRow("PWM field without default")
        << pwm
        << Group("Output PWM Control", "ComboGroupWidth", 2,
                 "<field><ComboName>x</ComboName><address>F,8008_0070,1[1:0]h</address></field>" +
                     PoolFields(1))
        << 0 << QStringList{"Stop|LOAD PWM Fail, Load Count=1, Item Limit=2"}
        << QStringList{"LOAD PWM Fail, Load Count=1, Item Limit=2", "Fail - bDefPWMParseGroup"}
        << QStringList{"False==>"};
    // The box does not stop the count: it goes on to 21 and meets the promise, so the load still
    // passes.
    QTest::newRow("PWM 21 fields promised 21")
        << pwm << Group("Output PWM Control", "ComboGroupWidth", 21, PoolFields(21)) << 1
        << QStringList{"Stop|PWM Mode XML Obj Over Size!"}
        << QStringList{"LOAD PWM Pass, Load Count=21, Item Limit=21"} << QStringList{};
    // A parameter named vOther is not counted in this group, so the count stays at 0. This failure
    // also logs the group title after False==>, which the failing PWM group above does not.
    QTest::newRow("waveform param with another name")
        << pwm
        << Group("Waveform Param", "ParmGroupWidth", 1,
                 "<field><Name>vOther</Name><ParamName>x</ParamName><default>1</default></field>",
                 "ParamGroup")
        << 0 << QStringList{"Stop|LOAD PWM PARAM Fail, Load Count=0, Item Limit=1"}
        << QStringList{"LOAD PWM PARAM Fail, Load Count=0, Item Limit=1", "False==>Waveform Param",
                       "Fail - bDefPWMParseGroup"}
        << QStringList{};
    // An empty title is no title: nothing loads and the group passes, as with an unknown title.
    QTest::newRow("PWM empty title") << pwm << Group("<![CDATA[]]>", "ComboGroupWidth", 2, PoolFields(2)) << 1
                                     << QStringList{} << QStringList{} << QStringList{"LOAD", "False==>"};
    QTest::newRow("PWM unknown title") << pwm << Group("Output PWM", "ComboGroupWidth", 2, PoolFields(2)) << 1
                                       << QStringList{} << QStringList{} << QStringList{"LOAD", "False==>"};
    // Here the count runs past the pool without any box, and 18 of 18 passes. What the rows hold
    // is not checked in this case.
    QTest::newRow("waveform over its pool is not stored")
        << pwm << Group("Waveform Control", "ComboGroupWidth", 18, PoolFields(18)) << 1 << QStringList{}
        << QStringList{"LOAD Waveform Pass, Load Count=18, Item Limit=18"} << QStringList{};

    const QString protection = "Protection";
    // The XML comment after the fields is a child node of the group too, and it is enough to bring
    // up the size box once the pool is full.
    QTest::newRow("current full then any child")
        << protection
        << Group("Current Protect Parameter", "ComboGroupWidth", 11, PoolFields(11) + "<!-- end -->") << 1
        << QStringList{"Checl XML|Current Protect XML Obj Over Size!"} << QStringList{}
        << QStringList{"LOAD"};
    // Filling the pool exactly raises no box, since no child follows the fifth field.
    QTest::newRow("TSD five fields last")
        << protection << Group("Temp Protect Parameter", "ComboGroupWidth", 5, PoolFields(5)) << 1
        << QStringList{} << QStringList{} << QStringList{"LOAD"};
    // The sixth field meets a full pool: it brings up the size box and is not counted. The count
    // stays at 5 against a promise of 6, so a second box reports the failure.
    QTest::newRow("TSD six fields")
        << protection << Group("Temp Protect Parameter", "ComboGroupWidth", 6, PoolFields(6)) << 0
        << QStringList{"Stop|TSD Protect XML Obj Over Size!",
                       "Stop|LOAD TSD Protect Parameter Fail, Load Count=5, Item Limit=6"}
        << QStringList{"Fail - bDefProtectionParseGroup"} << QStringList{"LOAD"};
    QTest::newRow("lock fails with its spelling")
        << protection << Group("Lock Protect Parameter", "ComboGroupWidth", 2, PoolFields(1)) << 0
        << QStringList{"Stop|LOAD Lock Controlt Parameter Fail, Load Count=1, Item Limit=2"}
        << QStringList{"Fail - bDefProtectionParseGroup"} << QStringList{"LOAD"};
    // Unlike the PWM group, this count stops when the pool is full: ten fields give 9, which meets
    // the promise of 9.
    QTest::newRow("voltage full") << protection
                                  << Group("Voltage Protect Parameter", "ComboGroupWidth", 9, PoolFields(10))
                                  << 1 << QStringList{"Stop|Voltage Protect XML Obj Over Size!"}
                                  << QStringList{} << QStringList{};
    QTest::newRow("others 31 fields")
        << protection << Group("Others Protect", "ComboGroupWidth", 31, PoolFields(31)) << 1
        << QStringList{"Stop|Other Mode XML Obj Over Size!"} << QStringList{} << QStringList{};
    QTest::newRow("others fail")
        << protection << Group("Others Protect", "ComboGroupWidth", 3, PoolFields(2)) << 0
        << QStringList{"Stop|LOAD Others Mode Parameter Fail, Load Count=2, Item Limit=3"}
        << QStringList{"Fail - bDefProtectionParseGroup"} << QStringList{};

    const QString motion = "Motion Control";
    // The count stops at 7. The eighth field raises the size box in this row and the next, but the
    // load fails only when the file promises 8.
    QTest::newRow("PI 8 fields promising 7")
        << motion << Group("PI Parameter", "ComboGroupWidth", 7, PoolFields(8)) << 1
        << QStringList{"Stop|PI XML Obj Over Size!"} << QStringList{} << QStringList{};
    QTest::newRow("PI 8 fields promising 8")
        << motion << Group("PI Parameter", "ComboGroupWidth", 8, PoolFields(8)) << 0
        << QStringList{"Stop|PI XML Obj Over Size!", "Stop|LOAD PI Fail, Load Count=7, Item Limit=8"}
        << QStringList{"Fail - bDefMotionParseGroup"} << QStringList{"LOAD PI"};
    QTest::newRow("Hall full with a trailing comment")
        << motion << Group("Hall Interface", "ComboGroupWidth", 9, PoolFields(9) + "<!-- end -->") << 1
        << QStringList{"Stop|HALL XML Obj Over Size!"} << QStringList{} << QStringList{};
    // Without a width element the limit is 0, so the two counted fields make the group fail.
    QTest::newRow("FG fields without width")
        << motion << Group("FG and PWM Pin Setting", "", -1, PoolFields(2)) << 0
        << QStringList{"Stop|LOAD FG & PWM Pin Setting Fail, Load Count=2, Item Limit=0"}
        << QStringList{"Fail - bDefMotionParseGroup"} << QStringList{};
    QTest::newRow("soft start full") << motion << Group("Soft-Start", "ComboGroupWidth", 10, PoolFields(11))
                                     << 1 << QStringList{"Stop|Soft Start XML Obj Over Size!"}
                                     << QStringList{} << QStringList{};
    QTest::newRow("monitor edit short")
        << motion
        << Group("Monitor Edit", "EditGroupWidth", 2,
                 NamedField("aEQMonitorValue", "EditName", "EQ", "E,8008_0019,1[7:0]h", "VISIBLE", "0"),
                 "EditGroup")
        << 0 << QStringList{"Stop|LOAD Monitor Edit Fail, Load Count=1, Item Limit=2"} << QStringList{}
        << QStringList{};
    // The title has two spaces and so matches no known group. The group is skipped and its count
    // is not judged, so one field against a width of 3 does not fail.
    QTest::newRow("no title of the page")
        << motion << Group("Lead  Angle", "ComboGroupWidth", 3, PoolFields(1)) << 1 << QStringList{}
        << QStringList{} << QStringList{"Fail"};

    const QString init = "Initial Setting";
    // This pool stops counting at 2 without a size box, so three fields pass with a promise of 2
    // and fail with a promise of 3.
    QTest::newRow("comm2 three fields promising 2")
        << init << Group("Common2 Trim", "ComboGroupWidth", 2, PoolFields(3)) << 1 << QStringList{}
        << QStringList{} << QStringList{};
    QTest::newRow("comm2 three fields promising 3")
        << init << Group("Common2 Trim", "ComboGroupWidth", 3, PoolFields(3)) << 0
        << QStringList{"Stop|LOAD Comm2 Trim Parameter Fail, Load Count=2, Item Limit=3"}
        << QStringList{"Fail - bDefInitislSWSettingParseGroup"} << QStringList{"LOAD"};
    // This group does not take its limit from ComboGroupWidth: the limit stays 0, so the one
    // counted field makes it fail.
    QTest::newRow("test register with the combo width")
        << init
        << Group("Test Register", "ComboGroupWidth", 1,
                 NamedField("cDisableI2CMode", "", "", "I,8008_0010,1[7:7]h", "CONSTANE", "1"), "ParamGroup")
        << 0 << QStringList{"Stop|Load Test Register Fail, Load Count=1, Item Limit=0"}
        << QStringList{"Fail - bDefInitislSWSettingParseGroup"} << QStringList{};
    QTest::newRow("space register class NORMAL")
        << init << Group("Space Register", "ComboGroupWidth", 1, PoolField("S", 0x7E)) << 1 << QStringList{}
        << QStringList{} << QStringList{};
}

void PageDefsTest::malformedGroups() {
    QFETCH(QString, page);
    QFETCH(QString, groups);
    QFETCH(int, result);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, notLogged);
    TestHome home;
    ScriptedDialogs dialogs;
    for (int i = 0; i < boxes.size(); ++i)
        dialogs.AnswerButton(DialogButton::Ok);
    LogCapture log(home.File("test.Log"));
    InitializeElements();
    // InitializeElements writes to the log too; clearing it leaves only what the page load logs
    // for the checks below.
    log.Clear();
    QCOMPARE(LoadPage(home, page, groups), static_cast<Success>(result));
    QStringList shown;
    for (const ScriptedDialogs::Call& call : dialogs.calls) {
        shown << call.title + "|" + call.text;
        // The icon depends on the page and not on the box title: Motion Control and Initial
        // Setting use Stop, the other two pages use Error even when the title reads Stop.
        QCOMPARE(call.icon, page == "Motion Control" || page == "Initial Setting" ? DialogIcon::Stop
                                                                                  : DialogIcon::Error);
    }
    // Titles, texts and order are compared exactly, so the expected strings have to follow the
    // program's spelling letter for letter.
    QCOMPARE(shown, boxes);
    const QString text = log.Lines().join('\n');
    for (const QString& line : logged)
        QVERIFY2(text.contains(line), qPrintable(text));
    for (const QString& line : notLogged)
        QVERIFY2(!text.contains(line), qPrintable(text));
}

void PageDefsTest::oversizedPoolsKeepTheirRows() {
    TestHome home;
    ScriptedDialogs dialogs;
    dialogs.AllowUnscriptedMessages(true);
    InitializeElements();
    QCOMPARE(LoadPage(home, "PWMWaveFormParm",
                      Group("Output PWM Control", "ComboGroupWidth", 21, PoolFields(21, 0x20))),
             Success::Done);
    // 0x20 + 19 is 0x33, so row 19 still holds F19 and the field after it has not overwritten it.
    QCOMPARE(Pool(kPoolPwm).Attrs[19].address, 0x80080033u);
    QCOMPARE(Pool(kPoolPwm).Labels[19].Caption, QString("F19"));
    QCOMPARE(
        LoadPage(home, "Protection", Group("Others Protect", "ComboGroupWidth", 31, PoolFields(31, 0x40))),
        Success::Done);
    QCOMPARE(Pool(kPoolOthersMode).Attrs[29].address, 0x8008005Du);
    QCOMPARE(Pool(kPoolOthersMode).Labels[29].Caption, QString("F29"));
    QCOMPARE(LoadPage(home, "Initial Setting",
                      Group("Monitor Setting", "ComboGroupWidth", 10, PoolFields(11, 0x60))),
             Success::Done);
    // 0x60 + 9 is 0x69. The eleventh field must neither replace row 9 nor spill into the Comm0
    // trim pool, whose first address stays 0.
    QCOMPARE(Pool(kPoolTools).Attrs[9].address, 0x80080069u);
    QCOMPARE(Pool(kPoolComm0Trim).Attrs[0].address, 0u);
    // A Test Mode field's caption is ignored; its register, class and default are taken.
    const QString testMode =
        Group("Test Mode", "ComboGroupWidth", 1,
              NamedField("aEnablePWMTestMode", "ComboName", "PWM", "T,8008_0010,1[1:1]h", "HIDDEN", "1"));
    QCOMPARE(LoadPage(home, "Initial Setting", testMode), Success::Done);
    QCOMPARE(Element("aEnablePWMTestMode").name, QString());
    QCOMPARE(Element("aEnablePWMTestMode").value, 1.0f);
    QCOMPARE(int(Element("aEnablePWMTestMode").attrClass), int(kAttrHidden));
    // A comm-trim row of class VISIBLE is shown read-only; its OTP value edit is not touched.
    Pool(kPoolComm1Trim).Edits[0].Visible = false;
    QCOMPARE(LoadPage(home, "Initial Setting",
                      Group("Common1 Trim", "ComboGroupWidth", 1, PoolField("T", 0x08, "VISIBLE"))),
             Success::Done);
    QVERIFY(Pool(kPoolComm1Trim).Combos[0].Visible);
    QVERIFY(!Pool(kPoolComm1Trim).Combos[0].Enabled);
    QVERIFY(!Pool(kPoolComm1Trim).Edits[0].Visible);
}

void PageDefsTest::leadAngleAndMonitorControls() {
    TestHome home;
    InitializeElements();
    // The polarity field covers a single bit, yet all four texts are expected as items. Entry 1 is
    // marked (default), and that mark decides the selection over the field's own default of 0.
    for (int i = 0; i < 4; ++i)
        Definitions().VLE.Append(ValueTextKey(0x8008001A, 2, 2, i),
                                 i == 1 ? "1:Lag (default)" : QString("%1:x").arg(i));
    Definitions().VLE.Append(ValueTextKey(0x8008001A, 0, 0, 0), "0:Off");
    Definitions().VLE.Append(ValueTextKey(0x8008001A, 0, 0, 1), "1:On");
    // A marker item: if the load refilled this combo, the text would be gone.
    FixedControl("cb_aEQMonitorSelect").SetItems({"keep"});
    const QString lead = Group(
        "Lead Angle", "ComboGroupWidth", 4,
        NamedField("aLeadAnglePolarity", "ComboName", "Polarity:", "P,8008_001A,1[2:2]h", "NORMAL", "0") +
            NamedField("aEnableAutoLeadAngle", "ComboName", "Auto:", "A,8008_001A,1[0:0]h", "NORMAL", "0") +
            NamedField("aAutoLeadAngleModeSelect", "ComboName", "Mode:", "M,8008_001A,1[1:1]h", "VISIBLE",
                       "0") +
            NamedField("aEQMonitorSelect", "ComboName", "EQ:", "E,8008_0018,1[1:0]h", "NORMAL", "0"));
    QCOMPARE(LoadPage(home, "Motion Control", lead), Success::Done);
    QCOMPARE(FixedControl("cb_aLeadAnglePolarity").Items.size(), 4);
    QCOMPARE(FixedControl("cb_aLeadAnglePolarity").ItemIndex, 1);
    QCOMPARE(int(Definitions().MotionComboPrevIndex[2]), 1);
    QCOMPARE(FixedControl("cb_aEnableAutoLeadAngle").ItemIndex, 0);
    QCOMPARE(FixedControl("lbl_aLeadAnglePolarity").Caption, QString("Polarity:"));
    QVERIFY(FixedControl("cb_aAutoLeadAngleModeSelect").Visible);
    // VISIBLE disables the combo but leaves its label enabled. The list is empty because no value
    // texts were added for bit 1.
    QVERIFY(!FixedControl("cb_aAutoLeadAngleModeSelect").Enabled);
    QVERIFY(FixedControl("lbl_aAutoLeadAngleModeSelect").Enabled);
    QVERIFY(FixedControl("cb_aAutoLeadAngleModeSelect").Items.isEmpty());
    // A monitor-combo name in the Lead Angle group counts but stores nothing.
    QCOMPARE(Element("aEQMonitorSelect").address, 0u);
    QCOMPARE(FixedControl("cb_aEQMonitorSelect").Items, QStringList{"keep"});
    const QString monitorEdit =
        Group("Monitor Edit", "EditGroupWidth", 1,
              NamedField("aEQMonitorValue", "EditName", "EQ value:", "E,8008_0019,1[7:0]h", "VISIBLE", "0"),
              "EditGroup");
    QCOMPARE(LoadPage(home, "Motion Control", monitorEdit), Success::Done);
    QCOMPARE(FixedControl("lbl_aEQMonitorValue").Caption, QString("EQ value:"));
    // The Monitor Param group read after the Speed Param group overwrites their shared record.
    const QString speedParam = "<Page><PageName>SpeedCurveParm</PageName>" +
                               Group("Speed Param", "ParmGroupWidth", 1,
                                     NamedField("vInputPWMDutyResolutionBit", "ParamName", "speed",
                                                "D,0000_0000,1[7:0]h", "CONSTANE", "10"),
                                     "ParamGroup") +
                               "</Page>";
    const QString monitorParam = "<Page><PageName>Motion Control</PageName>" +
                                 Group("Monitor Param", "ParmGroupWidth", 1,
                                       NamedField("vInputPWMDutyResolutionBit", "ParamName", "motion",
                                                  "D,0000_0000,1[7:0]h", "CONSTANE", "12"),
                                       "ParamGroup") +
                                 "</Page>";
    WriteTextFile(home.File("both.xml"), "<Info>" + speedParam + monitorParam + "</Info>");
    QCOMPARE(LoadDefXml(home.File("both.xml"), 1), Success::Done);
    QCOMPARE(Element("vInputPWMDutyResolutionBit").value, 12.0f);
    QCOMPARE(Element("vInputPWMDutyResolutionBit").name, QString("motion"));
    // Swapping the pages gives 10 rather than 12, which shows that reading order decides and not a
    // fixed preference for one group.
    WriteTextFile(home.File("both.xml"), "<Info>" + monitorParam + speedParam + "</Info>");
    QCOMPARE(LoadDefXml(home.File("both.xml"), 1), Success::Done);
    QCOMPARE(Element("vInputPWMDutyResolutionBit").value, 10.0f);
}

// The test sets tOpenLoopMode to 1 for every row. A case holds when its Judge text equals the
// stored text of its tag. The address column is what the pool row holds afterwards, 0 when nothing
// was stored.
void PageDefsTest::loadConditionCases_data() {
    QTest::addColumn<QString>("caseXml");
    QTest::addColumn<int>("result");
    QTest::addColumn<uint>("address");
    QTest::newRow("condition holds") << Case("1", "tOpenLoopMode", 0x71, "NORMAL", "2") << 1 << 0x80080071u;
    QTest::newRow("condition fails") << Case("0", "tOpenLoopMode", 0x71, "NORMAL", "2") << 0 << 0u;
    // The comparison is by text and not by number.
    QTest::newRow("01 is not 1") << Case("01", "tOpenLoopMode", 0x71, "NORMAL", "2") << 0 << 0u;
    // A tag that is not in the pool reads as empty text, so an empty Judge matches it and a Judge
    // of 1 does not.
    QTest::newRow("absent tag, empty judge") << Case("", "tMissing", 0x72, "NORMAL", "2") << 1 << 0x80080072u;
    QTest::newRow("absent tag, judge 1") << Case("1", "tMissing", 0x72, "NORMAL", "2") << 0 << 0u;
    QTest::newRow("no judge and no tag")
        << Case(QString(), QString(), 0x73, "NORMAL", "2") << 1 << 0x80080073u;
    // Children are handled in document order, so the address is stored before the Judge rejects
    // the case. The result is a failure, yet the address stays.
    QTest::newRow("address before the condition")
        << "<Case><address>C,8008_0074,1[3:0]h</address><Judge>0</Judge><CaseTag>tOpenLoopMode</CaseTag>"
           "<default>1</default></Case>"
        << 0 << 0x80080074u;
}

void PageDefsTest::loadConditionCases() {
    QFETCH(QString, caseXml);
    QFETCH(int, result);
    QFETCH(uint, address);
    // Rows that expect address 0 follow rows that stored one, and nothing else in this method
    // resets the pools, so the test relies on TestHome for a fresh state.
    TestHome home;
    Definitions().vle_cond_pool.Append("tOpenLoopMode", "1");
    QDomDocument document;
    QVERIFY(document.setContent(caseXml));
    // Page code 2 stores into the PI pool and page code 4 into the current protection pool; the
    // last argument is the row.
    for (int pageCode : {2, 4}) {
        const int group = pageCode == 2 ? kPoolPi : kPoolCurrentProtect;
        QCOMPARE(LoadConditionCases(document.documentElement(), pageCode, 1, 3),
                 static_cast<Success>(result));
        QCOMPARE(Pool(group).Attrs[3].address, address);
        QCOMPARE(Pool(group).Combos[3].Visible, result == 1);
        QCOMPARE(Pool(group).Combos[3].Tag, result == 1 ? 3 : 0);
    }
    // Page code 8 is refused whatever the case says, and so is a third argument of 2 with page
    // code 2, even for cases that would hold.
    QCOMPARE(LoadConditionCases(document.documentElement(), 8, 1, 3), Success::Failed);
    QCOMPARE(LoadConditionCases(document.documentElement(), 2, 2, 3), Success::Failed);
}

void PageDefsTest::caseWithTwoDefaults() {
    TestHome home;
    QDomDocument document;
    QVERIFY(
        document.setContent(QString("<Case><Judge></Judge><default>1</default><default>2</default></Case>")));
    // A repeated element does not end the case: the second default overwrites the first, so 2 is
    // left. The empty Judge with no CaseTag counts as met.
    QCOMPARE(LoadConditionCases(document.documentElement(), 2, 1, 0), Success::Done);
    QCOMPARE(Pool(kPoolPi).Attrs[0].value, 2.0f);
    // A field whose second Case holds skips its own children after it.
    InitializeElements();
    // The reset above emptied vle_cond_pool, so the condition has to be added after it.
    Definitions().vle_cond_pool.Append("tOpenLoopMode", "1");
    // The first case fails before its address is read and the second holds, so 0x71 and 2 are kept
    // while the field's own 0x75 and 9 are skipped. The caption stands before the cases and is
    // still read.
    const QString field = PoolField("Kp", 0x75, "NORMAL", "9",
                                    Case("0", "tOpenLoopMode", 0x70, "NORMAL", "1") +
                                        Case("1", "tOpenLoopMode", 0x71, "NORMAL", "2"));
    QCOMPARE(LoadPage(home, "Motion Control", Group("PI Parameter", "ComboGroupWidth", 1, field)),
             Success::Done);
    QCOMPARE(Pool(kPoolPi).Attrs[0].address, 0x80080071u);
    QCOMPARE(Pool(kPoolPi).Attrs[0].value, 2.0f);
    QCOMPARE(Pool(kPoolPi).Attrs[0].name, QString("Kp"));
    QCOMPARE(Pool(kPoolPi).Attrs[1].address, 0u);
}

QTEST_GUILESS_MAIN(PageDefsTest)
#include "tst_page_defs.moc"
