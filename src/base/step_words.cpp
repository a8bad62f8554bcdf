#include "base/step_words.h"

#include "base/message_texts.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {
// Every wording defined below, in the order defined: the language table lists them all.
QList<StepWording>& Defined() {
    static QList<StepWording> all;
    return all;
}

// A text with its key: the language file's text when it gives one that fits, else the English. Each is
// noted where it is defined, so that no wording is left out of the language table.
struct Words {
    Words(const char* k, const char* e) : key(k), english(e) { Defined().append(StepWording{k, e}); }
    const char* key;
    const char* english;
    QString Text() const { return MessageText(key, english); }
};

const Words kWriteOnlyExit{
    "step_fail_write_only_exit",
    "Taking the chip out of its OTP write-only mode failed: what was read or written after it may not be "
    "what the chip holds. Check the chip in its socket and the adapter, then do it again."};
const Words kFixedDefaultsAll{
    "step_fail_fixed_defaults_all",
    "Writing the fixed settings of every group into the chip failed: the chip's buffer may hold other "
    "values than the pages show. Do it again; if it fails again, press Read IC Info."};
const Words kFixedDefaultsGroup{
    "step_fail_fixed_defaults_group",
    "Writing the fixed settings of the %s group into the chip failed: the chip's buffer may hold other "
    "values there. Do it again; if it fails again, press Read IC Info."};
const Words kNormalDefaults{"step_fail_normal_defaults",
                            "Writing the default settings into the chip failed: the chip's buffer may hold "
                            "other values than the pages show. Press Read IC Info again."};
const Words kReadGroup{"step_fail_read_group",
                       "Reading the %s settings from the chip failed: some of the page's "
                       "values may be the earlier ones. Do it again."};
const Words kWriteCurveField{"step_fail_write_curve_field",
                             "Writing the speed curve into the chip's buffer failed at %s: the chip holds "
                             "part of the new curve. Press Wr Param To Buffer again."};
const Words kWriteLeadAngle{"step_fail_write_lead_angle",
                            "Writing the lead angle setting %s into the chip's buffer failed: the chip keeps "
                            "its earlier value there. Send it again."};
const Words kWriteField{"step_fail_write_field",
                        "Writing %s into the chip's buffer failed: the chip keeps its earlier value there. "
                        "Do it again."};
const Words kReadBuffer{"step_fail_read_buffer", "Reading the chip's buffer failed: the pages still show the "
                                                 "values they had before. Do it again."};
const Words kReadBufferBeforeWrite{"step_fail_read_buffer_before_write",
                                   "Reading the chip's buffer before changing it failed: nothing was "
                                   "written into it. Do it again."};
const Words kWriteBuffer{"step_fail_write_buffer", "Writing the settings into the chip's buffer failed: the "
                                                   "chip keeps its earlier settings. Do it again."};
const Words kReadBack{"step_fail_read_back", "Reading the settings back from the chip failed: the pages may "
                                             "not show what the chip holds. Press Read IC Info."};
const Words kCurveWrite{"step_fail_curve_write",
                        "Writing the speed curve into the chip's buffer failed: the chip holds part of it. "
                        "Press Wr Param To Buffer on the Speed Curve page."};
const Words kFileDefaults{"step_fail_file_defaults",
                          "Writing the setting file's defaults into the chip failed: the chip holds only "
                          "part of the file. Load the setting file again."};
const Words kSupply{"step_fail_supply",
                    "Switching the tester board's supply failed: the chip may not have the "
                    "supply that was asked for. Check the tester board and its cable, then "
                    "try again."};
const Words kSupply7V5{
    "step_fail_supply_7v5",
    "Switching the tester board to 7.5 V failed: the OTP cannot be burned without it. Check "
    "the tester board, then try again."};
const Words kSupply12VOn{"step_fail_supply_12v_on",
                         "Switching the 12 V supply on failed: the chip may have no supply. Check the tester "
                         "board, then press the button again."};
const Words kSupplyOff{"step_fail_supply_off",
                       "Switching the supply off failed: the chip may still be powered. "
                       "Check the tester board before you take the chip out."};
const Words kBuzzer{"step_fail_buzzer", "Switching the tester board's buzzer off failed: it may go on "
                                        "sounding. Check the tester board, then press the button again."};
const Words kOltTest{"step_fail_olt_test", "Writing the OLT test settings into the chip failed: the test may "
                                           "not run as set. Do it again."};
const Words kIcInfo{"step_fail_ic_info",
                    "Reading the IC information failed: the window may not show the chip "
                    "now in the socket. Press Read IC Info."};
const Words kIcInfoAfterBurn{
    "step_fail_ic_info_after_burn",
    "The OTP was burned and verified; reading the IC information back failed. Do not "
    "burn this chip again: press Read IC Info to see it."};
const Words kSetTableRead{"step_fail_set_table_read",
                          "The firmware went in; reading the adapter's setting table to clear it failed, so "
                          "the old table stays. Restart the adapter: unplug it and plug it in again."};
const Words kSetTableClear{"step_fail_set_table_clear",
                           "The firmware went in; clearing the adapter's setting table failed. Restart the "
                           "adapter (unplug it and plug it in again), then burn its setting table anew."};
const Words kResultTable{"step_fail_result_table",
                         "Clearing the %s of the self test's result table failed: it may still hold earlier "
                         "results. Write the table again."};
const Words kRegisterRead{"step_fail_register_read", "Reading the register failed: the row keeps the value "
                                                     "it showed. Check the adapter, then read it again."};
const Words kRegisterWrite{"step_fail_register_write", "Writing the register failed: the chip may keep its "
                                                       "earlier value. Read it back, then write it again."};
const Words kPageDefaults{"step_fail_page_defaults",
                          "Writing the page's fixed settings into the chip failed: the chip may run with "
                          "other values than the page shows. Press Refresh Status."};
const Words kAdapterLink{"step_fail_adapter_link",
                         "The adapter went away or came anew during the operation: what was sent may have "
                         "reached another chip. Check the adapter, then do it again."};
const Words kAdapterInit{"step_fail_adapter_init", "Opening the link to the adapter failed: nothing may have "
                                                   "reached the chip. Check the adapter's cable, then do it "
                                                   "again."};
const Words kRegisterXml{"step_fail_register_xml",
                         "Loading the chip's register description failed: the pages may not match the chip. "
                         "Check the model's XML files, then press Read IC Info."};
const Words kModeGroup{"step_fail_mode_group",
                       "Writing the %s settings of the new feedback mode into the chip's buffer failed: the "
                       "chip may keep the earlier ones. Choose the mode again."};
const Words kTesterPrepare{"step_fail_tester_prepare",
                           "Preparing the tester board failed: the chip may have no "
                           "supply. Check the tester board, then do it again."};
const Words kRegisterPagesLoad{"step_fail_register_pages_load",
                               "Loading the register pages failed: the Register Access page starts without "
                               "them. Open a page file there."};
const Words kRegisterPagesSave{"step_fail_register_pages_save",
                               "Saving the register pages failed: the changes made to them are not kept."};
const Words kDutyTestMode{"step_fail_duty_test_mode",
                          "Switching the chip to its duty test mode failed: the motor runs as the chip had "
                          "it. Do it again."};
const Words kTestDuty{"step_fail_test_duty", "Sending the test duty to the chip failed: the motor keeps the "
                                             "duty it had. Do it again."};
const Words kReadCurve{
    "step_fail_read_curve",
    "Reading the chip's speed curve failed at %s: the page may not show the curve the chip "
    "holds. Press Refresh on the Speed Curve page."};
const Words kOtpModeIdle{
    "step_fail_otp_mode_idle",
    "Setting the chip's OTP back to its idle mode failed: the chip may stay ready to burn. "
    "Switch its supply off before you take it out."};
const Words kOtpMode{"step_fail_otp_mode",
                     "Setting the chip's OTP to its %s mode failed: the burn's verify "
                     "tells whether the OTP holds the image. Read the OTP to check it."};
const Words kIdentityRead{"step_fail_identity_read",
                          "Reading the chip's identity (its part number or IC code) failed: the chip may not "
                          "be the one the window shows. Check the chip in its socket and the adapter, then "
                          "press Read IC Info again."};
const Words kTesterStatus{"step_fail_tester_status",
                          "Reading the tester board's status failed: the supply the chip has is not known. "
                          "Check the tester board and its cable, then do it again."};
const Words kTesterSocket{
    "step_fail_tester_socket",
    "Switching the tester board's socket or relay failed: the chip may not be connected "
    "as asked. Check the tester board, then press the button again."};
const Words kInterface{"step_fail_interface",
                       "Switching the adapter to the chip's interface failed: the chip may not have been "
                       "reached. Check the adapter's cable, then press Read IC Info again."};
const Words kMotorId{"step_fail_motor_id",
                     "Selecting the chip by its motor ID failed: the chip may not have been reached. Check "
                     "the chip in its socket, then do it again."};
const Words kOther{"step_fail_other",
                   "The step %s failed. Check the adapter and the chip, then do it again."};

// The groups of the DEF default writers, by their fixed-value group number.
const Words kFixedGroups[] = {
    {"step_fixed_group_00", "Test Mode"},       {"step_fixed_group_01", "Speed Curve"},
    {"step_fixed_group_02", "PWM Mode"},        {"step_fixed_group_03", "PI"},
    {"step_fixed_group_04", "Hall Interface"},  {"step_fixed_group_05", "FG And PWM Pin"},
    {"step_fixed_group_06", "Soft Start"},      {"step_fixed_group_07", "Lead Angle"},
    {"step_fixed_group_08", "Current Protect"}, {"step_fixed_group_09", "TSD Protect"},
    {"step_fixed_group_10", "Lock Control"},    {"step_fixed_group_11", "Voltage Protect"},
    {"step_fixed_group_12", "Other Mode"},      {"step_fixed_group_13", "Tools"},
    {"step_fixed_group_14", "COMM0 Trim"},      {"step_fixed_group_15", "COMM1 Trim"},
    {"step_fixed_group_16", "COMM2 Trim"},      {"step_fixed_group_17", "COMM3 Trim"},
    {"step_fixed_group_18", "Space Setting"},
};

// The groups the pages read back from the chip, in the order of their sync number.
const Words kReadGroups[] = {
    {"step_read_group_00", "PWM Mode"},
    {"step_read_group_01", "Waveform"},
    {"step_read_group_02", "PI"},
    {"step_read_group_03", "Hall Interface"},
    {"step_read_group_04", "FG And PWM Pin"},
    {"step_read_group_05", "Soft Start"},
    {"step_read_group_06", "Lead Angle"},
    {"step_read_group_07", "EQ Select"},
    {"step_read_group_08", "Current Protect"},
    {"step_read_group_09", "TSD Protect"},
    {"step_read_group_10", "Lock Control"},
    {"step_read_group_11", "Voltage Protect"},
    {"step_read_group_12", "Other Mode"},
    {"step_read_group_13", "Tools"},
    {"step_read_group_14", "COMM0 Trim"},
    {"step_read_group_15", "COMM1 Trim"},
    {"step_read_group_16", "COMM2 Trim"},
    {"step_read_group_17", "COMM3 Trim"},
};

const Words kTableHalves[] = {{"step_result_table_half_0", "first half"},
                              {"step_result_table_half_1", "second half"}};
const Words kOtpModes[] = {{"step_otp_mode_5", "bank test"}, {"step_otp_mode_6", "write"}};
const Words kModeGroups[] = {{"step_mode_group_pi", "PI"},
                             {"step_mode_group_current_protect", "Current Protect"},
                             {"step_mode_group_defaults", "default"}};

const char* const kLeadAngleFields[] = {"aEnableAutoLeadAngle",       "aAutoLeadAngleModeSelect",
                                        "aLeadAnglePolarity",         "aAutoLeadAngleChangeMode",
                                        "aAutoLeadAngleStartSpeed",   "aAutoLeadAngleStartAngle",
                                        "aAutoLeadAngleSpeedInterval"};

// The speed curve's own fields: the write of the curve goes on past a failed one of these.
bool IsCurveField(const QString& field) {
    static const QRegularExpression curve(
        "^a(IntpolSpeedCurveDuty\\d|MotorSpeedModeControl|LowSpeedDutyIndex|LowSpeedOffDutyIndex|"
        "HighSpeedDutyIndex|Speed(Slope|Gain|ZoneOffset|CurveOffset)\\d|SpeedUnit|LowDutyMode|HighDutyMode|"
        "LowDutyOffMode1|ZeroDutyMode|FullDutyMode|ZeroDutyOutputValue)$");
    return curve.match(field).hasMatch();
}

// The text with its "%s" filled; "%%" reads as "%".
QString Filled(const QString& text, const QString& name) {
    QString out;
    bool used = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (text[i + 1] == 's' && !used) {
                out += name;
                used = true;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

QString WithName(const Words& words, const QString& name) {
    return Filled(words.Text(), name);
}

template <size_t N> QString NameAt(const Words (&names)[N], int index, const QString& otherwise) {
    return index >= 0 && size_t(index) < N ? names[index].Text() : otherwise;
}

const QHash<QString, const Words*>& PlainSteps() {
    static const QHash<QString, const Words*> steps{
        {"DisableWriteOnly", &kWriteOnlyExit},
        {"DisableWriteOnlyAlways", &kWriteOnlyExit},
        {"SendHiddenVisibleDefaults", &kFixedDefaultsAll},
        {"SendNormalDefaults", &kNormalDefaults},
        {"WriteReadIcInfoDefaults", &kNormalDefaults},
        {"Read Buffer", &kReadBuffer},
        {"Read IC Buffer", &kReadBufferBeforeWrite},
        {"Write IC Buffer", &kWriteBuffer},
        {"ReadGroupFromChip", &kReadBack},
        {"speedCurveWrite", &kCurveWrite},
        {"WriteSetFileDefaults", &kFileDefaults},
        {"SetTesterBoardPower", &kSupply},
        {"Turn DC 7.5V On", &kSupply7V5},
        {"Turn 12V Power On", &kSupply12VOn},
        {"Turn 12V Power Off", &kSupplyOff},
        {"F8 0F 00 06 02", &kSupplyOff},
        {"SetTesterBoardBuzzer", &kBuzzer},
        {"OLT Test", &kOltTest},
        {"Read IC Info", &kIcInfo},
        {"ReadIcInfo", &kIcInfo},
        {"Read IC Info After Burn", &kIcInfoAfterBurn},
        {"Read Quadrel Set Table", &kSetTableRead},
        {"Clear Quadrel Set Table", &kSetTableClear},
        {"ReadRegister", &kRegisterRead},
        {"WriteRegister", &kRegisterWrite},
        {"Write Page Defaults", &kPageDefaults},
        {"Adapter Link", &kAdapterLink},
        {"InitAdapterLink", &kAdapterInit},
        {"LoadRegXml", &kRegisterXml},
        {"LoadDefXml", &kRegisterXml},
        {"PrepareTesterBoard", &kTesterPrepare},
        {"LoadRegisterPages", &kRegisterPagesLoad},
        {"SaveAllRegisterPages", &kRegisterPagesSave},
        {"EnableDutyTestMode", &kDutyTestMode},
        {"SendSpeedStep", &kTestDuty},
        {"SendTestDuty", &kTestDuty},
        {"Set OTP Mode 0", &kOtpModeIdle},
        {"OTP Continuous Mode Off", &kOtpModeIdle},
        {"ReadPartNumber", &kIdentityRead},
        {"ReadIcCode", &kIdentityRead},
        {"Read Tester Board Status", &kTesterStatus},
        {"ReadTesterBoardStatus", &kTesterStatus},
        {"SelectTesterSocket", &kTesterSocket},
        {"SwitchTesterSocketRelay", &kTesterSocket},
        {"Buzzer Relay On", &kTesterSocket},
        {"Set InterFace", &kInterface},
        {"Set Motor ID", &kMotorId},
    };
    return steps;
}
} // namespace

QString FailedStepWords(const QString& step) {
    if (const auto it = PlainSteps().find(step); it != PlainSteps().end())
        return it.value()->Text();
    static const QRegularExpression fixed("^SendHiddenVisibleDefaults\\((\\d+)\\)$");
    static const QRegularExpression readGroup("^Read group (\\d+)$");
    static const QRegularExpression write("^Write (a\\w+)$");
    static const QRegularExpression resultTable("^Reset Result Table\\((\\d+)\\)$");
    static const QRegularExpression readCurve("^(?:ReadRegister|ReadOtp|ReadOtpByte) (a\\w+)$");
    static const QRegularExpression otpMode("^Set OTP Mode (\\d+)$");
    if (const auto m = fixed.match(step); m.hasMatch()) {
        const int group = m.captured(1).toInt();
        if (group == 255)
            return kFixedDefaultsAll.Text();
        return WithName(kFixedDefaultsGroup, NameAt(kFixedGroups, group, m.captured(1)));
    }
    if (const auto m = readGroup.match(step); m.hasMatch())
        return WithName(kReadGroup, NameAt(kReadGroups, m.captured(1).toInt(), m.captured(1)));
    if (const auto m = write.match(step); m.hasMatch()) {
        const QString field = m.captured(1);
        if (IsCurveField(field))
            return WithName(kWriteCurveField, field);
        if (std::find(std::begin(kLeadAngleFields), std::end(kLeadAngleFields), field) !=
            std::end(kLeadAngleFields))
            return WithName(kWriteLeadAngle, field);
        return WithName(kWriteField, field);
    }
    if (const auto m = resultTable.match(step); m.hasMatch())
        return WithName(kResultTable, NameAt(kTableHalves, m.captured(1).toInt(), m.captured(1)));
    if (const auto m = readCurve.match(step); m.hasMatch())
        return WithName(kReadCurve, m.captured(1));
    if (const auto m = otpMode.match(step); m.hasMatch())
        return WithName(kOtpMode, NameAt(kOtpModes, m.captured(1).toInt() - 5, m.captured(1)));
    if (step == "WritePiGroupToBuffer")
        return WithName(kModeGroup, kModeGroups[0].Text());
    if (step == "WriteCurrentProtectGroupToBuffer")
        return WithName(kModeGroup, kModeGroups[1].Text());
    if (step == "WriteFeedbackModeDefaults")
        return WithName(kModeGroup, kModeGroups[2].Text());
    return WithName(kOther, step);
}

const QList<StepWording>& StepWordings() {
    return Defined();
}
