/*
 * Loads DEF and REG definition files through the real readers and checks what they leave in the
 * shared program state: element records, the OTP grid, the IC Information pool, fixed controls,
 * value lists, log lines and message boxes. Tests on the demo model compare that state with
 * literal values or with the emulator's chip profile. Other tests write small XML documents with
 * the string helpers, so that one rule at a time decides the outcome. As the state is global, a
 * test creates its TestHome, resets the state with InitializeElements, adds value texts or flags,
 * and then loads.
 */
#include "base/outside_file.h"
#include "config/config_state.h"
#include "def_test_util.h"
#include "definitions/control_pools.h"
#include "definitions/def_xml.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/reg_xml.h"
#include "device/device_state.h"
#include "emulator/chip_profile.h"
#include "hostile_files.h"
#include "parameters/parameters_state.h"
#include "scripted_dialogs.h"
#include "test_home.h"
#include "tuning/tuning_state.h"

#include <QTest>

namespace {
// Both paths are relative to a TestHome. The tests that use them construct it as TestHome(true),
// the others leave the argument out.
const QString kDemoDef = "XML/ZX4D21_DEF.xml";
const QString kDemoReg = "XML/ZX4D21_REG.xml";

// Writes the text over def.xml in the test's home and loads it, so one test can load several
// documents in a row. icFound is 0 for a load without a chip and 1 for a load with one; without a
// chip the speed page is not read.
Success LoadDefText(const TestHome& home, const QString& text, uint8_t icFound) {
    WriteTextFile(home.File("def.xml"), text);
    return LoadDefXml(home.File("def.xml"), icFound);
}

// Puts a group together from its title, its width and field markup that is already finished. The
// text goes in unescaped, so a title or width must not contain XML markup. The width is the field
// count the group claims, which the reader reports as Item Limit.
QString Group(const QString& element, const QString& title, const QString& widthElement, const QString& width,
              const QString& fields) {
    QString text = "<" + element + "><GroupName>" + title + "</GroupName>";
    // An empty widthElement leaves the width out altogether, which is different from a width of 0
    // in the text. The row "two fields and no width" needs this.
    if (!widthElement.isEmpty())
        text += "<" + widthElement + ">" + width + "</" + widthElement + ">";
    return text + fields + "</" + element + ">";
}

// Makes one field with a run of TUNE addresses that starts at 8008_0040. Rows and width are
// separate so that a test can make them disagree: BurnTable(1, 2) lists 8008_0040 alone but claims
// two rows, and the load fails.
QString BurnTable(int rows, int width) {
    QString fields = "<field>";
    for (int i = 0; i < rows; ++i)
        fields += QString::asprintf("<address>TUNE,8008_%04X,1[7:0]h</address>", 0x40 + i);
    return Group("ComboGroup", "OTPBurnTable", "ComboGroupWidth", QString::number(width),
                 fields + "</field>");
}

// As with BurnTable, the width is independent of the number of fields, so SpeedCombo({}, 3) gives
// a group that fails as soon as it is read.
QString SpeedCombo(const QStringList& fields, int width) {
    return Group("ComboGroup", "Speed Combo", "ComboGroupWidth", QString::number(width),
                 fields.join(QString()));
}

// Registers the display texts of a register field, with the position in the list as the field
// value. The reader looks them up while it builds a combo box, so they must be added after
// InitializeElements and before the load. The address and the bit range have to match the field's
// address spec: [2:1]h in the XML is lsb 1, msb 2 here.
void AddValueTexts(uint32_t address, int lsb, int msb, const QStringList& texts) {
    for (int i = 0; i < texts.size(); ++i)
        Definitions().VLE.Append(ValueTextKey(address, lsb, msb, i), texts[i]);
}
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row. There is no common init slot, so a new test has
// to do its own setup.
class DefXmlTest : public QObject {
    Q_OBJECT
private slots:
    // The declaration order is also the order of execution.
    void demoModelLoads();
    void demoModelMatchesChipProfile_data();
    void demoModelMatchesChipProfile();
    void demoBurnTableMatchesChipProfile();
    void otpPageOnlyWithoutChip();
    void malformedFiles_data();
    void malformedFiles();
    void pageOrderRules();
    void icInformationItems_data();
    void icInformationItems();
    void otpBankItems();
    void reloadDefaultSelection_data();
    void reloadDefaultSelection();
    void icInformationWithoutDefault();
    void icInformationOptions();
    void mirrorRowWithoutSetFileInformation();
    void conditionGroup();
    void speedComboPreselection_data();
    void speedComboPreselection();
    void speedFeedbackReloadKeepsChoice();
    void speedCurveModeByClass_data();
    void speedCurveModeByClass();
    void sameNameTwiceCountsTwice();
    void filesThatAreNoDefinitionAreRefused_data();
    void filesThatAreNoDefinitionAreRefused();
};

// Loads the REG file first and the DEF file second, then checks the result from the log down to
// single records. The numbers are literals on purpose: a change to the demo files has to be
// repeated here.
void DefXmlTest::demoModelLoads() {
    TestHome home(true);
    LogCapture log(home.File("test.Log"));
    InitializeElements();
    QCOMPARE(LoadRegXml(home.File(kDemoReg)), Success::Done);
    QCOMPARE(LoadDefXml(home.File(kDemoDef), 1), Success::Done);

    const QStringList lines = log.Lines();
    // A group passes when the number of fields read equals the width it declares, so both numbers
    // agree in these lines. The comparison is with whole log lines, not with parts of them.
    for (const QString& expected : QStringList{
             "Load OTP Table Pass, Load Count=48, Item Limit=48",
             "Set File Info Pass, Load Count=2, Item Limit=2", "IC Info Pass, Load Count=15, Item Limit=15",
             "Access Info Pass, Load Count=4, Item Limit=4", "Param Info Pass, Load Count=13, Item Limit=13",
             "Condition Info Pass, Load Count=1, Item Limit=1",
             "Speed Combo Info Pass, Load Count=14, Item Limit=14",
             "Speed Edit Info Pass, Load Count=29, Item Limit=29",
             "Load Speed Param Info Pass, Load Count=18, Item Limit=18"})
        QVERIFY2(lines.contains(expected), qPrintable(expected));
    // Covers the REG load as well, since the log has been captured since before both loads.
    QVERIFY(!lines.join('\n').contains("Fail"));

    const DefinitionsState& defs = Definitions();
    QCOMPARE(defs.ModelInfo.PartNumber, QString("4D21"));
    QCOMPARE(defs.ModelInfo.DefReleaseDate, QString("2026/12/01"));
    // The 48 burn addresses come with a header row and five spare rows.
    QCOMPARE(Parameters().otp_grid->RowCount(), 48 + 6);
    // Row 0 is the header, so the first address is in row 1 and the last, 0x40 + 47 = 0x6F, in row
    // 48. Row 49 is the first spare row and must be empty.
    QCOMPARE(Parameters().otp_grid->Cell(0, 1), QString("TUNE40,8008_0040,1[7:0]h"));
    QCOMPARE(Parameters().otp_grid->Cell(0, 48), QString("TUNE6F,8008_006F,1[7:0]h"));
    QCOMPARE(Parameters().otp_grid->Cell(0, 49), QString());

    // The pool has 16 rows although the log counts 15 fields. The CheckSum row after OTP Bank is a
    // mirror row that the reader adds itself, and it pushes the later rows down by one.
    const ControlPool& ic = Pool(kPoolIcInformation);
    const QStringList captions{"Part Number", "Chip Version", "IC Code",         "Read Protect",
                               "OTP Bank",    "CheckSum",     "Bypass Wait I2C", "OTP Map Version",
                               "FT Version",  "CP Version",   "Die X",           "Die Y",
                               "Day",         "Hour",         "I2C Timeout",     "Reload Default"};
    // The index of a row is its place in the pool, which the checks below rely on: 4 is OTP Bank,
    // 13 is Hour, 14 is I2C Timeout.
    for (int row = 0; row < 16; ++row)
        QCOMPARE(ic.Attrs[row].name, captions[row]);
    QCOMPARE(ic.Attrs[5].address, 0x8008000Eu); // the mirror row reads the bank-1 checksum
    // The two value texts are followed by an Auto entry that the reader appends. Auto is selected,
    // at index 2, whatever default the DEF file gives.
    QCOMPARE(ic.Combos[4].Items, (QStringList{"0:Bank 2", "1:Bank 1", "Auto (default)"}));
    QCOMPARE(ic.Combos[4].ItemIndex, 2);
    // The list is generated from the bit width: 16 hexadecimal digits for a four-bit code.
    QCOMPARE(ic.Combos[2].Items.size(), 16);
    QCOMPARE(ic.Combos[2].Items.last(), QString("F"));
    QVERIFY(ic.Combos[2].Visible);
    QVERIFY(!ic.Combos[2].Enabled); // OTPVISIBLE
    // The hour list also follows the bit width and not the clock: 32 entries, 0 to 31, as five
    // bits can hold.
    QCOMPARE(ic.Combos[13].Items.size(), 32);
    QCOMPARE(ic.Combos[13].Items.last(), QString("31"));
    QCOMPARE(ic.Combos[15].ItemIndex, 1);                     // reload default selects its DEF default
    QCOMPARE(int(ic.Attrs[14].attrClass), int(kAttrVisible)); // I2C after burn is off: shown read-only
    // Depends on the same setting as the timeout row above. icInformationOptions switches I2C
    // after burn on and finds the button enabled.
    QVERIFY(!FixedControl("btn_write_ic_info").Enabled);
    QCOMPARE(defs.vle_cond_pool.Value("tOpenLoopMode"), QString("0"));

    // This box belongs to aMotorSpeedModeControl, as speedFeedbackReloadKeepsChoice shows. Its
    // control name is not formed from the element name, unlike cb_aLowDutyMode below.
    QCOMPARE(FixedControl("cb_cOpenLoopSpeedControl").Items,
             (QStringList{"0:Open Loop (default)", "1:Closed Loop"}));
    QCOMPARE(FixedControl("cb_cOpenLoopSpeedControl").ItemIndex, 0);
    QCOMPARE(FixedControl("lbl_cOpenLoopSpeedControl").Caption, QString("Speed Feedback Mode:"));
    QCOMPARE(FixedControl("cb_vDefaultMotorPoleNum").Items, (QStringList{"2", "4", "6", "8", "10"}));
    // Index 1 stands for 4 poles, since the list holds the pole numbers themselves and not their
    // indexes.
    QCOMPARE(FixedControl("cb_vDefaultMotorPoleNum").ItemIndex, 1);
    QCOMPARE(FixedControl("cb_aLowDutyMode").ItemIndex, 0);
    QVERIFY(FixedControl("cb_speed_curve_mode").Visible);
    QCOMPARE(FixedControl("cb_speed_curve_mode").ItemIndex, 0);
    // A 16-bit register has a width of 2. The slopes are four bytes apart because a gain stands
    // between one slope and the next.
    QCOMPARE(Element("aSpeedSlope3").address, 0x8008004Eu);
    QCOMPARE(int(Element("aSpeedSlope3").width), 2);
    QCOMPARE(Element("aSpeedCurveOffset4").address, 0x8008005Du);
    QCOMPARE(Element("aIntpolSpeedCurveDuty8").address, 0x80080066u);
    QCOMPARE(Element("vSlopeGain").value, 1.0f);
}

// Takes the expected address, bits and default of each listed element from the profile the
// emulator runs on. If the DEF file and the emulated chip drift apart, the failing row carries the
// name of the element concerned.
void DefXmlTest::demoModelMatchesChipProfile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("address");
    QTest::addColumn<int>("msb");
    QTest::addColumn<int>("lsb");
    QTest::addColumn<double>("value"); // NaN: the profile says nothing of the default
    const ChipProfile p = DemoChipProfile();
    // NaN works as a marker because no real default can equal it. The test has to ask qIsNaN, as a
    // comparison with NaN is false even for NaN itself.
    const double any = qQNaN();
    // Profile offsets are relative to 0x80080000, so an offset of 0x0A becomes address 0x8008000A.
    auto row = [](const QString& name, int offset, int msb, int lsb, double value) {
        QTest::newRow(qPrintable(name)) << name << 0x80080000u + uint(offset) << msb << lsb << value;
    };
    // For registers that the profile describes with offset and bit range together.
    auto field = [&row](const QString& name, const FieldSpec& f, double value) {
        row(name, f.offset, f.msb, f.lsb, value);
    };
    // For values without a register. Their records have address 0 and bits 7:0, the shape that an
    // address such as DEFAULT,0000_0000,1[7:0]h gives in a DEF file.
    auto constant = [](const QString& name, double value) {
        QTest::newRow(qPrintable(name)) << name << 0u << 7 << 0 << value;
    };
    // Two elements share one register field here. They differ in their default, which is the
    // command value to write for a read or a write.
    field("cOTPReadCTL", p.otpControl, p.otpReadCmd);
    field("cOTPWriteCTL", p.otpControl, p.otpWriteCmd);
    field("aOTPContiRWMode", p.otpContinuous, any);
    row("aOTPAccessAddr", p.otpAddress, 7, 0, any);
    row("aOTPWriteData", p.otpWriteData, 7, 0, any);
    row("aOTPReadData", p.otpReadData, 7, 0, any);
    row("cOTPWriteOnly", p.writeOnlyRegister, 7, 0, any);
    field("cOTPDisableWriteOnly", p.disableWriteOnly, p.unprotectedValue);
    row("cVerifyReadProtect", p.verifyReadProtect, 7, 0, any);
    field("aChipVersion", p.chipVersionField, any);
    row("aChipPartNum", p.partNumberOffset, 15, 0, any);
    field("cClearErrorFlag", p.clearErrorFlag, p.clearErrorValue);
    // The position in the array is the bit number: aOverCurrentFlag is bit 0 and aTSDAlamFlag bit
    // 4. Sorting the names would change the expected bits.
    const char* flags[] = {"aOverCurrentFlag", "aUnderVoltageFlag", "aOverVoltageFlag", "aTSDErrorFlag",
                           "aTSDAlamFlag"};
    for (int bit = 0; bit < 5; ++bit)
        row(flags[bit], p.flagsOffset, bit, bit, any);
    field("aChipTempValue", p.temperature, any);
    row("aCurrentLeadAngleValue", p.leadAngleOffset, 7, 0, any);
    // Again the position is the bit number, from bit 0 for the duty test to bit 3 for the HB test.
    const char* testModes[] = {"aEnableDutyTestMode", "aEnablePWMTestMode", "aEnableTSDTestMode",
                               "aEnableHBTestMode"};
    for (int bit = 0; bit < 4; ++bit)
        row(testModes[bit], p.testModeOffset, bit, bit, any);
    // Same bit as aEnableDutyTestMode, but this element also carries the value that switches the
    // mode on, so its default is compared.
    row("cEnableDutyTestMode", p.testModeOffset, 0, 0, p.dutyTestEnableValue);
    field("aDisableI2CMode", p.disableI2c, any);
    field("cDisableI2CMode", p.disableI2c, p.disableI2cValue);
    row("aInputDutyCommand", p.inputDutyOffset, 9, 0, any);
    // Real and target speed use the same select field and are told apart by the value written to
    // it.
    field("cRealSpeedMonitorSelect", p.speedMonitorSelect, p.speedSelectReal);
    field("cTargetSpeedMonitorSelect", p.speedMonitorSelect, p.speedSelectTarget);
    row("aSpeedMonitorValue", p.speedMonitorValue, 15, 0, any);
    field("aEQMonitorSelect", p.eqMonitorSelect, any);
    row("aEQMonitorValue", p.eqMonitorValue, 7, 0, any);
    // Three single-bit settings share one register, so the bit number is all that separates them.
    row("aMotorSpeedModeControl", p.modeOffset, 0, 0, any);
    row("aSpeedUnit", p.modeOffset, 1, 1, any);
    row("aSpeedCurveMode", p.modeOffset, 2, 2, any);
    row("aLowSpeedDutyIndex", p.lowDutyOffset, 7, 0, any);
    row("aLowSpeedOffDutyIndex", p.lowDutyOffOffset, 7, 0, any);
    row("aHighSpeedDutyIndex", p.highDutyOffset, 7, 0, any);
    // The order is the bit order once more. These five modes share the register at
    // dutyModesOffset.
    const char* dutyModes[] = {"aLowDutyMode", "aHighDutyMode", "aLowDutyOffMode1", "aZeroDutyMode",
                               "aFullDutyMode"};
    for (int bit = 0; bit < 5; ++bit)
        row(dutyModes[bit], p.dutyModesOffset, bit, bit, any);
    // Slopes and gains alternate in steps of two bytes, while the zone and curve offsets are plain
    // byte runs. For n = 3 the slope is at slopeOffset + 8, the gain at slopeOffset + 10 and the
    // zone offset at zoneOffsetStart + 2.
    for (int n = 1; n <= 4; ++n) {
        row(QString("aSpeedSlope%1").arg(n), p.slopeOffset + 4 * (n - 1), 15, 0, any);
        row(QString("aSpeedGain%1").arg(n), p.slopeOffset + 2 + 4 * (n - 1), 15, 0, any);
        row(QString("aSpeedZoneOffset%1").arg(n), p.zoneOffsetStart + n - 1, 7, 0, any);
        // Of the curve offset byte, just the low two bits belong to the element.
        row(QString("aSpeedCurveOffset%1").arg(n), p.curveOffsetStart + n - 1, 1, 0, any);
    }
    // Nine points, numbered from 0 to 8, so this loop starts at 0 where the slope loop starts at
    // 1.
    for (int k = 0; k < 9; ++k)
        row(QString("aIntpolSpeedCurveDuty%1").arg(k), p.intpolDutyStart + k, 7, 0, any);
    constant("vSpeedCurveMethod", p.curveMethod);
    constant("vInputPWMDutyResolutionBit", p.inBits);
    constant("vOutputPWMDutyResolutionBit", p.outBits);
    constant("vZoneOffsetResolutionBit", p.zoneOffsetBits);
    constant("vSlopeGain", p.slopeGain);
    constant("vDefaultMotorPoleNum", p.defaultPole);
    constant("vSupportSpeedSlopeNumber", p.slopeCount);
    constant("vOTPTotalSize", p.otpSize);
    constant("vTuningOTPStartAddr", p.tuningStart);
    constant("vTuningOTPBankLength", p.bankLength);
    // The profile counts banks from 0 and the element names count from 1, so bankOffsets[0]
    // belongs to bank 1.
    constant("vTuningOTPBank1Offset", p.bankOffsets[0]);
    constant("vTuningOTPBank2Offset", p.bankOffsets[1]);
    constant("vOTPBank1", p.bankCodes[0]);
    constant("vOTPBank2", p.bankCodes[1]);
    field("aEnableReLoadDefaultTable", p.reloadDefault, any);
    field("aICCode", p.icCode, any);
    field("aOTPBank", p.otpBank, any);
    field("aEnableOTPReadProtect", p.enableReadProtect, any);
}

// Loads the demo DEF afresh for each row and compares one record. The chip counts as found because
// the speed elements among the rows would otherwise stay unread.
void DefXmlTest::demoModelMatchesChipProfile() {
    QFETCH(QString, name);
    QFETCH(uint, address);
    QFETCH(int, msb);
    QFETCH(int, lsb);
    QFETCH(double, value);
    TestHome home(true);
    InitializeElements();
    QCOMPARE(LoadDefXml(home.File(kDemoDef), 1), Success::Done);
    const ElementRecord& record = Element(name);
    QCOMPARE(record.address, address);
    // The casts give both sides of QCOMPARE the same type and make a mismatch print as a number.
    QCOMPARE(int(record.msb), msb);
    QCOMPARE(int(record.lsb), lsb);
    // The record stores a float, and QCOMPARE is much stricter on doubles than float precision. A
    // profile value such as 0.1 would therefore fail, while whole numbers and fractions such as
    // 0.5 compare equal.
    if (!qIsNaN(value))
        QCOMPARE(double(record.value), value);
}

// Compares the burn table, the part number and the IC code with the profile. All of these come
// from the OTP page or the model data, so a load without a chip is enough.
void DefXmlTest::demoBurnTableMatchesChipProfile() {
    TestHome home(true);
    InitializeElements();
    QCOMPARE(LoadDefXml(home.File(kDemoDef), 0), Success::Done);
    const ChipProfile p = DemoChipProfile();
    const StringGridModel& grid = *Parameters().otp_grid;
    QCOMPARE(grid.RowCount(), p.bankLength + 6);
    // The grid row is i + 1 because of the header row. ParseAddressSpec takes the register address
    // out of the cell text, so the label in front of it does not matter.
    for (int i = 0; i < p.bankLength; ++i)
        QCOMPARE(ParseAddressSpec(grid.Cell(0, i + 1)).address, 0x80080000u + p.tuningStart + uint(i));
    // The part number is text in the DEF file and a number in the profile: 0x4D21 has to appear as
    // "4D21", with four upper-case hex digits.
    QCOMPARE(Definitions().ModelInfo.PartNumber, QString::asprintf("%04X", p.partNumber));
    // Stays 0xFF if the factory bytes have no entry for the IC code register. If there were
    // several entries, the last would count, as the loop does not stop at a match.
    uint8_t factoryIcCodeByte = 0xFF;
    for (const auto& [address, byte] : p.factoryBytes) {
        if (address == p.icCode.offset)
            factoryIcCodeByte = byte;
    }
    // The factory byte may hold other bits too, so the field is cut out before it is compared with
    // the DEF default.
    QCOMPARE(Element("aICCode").value, float(p.icCode.Get(factoryIcCodeByte)));
}

// Without a chip the OTP page is read and the speed page is passed over. The part number record
// gets its address, the speed mode record stays at 0, and no log line mentions a speed group.
void DefXmlTest::otpPageOnlyWithoutChip() {
    TestHome home(true);
    LogCapture log(home.File("test.Log"));
    InitializeElements();
    QCOMPARE(LoadDefXml(home.File(kDemoDef), 0), Success::Done);
    QCOMPARE(Element("aChipPartNum").address, 0x8008000Au);
    QCOMPARE(Element("aMotorSpeedModeControl").address, 0u);
    QVERIFY(!log.Lines().join('\n').contains("Speed"));
}

// Each row is a document with its expected outcome. The result column is the number behind
// Success, 1 for a load that succeeds and 0 for one that fails. An empty logged list demands an
// empty log, and an empty box text means that no message box may open.
void DefXmlTest::malformedFiles_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("icFound");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QString>("box");

    const QString otpName = "OTPAccessParm";
    // Element names are case-sensitive in XML, so <info> is not the root that the reader looks
    // for.
    QTest::newRow("root info in lower case")
        << "<info><Page/></info>" << 1 << 0 << QStringList{"No Info"} << "";
    // Just the start of the message is expected, which leaves the parser's own wording open.
    QTest::newRow("not well-formed") << "<Info><Page>" << 1 << 0 << QStringList{"DEF XML Error"} << "";
    // Fails without a word: neither a log line nor a box.
    QTest::newRow("Info without children") << "<Info></Info>" << 1 << 0 << QStringList{} << "";
    // One address is read where two are claimed. A count mismatch is logged twice, for the group
    // and for the function that gave up, and the group line is also the text of the box.
    QTest::newRow("burn table short of its width")
        << DefWithPage(otpName, BurnTable(1, 2)) << 0 << 0
        << QStringList{"Load OTP Table Fail, Load Count=1, Item Limit=2", "Fail - DefOTPParseGroup"}
        << "Load OTP Table Fail, Load Count=1, Item Limit=2";
    // A missing width counts as 0, so two good fields are already too many and the group fails
    // with 2 against 0.
    QTest::newRow("two fields and no width")
        << DefWithPage(
               otpName,
               Group("EditGroup", "Access OTP", "", "",
                     NamedField("aOTPAccessAddr", "EditName", "A", "R,8008_0001,1[7:0]h", "HIDDEN", "0") +
                         NamedField("aOTPReadData", "EditName", "B", "R,8008_0003,1[7:0]h", "HIDDEN", "0")))
        << 0 << 0 << QStringList{"Access Info Fail, Load Count=2, Item Limit=0", "Fail - DefOTPParseGroup"}
        << "Access Info Fail, Load Count=2, Item Limit=0";
    // aOTPBank is a known element, but not one that this group accepts. The field is passed over
    // without being counted, which leaves 0 against 1.
    QTest::newRow("name of another slice")
        << DefWithPage(otpName,
                       Group("EditGroup", "Access OTP", "EditGroupWidth", "1",
                             NamedField("aOTPBank", "EditName", "A", "R,8008_0001,1[7:0]h", "HIDDEN", "0")))
        << 0 << 0 << QStringList{"Access Info Fail, Load Count=0, Item Limit=1"}
        << "Access Info Fail, Load Count=0, Item Limit=1";
    // A number that cannot be read ends the load with a log line but no box, unlike a count
    // mismatch. The replacement touches the opening tag alone, so the XML stays well-formed.
    QTest::newRow("width not a number")
        << DefWithPage(otpName, BurnTable(1, 1).replace("<ComboGroupWidth>1<", "<ComboGroupWidth>one<")) << 0
        << 0 << QStringList{"DEF XML Error: not a number: one"} << "";
    // The decimal separator is a point, so a comma makes the default unreadable.
    QTest::newRow("default not a number")
        << DefWithPage(otpName, Group("EditGroup", "Access OTP", "EditGroupWidth", "1",
                                      NamedField("aOTPAccessAddr", "EditName", "A", "R,8008_0001,1[7:0]h",
                                                 "HIDDEN", "1,5")))
        << 0 << 0 << QStringList{"DEF XML Error: not a number: 1,5"} << "";
    // The part with the length and bits, such as 1[7:0]h, is missing. The message quotes the whole
    // spec and not the missing part.
    QTest::newRow("address not a register spec")
        << DefWithPage(otpName,
                       Group("EditGroup", "Access OTP", "EditGroupWidth", "1",
                             NamedField("aOTPAccessAddr", "EditName", "A", "R,8008_0001", "HIDDEN", "1")))
        << 0 << 0 << QStringList{"DEF XML Error: not a number: R,8008_0001"} << "";
    // The lower-case word does not stop the load, and the field still counts. The empty default is
    // accepted as well, while text that is no number is refused.
    QTest::newRow("unknown attribute word passes as SKIP")
        << DefWithPage(otpName, Group("EditGroup", "Access OTP", "EditGroupWidth", "1",
                                      NamedField("aOTPAccessAddr", "EditName", "A", "R,8008_0001,1[7:0]h",
                                                 "hidden", "")))
        << 0 << 1 << QStringList{"Access Info Pass, Load Count=1, Item Limit=1"} << "";
    // Titles must match exactly. Had this one been recognised, 0 rows against a width of 3 would
    // have failed the load; as it is, the group is ignored without a log line.
    QTest::newRow("title with a trailing blank is no group")
        << DefWithPage(otpName, Group("ComboGroup", "OTPBurnTable ", "ComboGroupWidth", "3", "")) << 0 << 1
        << QStringList{} << "";
    // One field against a width of 2, so the group fails if it is read. The next two rows use the
    // same document and differ in icFound alone.
    const QString speedFail =
        SpeedCombo({NamedField("aLowDutyMode", "ComboName", "LD", "R,8008_0044,1[0:0]h", "NORMAL", "0")}, 2);
    // The OTP page is read first and passes, and the later failure on the speed page still makes
    // the whole load fail.
    QTest::newRow("speed group fails with a chip")
        << "<Info><Page><PageName>OTPAccessParm</PageName>" + BurnTable(2, 2) + "</Page>" +
               "<Page><PageName>SpeedCurveParm</PageName>" + speedFail + "</Page></Info>"
        << 1 << 0
        << QStringList{"Load OTP Table Pass, Load Count=2, Item Limit=2",
                       "Speed Combo Info Fail, Load Count=1, Item Limit=2", "Fail - bDefSpeedParseGroup"}
        << "Speed Combo Info Fail, Load Count=1, Item Limit=2";
    // The faulty speed page does no harm here because it is never reached, and the load succeeds
    // on the OTP page alone.
    QTest::newRow("speed group not read without a chip")
        << "<Info><Page><PageName>OTPAccessParm</PageName>" + BurnTable(2, 2) + "</Page>" +
               "<Page><PageName>SpeedCurveParm</PageName>" + speedFail + "</Page></Info>"
        << 0 << 1 << QStringList{"Load OTP Table Pass, Load Count=2, Item Limit=2"} << "";
}

// Runs one document of the table and checks the return value, the log and the message box
// together.
void DefXmlTest::malformedFiles() {
    QFETCH(QString, document);
    QFETCH(int, icFound);
    QFETCH(int, result);
    QFETCH(QStringList, logged);
    QFETCH(QString, box);
    TestHome home;
    LogCapture log(home.File("test.Log"));
    ScriptedDialogs dialogs;
    // An answer is scripted just for rows that expect a box. The number of calls is checked below
    // in both cases.
    if (!box.isEmpty())
        dialogs.AnswerButton(DialogButton::Ok);
    InitializeElements();
    // Drops whatever the reset has logged, so that the lines checked below come from the load.
    log.Clear();
    QCOMPARE(LoadDefText(home, document, uint8_t(icFound)), static_cast<Success>(result));
    const QStringList lines = log.Lines();
    // Searches the joined log for a fragment, since some rows give the beginning of a message and
    // not the full line.
    for (const QString& line : logged)
        QVERIFY2(lines.join('\n').contains(line), qPrintable(lines.join(" | ")));
    if (logged.isEmpty())
        QCOMPARE(lines, QStringList{});
    if (box.isEmpty()) {
        QCOMPARE(dialogs.calls.size(), 0);
    } else {
        QCOMPARE(dialogs.calls.size(), 1);
        QCOMPARE(dialogs.calls[0].text, box);
        QCOMPARE(dialogs.calls[0].title, QString("Stop"));
        // Both kinds of box have the title "Stop", but a failing speed group shows the Stop icon
        // and a failing OTP group the Error icon.
        QCOMPARE(dialogs.calls[0].icon, box.startsWith("Speed") ? DialogIcon::Stop : DialogIcon::Error);
    }
}

// Shows which groups are built depending on where they stand in the page. Groups that must be
// skipped are made to fail, so a successful load without a message box proves that they were not
// read.
void DefXmlTest::pageOrderRules() {
    TestHome home;
    LogCapture log(home.File("test.Log"));
    ScriptedDialogs dialogs;
    InitializeElements();
    // No rows against a width of 5: if this group were read, the load would fail and open a box.
    const QString failing = BurnTable(0, 5);
    // Groups before the PageName are not built.
    QCOMPARE(
        LoadDefText(home, "<Info><Page>" + failing + "<PageName>OTPAccessParm</PageName></Page></Info>", 1),
        Success::Done);
    // On the OTP page a ParamGroup does not close the page; a group after the ConditionGroup is not built.
    const QString value =
        Group("ParamGroup", "Value OTP", "ParmGroupWidth", "1",
              NamedField("vOTPBankMax", "ParamName", "Max", "DEFAULT,0000_0000,1[7:0]h", "CONSTANE", "2"));
    // A width of 0 without fields passes, so the condition group affects the result through its
    // position alone.
    const QString cond = Group("ConditionGroup", "Condition OTP", "CondGroupWidth", "0", "");
    // The order of the parts is the point: the burn table after the ParamGroup must be read, the
    // failing table after the ConditionGroup must not.
    QCOMPARE(LoadDefText(home, DefWithPage("OTPAccessParm", value + BurnTable(2, 2) + cond + failing), 1),
             Success::Done);
    QCOMPARE(Element("vOTPBankMax").value, 2.0f);
    QCOMPARE(Parameters().otp_grid->Cell(0, 2), QString("TUNE,8008_0041,1[7:0]h"));
    // On the other pages the ParamGroup closes the page: a ComboGroup after it is not built.
    const QString param = Group("ParamGroup", "Speed Param", "ParmGroupWidth", "0", "");
    // The empty combo group claims three fields and would fail with 0 against 3 if it were read.
    QCOMPARE(LoadDefText(home, DefWithPage("SpeedCurveParm", param + SpeedCombo({}, 3)), 1), Success::Done);
    // Holds for the three loads so far, as the call list has not been cleared in between.
    QCOMPARE(dialogs.calls.size(), 0);
    // The same file twice gives the same burn table and records.
    QCOMPARE(LoadDefText(home, DefWithPage("OTPAccessParm", value + BurnTable(2, 2) + cond), 1),
             Success::Done);
    // Two addresses plus six rows make 8. Rows added to those of the earlier load would give a
    // larger count.
    QCOMPARE(Parameters().otp_grid->RowCount(), 8);
    QCOMPARE(Parameters().otp_grid->Cell(0, 3), QString());
    // A burn-table group without rows leaves the header row and five spare rows.
    QCOMPARE(LoadDefText(home, DefWithPage("OTPAccessParm", value + BurnTable(0, 0) + cond), 1),
             Success::Done);
    QCOMPARE(Parameters().otp_grid->RowCount(), 6);
    QCOMPARE(Parameters().otp_grid->Cell(0, 1), QString());
}

// No value texts are registered for these fields, so the reader has to generate the items from the
// name of the element and its bit range.
void DefXmlTest::icInformationItems_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("IC code 3:0") << "aICCode"
                                 << "C,8008_0001,1[3:0]h"
                                 << QStringList{"0", "1", "2", "3", "4", "5", "6", "7",
                                                "8", "9", "A", "B", "C", "D", "E", "F"};
    // The same 16 digits as for bits 3:0: the width of the field matters here, not its position.
    QTest::newRow("IC code 7:4") << "aICCode"
                                 << "C,8008_0001,1[7:4]h"
                                 << QStringList{"0", "1", "2", "3", "4", "5", "6", "7",
                                                "8", "9", "A", "B", "C", "D", "E", "F"};
    // Three bits give the eight values 0 to 7, written without padding.
    QTest::newRow("day 2:0") << "TimeDay"
                             << "D,8008_0005,1[2:0]h" << QStringList{"0", "1", "2", "3", "4", "5", "6", "7"};
    // Hours are padded to two digits, so two bits give 00 to 03.
    QTest::newRow("hour 1:0") << "TimeHour"
                              << "H,8008_0006,1[1:0]h" << QStringList{"00", "01", "02", "03"};
    // Bits 15:8 would allow 256 values, but a field that starts at bit 8 or higher gets the single
    // item "0".
    QTest::newRow("lsb 8 or more") << "DieXLocation"
                                   << "X,8008_0003,2[15:8]h" << QStringList{"0"};
}

// A group with one field puts its combo box and attributes in row 0 of the pool. With OTPNORMAL
// the box must be both visible and enabled.
void DefXmlTest::icInformationItems() {
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QStringList, items);
    TestHome home;
    InitializeElements();
    const QString group = Group("ComboGroup", "IC Information", "ComboGroupWidth", "1",
                                NamedField(name, "ComboName", "Cap", address, "OTPNORMAL", "0"));
    QCOMPARE(LoadDefText(home, DefWithPage("OTPAccessParm", group), 0), Success::Done);
    const ControlPool& ic = Pool(kPoolIcInformation);
    QCOMPARE(ic.Combos[0].Items, items);
    QCOMPARE(ic.Attrs[0].name, QString("Cap"));
    QVERIFY(ic.Combos[0].Visible);
    QVERIFY(ic.Combos[0].Enabled);
}

// Loads the same group without and then with value texts. Both loads must append the Auto entry
// and select it, though the DEF default of the bank is 1.
void DefXmlTest::otpBankItems() {
    TestHome home;
    LogCapture log(home.File("test.Log"));
    InitializeElements();
    const QString group =
        Group("ComboGroup", "IC Information", "ComboGroupWidth", "2",
              NamedField("aOTPBank", "ComboName", "Bank", "B,8008_0002,1[4:4]h", "OTPHIDDEN", "1") +
                  NamedField("aI2CTimeOutMode", "ComboName", "TO", "T,8008_0000,1[2:1]h", "NORMAL", "0"));
    QCOMPARE(LoadDefText(home, DefWithPage("OTPAccessParm", group), 0), Success::Done);
    const ControlPool& ic = Pool(kPoolIcInformation);
    // Without texts Auto is the whole list, so its index is 0 here and 2 in the second load.
    QCOMPARE(ic.Combos[0].Items, QStringList{"Auto (default)"});
    QCOMPARE(ic.Combos[0].ItemIndex, 0);
    QVERIFY(!ic.Combos[0].Visible);
    // The mirror row takes the place after the bank, so the second field of the document is in row
    // 2 and not in row 1.
    QCOMPARE(ic.Attrs[1].name, QString("CheckSum"));
    QCOMPARE(ic.Attrs[2].name, QString("TO"));

    // The reset comes before the texts are added. The reference ic is kept from the first load and
    // has to show the new contents, so the pool must stay the same object.
    InitializeElements();
    AddValueTexts(0x80080002, 4, 4, {"0:B2", "1:B1"});
    AddValueTexts(0x80080000, 1, 2, {"00b:Off", "01b:On"});
    log.Clear();
    QCOMPARE(LoadDefText(home, DefWithPage("OTPAccessParm", group), 0), Success::Done);
    QCOMPARE(ic.Combos[0].Items, (QStringList{"0:B2", "1:B1", "Auto (default)"}));
    // The text "1:B1" fits the DEF default of 1, yet the Auto entry is selected.
    QCOMPARE(ic.Combos[0].ItemIndex, 2);
    QCOMPARE(ic.Combos[2].Items, (QStringList{"00b:Off", "01b:On"}));
    // The log shows a value text as element name, index and text.
    QVERIFY(log.Lines().contains("aI2CTimeOutMode, 1, 01b:On"));
    // I2C after burn is off: a NORMAL timeout field is stored as VISIBLE and shown disabled.
    QCOMPARE(int(Element("aI2CTimeOutMode").attrClass), int(kAttrVisible));
    QVERIFY(ic.Combos[2].Visible);
    QVERIFY(!ic.Combos[2].Enabled);
}

// The reload row takes its selection from the DEF default, unlike the bank row, which goes to
// Auto. The value -1 means that no item is selected.
void DefXmlTest::reloadDefaultSelection_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("selected");
    QTest::newRow("1") << "1" << 1;
    // An empty default is taken as 0, which selects the first item.
    QTest::newRow("empty") << "" << 0;
    // Defaults no 32-bit integer holds select no item, as a default beyond the list does.
    QTest::newRow("beyond the list") << "2" << -1;
    QTest::newRow("1e30") << "1e30" << -1;
    QTest::newRow("3e9") << "3e9" << -1;
    QTest::newRow("-3e9") << "-3e9" << -1;
    QTest::newRow("nan") << "nan" << -1;
    // Too large even for a float, and still the load goes through with nothing selected.
    QTest::newRow("beyond float") << "1e300" << -1;
}

void DefXmlTest::reloadDefaultSelection() {
    QFETCH(QString, value);
    QFETCH(int, selected);
    TestHome home;
    InitializeElements();
    AddValueTexts(0x80080003, 0, 0, {"0:Off", "1:On"});
    const QString group = Group("ComboGroup", "IC Information", "ComboGroupWidth", "1",
                                NamedField("aEnableReLoadDefaultTable", "ComboName", "Reload",
                                           "R,8008_0003,1[0:0]h", "NORMAL", value));
    // An unusable default costs the selection and not the load: the result is success for every
    // row.
    QCOMPARE(int(LoadDefText(home, DefWithPage("OTPAccessParm", group), 0)), 1);
    const ControlPool& ic = Pool(kPoolIcInformation);
    QCOMPARE(ic.Combos[0].Items, (QStringList{"0:Off", "1:On"}));
    QCOMPARE(ic.Combos[0].ItemIndex, selected);
}

// A field without a default gets its element record but no row in the pool, so the next field
// moves up into row 0.
void DefXmlTest::icInformationWithoutDefault() {
    TestHome home;
    InitializeElements();
    // Written out by hand because the field must not have a default element at all, where
    // NamedField is given a default to write.
    const QString noDefault =
        "<field><Name>aICCode</Name><ComboName>Code</ComboName><address>C,8008_0001,1[3:0]h</address>"
        "<attribute>OTPNORMAL</attribute></field>";
    const QString group = Group(
        "ComboGroup", "IC Information", "ComboGroupWidth", "2",
        noDefault + NamedField("TimeHour", "ComboName", "Hour", "H,8008_0006,1[4:0]h", "OTPNORMAL", "0"));
    // The load succeeds with a width of 2, so the field without a default still counts.
    QCOMPARE(LoadDefText(home, DefWithPage("OTPAccessParm", group), 0), Success::Done);
    const ControlPool& ic = Pool(kPoolIcInformation);
    QCOMPARE(ic.Attrs[0].name, QString("Hour"));
    QCOMPARE(ic.Attrs[0].address, 0x80080006u);
    QCOMPARE(ic.Combos[0].Items.size(), 32);
    QCOMPARE(Element("aICCode").address, 0x80080001u);
    // Row 1 was not filled and keeps address 0.
    QCOMPARE(ic.Attrs[1].address, 0u);
}

// Shows how two program settings change the IC Information rows while the document stays the same.
void DefXmlTest::icInformationOptions() {
    TestHome home;
    InitializeElements();
    const QString group =
        Group("ComboGroup", "IC Information", "ComboGroupWidth", "2",
              NamedField("aI2CTimeOutMode", "ComboName", "TO", "T,8008_0000,1[2:1]h", "NORMAL", "0") +
                  NamedField("aICCode", "ComboName", "Code", "C,8008_0001,1[3:0]h", "OTPNORMAL", "0"));
    // With I2C after burn on, the timeout keeps its class and the IC-info write stays available.
    Config().EnableI2cAfterBurn = 1;
    QCOMPARE(LoadDefText(home, DefWithPage("OTPAccessParm", group), 0), Success::Done);
    // The counterpart to otpBankItems, where the same NORMAL field is stored as VISIBLE because
    // I2C after burn is off.
    QCOMPARE(int(Element("aI2CTimeOutMode").attrClass), int(kAttrNormal));
    QVERIFY(Pool(kPoolIcInformation).Combos[0].Enabled);
    QVERIFY(FixedControl("btn_write_ic_info").Enabled);
    // In AP Buffer Mode every IC-information combo box stays hidden.
    InitializeElements();
    // Set after the reset and before the load, as the visibility is decided while the group is
    // built.
    Device().ApBufferMode = 1;
    QCOMPARE(LoadDefText(home, DefWithPage("OTPAccessParm", group), 0), Success::Done);
    QVERIFY(!Pool(kPoolIcInformation).Combos[0].Visible);
    QVERIFY(!Pool(kPoolIcInformation).Combos[1].Visible);
}

// The mirror row gets its address while the IC Information group is built. Here the checksum
// element comes in a later group, so the row stays at address 0 and just the element record
// receives the address.
void DefXmlTest::mirrorRowWithoutSetFileInformation() {
    TestHome home;
    InitializeElements();
    const QString ic =
        Group("ComboGroup", "IC Information", "ComboGroupWidth", "1",
              NamedField("aOTPBank", "ComboName", "Bank", "B,8008_0002,1[4:4]h", "OTPNORMAL", "1"));
    const QString setFile =
        Group("ComboGroup", "Set File Information", "ComboGroupWidth", "1",
              NamedField("aTuningCheckSumBank1", "", "", "S,8008_000E,1[7:0]h", "OTPHIDDEN", "0"));
    // The order of the two groups is what is tested. Swapping them would remove the reason for the
    // address of 0 expected below.
    QCOMPARE(LoadDefText(home, DefWithPage("OTPAccessParm", ic + setFile), 0), Success::Done);
    QCOMPARE(Pool(kPoolIcInformation).Attrs[1].name, QString("CheckSum"));
    QCOMPARE(Pool(kPoolIcInformation).Attrs[1].address, 0u);
    QCOMPARE(Element("aTuningCheckSumBank1").address, 0x8008000Eu);
}

// Condition fields are stored as pairs of tag and value. Three fields with a repeated tag count as
// three for the width but give two rows, and the later value replaces the earlier one.
void DefXmlTest::conditionGroup() {
    TestHome home;
    LogCapture log(home.File("test.Log"));
    InitializeElements();
    auto field = [](const QString& tag, const QString& value) {
        return "<field><CaseTag>" + tag + "</CaseTag><Condition>" + value + "</Condition></field>";
    };
    const QString doc =
        DefWithPage("OTPAccessParm",
                    Group("ConditionGroup", "Condition OTP", "CondGroupWidth", "3",
                          field("tOpenLoopMode", "0") + field("tOpenLoopMode", "1") + field("tOther", "5")));
    QCOMPARE(LoadDefText(home, doc, 0), Success::Done);
    QVERIFY(log.Lines().contains("Condition Info Pass, Load Count=3, Item Limit=3"));
    // A reference, so the checks after the later loads see the current contents.
    const ValueList& store = Definitions().vle_cond_pool;
    QCOMPARE(store.RowCount(), 2);
    QCOMPARE(store.Value("tOpenLoopMode"), QString("1"));
    QCOMPARE(store.Value("tOther"), QString("5"));
    // A second load adds no second row for a tag whose value is not empty.
    QCOMPARE(LoadDefText(home, doc, 0), Success::Done);
    QCOMPARE(store.RowCount(), 2);
    // During a feedback-mode reload the group is not read and the stored conditions stay.
    Definitions().vle_cond_pool.SetValue("tOpenLoopMode", "7");
    // The value 7 set above occurs nowhere in the document, so it can survive the load just if the
    // group is skipped.
    Definitions().FeedbackModeReload = 1;
    // Without this the line of the earlier loads would still be in the log and the last check
    // would fail.
    log.Clear();
    QCOMPARE(LoadDefText(home, doc, 0), Success::Done);
    QCOMPARE(store.Value("tOpenLoopMode"), QString("7"));
    QVERIFY(!log.Lines().join('\n').contains("Condition Info"));
}

// On a speed combo box the word "default" inside a value text decides the selection, in lower case
// and wherever it stands in the text.
void DefXmlTest::speedComboPreselection_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("selected");
    // Two texts contain the word, at index 1 and index 2, and the later one is selected.
    QTest::newRow("last default wins") << QStringList{"0:a", "1:b (default)", "2:c default"} << 2;
    QTest::newRow("no default selects the first") << QStringList{"0:a", "1:b"} << 0;
    QTest::newRow("capital D does not count") << QStringList{"0:a", "1:b (Default)"} << 0;
    // An empty list has no first item to fall back on, so the index is -1.
    QTest::newRow("no texts") << QStringList{} << -1;
}

// The DEF default is 0 in every row, but the expected index follows the texts: the first row
// selects 2. The control names are built from the element name with cb_ and lbl_ in front.
void DefXmlTest::speedComboPreselection() {
    QFETCH(QStringList, texts);
    QFETCH(int, selected);
    TestHome home;
    InitializeElements();
    AddValueTexts(0x80080044, 1, 1, texts);
    const QString doc = DefWithPage(
        "SpeedCurveParm",
        SpeedCombo({NamedField("aHighDutyMode", "ComboName", "HD:", "H,8008_0044,1[1:1]h", "NORMAL", "0")},
                   1));
    QCOMPARE(LoadDefText(home, doc, 1), Success::Done);
    const ControlState& combo = FixedControl("cb_aHighDutyMode");
    QCOMPARE(combo.Items, texts);
    QCOMPARE(combo.ItemIndex, selected);
    QVERIFY(combo.DropDownList);
    QCOMPARE(FixedControl("lbl_aHighDutyMode").Caption, QString("HD:"));
}

// A reload caused by a change of the feedback mode must not undo the choice that caused it. The
// same document is loaded normally, as such a reload, and normally again.
void DefXmlTest::speedFeedbackReloadKeepsChoice() {
    TestHome home;
    InitializeElements();
    AddValueTexts(0x80080040, 0, 0, {"0:Open (default)", "1:Closed"});
    const QString doc =
        DefWithPage("SpeedCurveParm", SpeedCombo({NamedField("aMotorSpeedModeControl", "ComboName",
                                                             "Mode:", "M,8008_0040,1[0:0]h", "NORMAL", "0")},
                                                 1));
    QCOMPARE(LoadDefText(home, doc, 1), Success::Done);
    QCOMPARE(FixedControl("cb_cOpenLoopSpeedControl").ItemIndex, 0);
    FixedControl("cb_cOpenLoopSpeedControl").ItemIndex = 1; // the user picked closed loop
    FixedControl("cb_vDefaultMotorPoleNum").ItemIndex = 3;
    Definitions().FeedbackModeReload = 1;
    QCOMPARE(LoadDefText(home, doc, 1), Success::Done);
    QCOMPARE(FixedControl("cb_cOpenLoopSpeedControl").ItemIndex, 1);
    // The flag protects the feedback box and not this one: the pole number goes from 3 back to
    // index 1, even though the document has no pole field.
    QCOMPARE(FixedControl("cb_vDefaultMotorPoleNum").ItemIndex, 1);
    // With the flag cleared, the text marked "(default)" decides again and the user's choice is
    // lost.
    Definitions().FeedbackModeReload = 0;
    QCOMPARE(LoadDefText(home, doc, 1), Success::Done);
    QCOMPARE(FixedControl("cb_cOpenLoopSpeedControl").ItemIndex, 0);
}

// For the speed curve mode the attribute class decides what is shown and whether the DEF default
// selects an item. In a NORMAL row the default value is the index.
void DefXmlTest::speedCurveModeByClass_data() {
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("readingIcInfo");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("labelEnabled");
    QTest::addColumn<bool>("comboEnabled");
    QTest::addColumn<int>("selected");
    // The fraction is cut off and not rounded, so 2.7 selects item 2.
    QTest::newRow("NORMAL 2.7") << "NORMAL"
                                << "2.7" << 1 << true << true << true << 2;
    // The item is selected, but the box stays disabled because EnableSpeedCurveModeCombo is 0. The
    // label does not depend on that flag.
    QTest::newRow("NORMAL outside Read IC Info") << "NORMAL"
                                                 << "1" << 0 << true << true << false << 1;
    // Shown for information: label and box are disabled and nothing is selected, although one of
    // the texts is marked as default.
    QTest::newRow("VISIBLE") << "VISIBLE"
                             << "1" << 1 << true << false << false << -1;
    // Label and box are hidden, and the label keeps its enabled state. No item is selected either.
    QTest::newRow("HIDDEN") << "HIDDEN"
                            << "1" << 1 << false << true << false << -1;
    // Defaults no 32-bit integer holds select no item, as a default beyond the list does.
    QTest::newRow("NORMAL 1e30") << "NORMAL"
                                 << "1e30" << 1 << true << true << true << -1;
    QTest::newRow("NORMAL 3e9") << "NORMAL"
                                << "3e9" << 1 << true << true << true << -1;
    QTest::newRow("NORMAL -3e9") << "NORMAL"
                                 << "-3e9" << 1 << true << true << true << -1;
    QTest::newRow("NORMAL nan") << "NORMAL"
                                << "nan" << 1 << true << true << true << -1;
}

void DefXmlTest::speedCurveModeByClass() {
    QFETCH(QString, attribute);
    QFETCH(QString, value);
    QFETCH(int, readingIcInfo);
    QFETCH(bool, visible);
    QFETCH(bool, labelEnabled);
    QFETCH(bool, comboEnabled);
    QFETCH(int, selected);
    TestHome home;
    InitializeElements();
    // Starts from disabled, so a row that expects an enabled box proves that the load enabled it.
    FixedControl("cb_speed_curve_mode").Enabled = false;
    Definitions().EnableSpeedCurveModeCombo = uint8_t(readingIcInfo);
    // Three texts for a one-bit field, so that index 2 exists for the default of 2.7. The mark on
    // item 1 tells a selection by text from one by value: the 2.7 row must give 2 and not 1.
    AddValueTexts(0x80080040, 2, 2, {"0:Interpolated", "1:Slope (default)", "2:Third"});
    const QString doc = DefWithPage("SpeedCurveParm",
                                    SpeedCombo({NamedField("aSpeedCurveMode", "ComboName",
                                                           "Mode:", "M,8008_0040,1[2:2]h", attribute, value)},
                                               1));
    QCOMPARE(LoadDefText(home, doc, 1), Success::Done);
    QCOMPARE(FixedControl("cb_speed_curve_mode").Visible, visible);
    QCOMPARE(FixedControl("lbl_speed_curve_mode").Visible, visible);
    QCOMPARE(FixedControl("lbl_speed_curve_mode").Enabled, labelEnabled);
    QCOMPARE(FixedControl("cb_speed_curve_mode").Enabled, comboEnabled);
    // The list is filled for each class, even where the box is hidden.
    QCOMPARE(FixedControl("cb_speed_curve_mode").Items.size(), 3);
    QCOMPARE(FixedControl("cb_speed_curve_mode").ItemIndex, selected);
}

// The first field counts once. The second counts twice, because its caption is also an element
// name of this group, and 1 + 2 gives the 3 that the width claims.
void DefXmlTest::sameNameTwiceCountsTwice() {
    TestHome home;
    LogCapture log(home.File("test.Log"));
    InitializeElements();
    // A caption equal to another name of the slice counts the field twice.
    const QString doc = DefWithPage(
        "SpeedCurveParm",
        Group("EditGroup", "Speed Edit", "EditGroupWidth", "3",
              NamedField("aSpeedUnit", "EditName", "first", "U,8008_0040,1[1:1]h", "NORMAL", "1") +
                  NamedField("aSpeedUnit", "EditName", "aLowSpeedDutyIndex", "L,8008_0041,1[7:0]h", "NORMAL",
                             "2")));
    QCOMPARE(LoadDefText(home, doc, 1), Success::Done);
    QVERIFY(log.Lines().contains("Speed Edit Info Pass, Load Count=3, Item Limit=3"));
    // Two fields have the same name, and the later one wins: address 0x80080041 and value 2
    // replace 0x80080040 and 1.
    QCOMPARE(Element("aSpeedUnit").address, 0x80080041u);
    QCOMPARE(Element("aSpeedUnit").value, 2.0f);
    QCOMPARE(Element("aLowSpeedDutyIndex").name, QString("aLowSpeedDutyIndex"));
    // The record found through the caption receives the address of the same field.
    QCOMPARE(Element("aLowSpeedDutyIndex").address, 0x80080041u);
}

// The four kinds of file are tried with both readers, which have to refuse them in the same words.
// The text in the last column completes the sentence that starts with the file name.
void DefXmlTest::filesThatAreNoDefinitionAreRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("words");
    for (const QString reader : {"DEF", "REG"}) {
        QTest::addRow("%s fifo", qPrintable(reader)) << "fifo" << reader << "is a pipe, not a file.";
        QTest::addRow("%s device link", qPrintable(reader))
            << "device" << reader << "is a device, not a file.";
        QTest::addRow("%s 100 MB", qPrintable(reader))
            << "oversized" << reader << "is too large (more than 8 MiB).";
        // The limit comes from kMaxXmlDepth, so this row follows a change of the constant by
        // itself.
        QTest::addRow("%s deep XML", qPrintable(reader))
            << "deep" << reader
            << QString("nests its XML elements deeper than %1 levels. (Line 2)").arg(kMaxXmlDepth);
    }
}

// Refused before a document is built: the log names the file and why, and nothing is loaded.
void DefXmlTest::filesThatAreNoDefinitionAreRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, reader);
    QFETCH(QString, words);
    TestHome home;
    HostileFiles files;
    ScriptedDialogs dialogs;
    LogCapture log(home.File("test.Log"));
    InitializeElements();
    // The root element fits the reader, so the deep file is refused for its depth and not for a
    // wrong root.
    const QString root = reader == "DEF" ? "Info" : "chip";
    // The conditional creates just the file that the row needs. Any kind not named here falls
    // through to the oversized file, 100 MiB against a limit of 8 MiB.
    const QString path = kind == "fifo"     ? files.Fifo()
                         : kind == "device" ? files.DeviceLink()
                         : kind == "deep"   ? files.DeepXml(1000000, root)
                                            : files.Oversized(100 * 1024 * 1024, "big.xml");
    // Read before the load, as the comparison at the end is with the value that was there and not
    // with a fixed text.
    const QString partNumber = Definitions().ModelInfo.PartNumber;
    const Success result = reader == "DEF" ? LoadDefXml(path, 1) : LoadRegXml(path);
    QCOMPARE(result, Success::Failed);
    // Both parts go into a single arg call, so a percent sign with a digit in the path is not
    // taken for a placeholder.
    const QString expected = reader + " XML Error: " + QString("File \"%1\" %2").arg(path, words);
    QVERIFY2(log.Lines().contains(expected), qPrintable(log.Lines().join('|')));
    // The refusal is reported in the log alone. No answer is scripted, as no box may open.
    QCOMPARE(dialogs.calls.size(), 0);
    QCOMPARE(Definitions().ModelInfo.PartNumber, partNumber);
}

// A main function without a GUI application is enough, because the controls are plain state
// records and the dialogs are scripted. The moc file below has to be included here because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(DefXmlTest)
#include "tst_def_xml.moc"
