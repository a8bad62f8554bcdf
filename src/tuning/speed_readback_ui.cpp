/*
 * Shows the motor's speed against its target, once or as a running average, and converts between
 * duty and target in the curve page's two entry edits. A click runs ReadBackSpeed or
 * StartOrStopAverage; the latter sets up the average in the shared tuning state and sets its job
 * bit, and AverageSpeedStep then takes one reading at a time until the job ends, passing finished
 * averages to ShowAverage. The readings come from SpeedCommand, where -1 stands for a failed one.
 * The entry handlers gather the page's values in EntryContext and leave the arithmetic to
 * DutyEntryToTarget and TargetEntryToDuty.
 */
#include "tuning/speed_readback_ui.h"

#include "base/caption_text_ui.h"
#include "base/design_table_ui.h"
#include "base/device_operation.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/number_edit_ui.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/stopwatch.h"
#include "base/text_utils.h"
#include "chip/chip_state.h"
#include "chip/speed_command.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "tuning/bg_thread.h"
#include "tuning/job_steps.h"
#include "tuning/real_monitor_form.h"
#include "tuning/speed_curve_points.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/speed_readback.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {
// A page may lack the edit, so a null pointer is skipped here and the callers need no check of
// their own.
void SetEditText(QLineEdit* edit, const QString& text) {
    if (edit)
        edit->setText(text);
}

// A missing edit reads the same as an empty one.
QString EditText(const QLineEdit* edit) {
    return edit ? edit->text() : QString();
}

void FocusMonitorGroup(const SpeedReadbackControls& page) {
    if (page.gb_monitor)
        page.gb_monitor->setFocus();
}

void Warn(const char* key, const char* text) {
    ShowWarning(MessageTexts().warning, MessageText(key, text));
}

// The speed-change test's command A target on the monitor window: the target in PWM mode and open
// loop. Empty while the monitor has no such edit.
QString CommandATargetText() {
    // The edit is looked up at each call and its pointer is not kept, as the monitor window can
    // come and go between two readings.
    auto* edit =
        RealMonitorWindow() ? FindCtl<QLineEdit>(RealMonitorWindow(), "edit_target_cmd_a_rpm") : nullptr;
    return edit ? edit->text() : QString();
}

// Compares the combo's item position with the open-loop code of the definition, so the wording of
// the items does not matter.
bool OpenLoopSelected(const SpeedCurveConstants& k) {
    return FixedControl("cb_cOpenLoopSpeedControl").ItemIndex == k.openCode;
}

// Both values arrive as finished text, so that "NA" can stand where no ratio exists.
void ShowSpeedAndRatio(const SpeedReadbackControls& page, const QString& speeds, const QString& ratio) {
    SetEditText(page.edit_current_target_speed, speeds);
    SetEditText(page.edit_error_ratio, ratio);
}

// Cuts the fraction instead of rounding: 1499.9 gives "1499". Going through an integer also keeps
// large values out of exponent notation.
QString Whole(double value) {
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

// Takes one reading and shows "speed/target" with the error ratio. PWM mode takes its target from
// the monitor window, closed loop from the chip, and open loop from the monitor window again,
// after checking the speed against the chip's value.
void ReadBackSpeed(const SpeedReadbackControls& page) {
    LogLine("Start CheckSpeedCurveParameterReady()");
    // Without curve points nothing is read and the edits keep their text.
    if (!HasSpeedCurvePoints())
        return;
    const SpeedCurveConstants k = SpeedCurveConstantsFromDef();
    if (Tuning().PwmModeFlag) {
        const double c = SpeedCommand(1, 0, SpeedScaleOf(Definitions().FixedControls, Chip()));
        if (c == -1) {
            Warn("read_back_speed_ng_01", "Read PWM Command Fail!");
        } else {
            const QString targetText = CommandATargetText();
            const double t = targetText.isEmpty() ? 0 : StrToFloat(targetText);
            // A target of 0 would be the divisor of the ratio, so it is shown as "NA". With a
            // target of 1500 and a reading of 1480.6 the edits get "1480/1500" and "1.3".
            if (t == 0)
                ShowSpeedAndRatio(page, Whole(c) + "/NA", "NA");
            else
                ShowSpeedAndRatio(page, Whole(c) + "/" + GeneralFloatText(t),
                                  ErrorRatioText(RelativeSpeedError(c, t)));
        }
        FocusMonitorGroup(page);
        return;
    }
    LogLine(MessageText("btn_duty_pwm_mode0", "Duty Mode"));
    // Both start as failed, so a read that is skipped or goes wrong ends in one of the warnings
    // below.
    double t = -1;
    double c = -1;
    {
        // Target and speed of one chip: an adapter removed or arriving between the reads fails the rest,
        // rather than showing one chip's speed over another's target.
        const DeviceOperation reading;
        t = SpeedCommand(3, 0, SpeedScaleOf(Definitions().FixedControls, Chip()));
        LogLine("dTargetRPM=" + GeneralFloatText(t));
        // A failed target makes the speed useless, so the second command is not sent.
        if (t != -1) {
            LogLine("Get Current RPM");
            c = SpeedCommand(2, 0, SpeedScaleOf(Definitions().FixedControls, Chip()));
            LogLine("dCurrentRPM=" + GeneralFloatText(c));
        }
    }
    // The failures are reported after the block above has closed, so the device operation is no
    // longer held while a warning is shown.
    if (t == -1) {
        Warn("read_back_speed_ng_02", "Get Target RPM Command Fail!");
        FocusMonitorGroup(page);
        return;
    }
    if (c == -1) {
        Warn("read_back_speed_ng_03", "Get Current RPM Command Fail!");
        FocusMonitorGroup(page);
        return;
    }
    if (!OpenLoopSelected(k)) {
        // A chip that reports no target has no ratio to show.
        if (t == 0) {
            ShowSpeedAndRatio(page, Whole(c) + "/0", "NA");
            FocusMonitorGroup(page);
            return;
        }
        const float r = RelativeSpeedError(c, t);
        // The ratio is a fraction, so 100 means 10000 percent: with a target of 10, a speed of
        // 1020 gives 101. Such a reading is dropped and the edits keep what they showed.
        if (r > 100)
            return;
        ShowSpeedAndRatio(page, Whole(c) + "/" + Whole(t), ErrorRatioText(r));
    } else {
        // In open loop the chip's target serves just this plausibility check; the target shown
        // comes from the monitor window. The test for 0 keeps the division out.
        if (t != 0 && RelativeSpeedError(c, t) > 100)
            return;
        const QString targetText = CommandATargetText();
        if (targetText.isEmpty() || StrToInt(targetText) == 0) {
            ShowSpeedAndRatio(page, Whole(c) + "/NA", "NA");
        } else {
            const double target = StrToFloat(targetText);
            const double whole = std::trunc(c);
            float r = 0;
            // Below the target the reading's fraction is cut first: target 1500 and speed 1470.8
            // give (1500 - 1470) / 1500 = 0.02. At or above it the full reading counts: 1530 gives
            // 30 / 1500 = 0.02. Either way the ratio is not negative for a positive target.
            if (target > c)
                r = static_cast<float>((StrToInt(targetText) - whole) / StrToInt(targetText));
            else
                r = static_cast<float>((c - target) / target);
            LogLine("fRatio=>" + GeneralFloatText(r));
            ShowSpeedAndRatio(page, Whole(c) + "/" + targetText, ErrorRatioText(r));
        }
    }
    FocusMonitorGroup(page);
}

// One button both starts and stops the job, told apart by the job mask: another job's bit refuses
// the click, the own bit stops, and 0 starts. The bit is set last, so each early return on a bad
// target leaves no job running.
void StartOrStopAverage(const SpeedReadbackControls& page) {
    TuningState& t = Tuning();
    // Past this check the mask is either 0 or exactly the average's own bit.
    if (t.JobMask != 0 && t.JobMask != JobBit::AverageSpeed) {
        Warn("thread_another_cmd_is_running", "Another Request Is Running, Please Stop It!");
        FocusMonitorGroup(page);
        return;
    }
    if (t.JobMask & JobBit::AverageSpeed) {
        // Stopping just takes the bit away. A half-filled sum may stay behind, since the next
        // start clears Count and Sum.
        t.JobMask &= static_cast<uint8_t>(~JobBit::AverageSpeed);
        FocusMonitorGroup(page);
        return;
    }
    AverageSpeedState& avg = t.AverageSpeed;
    // The adapter is noted before the target is read, so that a change during that read already
    // counts against the job's readings.
    avg.Adapter.Begin();
    avg.Count = 0;
    avg.Sum = 0;
    StopwatchStart(avg.Stopwatch);
    StopwatchStart(t.CaptionStopwatch);
    const SpeedCurveConstants k = SpeedCurveConstantsFromDef();
    const QString targetText = CommandATargetText();
    double target = 0;
    if (t.PwmModeFlag) {
        target = targetText.isEmpty() ? 0 : StrToFloat(targetText);
        // PWM mode insists on a target, whereas open loop accepts 0 and later shows its averages
        // with "NA".
        if (target == 0) {
            Warn("read_back_speed_ng_02", "Get Target RPM Fail!");
            return;
        }
    } else if (OpenLoopSelected(k)) {
        target = targetText.isEmpty() ? 0 : StrToFloat(targetText);
    } else {
        const DeviceOperation reading;
        target = SpeedCommand(3, 0, SpeedScaleOf(Definitions().FixedControls, Chip()));
    }
    // Open loop takes an empty edit as 0, so an empty target does not end here; a failed command
    // in closed loop does.
    if (target == -1) {
        Warn("read_back_speed_ng_02", "Get Target RPM Fail!");
        return;
    }
    avg.Target = target;
    // 0 marks that no reading was taken yet. In PWM mode the first one becomes the yardstick for
    // unreasonable readings, so a value left from an earlier run must not survive.
    avg.FirstReading = 0;
    // The thread is resumed for the first job; without a thread object the bit is still set.
    if (t.JobMask == 0 && t.Thread)
        t.Thread->Resume();
    t.JobMask |= JobBit::AverageSpeed;
    FocusMonitorGroup(page);
}

// Shows one completed average against the target fixed at the start of the job, so the ratio does
// not move with a target typed later.
void ShowAverage(const SpeedReadbackControls& page, uint32_t average) {
    const AverageSpeedState& avg = Tuning().AverageSpeed;
    if (avg.Target == 0) {
        ShowSpeedAndRatio(page, QString::number(average) + "/NA", "NA");
    } else {
        // The average is a whole number, so a target that differs by its fraction alone counts as
        // met: target 100.7 with average 100 gives 0, not 0.7 percent.
        const float r = std::trunc(avg.Target) == average ? 0.0f : RelativeSpeedError(average, avg.Target);
        QString target;
        if (Tuning().PwmModeFlag)
            target = GeneralFloatText(avg.Target);
        else if (OpenLoopSelected(SpeedCurveConstantsFromDef()))
            target = CommandATargetText();
        else
            target = Whole(avg.Target);
        ShowSpeedAndRatio(page, QString::number(average) + "/" + target, ErrorRatioText(r));
    }
    LogLine("AVG_RPM==>" + QString::number(average));
}

// Collects what the conversions need into one value: the settings from the definition's controls,
// not from the page's widgets, and the zones, points and steps of the computed curve. It is built
// anew for each entry, so a changed setting takes effect at the next one.
SpeedEntryContext EntryContext() {
    const auto& controls = Definitions().FixedControls;
    SpeedEntryContext c;
    c.k = SpeedCurveConstantsFromDef();
    c.loopIndex = controls.value("cb_cOpenLoopSpeedControl").ItemIndex;
    c.curveModeIndex = controls.value("cb_speed_curve_mode").ItemIndex;
    // The item's text is itself the pole number, so the text is parsed and not the index.
    c.pole = static_cast<uint32_t>(StrToInt(controls.value("cb_vDefaultMotorPoleNum").CurrentText()));
    c.ld = StrToFloat(controls.value("edit_aLowSpeedDutyIndex").Caption);
    c.ldOff = StrToFloat(controls.value("edit_aLowSpeedOffDutyIndex").Caption);
    c.hd = StrToFloat(controls.value("edit_aHighSpeedDutyIndex").Caption);
    // The low and high duty modes are recognised by a word in the item text, so rewording those
    // items changes the conversion.
    c.lowDutyStop = controls.value("cb_aLowDutyMode").CurrentText().contains("Stop");
    c.highDutyKeep = controls.value("cb_aHighDutyMode").CurrentText().contains("Keep");
    // The open-loop output is a percent; the chart's left axis shows no more than that.
    c.chartMaxLeft = 100;
    c.zones = Chip().ZoneResults;
    c.asicPoints = Tuning().AsicPoints;
    c.zoneSteps = Tuning().ZoneStepTable;
    return c;
}
// The fields the speed entry reads: the one left, then the duty limits the conversion takes.
std::vector<const QLineEdit*> EntryFields(const QLineEdit* entry) {
    // The three limits are those EntryContext reads as ld, ldOff and hd; another edit used there
    // has to be listed here too.
    const SpeedCurveControls& curve = SpeedCurvePage();
    return {entry, curve.edit_aLowSpeedDutyIndex, curve.edit_aLowSpeedOffDutyIndex,
            curve.edit_aHighSpeedDutyIndex};
}
} // namespace

// One step of the average job: waits until the next reading is due, takes it, and shows the
// average when it completes 20. It returns false when a reading was dropped or failed, true
// otherwise, also when it was too early to read.
bool AverageSpeedStep() {
    TuningState& t = Tuning();
    AverageSpeedState& avg = t.AverageSpeed;
    // Readings are spaced by at least 50 on the stopwatch, so a shown average spans 20 such gaps
    // or more.
    if (StopwatchElapsed(avg.Stopwatch) <= 49)
        return true;
    const bool pwm = t.PwmModeFlag != 0;
    // A reading from another adapter than the job started on would be averaged against this chip's
    // target: it counts as failed, whether the adapter changed before the reading or during it.
    double reading = -1;
    // This check keeps the command from a changed adapter; the one after it catches a change while
    // the command ran.
    if (!avg.Adapter.Changed())
        reading = SpeedCommand(pwm ? 1 : 2, 0, SpeedScaleOf(Definitions().FixedControls, Chip()));
    if (avg.Adapter.Changed())
        reading = -1;
    const AverageReadingOutcome outcome = TakeAverageReading(avg, pwm, reading);
    // The value did not enter the average, and the job bit stays set, so a later step reads again.
    // With a first reading of 1500, a value of 3000 or more ends here.
    if (outcome.kind == AverageReadingOutcome::Unreasonable) {
        StopwatchStart(avg.Stopwatch);
        return false;
    }
    const SpeedReadbackControls& page = SpeedReadbackPage();
    // Shown before the failure is handled, because a failed reading is counted too and may be the
    // one that completes 20.
    if (outcome.average)
        ShowAverage(page, *outcome.average);
    if (outcome.kind == AverageReadingOutcome::Failed) {
        if (QPushButton* button = page.btn_read_back_speed_avg)
            SetCaption(button, MessageText("btn_read_back_speed_avg0", "Average Speed"));
        // Clears the whole mask, not just the own bit, and does so before the warning, so the job
        // is already over while the message is shown.
        t.JobMask = 0;
        if (pwm)
            Warn("read_back_speed_ng_01", "Read PWM Command Fail!");
        else
            Warn("read_back_speed_ng_03", "Get Current RPM Command Fail!");
        return false;
    }
    // Restarted after the command, so the time a reading takes comes on top of the gap.
    StopwatchStart(avg.Stopwatch);
    return true;
}

void btn_read_back_speedClick(const SpeedReadbackControls& page) {
    RunAtEdge([&page] { ReadBackSpeed(page); });
}

void btn_read_back_speed_avgClick(const SpeedReadbackControls& page) {
    RunAtEdge([&page] { StartOrStopAverage(page); });
}

// Converts the typed duty into the target of the curve and writes it to the other edit. Without
// curve points, or with a duty out of range, the other edit stays as it is.
void edit_g_input_pwm_dutyExit(const SpeedReadbackControls& page) {
    RunFieldsAtEdge(EntryFields(page.edit_g_input_pwm_duty), [&page] {
        if (!HasSpeedCurvePoints() || RefuseOutOfRange({page.edit_g_input_pwm_duty}))
            return;
        const double duty = StrToFloat(EditText(page.edit_g_input_pwm_duty));
        // setText does not emit editingFinished, so filling the other edit does not start the
        // reverse conversion.
        SetEditText(page.edit_g_control_speed_rpm, GeneralFloatText(DutyEntryToTarget(EntryContext(), duty)));
    });
}

// The reverse way, from target to duty. NoResult matches neither branch below and leaves both
// edits alone.
void edit_g_control_speed_rpmExit(const SpeedReadbackControls& page) {
    RunFieldsAtEdge(EntryFields(page.edit_g_control_speed_rpm), [&page] {
        if (!HasSpeedCurvePoints() || RefuseOutOfRange({page.edit_g_control_speed_rpm}))
            return;
        const double speed = StrToFloat(EditText(page.edit_g_control_speed_rpm));
        const TargetEntryResult r = TargetEntryToDuty(EntryContext(), speed);
        // An open-loop output above 100 is corrected in the edit it was typed in, and the duty is
        // not touched.
        if (r.kind == TargetEntryResult::CapSpeed)
            SetEditText(page.edit_g_control_speed_rpm, "100");
        else if (r.kind == TargetEntryResult::Duty)
            SetEditText(page.edit_g_input_pwm_duty, GeneralFloatText(r.duty));
    });
}

// Wires the page once its controls are bound. The buttons and both entry edits must exist, as they
// are used here without a null check. The lambdas hold their own copy of the struct, so they do
// not depend on the lifetime of the argument.
void ConnectSpeedReadback(const SpeedReadbackControls& page) {
    // With the root as context, Qt drops these connections when the window is destroyed.
    QObject* context = page.root;
    QObject::connect(page.btn_read_back_speed, &QAbstractButton::clicked, context,
                     [page] { btn_read_back_speedClick(page); });
    QObject::connect(page.btn_read_back_speed_avg, &QAbstractButton::clicked, context,
                     [page] { btn_read_back_speed_avgClick(page); });
    // editingFinished comes both when the edit loses the focus and when Enter is pressed in it.
    QObject::connect(page.edit_g_input_pwm_duty, &QLineEdit::editingFinished, context,
                     [page] { edit_g_input_pwm_dutyExit(page); });
    QObject::connect(page.edit_g_control_speed_rpm, &QLineEdit::editingFinished, context,
                     [page] { edit_g_control_speed_rpmExit(page); });
    // Both entries start disabled; their handlers do nothing while there are no curve points.
    page.edit_g_input_pwm_duty->setEnabled(false);
    page.edit_g_control_speed_rpm->setEnabled(false);
    // A duty in percent; a speed in RPM in closed loop, an output duty in open loop.
    SetNumberRange(page.edit_g_input_pwm_duty, {100, 2});
    // One range serves both loops, so an open-loop value above 100 passes it and is capped by the
    // handler instead.
    SetNumberRange(page.edit_g_control_speed_rpm, {kMaxSpeedRpm, 2});
}
