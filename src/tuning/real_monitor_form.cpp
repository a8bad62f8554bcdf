#include "tuning/real_monitor_form.h"

#include "base/caption_text_ui.h"
#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_texts.h"
#include "base/number_edit_ui.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/stopwatch.h"
#include "base/text_utils.h"
#include "chip/chip_state.h"
#include "chip/speed_command.h"
#include "config/language_ui.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/page_layout_parts_ui.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "tuning/bg_thread.h"
#include "tuning/duty_test_edit_ui.h"
#include "tuning/duty_test_mode.h"
#include "tuning/job_steps.h"
#include "tuning/monitor_plot_ui.h"
#include "tuning/monitor_sampling.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/speed_change_test.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"
#include "tuning/window_placement.h"

#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The design width; the speed-change group may ask for more.
constexpr int kMonitorMinimumWidth = 920;
constexpr int kMonitorMinimumHeight = 820;

// The charts follow the samples at most ten times a second: the eye needs no more.
constexpr int kRedrawMs = 100;

// The design's chart with its placeholder series replaced by the monitor's own: the samples and the
// two cursors.
void FillChart(QChartView* view, const QString& title, const QString& xTitle, const QString& yTitle,
               QValueAxis*& x, QValueAxis*& y,
               std::initializer_list<std::pair<QLineSeries**, std::pair<const char*, QColor>>> series) {
    QChart* chart = view->chart();
    chart->setTitle(title);
    for (QAbstractSeries* placeholder : chart->series()) {
        chart->removeSeries(placeholder);
        delete placeholder;
    }
    x = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0));
    y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    x->setTitleText(xTitle);
    y->setTitleText(yTitle);
    for (const auto& [slot, look] : series) {
        auto* line = new QLineSeries;
        line->setName(look.first);
        line->setPointsVisible(false);
        chart->addSeries(line);
        // After adding: the chart's theme colours a series whose pen is still black, which a black
        // cursor's would be if set before.
        line->setColor(look.second);
        line->attachAxis(x);
        line->attachAxis(y);
        *slot = line;
    }
}

// A control of the main window's pages, while the window exists.
template <class T> T* MainControl(const char* name) {
    return Frame().window ? FindCtl<T>(Frame().window, name) : nullptr;
}

void SetAxes(QValueAxis* x, QValueAxis* y, const MonitorAxes& axes) {
    x->setRange(axes.xMin, axes.xMax);
    y->setRange(axes.yMin, axes.yMax);
}

// The bottom axes count samples; their title gives the time one sample stands for.
QString SampleAxisTitle(int periodMs) {
    return QString("Sample (1 = %1 ms)").arg(periodMs);
}

// Wide enough for the widest text of its kind: a read-only field does not scroll, so a text wider than
// the field is cut.
void FitEditTo(QLineEdit* edit, const QString& widest) {
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    const QMargins margins = edit->textMargins();
    // QLineEdit keeps two pixels either side of its text besides the frame and the text margins.
    const int text = edit->fontMetrics().horizontalAdvance(widest) + 4 + margins.left() + margins.right() + 2;
    const QSize need =
        edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(text, edit->height()), edit);
    edit->resize(std::max(edit->width(), need.width()), edit->height());
}

// While sampling runs the plots draw the bottom axes alone; the charts' own bottom axes take the range
// when it stops, for the cursors and the clicks that place them.
bool SamplingRuns() {
    return Tuning().Monitor.Running && (Tuning().JobMask & JobBit::Sampling);
}

int SamplePeriodText(const TiRealMonitor* w) {
    return StrToIntDef(w->edit_sample_time->text(), 0);
}

void StopSampling(TiRealMonitor* w) {
    MonitorState& m = Tuning().Monitor;
    m.Running = 0;
    m.LogTicks = 0;
    m.LogFlag = 0;
    w->edit_sample_time->setEnabled(true);
    w->spdbtn_play->setChecked(false);
    Tuning().JobMask &= static_cast<uint8_t>(~JobBit::Sampling);
}

// Opens one log file for a start: false when the start is to be abandoned. A file that cannot be
// written stops that log with a warning; the sampling goes on without it.
bool OpenMonitorLog(TiRealMonitor* w, QLineEdit* edit, QString& logName, const QString& header) {
    const QString name = edit->text();
    if (!name.isEmpty() && FileIsReadable(name)) {
        if (!ConfirmOverwrite(DialogButton::No)) {
            edit->clear();
            StopSampling(w);
            return false;
        }
        QFile::remove(name);
    }
    logName = name;
    if (name.isEmpty() || !IsGood(AppendLogLine(name, header))) {
        logName.clear();
        ShowWarning(MessageTexts().warning,
                    MessageText("msg_log_file_open_fail", "Log File Cannot Be Opened, Logging Stopped!") +
                        "\n" + name);
    }
    return true;
}

void DrawCursor(TiRealMonitor* w, bool cursorA, int x, bool fromClick) {
    MonitorState& m = Tuning().Monitor;
    QLineSeries* speed = cursorA ? w->Series3 : w->Series4;
    QLineSeries* eq = cursorA ? w->Series5 : w->Series6;
    const double bottom = fromClick ? 0.0 : m.SpeedAxes.yMin;
    speed->replace({QPointF(x, bottom), QPointF(x, m.SpeedAxes.yMax)});
    // A clicked cursor B keeps A's blue at its foot, so that the click point stands out; a cursor moved
    // by the arrows is one colour throughout.
    speed->clearPointsConfiguration();
    if (!cursorA && fromClick)
        speed->setPointConfiguration(0, QXYSeries::PointConfiguration::Color, QColor(Qt::blue));
    if (Tuning().PwmModeFlag == 0 || !fromClick)
        eq->replace({QPointF(x, m.EqAxes.yMin), QPointF(x, m.EqAxes.yMax)});
    (cursorA ? m.Cursors.a : m.Cursors.b) = x;
    if (const auto ms = MeasuredTime(m.Cursors, SamplePeriodText(w)))
        w->edit_measure_time->setText(QString::number(*ms));
}

bool RefuseWhileSampling(const TiRealMonitor* w) {
    if (!w->spdbtn_play->isChecked())
        return false;
    ShowWarning(MessageTexts().warning,
                MessageText("msg_stop_before_measure", "Before Measure, Please Stop Monitoring."));
    return true;
}

void LogBoxClicked(QCheckBox* box, QLineEdit* edit, QWidget* focus) {
    focus->setFocus();
    if (!box->isChecked())
        return;
    if (edit->text().isEmpty()) {
        box->setChecked(false);
        ShowWarning(MessageTexts().warning,
                    MessageText("save_scan_log_msg_01", "Select Save File Name First!"));
        return;
    }
    if (FileIsReadable(edit->text())) {
        if (!ConfirmOverwrite(DialogButton::No)) {
            edit->clear();
            box->setChecked(false);
            return;
        }
        QFile::remove(edit->text());
    }
}

// FilterKey modes of the group's edits: duties and criteria take a dot, speeds and times whole numbers.
// The cycle edit takes any key.
class SpeedChangeKeyFilter : public QObject {
public:
    SpeedChangeKeyFilter(QObject* parent, uint8_t mode) : QObject(parent), mode_(mode) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        // Only typed text is checked: the keys that edit (Delete, Ctrl+A, the clipboard keys) pass.
        return TypesRefusedText(static_cast<QKeyEvent*>(event), FilterKeyMode(mode_));
    }

private:
    uint8_t mode_;
};

void FilterKeys(std::initializer_list<QLineEdit*> edits, uint8_t mode) {
    for (QLineEdit* edit : edits)
        edit->installEventFilter(new SpeedChangeKeyFilter(edit, mode));
}

// The window's design. The speed-change rows are placed by LayoutSpeedChangeGroup, which sizes their
// captions to the language's texts; their rows give the tops and the edits' sizes. The builder makes no
// tool buttons: the window makes its three and their rows adopt them.
const DesignRow kMonitorDesign[] = {
    {DesignKind::Group, "gb_speed_change_test", "", 16, 8, 860, 116, "Speed Change Test(Open Loop)"},
    {DesignKind::Label, "lbl_cmd_a", "gb_speed_change_test", 8, 28, 0, 0, "Input Duty CMD A:"},
    {DesignKind::Edit, "edit_cmd_a_duty", "gb_speed_change_test", 0, 26, 40, 22},
    {DesignKind::Label, "lbl_cmd_a_unit", "gb_speed_change_test", 0, 28, 0, 0, "%"},
    {DesignKind::Label, "lbl_target_cmd_a", "gb_speed_change_test", 0, 28, 0, 0, "Target:"},
    {DesignKind::Edit, "edit_target_cmd_a_rpm", "gb_speed_change_test", 0, 26, 50, 22},
    {DesignKind::Label, "lbl_target_cmd_a_rpm_unit", "gb_speed_change_test", 0, 28, 0, 0, "RPM"},
    {DesignKind::Label, "lbl_cmd_a_criteria", "gb_speed_change_test", 0, 28, 0, 0, "Criteria:"},
    {DesignKind::Edit, "edit_cmd_a_criteria", "gb_speed_change_test", 0, 26, 32, 22},
    {DesignKind::Label, "lbl_cmd_a_criteria_unit", "gb_speed_change_test", 0, 28, 0, 0, "%"},
    {DesignKind::Label, "lbl_readback_cmd_a", "gb_speed_change_test", 0, 28, 0, 0, "Read Back:"},
    {DesignKind::Edit, "edit_readback_cmd_a", "gb_speed_change_test", 0, 24, 100, 22, "", false, false, true},
    {DesignKind::Label, "lbl_readback_rpm_cmd_a", "gb_speed_change_test", 0, 28, 0, 0, "RPM"},
    {DesignKind::Label, "lbl_pass_fail_count_cmd_a", "gb_speed_change_test", 0, 28, 0, 0, "PASS/FAIL:"},
    {DesignKind::Edit, "edit_pass_fail_cmd_a", "gb_speed_change_test", 0, 24, 48, 22, "", false, false, true},
    {DesignKind::Label, "lbl_cmd_b", "gb_speed_change_test", 8, 56, 0, 0, "Input Duty CMD B:"},
    {DesignKind::Edit, "edit_cmd_b_duty", "gb_speed_change_test", 0, 54, 40, 22},
    {DesignKind::Label, "lbl_cmd_b_unit", "gb_speed_change_test", 0, 56, 0, 0, "%"},
    {DesignKind::Label, "lbl_target_cmd_b", "gb_speed_change_test", 0, 56, 0, 0, "Target:"},
    {DesignKind::Edit, "edit_target_cmd_b_rpm", "gb_speed_change_test", 0, 54, 50, 22},
    {DesignKind::Label, "lbl_target_cmd_b_rpm_unit", "gb_speed_change_test", 0, 56, 0, 0, "RPM"},
    {DesignKind::Label, "lbl_cmd_b_criteria", "gb_speed_change_test", 0, 56, 0, 0, "Criteria:"},
    {DesignKind::Edit, "edit_cmd_b_criteria", "gb_speed_change_test", 0, 54, 32, 22},
    {DesignKind::Label, "lbl_cmd_b_criteria_unit", "gb_speed_change_test", 0, 56, 0, 0, "%"},
    {DesignKind::Label, "lbl_readback_cmd_b", "gb_speed_change_test", 0, 56, 0, 0, "Read Back:"},
    {DesignKind::Edit, "edit_readback_cmd_b", "gb_speed_change_test", 0, 52, 100, 22, "", false, false, true},
    {DesignKind::Label, "lbl_readback_rpm_cmd_b", "gb_speed_change_test", 0, 56, 0, 0, "RPM"},
    {DesignKind::Label, "lbl_pass_fail_count_cmd_b", "gb_speed_change_test", 0, 56, 0, 0, "PASS/FAIL:"},
    {DesignKind::Edit, "edit_pass_fail_cmd_b", "gb_speed_change_test", 0, 52, 48, 22, "", false, false, true},
    {DesignKind::Label, "lbl_t_cmd_a", "gb_speed_change_test", 8, 84, 0, 0, "Time(CMD A/B):"},
    {DesignKind::Edit, "edit_time_cmd_a", "gb_speed_change_test", 0, 82, 46, 22, "5000"},
    {DesignKind::Label, "lbl_cmd_slash", "gb_speed_change_test", 0, 84, 0, 0, "/"},
    {DesignKind::Edit, "edit_time_cmd_b", "gb_speed_change_test", 0, 82, 46, 22, "5000"},
    {DesignKind::Label, "lbl_time_cmd_unit", "gb_speed_change_test", 0, 84, 0, 0, "ms"},
    {DesignKind::Label, "lbl_kick_cycle_time", "gb_speed_change_test", 0, 84, 0, 0, "Kick Start Cycle:"},
    {DesignKind::Edit, "edit_kick_cycle_time", "gb_speed_change_test", 0, 82, 40, 22, "10"},
    {DesignKind::Check, "chkbox_power_sw", "gb_speed_change_test", 0, 84, 0, 0, "Power SW, Delay"},
    {DesignKind::Edit, "edit_power_delay", "gb_speed_change_test", 0, 82, 46, 22, "250"},
    {DesignKind::Label, "lbl_power_delay_unit", "gb_speed_change_test", 0, 84, 0, 0, "ms"},
    {DesignKind::Button, "btn_speed_change_cmd", "gb_speed_change_test", 0, 82, 100, 26, "Execute"},
    {DesignKind::Group, "gb_graph", "", 16, 130, 860, 614},
    {DesignKind::Label, "lbl_sample_time", "gb_graph", 10, 24, 150, 22, "Sampling Time(ms)"},
    {DesignKind::Edit, "edit_sample_time", "gb_graph", 167, 22, 60, 24, "50"},
    {DesignKind::Button, "spdbtn_play", "gb_graph", 234, 20, 32, 28, "", false, true},
    {DesignKind::Group, "gb_measure", "gb_graph", 276, 6, 300, 50, "Measure"},
    {DesignKind::Radio, "rb_point_a", "gb_measure", 8, 24, 140, 22, "PointA(Blue)"},
    {DesignKind::Radio, "rb_point_b", "gb_measure", 150, 24, 146, 22, "PointB(Black)"},
    {DesignKind::Button, "spdbtn_left", "gb_graph", 580, 20, 28, 28, "", false, true},
    {DesignKind::Button, "spdbtn_right", "gb_graph", 607, 20, 28, 28, "", false, true},
    {DesignKind::Edit, "edit_measure_time", "gb_graph", 644, 22, 80, 24, "", false, false, true},
    {DesignKind::Label, "lbl_unit", "gb_graph", 726, 24, 40, 22, "(ms)"},
    {DesignKind::Chart, "chart_speed", "gb_graph", 8, 60, 844, 240},
    {DesignKind::Chart, "chart_eq", "gb_graph", 8, 340, 844, 240},
    {DesignKind::Check, "chkbox_save_rpm", "gb_graph", 24, 309, 160, 22, "Save RPM To File"},
    {DesignKind::Edit, "edit_save_rpm", "gb_graph", 184, 307, 500, 24},
    {DesignKind::Button, "btn_select_save_rpm", "gb_graph", 688, 305, 30, 26, "..."},
    {DesignKind::Check, "chkbox_save_eq", "gb_graph", 24, 589, 160, 22, "Save EQ To File"},
    {DesignKind::Edit, "edit_save_eq", "gb_graph", 184, 587, 500, 24},
    {DesignKind::Button, "btn_select_save_eq", "gb_graph", 688, 585, 30, 26, "..."},
};

// Puts a control at left x and the given top; returns its right edge. Labels and check boxes take the
// width of their caption, which the language file may have changed since they were made.
int Place(QWidget* control, int x, int top) {
    if (qobject_cast<QLabel*>(control) || qobject_cast<QCheckBox*>(control))
        control->adjustSize();
    control->move(x, top);
    return x + control->width();
}

QWidget* GroupControl(const TiRealMonitor* w, const QString& name) {
    return w->gb_speed_change_test->findChild<QWidget*>(name);
}

// The speed-change rows lie 28 pixels apart in a group of the design's height.
constexpr int kSpeedChangeRowPitch = 28;
constexpr int kSpeedChangeGroupHeight = 116;
// Room right of the group's last control and right of the group, as the window leaves it.
constexpr int kSpeedChangeRightRoom = 10 + 30;

// One control of a run: the room before it and its top in the row's first line.
struct FlowStep {
    QWidget* control;
    int gap;
    int top;
};

// Lays the speed-change rows out left to right in runs that stay together (a caption with its edit and
// unit). Where a run would reach past the limit, it starts a new line one row lower, under the row's first
// edit, and every row below moves down as far: on a screen narrower than the rows (a high display scale)
// the pass/fail counts and "Execute" stay in view rather than past the window's right edge.
class RowFlow {
public:
    explicit RowFlow(int limit) : limit_(limit) {}

    void StartRow() {
        x_ = 0;
        lineStarted_ = false;
    }
    // Where a wrapped line of the row starts.
    void SetIndent(int indent) { indent_ = indent; }
    void Run(std::initializer_list<FlowStep> steps) {
        int width = 0;
        for (const FlowStep& step : steps) {
            if (qobject_cast<QLabel*>(step.control) || qobject_cast<QCheckBox*>(step.control))
                step.control->adjustSize();
            width += step.gap + step.control->width();
        }
        const int firstGap = steps.begin()->gap;
        if (lineStarted_ && x_ + width > limit_) {
            shift_ += kSpeedChangeRowPitch;
            x_ = indent_ - firstGap;
        }
        for (const FlowStep& step : steps)
            x_ = Place(step.control, x_ + step.gap, step.top + shift_);
        lineStarted_ = true;
    }
    // How far the rows reach below the design's.
    int Shift() const { return shift_; }

private:
    int limit_;
    int x_ = 0;
    int indent_ = 0;
    int shift_ = 0;
    bool lineStarted_ = false;
};

void FlowCommandRow(const TiRealMonitor* w, RowFlow& flow, const QString& s, int labelTop, int editTop,
                    int readTop, bool targets) {
    flow.StartRow();
    QWidget* duty = GroupControl(w, "edit_cmd_" + s + "_duty");
    flow.Run({{GroupControl(w, "lbl_cmd_" + s), 8, labelTop},
              {duty, 9, editTop},
              {GroupControl(w, "lbl_cmd_" + s + "_unit"), 6, labelTop}});
    flow.SetIndent(duty->x());
    for (const QString& name :
         {"lbl_target_cmd_" + s, "edit_target_cmd_" + s + "_rpm", "lbl_target_cmd_" + s + "_rpm_unit"})
        GroupControl(w, name)->setVisible(targets);
    if (targets)
        flow.Run({{GroupControl(w, "lbl_target_cmd_" + s), 12, labelTop},
                  {GroupControl(w, "edit_target_cmd_" + s + "_rpm"), 11, editTop},
                  {GroupControl(w, "lbl_target_cmd_" + s + "_rpm_unit"), 6, labelTop}});
    flow.Run({{GroupControl(w, "lbl_cmd_" + s + "_criteria"), 6, labelTop},
              {GroupControl(w, "edit_cmd_" + s + "_criteria"), 6, editTop},
              {GroupControl(w, "lbl_cmd_" + s + "_criteria_unit"), 6, labelTop}});
    flow.Run({{GroupControl(w, "lbl_readback_cmd_" + s), 12, labelTop},
              {GroupControl(w, "edit_readback_cmd_" + s), 6, readTop},
              {GroupControl(w, "lbl_readback_rpm_cmd_" + s), 4, labelTop},
              {GroupControl(w, "lbl_pass_fail_count_cmd_" + s), 14, labelTop},
              {GroupControl(w, "edit_pass_fail_cmd_" + s), 4, readTop}});
}

// The rows laid out within the limit; how far they reach below the design's.
int FlowSpeedChangeRows(TiRealMonitor* w, int limit, bool targets, bool power) {
    RowFlow flow(limit);
    // The rows start below the group's title, which the window's font makes 20 pixels high.
    FlowCommandRow(w, flow, "a", 28, 26, 24, targets);
    FlowCommandRow(w, flow, "b", 56, 54, 52, targets);
    flow.StartRow();
    // Under the duty edits, unless the language's time caption is the longer one.
    QWidget* timeLabel = GroupControl(w, "lbl_t_cmd_a");
    timeLabel->adjustSize();
    const int timeGap = std::max(w->edit_cmd_a_duty->x() - (8 + timeLabel->width()), 6);
    flow.Run({{timeLabel, 8, 84},
              {w->edit_time_cmd_a, timeGap, 82},
              {GroupControl(w, "lbl_cmd_slash"), 6, 84},
              {w->edit_time_cmd_b, 6, 82},
              {GroupControl(w, "lbl_time_cmd_unit"), 6, 84}});
    flow.SetIndent(w->edit_time_cmd_a->x());
    flow.Run({{GroupControl(w, "lbl_kick_cycle_time"), 18, 84}, {w->edit_kick_cycle_time, 6, 82}});
    QWidget* delayUnit = GroupControl(w, "lbl_power_delay_unit");
    for (QWidget* control :
         {static_cast<QWidget*>(w->chkbox_power_sw), static_cast<QWidget*>(w->edit_power_delay), delayUnit})
        control->setVisible(power);
    if (power) {
        // A check box is taller than a label: its caption is put on the edits' middle, not at the labels'
        // top.
        w->chkbox_power_sw->adjustSize();
        flow.Run({{w->chkbox_power_sw, 18,
                   82 + (w->edit_power_delay->height() - w->chkbox_power_sw->height()) / 2},
                  {w->edit_power_delay, 6, 82},
                  {delayUnit, 6, 84}});
    }
    flow.Run({{w->btn_speed_change_cmd, 18, 82}});
    return flow.Shift();
}

// The width the monitor's view can have on its screen for content of this size: the window as wide as the
// screen's area allows, less the vertical scroll bar where the content is taller than the window can be.
int ViewRoom(const TiRealMonitor* w, const QSize& content) {
    const QSize window = FitToScreen(w, content);
    const int bar = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
    return window.width() - (window.height() < content.height() ? bar : 0);
}

// The right edge of the rightmost shown control of a box.
int ShownRight(const QWidget* box, std::initializer_list<const QWidget*> except = {}) {
    int right = 0;
    for (const QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden() && std::find(except.begin(), except.end(), child) == except.end())
            right = std::max(right, child->geometry().right());
    }
    return right;
}

void LayoutSpeedChangeGroup(TiRealMonitor* w, bool targets, bool power) {
    // The captions come from the language file and the font: the window widens until the group shows
    // every control it lays out on one line a row, rather than cutting off the pass/fail counts and
    // "Execute".
    FlowSpeedChangeRows(w, std::numeric_limits<int>::max(), targets, power);
    const int left = w->gb_speed_change_test->x();
    QSize content(
        std::max(kMonitorMinimumWidth, left + ShownRight(w->gb_speed_change_test) + kSpeedChangeRightRoom),
        kMonitorMinimumHeight);
    int shift = 0;
    const int room = ViewRoom(w, content);
    if (content.width() > room) {
        // The screen is narrower than that: the rows wrap within the view, and the window is as wide as the
        // chart group's top row needs (the charts follow the width).
        shift = FlowSpeedChangeRows(w, room - left - kSpeedChangeRightRoom, targets, power);
        const int graphRow = ShownRight(
            w->gb_graph, {w->chart_speed, w->chart_eq, w->chkbox_save_rpm, w->edit_save_rpm,
                          w->btn_select_save_rpm, w->chkbox_save_eq, w->edit_save_eq, w->btn_select_save_eq});
        content = QSize(std::max({room, left + ShownRight(w->gb_speed_change_test) + kSpeedChangeRightRoom,
                                  w->gb_graph->x() + graphRow + 8 + 30}),
                        kMonitorMinimumHeight + shift);
    }
    w->gb_speed_change_test->resize(w->gb_speed_change_test->width(), kSpeedChangeGroupHeight + shift);
    w->SetContentMinimum(content);
}
} // namespace

TiRealMonitor*& RealMonitorWindow() {
    static TiRealMonitor* window = nullptr;
    return window;
}

namespace {
bool monitorBuiltOnDemand = false;
} // namespace

void SetRealMonitorBuiltOnDemand(bool onDemand) {
    monitorBuiltOnDemand = onDemand;
}

TiRealMonitor* OpenRealMonitorWindow() {
    TiRealMonitor*& window = RealMonitorWindow();
    if (window || !monitorBuiltOnDemand)
        return window;
    window = new TiRealMonitor;
    ApplyLanguageToForm(window);
    // The page layout captions the speed-change group by the loop mode once the main window is up.
    if (Frame().window && Frame().window->isVisible())
        ApplyLoopModeToMonitor(window, FixedControl("cb_cOpenLoopSpeedControl").ItemIndex);
    return window;
}

void ShowRealMonitorWindow() {
    TiRealMonitor* monitor = OpenRealMonitorWindow();
    if (!monitor)
        return;
    if (monitor->isMinimized())
        monitor->showNormal();
    else
        monitor->show();
    monitor->raise();
    monitor->activateWindow();
}

TiRealMonitor::TiRealMonitor(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("iRealMonitor");
    setWindowTitle(MessageText("irealmonitor_Caption", "Speed Monitor"));
    setFont(QFont("Cambria", 13));
    SetContentMinimum({kMonitorMinimumWidth, kMonitorMinimumHeight});
    resize(FitToScreen(this, QSize(900, 800).expandedTo(contentMinimum_)));
    for (const auto& [name, text] :
         {std::pair{"spdbtn_play", QStringLiteral("\u25B6")}, std::pair{"spdbtn_left", QStringLiteral("<")},
          std::pair{"spdbtn_right", QStringLiteral(">")}}) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(text);
    }
    BuildDesign(this, kMonitorDesign);
    // On a screen smaller than the design (a high display scale) the window fits the screen and its
    // controls scroll, as the main window's pages do.
    scroller_ = new CanvasScrollArea(this, "monitor_scroller");
    canvas_ = new QWidget;
    canvas_->setObjectName("monitor_canvas");
    canvas_->resize(kMonitorMinimumWidth, kMonitorMinimumHeight);
    MoveChildrenToCanvas(this, scroller_, canvas_);
    scroller_->setWidget(canvas_);

    gb_speed_change_test = Ctl<QGroupBox>(this, "gb_speed_change_test");
    edit_cmd_a_duty = Ctl<QLineEdit>(this, "edit_cmd_a_duty");
    edit_cmd_b_duty = Ctl<QLineEdit>(this, "edit_cmd_b_duty");
    edit_target_cmd_a_rpm = Ctl<QLineEdit>(this, "edit_target_cmd_a_rpm");
    edit_target_cmd_b_rpm = Ctl<QLineEdit>(this, "edit_target_cmd_b_rpm");
    edit_cmd_a_criteria = Ctl<QLineEdit>(this, "edit_cmd_a_criteria");
    edit_cmd_b_criteria = Ctl<QLineEdit>(this, "edit_cmd_b_criteria");
    edit_readback_cmd_a = Ctl<QLineEdit>(this, "edit_readback_cmd_a");
    edit_readback_cmd_b = Ctl<QLineEdit>(this, "edit_readback_cmd_b");
    edit_pass_fail_cmd_a = Ctl<QLineEdit>(this, "edit_pass_fail_cmd_a");
    edit_pass_fail_cmd_b = Ctl<QLineEdit>(this, "edit_pass_fail_cmd_b");
    edit_time_cmd_a = Ctl<QLineEdit>(this, "edit_time_cmd_a");
    edit_time_cmd_b = Ctl<QLineEdit>(this, "edit_time_cmd_b");
    edit_kick_cycle_time = Ctl<QLineEdit>(this, "edit_kick_cycle_time");
    chkbox_power_sw = Ctl<QCheckBox>(this, "chkbox_power_sw");
    edit_power_delay = Ctl<QLineEdit>(this, "edit_power_delay");
    btn_speed_change_cmd = Ctl<QPushButton>(this, "btn_speed_change_cmd");
    gb_graph = Ctl<QGroupBox>(this, "gb_graph");
    lbl_sample_time = Ctl<QLabel>(this, "lbl_sample_time");
    edit_sample_time = Ctl<QLineEdit>(this, "edit_sample_time");
    spdbtn_play = Ctl<QToolButton>(this, "spdbtn_play");
    gb_measure = Ctl<QGroupBox>(this, "gb_measure");
    rb_point_a = Ctl<QRadioButton>(this, "rb_point_a");
    rb_point_b = Ctl<QRadioButton>(this, "rb_point_b");
    spdbtn_left = Ctl<QToolButton>(this, "spdbtn_left");
    spdbtn_right = Ctl<QToolButton>(this, "spdbtn_right");
    edit_measure_time = Ctl<QLineEdit>(this, "edit_measure_time");
    lbl_unit = Ctl<QLabel>(this, "lbl_unit");
    chart_speed = Ctl<QChartView>(this, "chart_speed");
    chart_eq = Ctl<QChartView>(this, "chart_eq");
    chkbox_save_rpm = Ctl<QCheckBox>(this, "chkbox_save_rpm");
    edit_save_rpm = Ctl<QLineEdit>(this, "edit_save_rpm");
    btn_select_save_rpm = Ctl<QPushButton>(this, "btn_select_save_rpm");
    chkbox_save_eq = Ctl<QCheckBox>(this, "chkbox_save_eq");
    edit_save_eq = Ctl<QLineEdit>(this, "edit_save_eq");
    btn_select_save_eq = Ctl<QPushButton>(this, "btn_select_save_eq");

    for (QLineEdit* edit : {edit_readback_cmd_a, edit_readback_cmd_b, edit_pass_fail_cmd_a,
                            edit_pass_fail_cmd_b, edit_measure_time})
        edit->setStyleSheet("background: #d4d0c8");
    FilterKeys({edit_cmd_a_duty, edit_cmd_b_duty, edit_cmd_a_criteria, edit_cmd_b_criteria}, 2);
    FilterKeys(
        {edit_target_cmd_a_rpm, edit_target_cmd_b_rpm, edit_time_cmd_a, edit_time_cmd_b, edit_power_delay},
        0);
    // Beyond the keys, what each number can hold; the cycle count is a number too.
    for (QLineEdit* edit : {edit_cmd_a_duty, edit_cmd_b_duty, edit_cmd_a_criteria, edit_cmd_b_criteria})
        SetNumberRange(edit, {100, 2});
    for (QLineEdit* edit : {edit_target_cmd_a_rpm, edit_target_cmd_b_rpm})
        SetNumberRange(edit, {99999, 0});
    for (QLineEdit* edit : {edit_time_cmd_a, edit_time_cmd_b, edit_power_delay})
        SetNumberRange(edit, {9999999, 0});
    SetNumberRange(edit_kick_cycle_time, {9999, 0});
    // The nearest label of time B is the slash between the times, of the delay the cycle count's caption.
    edit_time_cmd_b->setProperty(kCaptionLabel, "lbl_t_cmd_a");
    edit_power_delay->setProperty(kCaptionLabel, "chkbox_power_sw");
    // Speeds of five digits, and pass and fail counts of three, in the window's font.
    for (QLineEdit* edit : {edit_readback_cmd_a, edit_readback_cmd_b})
        FitEditTo(edit, "00000/00000(+-0000)");
    for (QLineEdit* edit : {edit_pass_fail_cmd_a, edit_pass_fail_cmd_b})
        FitEditTo(edit, "000/000");
    LayoutSpeedChangeGroup(this, true, true);

    // The sampling period in whole ms, as the 32-bit count it is read into.
    SetNumberRange(edit_sample_time, {2147483647, 0});
    spdbtn_play->setCheckable(true);
    rb_point_a->setChecked(true);

    FillChart(chart_speed, "Speed", SampleAxisTitle(50), "RPM", speedX_, speedY_,
              {{&Series1, {"RPM", Qt::red}},
               {&Series3, {"PointA_Blue", Qt::blue}},
               {&Series4, {"PointB_Black", Qt::black}}});
    FillChart(chart_eq, "EQ", SampleAxisTitle(50), "Value", eqX_, eqY_,
              {{&Series2, {"EQ", Qt::red}},
               {&Series5, {"PointA_Blue", Qt::blue}},
               {&Series6, {"PointB_Black", Qt::black}}});
    // The cursors' end points are drawn, so that each shows its own colour.
    for (QLineSeries* cursor : {Series3, Series4, Series5, Series6}) {
        cursor->setPointsVisible(true);
        cursor->setMarkerSize(6);
    }
    Series1->setObjectName("Series1");
    Series2->setObjectName("Series2");
    // The sample series are drawn by the plots, not by the charts.
    for (auto [view, series] : {std::pair{chart_speed, Series1}, std::pair{chart_eq, Series2}}) {
        view->chart()->removeSeries(series);
        series->setParent(this);
    }
    speedPlot_ = new MonitorPlot(chart_speed->chart(), speedX_, speedY_, Series1);
    eqPlot_ = new MonitorPlot(chart_eq->chart(), eqX_, eqY_, Series2);
    SetAxes(speedX_, speedY_, Tuning().Monitor.SpeedAxes);
    SetAxes(eqX_, eqY_, MonitorAxes{0, 600, -160, 160});

    // Wide enough for their captions in the window's font: the file edits follow the boxes' right edge.
    for (QCheckBox* box : {chkbox_save_rpm, chkbox_save_eq})
        box->resize(std::max(160, box->sizeHint().width()), box->height());

    connect(spdbtn_play, &QToolButton::clicked, this, [this] { spdbtn_playClick(); });
    connect(spdbtn_left, &QToolButton::clicked, this, [this] { spdbtn_leftClick(); });
    connect(spdbtn_right, &QToolButton::clicked, this, [this] { spdbtn_rightClick(); });
    connect(chkbox_save_rpm, &QCheckBox::clicked, this, [this] { chkbox_save_rpmClick(); });
    connect(chkbox_save_eq, &QCheckBox::clicked, this, [this] { chkbox_save_eqClick(); });
    connect(btn_select_save_rpm, &QPushButton::clicked, this, [this] { btn_select_save_rpmClick(); });
    connect(btn_select_save_eq, &QPushButton::clicked, this, [this] { btn_select_save_eqClick(); });
    connect(btn_speed_change_cmd, &QPushButton::clicked, this, [this] { btn_speed_change_cmdClick(); });
    for (QWidget* edit : {edit_cmd_a_duty, edit_readback_cmd_a, edit_readback_cmd_b})
        edit->installEventFilter(this);
    // Duty A shows the motor's test duty from the first opening on (nothing while none was sent), but not
    // the speed-change test's own duties: it is that test's command A.
    FollowTestDuty(edit_cmd_a_duty, *Tuning().TestDuty, TestDutySender::MonitorDutyA,
                   {TestDutySender::SpeedChangeTest});
    chart_speed->viewport()->installEventFilter(this);
    edit_measure_time->installEventFilter(this);

    redraw_ = new QTimer(this);
    redraw_->setInterval(kRedrawMs);
    connect(redraw_, &QTimer::timeout, this, [this] { RedrawCharts(); });
}

void TiRealMonitor::spdbtn_playClick() {
    TuningState& t = Tuning();
    MonitorState& m = t.Monitor;
    if (!spdbtn_play->isChecked()) {
        StopSampling(this);
        RedrawCharts();
        redraw_->stop();
        return;
    }
    if (!HasSpeedCurvePoints()) {
        spdbtn_play->setChecked(false);
        return;
    }
    // A period beyond the 32-bit count is refused as such, not read as 0 and put back to the minimum.
    if (RefuseOutOfRange({edit_sample_time})) {
        spdbtn_play->setChecked(false);
        return;
    }
    if (SamplePeriodText(this) < 50) {
        edit_sample_time->setText("50");
        spdbtn_play->setChecked(false);
        ShowError(MessageTexts().stop,
                  MessageText("msg_minimum_sample_time", "Minimum Sampling Time Is 50 ms."));
        return;
    }
    auto* sign = MainControl<QCheckBox>("chkbox_eq_sign");
    ResetMonitorCharts(m, sign && sign->isChecked());
    m.EqPercent = FixedControl("cb_aEQMonitorSelect").ItemIndex == 3;
    m.Cursors = {};
    for (QLineSeries* cursor : {Series3, Series4, Series5, Series6})
        cursor->clear();
    StopwatchStart(m.Stopwatch);
    m.Period = static_cast<uint32_t>(SamplePeriodText(this));
    for (QValueAxis* axis : {speedX_, eqX_})
        axis->setTitleText(SampleAxisTitle(int(m.Period)));
    if (t.JobMask == 0 && t.Thread)
        t.Thread->Resume();
    t.JobMask |= JobBit::Sampling;
    m.Running = 1;
    m.Adapter.Begin();
    edit_sample_time->setEnabled(false);
    m.XCounter = 0;
    if (chkbox_save_rpm->isChecked() || chkbox_save_eq->isChecked()) {
        m.LogFlag = 1;
        if (chkbox_save_rpm->isChecked() &&
            !OpenMonitorLog(this, edit_save_rpm, m.SpeedLogName, "Time(ms)  \t\t\t\t\tRPM(Speed Monitor)"))
            return;
        if (chkbox_save_eq->isChecked() &&
            !OpenMonitorLog(this, edit_save_eq, m.EqLogName, "Time(ms)  \t\t\t\t\tRPM(EQ Monitor)"))
            return;
    }
    m.LogTicks = 0;
    RedrawCharts();
    redraw_->start();
}

void TiRealMonitor::chart_speedMouseDown(double axisX) {
    if (RefuseWhileSampling(this))
        return;
    DrawCursor(this, rb_point_a->isChecked(), static_cast<int>(std::trunc(axisX)), true);
}

void TiRealMonitor::spdbtn_leftClick() {
    if (RefuseWhileSampling(this))
        return;
    const bool a = rb_point_a->isChecked();
    const MonitorState& m = Tuning().Monitor;
    if (const auto x = a ? m.Cursors.a : m.Cursors.b)
        DrawCursor(this, a, CursorLeftOf(*x, m.SpeedAxes), false);
}

void TiRealMonitor::spdbtn_rightClick() {
    if (RefuseWhileSampling(this))
        return;
    const bool a = rb_point_a->isChecked();
    const MonitorState& m = Tuning().Monitor;
    if (const auto x = a ? m.Cursors.a : m.Cursors.b)
        DrawCursor(this, a, CursorRightOf(*x, a, m.SpeedAxes), false);
}

void TiRealMonitor::chkbox_save_rpmClick() {
    LogBoxClicked(chkbox_save_rpm, edit_save_rpm, gb_graph);
}

void TiRealMonitor::chkbox_save_eqClick() {
    LogBoxClicked(chkbox_save_eq, edit_save_eq, gb_graph);
}

void TiRealMonitor::btn_select_save_rpmClick() {
    const QString name = AskLogFileName();
    edit_save_rpm->setText(name);
    if (name.isEmpty())
        chkbox_save_rpm->setChecked(false);
}

void TiRealMonitor::btn_select_save_eqClick() {
    edit_save_eq->setText(AskLogFileName());
}

void TiRealMonitor::RedrawCharts() {
    const MonitorState& m = Tuning().Monitor;
    const bool sampling = SamplingRuns();
    if (!sampling) {
        SetAxes(speedX_, speedY_, m.SpeedAxes);
        SetAxes(eqX_, eqY_, m.EqAxes);
    }
    for (MonitorPlot* plot : {speedPlot_, eqPlot_})
        plot->SetLive(sampling);
    if (m.Revision == drawnRevision_)
        return;
    drawnRevision_ = m.Revision;
    Series1->replace(QList<QPointF>(m.Speed.begin(), m.Speed.end()));
    Series2->replace(QList<QPointF>(m.Eq.begin(), m.Eq.end()));
    speedY_->setRange(m.SpeedAxes.yMin, m.SpeedAxes.yMax);
    eqY_->setRange(m.EqAxes.yMin, m.EqAxes.yMax);
    speedPlot_->ShowRange(m.SpeedAxes.xMin, m.SpeedAxes.xMax);
    eqPlot_->ShowRange(m.EqAxes.xMin, m.EqAxes.xMax);
    for (MonitorPlot* plot : {speedPlot_, eqPlot_}) {
        plot->SamplesChanged();
        if (!sampling)
            plot->CacheChartItems();
    }
}

void TiRealMonitor::SetContentMinimum(const QSize& size) {
    contentMinimum_ = size;
    setMinimumSize(FitToScreen(this, contentMinimum_));
    SizeCanvas();
}

void TiRealMonitor::SizeCanvas() {
    if (!scroller_)
        return;
    SizeScrolledCanvas(this, scroller_, canvas_, contentMinimum_);
    LayOutCanvas();
}

void TiRealMonitor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    SizeCanvas();
}

void TiRealMonitor::LayOutCanvas() {
    const int w = canvas_->width();
    const int h = canvas_->height();
    // The chart group lies below the speed-change group, which grows where its rows wrap.
    const int graphTop = gb_speed_change_test->geometry().bottom() + 1 + 6;
    if (w == laidOutWidth_ && h == laidOutHeight_ && gb_graph->y() == graphTop)
        return;
    gb_speed_change_test->resize(w - gb_speed_change_test->x() - 30, gb_speed_change_test->height());
    gb_graph->move(gb_graph->x(), graphTop);
    gb_graph->resize(w - gb_graph->x() - 30, h - gb_graph->y() - 55);
    const int chartWidth = gb_graph->width() - chart_speed->x() - 8;
    const int chartHeight = (gb_graph->height() - chart_speed->y() - 74) / 2;
    chart_speed->setGeometry(chart_speed->x(), chart_speed->y(), chartWidth, chartHeight);
    const int speedBottom = chart_speed->y() + chart_speed->height();
    chart_eq->setGeometry(chart_eq->x(), speedBottom + 37, chartWidth, chartHeight);
    const int eqBottom = chart_eq->y() + chart_eq->height();
    chkbox_save_rpm->move(24, speedBottom + 9);
    edit_save_rpm->move(chkbox_save_rpm->x() + chkbox_save_rpm->width(), chkbox_save_rpm->y() - 2);
    btn_select_save_rpm->move(edit_save_rpm->x() + edit_save_rpm->width() + 4, edit_save_rpm->y() - 2);
    chkbox_save_eq->move(24, eqBottom + 9);
    edit_save_eq->move(edit_save_rpm->x(), chkbox_save_eq->y() - 2);
    btn_select_save_eq->move(edit_save_eq->x() + edit_save_eq->width() + 4, edit_save_eq->y() - 2);
    // The EQ log is written only when its box was checked before the first layout.
    for (QWidget* control : {static_cast<QWidget*>(chkbox_save_eq), static_cast<QWidget*>(edit_save_eq),
                             static_cast<QWidget*>(btn_select_save_eq)})
        control->hide();
    laidOutWidth_ = w;
    laidOutHeight_ = h;
}

void TiRealMonitor::PlaceBesideMainWindow() {
    const QWidget* main = Frame().window;
    if (!main || !main->isVisible())
        return;
    const QScreen* screen = main->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    if (!neverMapped_ && frameGeometry().size() != size()) {
        // Framed before: the frame's own size, and a move places the frame.
        move(PlaceBesideOrCentred(available, main->frameGeometry(), frameGeometry().size()));
        return;
    }
    // Never framed yet: its frame is taken to be the main window's, and the client area is placed, which
    // is what a window manager keeps for a window it has not mapped before.
    const QMargins margins(main->geometry().left() - main->frameGeometry().left(),
                           main->geometry().top() - main->frameGeometry().top(),
                           main->frameGeometry().right() - main->geometry().right(),
                           main->frameGeometry().bottom() - main->geometry().bottom());
    const QPoint at = PlaceBesideOrCentred(available, main->frameGeometry(), size().grownBy(margins));
    setGeometry(QRect(at + QPoint(margins.left(), margins.top()), size()));
    neverMapped_ = false;
}

void TiRealMonitor::showEvent(QShowEvent* event) {
    // A window the window manager brings back from its icon is not opened anew.
    if (!event->spontaneous())
        PlaceBesideMainWindow(); // before the window system maps it, so that it keeps the place
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    chkbox_power_sw->setVisible(Device().AdapterHandle && TesterBoardAnswers(ReadTesterBoardStatus()));
    ApplyLoopModeToMonitor(this, FixedControl("cb_cOpenLoopSpeedControl").ItemIndex);
    gb_speed_change_test->setFocus();
}

void TiRealMonitor::closeEvent(QCloseEvent* event) {
    StopSampling(this);
    RedrawCharts();
    redraw_->stop();
    QWidget::closeEvent(event);
    // The next open is placed as a window the window manager has never seen. A withdrawn window keeps
    // Qt's idea of its frame and gravity from the last mapping, and the window manager placed it off by
    // its title bar, or by its border when the frame was forgotten half way.
    if (event->isAccepted())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!isVisible()) {
                    destroy();
                    neverMapped_ = true;
                }
            },
            Qt::QueuedConnection);
}

bool TiRealMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == chart_speed->viewport()) {
            const QPointF at = chart_speed->chart()->mapToValue(
                chart_speed->mapToScene(static_cast<QMouseEvent*>(event)->position().toPoint()), Series3);
            chart_speedMouseDown(at.x());
        } else if (watched == edit_measure_time) {
            gb_graph->setFocus();
            return true;
        } else if (watched == edit_readback_cmd_a || watched == edit_readback_cmd_b) {
            gb_speed_change_test->setFocus();
            return true;
        }
    }
    if (event->type() == QEvent::KeyRelease && watched == edit_cmd_a_duty)
        edit_cmd_a_dutyKeyUp(static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

namespace {
bool DutyModeCaption() {
    auto* button = MainControl<QAbstractButton>("btn_duty_mode");
    return ShowsCaption(button, MessageText("btn_duty_pwm_mode0", "Duty Mode"));
}

QString DutyModeButtonText() {
    auto* button = MainControl<QAbstractButton>("btn_duty_mode");
    return button ? CaptionOf(button) : QString();
}

SpeedChangeEnv SpeedChangeEnvOf(const TiRealMonitor* w) {
    SpeedChangeEnv env;
    if (w) {
        env.targetsVisible = !w->edit_target_cmd_a_rpm->isHidden();
        env.powerSwitch = w->chkbox_power_sw->isChecked();
    }
    env.dutyModeCaption = DutyModeCaption();
    env.pwmMode = Tuning().PwmModeFlag != 0;
    env.scale = SpeedScaleOf(Definitions().FixedControls, Chip());
    return env;
}

SpeedChangeTexts SpeedChangeTextsOf(const TiRealMonitor* w) {
    SpeedChangeTexts t;
    t.duty = {w->edit_cmd_a_duty->text(), w->edit_cmd_b_duty->text()};
    t.target = {w->edit_target_cmd_a_rpm->text(), w->edit_target_cmd_b_rpm->text()};
    t.criteria = {w->edit_cmd_a_criteria->text(), w->edit_cmd_b_criteria->text()};
    t.time = {w->edit_time_cmd_a->text(), w->edit_time_cmd_b->text()};
    t.cycles = w->edit_kick_cycle_time->text();
    t.powerDelay = w->edit_power_delay->text();
    return t;
}

void ShowSpeedChangeResults(TiRealMonitor* w, const SpeedChangeState& s) {
    w->edit_readback_cmd_a->setText(s.Readback[0]);
    w->edit_readback_cmd_b->setText(s.Readback[1]);
    w->edit_pass_fail_cmd_a->setText(SpeedChangePassFailText(s, 0));
    w->edit_pass_fail_cmd_b->setText(SpeedChangePassFailText(s, 1));
}

// The edits whose numbers a start takes, in the group's order: a duty or criteria above 100 %, or a time
// or count beyond its field, is refused before anything is sent.
std::vector<const QLineEdit*> SpeedChangeRangeEdits(const TiRealMonitor* w, bool targetsVisible) {
    std::vector<const QLineEdit*> edits{w->edit_cmd_a_duty, w->edit_cmd_a_criteria, w->edit_cmd_b_duty,
                                        w->edit_cmd_b_criteria};
    if (targetsVisible) {
        edits.insert(edits.begin() + 1, w->edit_target_cmd_a_rpm);
        edits.insert(edits.begin() + 4, w->edit_target_cmd_b_rpm);
    }
    edits.insert(edits.end(), {w->edit_time_cmd_a, w->edit_time_cmd_b, w->edit_kick_cycle_time});
    if (!w->chkbox_power_sw->isHidden() && w->chkbox_power_sw->isChecked())
        edits.push_back(w->edit_power_delay);
    return edits;
}

// Opens one test log for a start: false ends the start (an empty name, or an existing file that is not
// to be overwritten).
bool OpenSpeedChangeLog(QLineEdit* edit, QString& logName) {
    logName = edit->text();
    if (logName.isEmpty())
        return false;
    if (FileIsReadable(logName)) {
        if (!ConfirmOverwrite(DialogButton::No))
            return false;
        QFile::remove(logName);
    }
    return true;
}

void StartOrStopSpeedChange(TiRealMonitor* w) {
    TuningState& t = Tuning();
    SpeedChangeState& s = t.SpeedChange;
    const SpeedChangeEnv env = SpeedChangeEnvOf(w);
    const SpeedChangeTexts texts = SpeedChangeTextsOf(w);
    if (!SpeedChangeParamsValid(texts, env.targetsVisible)) {
        ShowWarning(MessageTexts().warning,
                    MessageText("msg_test_parameter_invalid", "Test Parameters Not Valid!"));
        return;
    }
    // Checked only for a start: a running test stops whatever its edits hold now.
    if (!(t.JobMask & JobBit::SpeedChange) && RefuseOutOfRange(SpeedChangeRangeEdits(w, env.targetsVisible)))
        return;
    StoreSpeedChangeParams(s, texts, env.targetsVisible);
    if (SpeedChangeBlockedBy(t.JobMask)) {
        ShowWarning(MessageTexts().warning, MessageText("thread_another_cmd_is_running",
                                                        "Another Request Is Running, Please Stop It!"));
        w->gb_speed_change_test->setFocus();
        return;
    }
    if (t.JobMask & JobBit::SpeedChange) {
        if (StopSpeedChangeMotor(env.pwmMode))
            t.TestDuty->Set(0, TestDutySender::SpeedChangeTest);
        t.JobMask = 0;
        return;
    }
    s.Adapter.Begin();
    if (const QString failed = SendDutyInTestMode(s.Duty[0], env.dutyModeCaption, env.pwmMode);
        !failed.isEmpty()) {
        ShowWarning(MessageTexts().warning, failed);
        return;
    }
    t.TestDuty->Set(s.Duty[0], TestDutySender::SpeedChangeTest);
    const int cycles = s.CyclesLeft;
    const auto header = [&](bool rpm) {
        return SpeedChangeLogHeader(rpm, CaptionOf(w->gb_speed_change_test), DutyModeButtonText(),
                                    env.powerSwitch, texts.time[0], texts.time[1], cycles);
    };
    s.RpmLogOn = 0;
    if (w->chkbox_save_rpm->isChecked()) {
        if (!OpenSpeedChangeLog(w->edit_save_rpm, s.RpmLogName))
            return;
        s.RpmLogOn = 1;
        for (const QString& line : header(true))
            if (!IsGood(AppendToLogOrStop(s.RpmLogName, line)))
                s.RpmLogOn = 0;
    }
    if (w->chkbox_save_eq->isChecked()) {
        if (!OpenSpeedChangeLog(w->edit_save_eq, s.EqLogName))
            return;
        s.EqLogOn = 1;
        for (const QString& line : header(false))
            if (!IsGood(AppendToLogOrStop(s.EqLogName, line)))
                s.EqLogOn = 0;
    }
    if (t.JobMask == 0)
        StopwatchStart(t.CaptionStopwatch);
    BeginSpeedChangeRun(s);
    ShowSpeedChangeResults(w, s);
    w->gb_speed_change_test->setFocus();
}

void SendTypedDutyA(TiRealMonitor* w) {
    const std::optional<double> duty = TakeTypedTestDuty(w->edit_cmd_a_duty, *Tuning().TestDuty);
    if (!duty)
        return;
    // The duty test mode and the duty reach one chip, as at the test's start.
    const QString failed = SendDutyInTestMode(*duty, true, Tuning().PwmModeFlag != 0);
    if (failed.isEmpty())
        Tuning().TestDuty->Set(*duty, TestDutySender::MonitorDutyA);
    else
        ShowWarning(MessageTexts().warning, failed);
}
} // namespace

void TiRealMonitor::btn_speed_change_cmdClick() {
    RunAtEdge([this] { StartOrStopSpeedChange(this); });
}

void TiRealMonitor::edit_cmd_a_dutyKeyUp(int key) {
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || edit_cmd_a_duty->text().isEmpty())
        return;
    RunFieldAtEdge(edit_cmd_a_duty, [this] { SendTypedDutyA(this); });
    // The window greyed for the send drops the focus: the next duty is typed where this one was.
    if (!focusWidget() && edit_cmd_a_duty->isEnabled() && edit_cmd_a_duty->isVisible())
        edit_cmd_a_duty->setFocus(Qt::OtherFocusReason);
}

bool SpeedChangeStep() {
    TuningState& t = Tuning();
    TiRealMonitor* w = RealMonitorWindow();
    const SpeedChangeEnv env = SpeedChangeEnvOf(w);
    SpeedChangeStepOutcome out;
    // A device or conversion error ends the test like a failed reading: reported once, every job stopped.
    if (!RunAtEdge([&out, &env, &t] { out = RunSpeedChangeStep(t.SpeedChange, env, t.JobMask); })) {
        t.JobMask = 0;
        t.SpeedChange.RunningCmdB = 0;
        return false;
    }
    if (out.sentDuty)
        t.TestDuty->Set(*out.sentDuty, TestDutySender::SpeedChangeTest);
    if (w && out.evaluated)
        ShowSpeedChangeResults(w, t.SpeedChange);
    if (w && out.finished)
        SetCaption(w->btn_speed_change_cmd, MessageText("btn_speed_change_cmd", "Execute"));
    if (!out.warning.isEmpty())
        ShowWarning(MessageTexts().warning, out.warning);
    return out.continueTick;
}

bool SamplingStep() {
    TuningState& t = Tuning();
    MonitorState& m = t.Monitor;
    if (!m.Running || !MonitorSampleDue(m, StopwatchElapsed(m.Stopwatch)))
        return true;
    const bool pwm = t.PwmModeFlag != 0;
    const MonitorSampleResult result =
        TakeMonitorSample(m, pwm, SpeedScaleOf(Definitions().FixedControls, Chip()));
    if (result != MonitorSampleResult::SpeedFailed && result != MonitorSampleResult::EqFailed)
        return true;
    if (result == MonitorSampleResult::SpeedFailed)
        ShowWarning(MessageTexts().warning,
                    pwm ? MessageText("read_back_speed_ng_01", "Read PWM Command Fail!")
                        : MessageText("read_duty_command_fail", "Read Duty Command Fail!"));
    else
        ShowWarning(MessageTexts().warning, MessageText("get_eq_fail", "Get EQ Fail!"));
    m.Running = 0;
    t.JobMask = 0;
    if (TiRealMonitor* w = RealMonitorWindow()) {
        w->spdbtn_play->setEnabled(true);
        w->spdbtn_play->setChecked(false);
        w->RedrawCharts();
    }
    return false;
}

void LayoutMonitorForLoopMode(TiRealMonitor* monitor, int loopIndex) {
    if (!monitor)
        return;
    const bool targets =
        !(loopIndex == page_layout::Truncated(page_layout::ElementDefault("cCloseLoopSpeedControl")) &&
          Tuning().PwmModeFlag == 0);
    auto* powerOff = MainControl<QWidget>("btn_pwr_off");
    LayoutSpeedChangeGroup(monitor, targets, powerOff && !powerOff->isHidden());
}

void ApplyLoopModeToMonitor(TiRealMonitor* monitor, int) {
    if (!monitor)
        return;
    const int index = FixedControl("cb_cOpenLoopSpeedControl").ItemIndex;
    const bool open = index == page_layout::Truncated(page_layout::ElementDefault("cOpenLoopSpeedControl"));
    SetCaption(monitor->gb_speed_change_test,
               open ? MessageText("gb_speed_change_open", "Speed Change Test(Open Loop)")
                    : MessageText("gb_speed_change_close", "Speed Change Test(Close Loop)"));
    LayoutMonitorForLoopMode(monitor, index);
}
