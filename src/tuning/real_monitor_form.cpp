#include "tuning/real_monitor_form.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/stopwatch.h"
#include "base/text_utils.h"
#include "chip/chip_probes.h"
#include "definitions/control_pools.h"
#include "definitions/page_layout_parts_ui.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "tuning/bg_thread.h"
#include "tuning/job_steps.h"
#include "tuning/monitor_sampling.h"
#include "tuning/motion_ui.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/speed_change_test.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/test_modes.h"
#include "tuning/tuning_state.h"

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
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {
// The design width; the speed-change group may ask for more.
constexpr int kMonitorMinimumWidth = 920;

// The charts follow the samples at most ten times a second: the eye needs no more, and each redraw
// replaces whole series.
constexpr int kRedrawMs = 100;

QChartView*
MakeChart(QWidget* parent, const char* name, const QString& title, QValueAxis*& x, QValueAxis*& y,
          std::initializer_list<std::pair<QLineSeries**, std::pair<const char*, QColor>>> series) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    x = new QValueAxis;
    y = new QValueAxis;
    SetRoundTicks(x);
    SetRoundTicks(y);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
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
    auto* view = new QChartView(chart, parent);
    view->setObjectName(name);
    return view;
}

void SetAxes(QValueAxis* x, QValueAxis* y, const MonitorAxes& axes) {
    x->setRange(axes.xMin, axes.xMax);
    y->setRange(axes.yMin, axes.yMax);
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

QLabel* GroupLabel(QGroupBox* box, const char* name, const QString& text) {
    auto* label = new QLabel(text, box);
    label->setObjectName(name);
    label->adjustSize();
    return label;
}

QLineEdit* GroupEdit(QGroupBox* box, const char* name, int width, const QString& text = QString()) {
    auto* edit = new QLineEdit(text, box);
    edit->setObjectName(name);
    edit->resize(width, 22);
    return edit;
}

QLineEdit* ReadOnlyEdit(QGroupBox* box, const char* name, int width) {
    QLineEdit* edit = GroupEdit(box, name, width);
    edit->setReadOnly(true);
    edit->setStyleSheet("background: #d4d0c8");
    return edit;
}

// FilterKey modes of the group's edits: duties and criteria take a dot, speeds and times whole numbers.
// The cycle edit takes any key.
class SpeedChangeKeyFilter : public QObject {
public:
    SpeedChangeKeyFilter(QObject* parent, uint8_t mode) : QObject(parent), mode_(mode) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() != 1 || (text.front().unicode() < 32 && text.front().unicode() != 8))
            return false;
        const char key = text.front().unicode() < 128 ? char(text.front().unicode()) : char(0x7F);
        return FilterKey(key, mode_) == 0;
    }

private:
    uint8_t mode_;
};

void FilterKeys(std::initializer_list<QLineEdit*> edits, uint8_t mode) {
    for (QLineEdit* edit : edits)
        edit->installEventFilter(new SpeedChangeKeyFilter(edit, mode));
}

void BuildCommandRow(TiRealMonitor* w, const char* x, QLineEdit*& duty, QLineEdit*& target,
                     QLineEdit*& criteria, QLineEdit*& readback, QLineEdit*& passFail) {
    QGroupBox* box = w->gb_speed_change_test;
    const QString s(x);
    const QString upper = s.toUpper();
    GroupLabel(box, qPrintable("lbl_cmd_" + s), "Input Duty CMD " + upper + ":");
    duty = GroupEdit(box, qPrintable("edit_cmd_" + s + "_duty"), 40);
    GroupLabel(box, qPrintable("lbl_cmd_" + s + "_unit"), "%");
    GroupLabel(box, qPrintable("lbl_target_cmd_" + s), "Target:");
    target = GroupEdit(box, qPrintable("edit_target_cmd_" + s + "_rpm"), 50);
    GroupLabel(box, qPrintable("lbl_target_cmd_" + s + "_rpm_unit"), "RPM");
    GroupLabel(box, qPrintable("lbl_cmd_" + s + "_criteria"), "Criteria:");
    criteria = GroupEdit(box, qPrintable("edit_cmd_" + s + "_criteria"), 32);
    GroupLabel(box, qPrintable("lbl_cmd_" + s + "_criteria_unit"), "%");
    GroupLabel(box, qPrintable("lbl_readback_cmd_" + s), "Read Back:");
    readback = ReadOnlyEdit(box, qPrintable("edit_readback_cmd_" + s), 100);
    GroupLabel(box, qPrintable("lbl_readback_rpm_cmd_" + s), "RPM");
    GroupLabel(box, qPrintable("lbl_pass_fail_count_cmd_" + s), "PASS/FAIL:");
    passFail = ReadOnlyEdit(box, qPrintable("edit_pass_fail_cmd_" + s), 48);
}

void BuildSpeedChangeGroup(TiRealMonitor* w) {
    QGroupBox* box = w->gb_speed_change_test;
    BuildCommandRow(w, "a", w->edit_cmd_a_duty, w->edit_target_cmd_a_rpm, w->edit_cmd_a_criteria,
                    w->edit_readback_cmd_a, w->edit_pass_fail_cmd_a);
    BuildCommandRow(w, "b", w->edit_cmd_b_duty, w->edit_target_cmd_b_rpm, w->edit_cmd_b_criteria,
                    w->edit_readback_cmd_b, w->edit_pass_fail_cmd_b);
    GroupLabel(box, "lbl_t_cmd_a", "Time(CMD A/B):");
    w->edit_time_cmd_a = GroupEdit(box, "edit_time_cmd_a", 46, "5000");
    GroupLabel(box, "lbl_cmd_slash", "/");
    w->edit_time_cmd_b = GroupEdit(box, "edit_time_cmd_b", 46, "5000");
    GroupLabel(box, "lbl_time_cmd_unit", "ms");
    GroupLabel(box, "lbl_kick_cycle_time", "Kick Start Cycle:");
    w->edit_kick_cycle_time = GroupEdit(box, "edit_kick_cycle_time", 40, "10");
    w->chkbox_power_sw = new QCheckBox("Power SW, Delay", box);
    w->chkbox_power_sw->setObjectName("chkbox_power_sw");
    w->chkbox_power_sw->adjustSize();
    w->edit_power_delay = GroupEdit(box, "edit_power_delay", 46, "250");
    GroupLabel(box, "lbl_power_delay_unit", "ms");
    w->btn_speed_change_cmd = new QPushButton("Execute", box);
    w->btn_speed_change_cmd->setObjectName("btn_speed_change_cmd");
    w->btn_speed_change_cmd->resize(100, 26);
    FilterKeys({w->edit_cmd_a_duty, w->edit_cmd_b_duty, w->edit_cmd_a_criteria, w->edit_cmd_b_criteria}, 2);
    FilterKeys({w->edit_target_cmd_a_rpm, w->edit_target_cmd_b_rpm, w->edit_time_cmd_a, w->edit_time_cmd_b,
                w->edit_power_delay},
               0);
}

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

void LayoutCommandRow(const TiRealMonitor* w, const QString& s, int labelTop, int editTop, int readTop,
                      bool targets) {
    int x = Place(GroupControl(w, "lbl_cmd_" + s), 8, labelTop);
    x = Place(GroupControl(w, "edit_cmd_" + s + "_duty"), x + 9, editTop);
    x = Place(GroupControl(w, "lbl_cmd_" + s + "_unit"), x + 6, labelTop);
    for (const QString& name :
         {"lbl_target_cmd_" + s, "edit_target_cmd_" + s + "_rpm", "lbl_target_cmd_" + s + "_rpm_unit"})
        GroupControl(w, name)->setVisible(targets);
    if (targets) {
        x = Place(GroupControl(w, "lbl_target_cmd_" + s), x + 12, labelTop);
        x = Place(GroupControl(w, "edit_target_cmd_" + s + "_rpm"), x + 11, editTop);
        x = Place(GroupControl(w, "lbl_target_cmd_" + s + "_rpm_unit"), x + 6, labelTop);
    }
    x = Place(GroupControl(w, "lbl_cmd_" + s + "_criteria"), x + 6, labelTop);
    x = Place(GroupControl(w, "edit_cmd_" + s + "_criteria"), x + 6, editTop);
    x = Place(GroupControl(w, "lbl_cmd_" + s + "_criteria_unit"), x + 6, labelTop);
    x = Place(GroupControl(w, "lbl_readback_cmd_" + s), x + 12, labelTop);
    x = Place(GroupControl(w, "edit_readback_cmd_" + s), x + 6, readTop);
    x = Place(GroupControl(w, "lbl_readback_rpm_cmd_" + s), x + 4, labelTop);
    x = Place(GroupControl(w, "lbl_pass_fail_count_cmd_" + s), x + 14, labelTop);
    Place(GroupControl(w, "edit_pass_fail_cmd_" + s), x + 4, readTop);
}

void LayoutSpeedChangeGroup(TiRealMonitor* w, bool targets, bool power) {
    // The rows start below the group's title, which the window's font makes 20 pixels high.
    LayoutCommandRow(w, "a", 28, 26, 24, targets);
    LayoutCommandRow(w, "b", 56, 54, 52, targets);
    // Under the duty edits, unless the language's time caption is the longer one.
    const int timeLabelRight = Place(GroupControl(w, "lbl_t_cmd_a"), 8, 84);
    int x = Place(w->edit_time_cmd_a, std::max(w->edit_cmd_a_duty->x(), timeLabelRight + 6), 82);
    x = Place(GroupControl(w, "lbl_cmd_slash"), x + 6, 84);
    x = Place(w->edit_time_cmd_b, x + 6, 82);
    x = Place(GroupControl(w, "lbl_time_cmd_unit"), x + 6, 84);
    x = Place(GroupControl(w, "lbl_kick_cycle_time"), x + 18, 84);
    x = Place(w->edit_kick_cycle_time, x + 6, 82);
    QWidget* delayUnit = GroupControl(w, "lbl_power_delay_unit");
    for (QWidget* control :
         {static_cast<QWidget*>(w->chkbox_power_sw), static_cast<QWidget*>(w->edit_power_delay), delayUnit})
        control->setVisible(power);
    if (power) {
        x = Place(w->chkbox_power_sw, x + 18, 84);
        x = Place(w->edit_power_delay, x + 6, 82);
        x = Place(delayUnit, x + 6, 84);
    }
    Place(w->btn_speed_change_cmd, x + 18, 82);
    // The captions come from the language file and the font: the window widens until the group shows
    // every control it lays out, rather than cutting off the pass/fail counts and "Execute".
    int right = 0;
    for (QWidget* child : w->gb_speed_change_test->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden())
            right = std::max(right, child->geometry().right());
    }
    w->setMinimumWidth(std::max(kMonitorMinimumWidth, w->gb_speed_change_test->x() + right + 10 + 30));
}
} // namespace

TiRealMonitor*& RealMonitorWindow() {
    static TiRealMonitor* window = nullptr;
    return window;
}

TiRealMonitor::TiRealMonitor(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("iRealMonitor");
    setWindowTitle(MessageText("irealmonitor_Caption", "Speed Monitor"));
    setFont(QFont("Cambria", 13));
    setMinimumSize(kMonitorMinimumWidth, 820);
    resize(900, 800);

    gb_speed_change_test = new QGroupBox("Speed Change Test(Open Loop)", this);
    gb_speed_change_test->setObjectName("gb_speed_change_test");
    gb_speed_change_test->setGeometry(16, 8, 860, 116);
    BuildSpeedChangeGroup(this);
    LayoutSpeedChangeGroup(this, true, true);

    gb_graph = new QGroupBox(this);
    gb_graph->setObjectName("gb_graph");
    gb_graph->setGeometry(16, 130, 860, 614);
    lbl_sample_time = new QLabel("Sampling Time(ms)", gb_graph);
    lbl_sample_time->setObjectName("lbl_sample_time");
    lbl_sample_time->setGeometry(10, 24, 150, 22);
    edit_sample_time = new QLineEdit("50", gb_graph);
    edit_sample_time->setObjectName("edit_sample_time");
    edit_sample_time->setValidator(
        new QRegularExpressionValidator(QRegularExpression("\\d*"), edit_sample_time));
    edit_sample_time->setGeometry(167, 22, 60, 24);
    spdbtn_play = new QToolButton(gb_graph);
    spdbtn_play->setObjectName("spdbtn_play");
    spdbtn_play->setCheckable(true);
    spdbtn_play->setText(QStringLiteral("\u25B6"));
    spdbtn_play->setGeometry(234, 20, 32, 28);
    gb_measure = new QGroupBox("Measure", gb_graph);
    gb_measure->setObjectName("gb_measure");
    gb_measure->setGeometry(276, 6, 300, 50);
    rb_point_a = new QRadioButton("PointA(Blue)", gb_measure);
    rb_point_a->setObjectName("rb_point_a");
    rb_point_a->setGeometry(8, 24, 140, 22);
    rb_point_a->setChecked(true);
    rb_point_b = new QRadioButton("PointB(Black)", gb_measure);
    rb_point_b->setObjectName("rb_point_b");
    rb_point_b->setGeometry(150, 24, 146, 22);
    spdbtn_left = new QToolButton(gb_graph);
    spdbtn_left->setObjectName("spdbtn_left");
    spdbtn_left->setText("<");
    spdbtn_left->setGeometry(580, 20, 28, 28);
    spdbtn_right = new QToolButton(gb_graph);
    spdbtn_right->setObjectName("spdbtn_right");
    spdbtn_right->setText(">");
    spdbtn_right->setGeometry(607, 20, 28, 28);
    edit_measure_time = new QLineEdit(gb_graph);
    edit_measure_time->setObjectName("edit_measure_time");
    edit_measure_time->setReadOnly(true);
    edit_measure_time->setStyleSheet("background: #d4d0c8");
    edit_measure_time->setGeometry(644, 22, 80, 24);
    lbl_unit = new QLabel("(ms)", gb_graph);
    lbl_unit->setObjectName("lbl_unit");
    lbl_unit->setGeometry(726, 24, 40, 22);

    chart_speed = MakeChart(gb_graph, "chart_speed", "Speed", speedX_, speedY_,
                            {{&Series1, {"RPM", Qt::red}},
                             {&Series3, {"PointA_Blue", Qt::blue}},
                             {&Series4, {"PointB_Black", Qt::black}}});
    speedY_->setTitleText("RPM");
    chart_speed->setGeometry(8, 60, 844, 240);
    chart_eq = MakeChart(gb_graph, "chart_eq", "EQ", eqX_, eqY_,
                         {{&Series2, {"EQ", Qt::red}},
                          {&Series5, {"PointA_Blue", Qt::blue}},
                          {&Series6, {"PointB_Black", Qt::black}}});
    eqY_->setTitleText("Value");
    chart_eq->setGeometry(8, 340, 844, 240);
    // The cursors' end points are drawn, so that each shows its own colour.
    for (QLineSeries* cursor : {Series3, Series4, Series5, Series6}) {
        cursor->setPointsVisible(true);
        cursor->setMarkerSize(6);
    }
    Series1->setObjectName("Series1");
    Series2->setObjectName("Series2");
    SetAxes(speedX_, speedY_, Tuning().Monitor.SpeedAxes);
    SetAxes(eqX_, eqY_, MonitorAxes{0, 600, -160, 160});

    chkbox_save_rpm = new QCheckBox("Save RPM To File", gb_graph);
    chkbox_save_rpm->setObjectName("chkbox_save_rpm");
    // Wide enough for its caption in the window's font: the file edit follows the box's right edge.
    chkbox_save_rpm->setGeometry(24, 309, std::max(160, chkbox_save_rpm->sizeHint().width()), 22);
    edit_save_rpm = new QLineEdit(gb_graph);
    edit_save_rpm->setObjectName("edit_save_rpm");
    edit_save_rpm->setGeometry(184, 307, 500, 24);
    btn_select_save_rpm = new QPushButton("...", gb_graph);
    btn_select_save_rpm->setObjectName("btn_select_save_rpm");
    btn_select_save_rpm->setGeometry(688, 305, 30, 26);
    chkbox_save_eq = new QCheckBox("Save EQ To File", gb_graph);
    chkbox_save_eq->setObjectName("chkbox_save_eq");
    chkbox_save_eq->setGeometry(24, 589, std::max(160, chkbox_save_eq->sizeHint().width()), 22);
    edit_save_eq = new QLineEdit(gb_graph);
    edit_save_eq->setObjectName("edit_save_eq");
    edit_save_eq->setGeometry(184, 587, 500, 24);
    btn_select_save_eq = new QPushButton("...", gb_graph);
    btn_select_save_eq->setObjectName("btn_select_save_eq");
    btn_select_save_eq->setGeometry(688, 585, 30, 26);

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
    if (SamplePeriodText(this) < 50) {
        edit_sample_time->setText("50");
        spdbtn_play->setChecked(false);
        ShowError(MessageTexts().stop,
                  MessageText("msg_minimum_sample_time", "Minimum Sampling Time Is 50 ms."));
        return;
    }
    auto* sign = Forms().iStart ? Forms().iStart->FindCtl<QCheckBox>("chkbox_eq_sign") : nullptr;
    ResetMonitorCharts(m, sign && sign->isChecked());
    m.EqPercent = FixedControl("cb_aEQMonitorSelect").ItemIndex == 3;
    m.Cursors = {};
    for (QLineSeries* cursor : {Series3, Series4, Series5, Series6})
        cursor->clear();
    StopwatchStart(m.Stopwatch);
    m.Period = static_cast<uint32_t>(SamplePeriodText(this));
    if (t.JobMask == 0 && t.Thread)
        t.Thread->Resume();
    t.JobMask |= JobBit::Sampling;
    m.Running = 1;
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
    if (m.Revision == drawnRevision_)
        return;
    drawnRevision_ = m.Revision;
    Series1->replace(QList<QPointF>(m.Speed.begin(), m.Speed.end()));
    Series2->replace(QList<QPointF>(m.Eq.begin(), m.Eq.end()));
    SetAxes(speedX_, speedY_, m.SpeedAxes);
    SetAxes(eqX_, eqY_, m.EqAxes);
}

void TiRealMonitor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    if (w == laidOutWidth_ && h == laidOutHeight_)
        return;
    gb_speed_change_test->resize(w - gb_speed_change_test->x() - 30, gb_speed_change_test->height());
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

void TiRealMonitor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window the window manager brings back from its icon is not opened anew.
    if (event->spontaneous())
        return;
    chkbox_power_sw->setVisible(Device().AdapterHandle && TesterBoardAnswers(ReadTesterBoardStatus()));
    ApplyLoopModeToMonitor(this, FixedControl("cb_cOpenLoopSpeedControl").ItemIndex);
    gb_speed_change_test->setFocus();
}

void TiRealMonitor::closeEvent(QCloseEvent* event) {
    StopSampling(this);
    redraw_->stop();
    QWidget::closeEvent(event);
}

bool TiRealMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == chart_speed->viewport()) {
            const QPointF at = chart_speed->chart()->mapToValue(
                chart_speed->mapToScene(static_cast<QMouseEvent*>(event)->position().toPoint()), Series1);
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
    auto* button = Forms().iStart ? Forms().iStart->FindCtl<QAbstractButton>("btn_duty_mode") : nullptr;
    return button && button->text() == MessageText("btn_duty_pwm_mode0", "Duty Mode");
}

QString DutyModeButtonText() {
    auto* button = Forms().iStart ? Forms().iStart->FindCtl<QAbstractButton>("btn_duty_mode") : nullptr;
    return button ? button->text() : QString();
}

SpeedChangeEnv SpeedChangeEnvOf(const TiRealMonitor* w) {
    SpeedChangeEnv env;
    if (w) {
        env.targetsVisible = !w->edit_target_cmd_a_rpm->isHidden();
        env.powerSwitch = w->chkbox_power_sw->isChecked();
    }
    env.dutyModeCaption = DutyModeCaption();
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
    StoreSpeedChangeParams(s, texts, env.targetsVisible);
    if (SpeedChangeBlockedBy(t.JobMask)) {
        ShowWarning(MessageTexts().warning, MessageText("thread_another_cmd_is_running",
                                                        "Another Request Is Running, Please Stop It!"));
        w->gb_speed_change_test->setFocus();
        return;
    }
    if (t.JobMask & JobBit::SpeedChange) {
        StopSpeedChangeMotor();
        t.JobMask = 0;
        return;
    }
    if (!SendSpeedChangeDuty(s.Duty[0], env.dutyModeCaption)) {
        ShowWarning(MessageTexts().warning, TestDutyFailMessage(t.PwmModeFlag != 0));
        return;
    }
    const int cycles = t.SpeedChangeCyclesLeft;
    const auto header = [&](bool rpm) {
        return SpeedChangeLogHeader(rpm, w->gb_speed_change_test->title(), DutyModeButtonText(),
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
    const TestDutyEntry entry = ParseTestDutyEntry(w->edit_cmd_a_duty->text());
    if (entry.kind == TestDutyEntry::OutOfRange) {
        w->edit_cmd_a_duty->setText(QString::number(kTestDutyFallback));
        ShowError(MessageTexts().stop,
                  MessageText("edit_test_mode_duty_ng_01", "Input Format Is Invalid!(0.0~100.0)"));
        return;
    }
    if (entry.kind != TestDutyEntry::Send)
        return;
    const bool pwm = Tuning().PwmModeFlag != 0;
    if (!pwm)
        LogIfFailed(EnableDutyTestMode(), "EnableDutyTestMode");
    if (!SendTestDuty(entry.duty, pwm))
        ShowWarning(MessageTexts().warning, TestDutyFailMessage(pwm));
}
} // namespace

void TiRealMonitor::btn_speed_change_cmdClick() {
    RunAtEdge([this] { StartOrStopSpeedChange(this); });
}

void TiRealMonitor::edit_cmd_a_dutyKeyUp(int key) {
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || edit_cmd_a_duty->text().isEmpty())
        return;
    RunAtEdge([this] { SendTypedDutyA(this); });
}

bool SpeedChangeStep() {
    TuningState& t = Tuning();
    TiRealMonitor* w = RealMonitorWindow();
    const SpeedChangeEnv env = SpeedChangeEnvOf(w);
    SpeedChangeStepOutcome out;
    // A device or conversion error ends the test like a failed reading: reported once, every job stopped.
    if (!RunAtEdge([&out, &env] { out = RunSpeedChangeStep(Tuning().SpeedChange, env); })) {
        t.JobMask = 0;
        t.SpeedChangeRunningCmdB = 0;
        return false;
    }
    if (w && out.evaluated)
        ShowSpeedChangeResults(w, t.SpeedChange);
    if (w && out.finished)
        w->btn_speed_change_cmd->setText(MessageText("btn_speed_change_cmd", "Execute"));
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
    const MonitorSampleResult result = TakeMonitorSample(m, pwm);
    if (result != MonitorSampleResult::SpeedFailed && result != MonitorSampleResult::EqFailed)
        return true;
    if (result == MonitorSampleResult::SpeedFailed)
        ShowWarning(MessageTexts().warning,
                    pwm ? MessageText("read_back_speed_ng_01", "Read PWM Command Fail!")
                        : MessageText("read_duty_command_fail", "Read Duty Command Fail!"));
    else
        ShowWarning(MessageTexts().warning, MessageText("get_eq_fail", "Get EQ Fail!"));
    if (TiRealMonitor* w = RealMonitorWindow()) {
        w->spdbtn_play->setEnabled(true);
        w->spdbtn_play->setChecked(false);
        w->RedrawCharts();
    }
    m.Running = 0;
    t.JobMask = 0;
    return false;
}

void LayoutMonitorForLoopMode(TiRealMonitor* monitor, int loopIndex) {
    if (!monitor)
        return;
    const bool targets =
        !(loopIndex == page_layout::Truncated(page_layout::ElementDefault("cCloseLoopSpeedControl")) &&
          Tuning().PwmModeFlag == 0);
    auto* powerOff = Forms().iStart ? Forms().iStart->FindCtl<QWidget>("btn_pwr_off") : nullptr;
    LayoutSpeedChangeGroup(monitor, targets, powerOff && !powerOff->isHidden());
}

void ApplyLoopModeToMonitor(TiRealMonitor* monitor, int) {
    if (!monitor)
        return;
    const int index = FixedControl("cb_cOpenLoopSpeedControl").ItemIndex;
    const bool open = index == page_layout::Truncated(page_layout::ElementDefault("cOpenLoopSpeedControl"));
    monitor->gb_speed_change_test->setTitle(
        open ? MessageText("gb_speed_change_open", "Speed Change Test(Open Loop)")
             : MessageText("gb_speed_change_close", "Speed Change Test(Close Loop)"));
    LayoutMonitorForLoopMode(monitor, index);
}
