/*
 * Drives the periodic tuning jobs from the bits of one job mask. A tick first blinks the prompt
 * and the button captions by two stopwatches, then runs the measuring steps under one adapter
 * watch and lets the ticker sleep until the next tick is due. Jobs end by clearing the mask: the
 * next tick finds it 0, puts captions and controls back and suspends the ticker.
 */
#include "tuning/job_tick_ui.h"

#include "base/base_state.h"
#include "base/caption_text_ui.h"
#include "base/design_table_ui.h"
#include "base/device_operation.h"
#include "base/message_texts.h"
#include "base/stopwatch.h"
#include "base/trans_form.h"
#include "tuning/bg_thread.h"
#include "tuning/job_steps.h"
#include "tuning/monitor_sampling.h"
#include "tuning/real_monitor_form.h"
#include "tuning/scan_controls_ui.h"
#include "tuning/tuning_controls_ui.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>

namespace {
// The monitor's controls exist only while its form does.
template <class T> T* MonitorControl(const char* name) {
    return RealMonitorWindow() ? FindCtl<T>(RealMonitorWindow(), name) : nullptr;
}

// Hides the global function of the same name and accepts a null button, since the monitor's
// buttons may not exist. The "::" in the body is needed: without it the call would recurse into
// this function.
void SetCaption(QAbstractButton* button, const QString& text) {
    if (button)
        ::SetCaption(button, text);
}

void BlinkPrompt() {
    TiTrans* popup = BuiltTransPopup();
    if (!popup)
        return;
    // The text is blanked only while a busy flag is set, so once none is left the prompt stays
    // readable.
    if (!popup->lbl_PromptMsg->text().isEmpty() && AnyBlinkBusyFlag())
        popup->lbl_PromptMsg->setText(QString());
    else
        popup->lbl_PromptMsg->setText(Base().TransPromptText);
    popup->CentrePrompt();
    StopwatchStart(Base().TransStopwatch);
}

void BlinkCaptions() {
    TuningState& t = Tuning();
    bool blinked = false;
    if (t.JobMask & JobBit::AverageSpeed) {
        if (QPushButton* button = SpeedReadbackPage().btn_read_back_speed_avg)
            SetCaption(button, button->text().isEmpty() ? MessageText("btn_read_back_speed_avg1", "Running")
                                                        : QString());
        blinked = true;
    }
    if (t.JobMask & JobBit::SpeedChange) {
        if (auto* button = MonitorControl<QAbstractButton>("btn_speed_change_cmd")) {
            // The caption itself holds the blink phase: an empty one is filled, a filled one
            // emptied, for example "CMD_A 5", nothing, "CMD_A 4".
            if (button->text().isEmpty())
                button->setText(QString(t.SpeedChange.RunningCmdB ? "CMD_B " : "CMD_A ") +
                                QString::number(t.SpeedChange.CyclesLeft));
            else
                button->setText(QString());
        }
        blinked = true;
    }
    if (t.JobMask & JobBit::DutyScan) {
        if (QPushButton* button = SpeedCurvePage().panel.btn_g_scan) {
            const QString scanText = MessageText("scan_msg", QString());
            if (CaptionOf(button).trimmed() != CaptionShown(scanText))
                SetCaption(button, scanText);
            else
                button->setText(QString::number(static_cast<int>(t.DutyScan.Duty)) + "%");
        }
        blinked = true;
    }
    // Without a blink the stopwatch runs on past its limit, so a job that starts later gets its
    // caption on its first tick.
    if (blinked)
        StopwatchStart(t.CaptionStopwatch);
}

void RestoreAndSuspend() {
    // The blink may have stopped in its empty phase, so the text is written again.
    if (TiTrans* popup = BuiltTransPopup())
        popup->lbl_PromptMsg->setText(Base().TransPromptText);
    const ScanPanelControls& panel = SpeedCurvePage().panel;
    SetCaption(SpeedReadbackPage().btn_read_back_speed_avg,
               MessageText("btn_read_back_speed_avg0", "Average Speed"));
    SetCaption(MonitorControl<QAbstractButton>("btn_speed_change_cmd"),
               MessageText("btn_speed_change_cmd", "Execute"));
    SetCaption(panel.btn_g_scan, MessageText("btn_scan", "Scan(ms)"));
    if (auto* play = MonitorControl<QAbstractButton>("spdbtn_play"))
        play->setChecked(false);
    for (QWidget* w : std::initializer_list<QWidget*>{MonitorControl<QWidget>("edit_sample_time"),
                                                      panel.cb_g_line_select, panel.edit_g_interval_time}) {
        if (w)
            w->setEnabled(true);
    }
    EnableScanControls(true);
    // No message pump here: a click let in now would run its whole operation, boxes and all, inside
    // this tick.
    if (Tuning().Thread && !Tuning().Thread->Suspended())
        Tuning().Thread->Suspend();
}

// While the monitor's sampling is the only job, the ticker sleeps until its next sample is due instead
// of waking every millisecond.
int NextTickGap(const TuningState& t) {
    const MonitorState& m = t.Monitor;
    // An equality test: a second job bit beside sampling brings the gap back to 1.
    if (t.JobMask != JobBit::Sampling || !m.Running)
        return 1;
    return SamplingTickGap(m, StopwatchElapsed(m.Stopwatch));
}
} // namespace

void JobTick() {
    TuningState& t = Tuning();
    if (t.JobMask == 0) {
        RestoreAndSuspend();
        return;
    }
    // The prompt blinks only when no other job bit is set.
    if (t.JobMask == JobBit::PromptBlink && StopwatchElapsed(Base().TransStopwatch) > 509)
        BlinkPrompt();
    if (StopwatchElapsed(t.CaptionStopwatch) > 499)
        BlinkCaptions();
    // The adapter removed or plugged in anew between two commands of a step (the Lite adapter's pause
    // serves the plug events): the tick's remaining commands fail, and its jobs end at their next check.
    const AdapterWatch watch;

    // The average speed runs only as the sole job, while the two below test their bit and also run
    // beside sampling. At most one of the three runs in a tick, the speed change before the duty
    // scan.
    if (t.JobMask == JobBit::AverageSpeed) {
        if (!AverageSpeedStep())
            return;
    } else if (t.JobMask & JobBit::SpeedChange) {
        if (!SpeedChangeStep())
            return;
    } else if (t.JobMask & JobBit::DutyScan) {
        if (!DutyScanStep())
            return;
    }
    if (t.JobMask & JobBit::Sampling)
        SamplingStep();
    // Set after the steps, so it sees the mask they left. A step that returned false skips this
    // and the previous gap stays.
    if (t.Thread)
        t.Thread->SetTickGap(NextTickGap(t));
}
