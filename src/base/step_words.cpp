/*
 * Turns failed steps of chip, adapter and tester board operations into sentences for the user and
 * short fixed names for the log. Each sentence is a constant that enters itself into one shared
 * list while it is constructed, and its text is looked up by key when it is asked for, not before.
 * For the user, a step is mapped to a sentence and a name, and the name is put in place of "%s"; a
 * list of steps is first merged by sentence, so that one cause is told once. The log names take
 * another path and do not pass through the language texts. The shared list fills during this
 * file's static initialization, so another file's static initializers must not count on it being
 * complete.
 */
#include "base/step_words.h"

#include "base/message_texts.h"

#include <QStringList>
#include <algorithm>

namespace {
// Every wording defined below, in the order defined: the language table lists them all.
QList<StepWording>& Defined() {
    // A function-local static is constructed at the first call, which is the first Words
    // constructor below. The list therefore exists before anything is appended to it, whatever the
    // order of the definitions.
    static QList<StepWording> all;
    return all;
}

// A text with its key: the language file's text when it gives one that fits, else the English. Each is
// noted where it is defined, so that no wording is left out of the language table.
struct Words {
    // Constructing a Words is what registers it, so each one has to be defined once, at namespace
    // scope. A local or temporary Words would add another entry to the table each time it was
    // constructed.
    Words(const char* k, const char* e) : key(k), english(e) { Defined().append(StepWording{k, e}); }
    // Both pointers are kept as given and not copied, which is fine for the string literals used
    // here. Text held in a temporary buffer would leave them dangling, here and in the registered
    // entry.
    const char* key;
    const char* english;
    // Looks the text up anew on each call, because the constants are constructed before main runs
    // and could not hold a translated text by then.
    QString Text() const { return MessageText(key, english); }
};

// The first argument of each definition is the key that ties it to the language file's text.
// Renaming the constant changes nothing there, but a changed key no longer finds the text stored
// under the old one.
const Words kWriteOnlyExit{
    "step_fail_write_only_exit",
    "Taking the chip out of its OTP write-only mode failed: what was read or written after it may not be "
    "what the chip holds. Check the chip in its socket and the adapter, then do it again."};
// Taken when the step names no single group (a negative number or 255); the next wording is the
// one for a known group.
const Words kFixedDefaultsAll{
    "step_fail_fixed_defaults_all",
    "Writing the fixed settings of every group into the chip failed: the chip's buffer may hold other "
    "values than the pages show. Do it again; if it fails again, press Read IC Info."};
// The "%s" takes a name from kFixedGroups. A wording with a "%s" needs a name from WordingOf, else
// the gap is filled with an empty string and the sentence reads broken.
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
// Used for one named field, or for several names that do not share one group. When they do share
// one, kWriteGroupFields is told instead.
const Words kWriteField{"step_fail_write_field",
                        "Writing %s into the chip's buffer failed: the chip keeps its earlier value there. "
                        "Do it again."};
const Words kReadBuffer{"step_fail_read_buffer", "Reading the chip's buffer failed: the pages still show the "
                                                 "values they had before. Do it again."};
const Words kReadBufferBeforeWrite{"step_fail_read_buffer_before_write",
                                   "Reading the chip's buffer before changing it failed: nothing was "
                                   "written into it. Do it again."};
// Besides its own step, this is the last resort for a field that has neither a caption nor a
// group, since it needs no name.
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
// Belongs to Turn12VPowerOn. The step TurnDc12VOn has its own sentence, kSupply12VBoard, which
// differs in the advice at its end: that one does not speak of a button.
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
// Kept apart from kIcInfo because the advice is different: the burn itself is done by then, and
// the general sentence would not warn against burning the chip a second time.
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
// Shared by SetOtpMode with number 0 and by OtpContinuousModeOff, so that both failing in one
// operation give one sentence.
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
const Words kForceI2c{"step_fail_force_i2c",
                      "Switching the chip to its I2C interface failed: the chip may not answer the adapter. "
                      "Check the chip in its socket and the tester board, then do it again."};
const Words kSupply12VBoard{
    "step_fail_supply_12v_board",
    "Switching the tester board's 12 V supply on failed: the chip may have no supply. "
    "Check the tester board, then do it again."};
// Several fields of one kind of step failed: one sentence names their group.
const Words kWriteCurveFields{"step_fail_write_curve_fields",
                              "Writing the speed curve into the chip's buffer failed: the chip holds part of "
                              "the new curve. Press Wr Param To Buffer again."};
// The plural sentences for the curve and the lead angle have no "%s", because their steps pass an
// empty group. The one for other fields, below, does name the group.
const Words kWriteLeadAngles{"step_fail_write_lead_angles",
                             "Writing the lead angle settings into the chip's buffer failed: the chip keeps "
                             "its earlier values there. Send them again."};
const Words kWriteGroupFields{"step_fail_write_group_fields",
                              "Writing the %s settings into the chip's buffer failed: the chip keeps its "
                              "earlier values there. Do it again."};
const Words kReadCurveFields{"step_fail_read_curve_fields",
                             "Reading the chip's speed curve failed: the page may not show the curve the "
                             "chip holds. Press Refresh on the Speed Curve page."};
// The sentences after a fixed failure text.
const Words kAfterCurveWrite{"step_after_curve_write",
                             "The chip's buffer holds only part of the new speed curve. "
                             "Press Wr Param To Buffer again."};
const Words kAfterWaveformWrite{"step_after_waveform_write",
                                "The chip's buffer may hold only part of the new "
                                "waveform. Press Wr Param To Buffer again."};
const Words kAfterGroupSend{
    "step_after_group_send",
    "The chip keeps its earlier values of this group and of the groups after it on the "
    "page. Press Send To Buffer again."};
const Words kAfterRegisterWrite{"step_after_register_write",
                                "The chip may keep its earlier value there. Read it back, then do it again."};
const Words kAfterAdapterTableBurn{"step_after_adapter_table_burn",
                                   "The adapter's setting table may hold only part of the new one. Check the "
                                   "adapter, then burn to the Quadrel again."};
// The sentences of this block are appended by WithWords without going through Filled. A "%s" or
// "%%" in them would be shown to the user as it stands.
const Words kAfterBufferRead{
    "step_after_buffer_read_before_burn",
    "Nothing was written into the chip's buffer. Check the adapter, then burn again."};
// Joins the names of several groups or fields that failed in one kind of step.
const Words kAnd{"step_names_and", "and"};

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

// Indexed by the step's number: 0 is the first half, 1 the second.
const Words kTableHalves[] = {{"step_result_table_half_0", "first half"},
                              {"step_result_table_half_1", "second half"}};
// Indexed by the OTP mode less 5, so mode 5 is entry 0 and mode 6 is entry 1. Mode 0 has a
// sentence of its own and is not looked up here.
const Words kOtpModes[] = {{"step_otp_mode_5", "bank test"}, {"step_otp_mode_6", "write"}};
// WordingOf picks these by the fixed positions 0, 1 and 2, so an entry put in between would shift
// the names of the steps after it.
const Words kModeGroups[] = {{"step_mode_group_pi", "PI"},
                             {"step_mode_group_current_protect", "Current Protect"},
                             {"step_mode_group_defaults", "default"}};

// The text with its "%s" filled; "%%" reads as "%".
QString Filled(const QString& text, const QString& name) {
    // Built by hand rather than with a printf-style call, as the text may come from the language
    // file: a stray "%d" there is just copied and does not read an argument that was not passed.
    // For example "50%% of %s" with the name "PI" gives "50% of PI".
    QString out;
    bool used = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A "%" at the very end has no character after it to look at, so it falls through and is
        // copied as it is.
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            // The first "%s" takes the name and a later one stays in the text. The name goes
            // straight to the output and is not scanned again, so a "%" inside a caption does no
            // harm.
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

// N is deduced from the array, so the bound follows the table when entries are added. A number
// outside it is shown as digits instead of read past the end: with the 18 entries of kReadGroups,
// 3 gives "Hall Interface" and 18 gives "18".
template <size_t N> QString NameAt(const Words (&names)[N], int index) {
    // The sign is tested first, because a negative index cast to size_t would become a huge value.
    return index >= 0 && size_t(index) < N ? names[index].Text() : QString::number(index);
}

// A failed step's wording and the name it takes; several is the wording for more than one name of the
// same step kind, which names their group.
struct Wording {
    // Not explicit and with defaults, so that WordingOf can return {&kX} for a sentence without a
    // name and {&kX, name} for one with a name.
    Wording(const Words* w, QString n = {}, const Words* s = nullptr, QString g = {})
        : words(w), name(std::move(n)), several(s), group(std::move(g)) {}
    // Points at one of the constants above and does not own it. The address also serves as the
    // identity by which FailedStepsWords merges steps, so two steps are told together just when
    // they return the same constant.
    const Words* words;
    QString name;
    // Null when the step kind has no plural sentence; the names are then listed one after the
    // other.
    const Words* several;
    QString group;
};

// A field's caption as its label reads without the label's closing colon ("Auto Lead Angle:").
QString Bare(const QString& caption) {
    // Trimmed before and after the colons are taken off: " Lead Angle : " first loses its outer
    // spaces, then the colon, then the space that stood before it. A caption of nothing but colons
    // and spaces comes out empty and counts as no caption.
    QString text = caption.trimmed();
    while (text.endsWith(':'))
        text.chop(1);
    return text.trimmed();
}

// A field's wording by its caption; a field the loaded model gives no caption is told by its group.
Wording FieldWording(const Words& one, const QString& caption, const Words* several, const QString& group) {
    // Three outcomes, in this order: a caption gives the single-field sentence with that name; no
    // caption but a plural sentence gives the plural one, filled with the group; neither gives the
    // general buffer sentence.
    const QString name = Bare(caption);
    if (!name.isEmpty())
        return {&one, name, several, group};
    // The plural sentence stands in the words place here, so such a step forms an entry of its own
    // in FailedStepsWords, apart from the fields that have captions. If both end up with the same
    // line, it is dropped there as a repeat.
    if (several)
        return {several, group, several, group};
    return {&kWriteBuffer};
}

// Picks the sentence and name for one step. Steps that mean the same to the user share a sentence
// here, though StepLogName still tells them apart. There is no default label, so a compiler that
// warns about unhandled enumerators can point to a Step added without a case.
Wording WordingOf(const FailedStep& s) {
    switch (s.step) {
    case Step::DisableWriteOnly:
    case Step::DisableWriteOnlyAlways:
        return {&kWriteOnlyExit};
    case Step::SendHiddenVisibleDefaults:
        // Both a negative number and 255 mean all groups here. The log name treats them
        // differently: 255 is still printed there as a number.
        if (s.number < 0 || s.number == 255)
            return {&kFixedDefaultsAll};
        // The number counts in the order of kFixedGroups, which is not that of kReadGroups: 2 is
        // "PWM Mode" here but "PI" for a ReadGroup step.
        return {&kFixedDefaultsGroup, NameAt(kFixedGroups, s.number)};
    case Step::SendNormalDefaults:
    case Step::WriteReadIcInfoDefaults:
        return {&kNormalDefaults};
    case Step::ReadBuffer:
        return {&kReadBuffer};
    case Step::ReadIcBuffer:
        return {&kReadBufferBeforeWrite};
    case Step::WriteIcBuffer:
        return {&kWriteBuffer};
    case Step::ReadGroupFromChip:
        return {&kReadBack};
    case Step::ReadGroup:
        return {&kReadGroup, NameAt(kReadGroups, s.number)};
    case Step::SpeedCurveWrite:
        return {&kCurveWrite};
    case Step::WriteCurveField:
        // The empty group is the same for each curve field, so several failed ones always count as
        // one group and get the plural sentence.
        return FieldWording(kWriteCurveField, s.caption, &kWriteCurveFields, {});
    case Step::WriteLeadAngle:
        return FieldWording(kWriteLeadAngle, s.caption, &kWriteLeadAngles, {});
    case Step::WriteField:
        // Without a group the plural sentence would read "Writing the  settings", so none is
        // passed. Several such fields are then listed by their captions, and one without a caption
        // falls back to kWriteBuffer.
        return FieldWording(kWriteField, s.caption, s.group.isEmpty() ? nullptr : &kWriteGroupFields,
                            s.group);
    case Step::ReadCurveRegister:
    case Step::ReadCurveOtp:
    case Step::ReadCurveOtpByte:
        return FieldWording(kReadCurve, s.caption, &kReadCurveFields, {});
    case Step::WriteSetFileDefaults:
        return {&kFileDefaults};
    case Step::SetTesterBoardPower:
        return {&kSupply};
    case Step::TurnDc7V5On:
        return {&kSupply7V5};
    case Step::TurnDc12VOn:
        return {&kSupply12VBoard};
    case Step::ForceIcIntoI2cMode:
        return {&kForceI2c};
    case Step::Turn12VPowerOn:
        return {&kSupply12VOn};
    // Two ways to switch the supply off, with one sentence, as the danger to the user is the same:
    // the chip may still be powered.
    case Step::Turn12VPowerOff:
    case Step::SupplyOffCommand:
        return {&kSupplyOff};
    case Step::SetTesterBoardBuzzer:
        return {&kBuzzer};
    case Step::OltTest:
        return {&kOltTest};
    case Step::ReadIcInfo:
    case Step::ReadIcInfoAfterModeChange:
        return {&kIcInfo};
    case Step::ReadIcInfoAfterBurn:
        return {&kIcInfoAfterBurn};
    case Step::ReadSetTable:
        return {&kSetTableRead};
    case Step::ClearSetTable:
        return {&kSetTableClear};
    case Step::ResetResultTable:
        return {&kResultTable, NameAt(kTableHalves, s.number)};
    case Step::ReadRegister:
        return {&kRegisterRead};
    case Step::WriteRegister:
        return {&kRegisterWrite};
    case Step::WritePageDefaults:
        return {&kPageDefaults};
    case Step::AdapterLink:
        return {&kAdapterLink};
    case Step::InitAdapterLink:
        return {&kAdapterInit};
    case Step::LoadRegXml:
    case Step::LoadDefXml:
        return {&kRegisterXml};
    // These three steps share one sentence and differ in the name, so if PI and Current Protect
    // both fail they are told together as "PI and Current Protect".
    case Step::WritePiGroupToBuffer:
        return {&kModeGroup, kModeGroups[0].Text()};
    case Step::WriteCurrentProtectGroupToBuffer:
        return {&kModeGroup, kModeGroups[1].Text()};
    case Step::WriteFeedbackModeDefaults:
        return {&kModeGroup, kModeGroups[2].Text()};
    case Step::PrepareTesterBoard:
        return {&kTesterPrepare};
    case Step::LoadRegisterPages:
        return {&kRegisterPagesLoad};
    case Step::SaveAllRegisterPages:
        return {&kRegisterPagesSave};
    case Step::EnableDutyTestMode:
        return {&kDutyTestMode};
    case Step::SendSpeedStep:
    case Step::SendTestDuty:
        return {&kTestDuty};
    case Step::SetOtpMode:
        // Must come before the table lookup: 0 less 5 would be a negative index and the sentence
        // would call the mode "-5".
        if (s.number == 0)
            return {&kOtpModeIdle};
        return {&kOtpMode, NameAt(kOtpModes, s.number - 5)};
    case Step::OtpContinuousModeOff:
        return {&kOtpModeIdle};
    case Step::ReadPartNumber:
    case Step::ReadIcCode:
        return {&kIdentityRead};
    case Step::TesterStatusRead:
    case Step::ReadTesterBoardStatus:
        return {&kTesterStatus};
    case Step::SelectTesterSocket:
    case Step::SwitchTesterSocketRelay:
    case Step::BuzzerRelayOn:
        return {&kTesterSocket};
    case Step::SetInterface:
        return {&kInterface};
    case Step::SetMotorId:
        return {&kMotorId};
    }
    // Reached by a value that is no enumerator; without a return here the function would run off
    // its end, which is undefined behaviour.
    return {&kAdapterLink}; // not reached: every step has its case above
}

// "A", "A and B", "A, B and C".
QString JoinedNames(const QStringList& names) {
    // value(0) gives an empty string for an empty list, where first() must not be called.
    if (names.size() < 2)
        return names.value(0);
    // The last name is kept out of the comma list and joined by the translated "and". This needs
    // at least two names, which the check above ensures.
    return names.mid(0, names.size() - 1).join(", ") + ' ' + kAnd.Text() + ' ' + names.last();
}
} // namespace

// Gives the step's name for the log in fixed wording, whatever the language file says. The
// spellings differ from step to step, with and without spaces, and some near twins are told apart
// just by that: "Read IC Info" and "ReadIcInfo" are two different steps. Making them uniform would
// lose the difference.
QString StepLogName(const FailedStep& s) {
    switch (s.step) {
    case Step::DisableWriteOnly:
        return "DisableWriteOnly";
    case Step::DisableWriteOnlyAlways:
        return "DisableWriteOnlyAlways";
    case Step::SendHiddenVisibleDefaults:
        // A negative number means that no group was given, so the brackets are left out; 3 gives
        // "SendHiddenVisibleDefaults(3)".
        return s.number < 0 ? QString("SendHiddenVisibleDefaults")
                            : QString::asprintf("SendHiddenVisibleDefaults(%d)", s.number);
    case Step::SendNormalDefaults:
        return "SendNormalDefaults";
    case Step::WriteReadIcInfoDefaults:
        return "WriteReadIcInfoDefaults";
    case Step::ReadBuffer:
        return "Read Buffer";
    case Step::ReadIcBuffer:
        return "Read IC Buffer";
    case Step::WriteIcBuffer:
        return "Write IC Buffer";
    case Step::ReadGroupFromChip:
        return "ReadGroupFromChip";
    case Step::ReadGroup:
        // The raw number is logged, not the group's name, so the line does not depend on
        // kReadGroups or on the language.
        return QString("Read group %1").arg(s.number);
    case Step::SpeedCurveWrite:
        return "speedCurveWrite";
    case Step::WriteCurveField:
    case Step::WriteLeadAngle:
    case Step::WriteField:
        // The log takes the step's field, while the sentence for the user takes its caption. The
        // three write steps are logged alike, so the log line alone does not tell which of them it
        // was.
        return "Write " + s.field;
    case Step::ReadCurveRegister:
        return "ReadRegister " + s.field;
    case Step::ReadCurveOtp:
        return "ReadOtp " + s.field;
    case Step::ReadCurveOtpByte:
        return "ReadOtpByte " + s.field;
    case Step::WriteSetFileDefaults:
        return "WriteSetFileDefaults";
    case Step::SetTesterBoardPower:
        return "SetTesterBoardPower";
    case Step::TurnDc7V5On:
        return "Turn DC 7.5V On";
    case Step::TurnDc12VOn:
        return "Turn DC 12V On";
    case Step::ForceIcIntoI2cMode:
        return "Force IC Into I2C Mode";
    case Step::Turn12VPowerOn:
        return "Turn 12V Power On";
    case Step::Turn12VPowerOff:
        return "Turn 12V Power Off";
    // Shares the user's sentence with Turn12VPowerOff but keeps its own log text, so the log shows
    // which of the two ways failed.
    case Step::SupplyOffCommand:
        return "F8 0F 00 06 02";
    case Step::SetTesterBoardBuzzer:
        return "SetTesterBoardBuzzer";
    case Step::OltTest:
        return "OLT Test";
    case Step::ReadIcInfo:
        return "Read IC Info";
    case Step::ReadIcInfoAfterModeChange:
        return "ReadIcInfo";
    case Step::ReadIcInfoAfterBurn:
        return "Read IC Info After Burn";
    case Step::ReadSetTable:
        return "Read Quadrel Set Table";
    case Step::ClearSetTable:
        return "Clear Quadrel Set Table";
    case Step::ResetResultTable:
        return QString("Reset Result Table(%1)").arg(s.number);
    case Step::ReadRegister:
        return "ReadRegister";
    case Step::WriteRegister:
        return "WriteRegister";
    case Step::WritePageDefaults:
        return "Write Page Defaults";
    case Step::AdapterLink:
        return "Adapter Link";
    case Step::InitAdapterLink:
        return "InitAdapterLink";
    case Step::LoadRegXml:
        return "LoadRegXml";
    case Step::LoadDefXml:
        return "LoadDefXml";
    case Step::WritePiGroupToBuffer:
        return "WritePiGroupToBuffer";
    case Step::WriteCurrentProtectGroupToBuffer:
        return "WriteCurrentProtectGroupToBuffer";
    case Step::WriteFeedbackModeDefaults:
        return "WriteFeedbackModeDefaults";
    case Step::PrepareTesterBoard:
        return "PrepareTesterBoard";
    case Step::LoadRegisterPages:
        return "LoadRegisterPages";
    case Step::SaveAllRegisterPages:
        return "SaveAllRegisterPages";
    case Step::EnableDutyTestMode:
        return "EnableDutyTestMode";
    case Step::SendSpeedStep:
        return "SendSpeedStep";
    case Step::SendTestDuty:
        return "SendTestDuty";
    case Step::SetOtpMode:
        // Logs the mode itself, without the shift by 5 used for the name table: mode 6 gives "Set
        // OTP Mode 6".
        return QString("Set OTP Mode %1").arg(s.number);
    case Step::OtpContinuousModeOff:
        return "OTP Continuous Mode Off";
    case Step::ReadPartNumber:
        return "ReadPartNumber";
    case Step::ReadIcCode:
        return "ReadIcCode";
    case Step::TesterStatusRead:
        return "Read Tester Board Status";
    case Step::ReadTesterBoardStatus:
        return "ReadTesterBoardStatus";
    case Step::SelectTesterSocket:
        return "SelectTesterSocket";
    case Step::SwitchTesterSocketRelay:
        return "SwitchTesterSocketRelay";
    case Step::BuzzerRelayOn:
        return "Buzzer Relay On";
    case Step::SetInterface:
        return "Set InterFace";
    case Step::SetMotorId:
        return "Set Motor ID";
    }
    return QString::number(int(s.step)); // not reached: every step has its case above
}

// Appends " Fail" to the step's log name, as in "Read group 3 Fail", with one exception. The
// exception is made here and not in StepLogName, which still returns the plain "Set InterFace".
QString StepFailLogLine(const FailedStep& step) {
    // The interface switch has always been logged so; the log readers look for it.
    if (step.step == Step::SetInterface)
        return "Set InterFace NG";
    return StepLogName(step) + " Fail";
}

// The sentence for a single step. For a sentence without "%s" the name is empty and Filled leaves
// the words as they are, so no case needs to be told apart here.
QString FailedStepWords(const FailedStep& step) {
    const Wording w = WordingOf(step);
    return Filled(w.words->Text(), w.name);
}

// Merges the steps by sentence first, then writes one line for each. ReadGroup failing for numbers
// 0 and 2 gives one line, "Reading the PWM Mode and PI settings from the chip failed...". An empty
// list gives an empty string.
QString FailedStepsWords(const QList<FailedStep>& steps) {
    // The steps by their wording, in the order each wording first failed, with the names each took.
    struct Told {
        // Taken from the first step that had this sentence. Of the later ones just the name and
        // group are collected.
        Wording wording;
        // Distinct names in the order they failed. A step without a name adds an empty string, so
        // after the first loop there is at least one entry.
        QStringList names;
        // Distinct groups, the empty one included. Exactly one entry means that all the merged
        // fields belong together.
        QStringList groups;
    };
    QList<Told> told;
    for (const FailedStep& step : steps) {
        const Wording w = WordingOf(step);
        // A linear search that compares addresses, not texts. It keeps the order of the first
        // failures, which a map keyed by pointer would lose.
        auto it =
            std::find_if(told.begin(), told.end(), [&](const Told& t) { return t.wording.words == w.words; });
        if (it == told.end()) {
            told.append(Told{w, {}, {}});
            // Appending may move the list's storage and makes the earlier iterator invalid, so it
            // is taken again from the end.
            it = told.end() - 1;
        }
        // The same field failing twice, perhaps in a retry, is named once and still counts as a
        // single failure.
        if (!it->names.contains(w.name))
            it->names << w.name;
        if (!it->groups.contains(w.group))
            it->groups << w.group;
    }
    QStringList lines;
    // as_const keeps the loop from detaching the implicitly shared Qt list, which a loop over a
    // non-const one may do.
    for (const Told& t : std::as_const(told)) {
        QString line;
        // One name uses the singular sentence. Two or more from one group use the plural sentence
        // with the group's name, if there is one; otherwise the names are listed. Two fields of
        // "PI" thus give "Writing the PI settings...", but one of "PI" and one of "Soft Start"
        // give both captions joined by "and".
        if (t.names.size() < 2)
            line = Filled(t.wording.words->Text(), t.names.value(0));
        else if (t.wording.several && t.groups.size() == 1)
            line = Filled(t.wording.several->Text(), t.groups.first());
        else
            line = Filled(t.wording.words->Text(), JoinedNames(t.names));
        // Different entries can end in the same line: two curve fields with captions and a third
        // without one give two entries, and both come out as the plural curve sentence. It is
        // shown once.
        if (!lines.contains(line))
            lines << line;
    }
    return lines.join('\n');
}

// Puts the sentence that fits the interrupted operation on a new line under a text the caller
// already has; that text is passed on unchanged.
QString WithWords(const QString& partText, AfterPartText after) {
    // Starts with a valid sentence, so that a value matching no case below does not leave a null
    // pointer to be read at the end.
    const Words* words = &kAfterCurveWrite;
    switch (after) {
    case AfterPartText::CurveWrite:
        words = &kAfterCurveWrite;
        break;
    case AfterPartText::WaveformWrite:
        words = &kAfterWaveformWrite;
        break;
    case AfterPartText::GroupSend:
        words = &kAfterGroupSend;
        break;
    case AfterPartText::RegisterWrite:
        words = &kAfterRegisterWrite;
        break;
    case AfterPartText::AdapterTableBurn:
        words = &kAfterAdapterTableBurn;
        break;
    case AfterPartText::BufferReadBeforeBurn:
        words = &kAfterBufferRead;
        break;
    }
    return partText + '\n' + words->Text();
}

// Lists every Words of this file, in the order of definition: the sentences, and also the group
// names, the table halves, the modes and the joining "and". The reference is to the one shared
// list, so it stays valid while the program runs and the caller must not change it.
const QList<StepWording>& StepWordings() {
    return Defined();
}
