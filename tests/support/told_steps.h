/*
 * Turns the name of a failed step into the sentence a test expects. ToldStep looks the name up in
 * the exact table first, then tries the numbered steps, the single fields, the other names that
 * start with "Write ", and last three fixed names; the first hit decides. Named completes the
 * wordings that have a %s, with a group name picked by number, a field caption or a fixed word.
 * The order of the lookups matters, because some names in the exact table also fit a later pattern
 * and would get another sentence there.
 */
#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The words the tests expect the program to show for a failed step, written out here in full so that a
// wrong sentence fails its test. A step is named as its log line names it ("DisableWriteOnly", "Read group
// 9", "Write aSpeedSlope2"); a field is named by the caption its control shows.
namespace told_steps {
// The table is built on the first call and lives until the program ends. Callers get a reference
// to that one object, so iterators from separate calls can be compared. A key must equal the step
// name exactly, case and spaces included: "ReadIcInfo" and "Read IC Info" are separate entries
// with the same sentence.
inline const QHash<QString, QString>& Plain() {
    // Steps that share a sentence each spell it out, so a changed wording has to be changed at
    // every key that has it, for instance at both DisableWriteOnly entries.
    static const QHash<QString, QString> words{
        {"DisableWriteOnly",
         "Taking the chip out of its OTP write-only mode failed: what was read or written after it "
         "may not be what the chip holds. Check the chip in its socket and the adapter, then do it "
         "again."},
        {"DisableWriteOnlyAlways",
         "Taking the chip out of its OTP write-only mode failed: what was read or written after it "
         "may not be what the chip holds. Check the chip in its socket and the adapter, then do it "
         "again."},
        {"SendHiddenVisibleDefaults",
         "Writing the fixed settings of every group into the chip failed: the chip's buffer may "
         "hold other values than the pages show. Do it again; if it fails again, press Read IC Info."},
        {"SendHiddenVisibleDefaults(255)",
         "Writing the fixed settings of every group into the chip failed: the chip's buffer may "
         "hold other values than the pages show. Do it again; if it fails again, press Read IC Info."},
        {"SendNormalDefaults",
         "Writing the default settings into the chip failed: the chip's buffer may hold other "
         "values than the pages show. Press Read IC Info again."},
        {"WriteReadIcInfoDefaults",
         "Writing the default settings into the chip failed: the chip's buffer may hold other "
         "values than the pages show. Press Read IC Info again."},
        {"Read Buffer",
         "Reading the chip's buffer failed: the pages still show the values they had before. Do it "
         "again."},
        {"Read IC Buffer",
         "Reading the chip's buffer before changing it failed: nothing was written into it. Do it "
         "again."},
        {"Write IC Buffer",
         "Writing the settings into the chip's buffer failed: the chip keeps its earlier settings. "
         "Do it again."},
        {"ReadGroupFromChip",
         "Reading the settings back from the chip failed: the pages may not show what the chip "
         "holds. Press Read IC Info."},
        {"speedCurveWrite",
         "Writing the speed curve into the chip's buffer failed: the chip holds part of it. Press "
         "Wr Param To Buffer on the Speed Curve page."},
        {"WriteSetFileDefaults",
         "Writing the setting file's defaults into the chip failed: the chip holds only part of the "
         "file. Load the setting file again."},
        {"SetTesterBoardPower",
         "Switching the tester board's supply failed: the chip may not have the supply that was "
         "asked for. Check the tester board and its cable, then try again."},
        {"Turn DC 7.5V On",
         "Switching the tester board to 7.5 V failed: the OTP cannot be burned without it. Check "
         "the tester board, then try again."},
        {"Turn DC 12V On",
         "Switching the tester board's 12 V supply on failed: the chip may have no supply. Check "
         "the tester board, then do it again."},
        {"Force IC Into I2C Mode",
         "Switching the chip to its I2C interface failed: the chip may not answer the adapter. "
         "Check the chip in its socket and the tester board, then do it again."},
        {"Turn 12V Power On",
         "Switching the 12 V supply on failed: the chip may have no supply. Check the tester board, "
         "then press the button again."},
        {"Turn 12V Power Off",
         "Switching the supply off failed: the chip may still be powered. Check the tester board "
         "before you take the chip out."},
        {"F8 0F 00 06 02",
         "Switching the supply off failed: the chip may still be powered. Check the tester board "
         "before you take the chip out."},
        {"SetTesterBoardBuzzer",
         "Switching the tester board's buzzer off failed: it may go on sounding. Check the tester "
         "board, then press the button again."},
        {"OLT Test", "Writing the OLT test settings into the chip failed: the test may not run as set. Do it "
                     "again."},
        {"Read IC Info",
         "Reading the IC information failed: the window may not show the chip now in the socket. "
         "Press Read IC Info."},
        {"ReadIcInfo",
         "Reading the IC information failed: the window may not show the chip now in the socket. "
         "Press Read IC Info."},
        {"Read IC Info After Burn",
         "The OTP was burned and verified; reading the IC information back failed. Do not burn this "
         "chip again: press Read IC Info to see it."},
        {"Read Quadrel Set Table",
         "The firmware went in; reading the adapter's setting table to clear it failed, so the old "
         "table stays. Restart the adapter: unplug it and plug it in again."},
        {"Clear Quadrel Set Table",
         "The firmware went in; clearing the adapter's setting table failed. Restart the adapter "
         "(unplug it and plug it in again), then burn its setting table anew."},
        {"ReadRegister",
         "Reading the register failed: the row keeps the value it showed. Check the adapter, then "
         "read it again."},
        {"WriteRegister",
         "Writing the register failed: the chip may keep its earlier value. Read it back, then "
         "write it again."},
        {"Write Page Defaults",
         "Writing the page's fixed settings into the chip failed: the chip may run with other "
         "values than the page shows. Press Refresh Status."},
        {"Adapter Link",
         "The adapter went away or came anew during the operation: what was sent may have reached "
         "another chip. Check the adapter, then do it again."},
        {"InitAdapterLink",
         "Opening the link to the adapter failed: nothing may have reached the chip. Check the "
         "adapter's cable, then do it again."},
        {"LoadRegXml",
         "Loading the chip's register description failed: the pages may not match the chip. Check "
         "the model's XML files, then press Read IC Info."},
        {"LoadDefXml",
         "Loading the chip's register description failed: the pages may not match the chip. Check "
         "the model's XML files, then press Read IC Info."},
        {"PrepareTesterBoard",
         "Preparing the tester board failed: the chip may have no supply. Check the tester board, "
         "then do it again."},
        {"LoadRegisterPages",
         "Loading the register pages failed: the Register Access page starts without them. Open a "
         "page file there."},
        {"SaveAllRegisterPages", "Saving the register pages failed: the changes made to them are not kept."},
        {"EnableDutyTestMode",
         "Switching the chip to its duty test mode failed: the motor runs as the chip had it. Do it "
         "again."},
        {"SendSpeedStep",
         "Sending the test duty to the chip failed: the motor keeps the duty it had. Do it again."},
        {"SendTestDuty",
         "Sending the test duty to the chip failed: the motor keeps the duty it had. Do it again."},
        {"Set OTP Mode 0",
         "Setting the chip's OTP back to its idle mode failed: the chip may stay ready to burn. "
         "Switch its supply off before you take it out."},
        {"OTP Continuous Mode Off",
         "Setting the chip's OTP back to its idle mode failed: the chip may stay ready to burn. "
         "Switch its supply off before you take it out."},
        {"ReadPartNumber",
         "Reading the chip's identity (its part number or IC code) failed: the chip may not be the "
         "one the window shows. Check the chip in its socket and the adapter, then press Read IC "
         "Info again."},
        {"ReadIcCode",
         "Reading the chip's identity (its part number or IC code) failed: the chip may not be the "
         "one the window shows. Check the chip in its socket and the adapter, then press Read IC "
         "Info again."},
        {"Read Tester Board Status",
         "Reading the tester board's status failed: the supply the chip has is not known. Check the "
         "tester board and its cable, then do it again."},
        {"ReadTesterBoardStatus",
         "Reading the tester board's status failed: the supply the chip has is not known. Check the "
         "tester board and its cable, then do it again."},
        {"SelectTesterSocket",
         "Switching the tester board's socket or relay failed: the chip may not be connected as "
         "asked. Check the tester board, then press the button again."},
        {"SwitchTesterSocketRelay",
         "Switching the tester board's socket or relay failed: the chip may not be connected as "
         "asked. Check the tester board, then press the button again."},
        {"Buzzer Relay On",
         "Switching the tester board's socket or relay failed: the chip may not be connected as "
         "asked. Check the tester board, then press the button again."},
        {"Set InterFace",
         "Switching the adapter to the chip's interface failed: the chip may not have been reached. "
         "Check the adapter's cable, then press Read IC Info again."},
        {"Set Motor ID",
         "Selecting the chip by its motor ID failed: the chip may not have been reached. Check the "
         "chip in its socket, then do it again."},
    };
    return words;
}

// The wordings that take a group's or field's name ("%s").
inline const QString kFixedDefaultsGroup =
    "Writing the fixed settings of the %s group into the chip failed: the chip's buffer may "
    "hold other values there. Do it again; if it fails again, press Read IC Info.";
// The name comes from kReadGroups: "Read group 9" gives "Reading the TSD Protect settings from the
// chip failed".
inline const QString kReadGroup =
    "Reading the %s settings from the chip failed: some of the page's values may be the "
    "earlier ones. Do it again.";
// For one field of the curve: "Write aSpeedSlope2" becomes "failed at Slope 2", since IsCurveField
// accepts the name and kCaptions has its caption.
inline const QString kWriteCurveField =
    "Writing the speed curve into the chip's buffer failed at %s: the chip holds part of the "
    "new curve. Press Wr Param To Buffer again.";
inline const QString kWriteLeadAngle =
    "Writing the lead angle setting %s into the chip's buffer failed: the chip keeps its "
    "earlier value there. Send it again.";
// The fallback for a field that is neither the curve's nor the lead angle's, and for a step named
// by a caption instead of a field name. "Write aOTPBank" gives "Writing OTP Bank into the chip's
// buffer failed".
inline const QString kWriteField =
    "Writing %s into the chip's buffer failed: the chip keeps its earlier value there. Do it "
    "again.";
// Has no %s and so is complete as it stands; for a single failed field ToldStep gives
// kWriteCurveField instead.
inline const QString kWriteCurveFields =
    "Writing the speed curve into the chip's buffer failed: the chip holds part of the new "
    "curve. Press Wr Param To Buffer again.";
inline const QString kWriteLeadAngles =
    "Writing the lead angle settings into the chip's buffer failed: the chip keeps its earlier "
    "values there. Send them again.";
inline const QString kWriteGroupFields =
    "Writing the %s settings into the chip's buffer failed: the chip keeps its earlier values "
    "there. Do it again.";
// ToldStep gives this for a ReadRegister, ReadOtp or ReadOtpByte step with any field name, without
// asking whether the field belongs to the curve.
inline const QString kReadCurve =
    "Reading the chip's speed curve failed at %s: the page may not show the curve the chip "
    "holds. Press Refresh on the Speed Curve page.";
inline const QString kReadCurveFields =
    "Reading the chip's speed curve failed: the page may not show the curve the chip holds. "
    "Press Refresh on the Speed Curve page.";
inline const QString kResultTable =
    "Clearing the %s of the self test's result table failed: it may still hold earlier "
    "results. Write the table again.";
inline const QString kOtpMode =
    "Setting the chip's OTP to its %s mode failed: the burn's verify tells whether the OTP "
    "holds the image. Read the OTP to check it.";
inline const QString kModeGroup =
    "Writing the %s settings of the new feedback mode into the chip's buffer failed: the chip "
    "may keep the earlier ones. Choose the mode again.";

// The groups the pages read, by their sync number, and the groups of the fixed settings, by their number.
inline const QStringList kReadGroups{"PWM Mode",        "Waveform",    "PI",           "Hall Interface",
                                     "FG And PWM Pin",  "Soft Start",  "Lead Angle",   "EQ Select",
                                     "Current Protect", "TSD Protect", "Lock Control", "Voltage Protect",
                                     "Other Mode",      "Tools",       "COMM0 Trim",   "COMM1 Trim",
                                     "COMM2 Trim",      "COMM3 Trim"};
// The position in the list is the group's number, so entries may not be reordered, nor one
// inserted before others. The two lists differ from 0 to 7 and agree from 8 to 17: number 2 is PI
// above but PWM Mode here, while 9 is TSD Protect in both. Only this list has a number 18, Space
// Setting.
inline const QStringList kFixedGroups{"Test Mode",       "Speed Curve",    "PWM Mode",     "PI",
                                      "Hall Interface",  "FG And PWM Pin", "Soft Start",   "Lead Angle",
                                      "Current Protect", "TSD Protect",    "Lock Control", "Voltage Protect",
                                      "Other Mode",      "Tools",          "COMM0 Trim",   "COMM1 Trim",
                                      "COMM2 Trim",      "COMM3 Trim",     "Space Setting"};
// The captions of the demo model's fields the tests fail.
inline const QHash<QString, QString> kCaptions{
    {"aSpeedSlope2", "Slope 2"},
    {"aSpeedGain2", "Gain 2"},
    {"aSpeedZoneOffset2", "Zone Offset 2"},
    {"aSpeedCurveOffset2", "Curve Offset 2"},
    {"aSpeedCurveOffset4", "Curve Offset 4"},
    {"aLowSpeedDutyIndex", "LD Duty"},
    {"aSpeedCurveMode", "Speed Curve Mode Select"},
    {"aEnableAutoLeadAngle", "Auto Lead Angle"},
    {"aAutoLeadAngleModeSelect", "Lead Angle Mode"},
    {"aLeadAnglePolarity", "Lead Angle Polarity"},
    {"aAutoLeadAngleChangeMode", "Lead Angle Change Mode"},
    {"aOTPBank", "OTP Bank"},
};

// The wording is copied first because replace changes the string it is called on, and the
// constants must stay as they are. QString::arg would not do here: it fills marks such as %1, not
// %s.
inline QString Named(const QString& wording, const QString& name) {
    return QString(wording).replace("%s", name);
}

// The speed curve's own fields and the lead angle's, as the writes of each name them.
inline bool IsCurveField(const QString& field) {
    // The pattern is anchored at both ends and \d takes exactly one digit: aSpeedSlope2 fits,
    // aSpeedSlope12 does not. aSpeedCurveMode does not fit either, despite its name, so its failed
    // write gets the general kWriteField sentence. Being static, the pattern is compiled once.
    static const QRegularExpression curve(
        "^a(IntpolSpeedCurveDuty\\d|MotorSpeedModeControl|LowSpeedDutyIndex|LowSpeedOffDutyIndex|"
        "HighSpeedDutyIndex|Speed(Slope|Gain|ZoneOffset|CurveOffset)\\d|SpeedUnit|LowDutyMode|HighDutyMode|"
        "LowDutyOffMode1|ZeroDutyMode|FullDutyMode|ZeroDutyOutputValue)$");
    return curve.match(field).hasMatch();
}
// LeadAngle may stand anywhere in the name, so aEnableAutoLeadAngle and aLeadAnglePolarity both
// count; the case must match.
inline bool IsLeadAngleField(const QString& field) {
    return field.contains("LeadAngle");
}
} // namespace told_steps

// The words expected for the step named as its log line names it; a field's caption from captions when
// given, else from the demo model's. Empty for a step these tests know no words of.
inline QString ToldStep(const QString& step, const QHash<QString, QString>& captions = {}) {
    using namespace told_steps;
    // This lookup must come first. "SendHiddenVisibleDefaults(255)" also fits the numbered pattern
    // and would there speak of "the 255 group"; "Set OTP Mode 0" would there be told as the write
    // mode instead of the idle mode.
    if (const auto it = Plain().find(step); it != Plain().end())
        return it.value();
    // Group 1 is the kind of step with its opening parenthesis or space, group 2 the number. The
    // closing parenthesis is optional, because "Read group 9" has none while "Reset Result
    // Table(1)" has one.
    static const QRegularExpression numbered(
        "^(SendHiddenVisibleDefaults\\(|Read group |Reset Result Table\\(|"
        "Set OTP Mode )(\\d+)\\)?$");
    // The space after the verb makes ReadOtpByte match although ReadOtp stands before it in the
    // list. The field name must start with a lower-case a and hold only word characters up to the
    // end, so a caption with a space or a colon in it falls through to the code below.
    static const QRegularExpression field("^(Write|ReadRegister|ReadOtp|ReadOtpByte) (a\\w+)$");
    if (const auto m = numbered.match(step); m.hasMatch()) {
        const int n = m.captured(2).toInt();
        const QString kind = m.captured(1);
        // A number past the end of the list is used as the name itself: 40 would give "the 40
        // group". It cannot be negative, since the pattern allows no sign.
        if (kind.startsWith("SendHidden"))
            return Named(kFixedDefaultsGroup, kFixedGroups.value(n, QString::number(n)));
        if (kind.startsWith("Read group"))
            return Named(kReadGroup, kReadGroups.value(n, QString::number(n)));
        // "Reset Result Table(0)" is the first half; any other number is told as the second.
        if (kind.startsWith("Reset"))
            return Named(kResultTable, n == 0 ? "first half" : "second half");
        // "Set OTP Mode 5" is told as the bank test and other numbers as write; "Set OTP Mode 0"
        // does not get here, as the exact table has it.
        return Named(kOtpMode, n == 5 ? "bank test" : "write");
    }
    if (const auto m = field.match(step); m.hasMatch()) {
        const QString name = m.captured(2);
        // A caption passed in wins over the demo model's, field by field, so a test may give just
        // the ones that differ. A field in neither table has an empty caption, which leaves a gap
        // in the sentence, so a new field needs its caption in one of them.
        const QString caption = captions.value(name, kCaptions.value(name));
        if (m.captured(1) != "Write")
            return Named(kReadCurve, caption);
        // No name in the curve's pattern contains LeadAngle, so this check and the next exclude
        // each other; the general sentence has to stay last.
        if (IsCurveField(name))
            return Named(kWriteCurveField, caption);
        if (IsLeadAngleField(name))
            return Named(kWriteLeadAngle, caption);
        return Named(kWriteField, caption);
    }
    // A field outside the register window is logged by its caption.
    if (step.startsWith("Write ") && step != "Write IC Buffer") {
        // Six characters are cut, the length of "Write " with its space. "Write Motor Poles :"
        // becomes "Motor Poles :" here, the loop takes the colon off, and the last trimmed removes
        // the space that stood before it.
        QString caption = step.mid(6).trimmed();
        while (caption.endsWith(':'))
            caption.chop(1);
        return Named(kWriteField, caption.trimmed());
    }
    // These names have no space after Write and no number, so none of the patterns above takes
    // them. WriteFeedbackModeDefaults, for one, gives "Writing the default settings of the new
    // feedback mode".
    if (step == "WritePiGroupToBuffer")
        return Named(kModeGroup, "PI");
    if (step == "WriteCurrentProtectGroupToBuffer")
        return Named(kModeGroup, "Current Protect");
    if (step == "WriteFeedbackModeDefaults")
        return Named(kModeGroup, "default");
    // Check the result for emptiness before searching for it in a shown message: every string
    // contains the empty one, so an unknown step would seem to be told correctly.
    return {};
}
