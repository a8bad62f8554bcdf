#pragma once

#include <QWidget>

#include <cstdint>

class QCheckBox;
class QChartView;
class QGroupBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class MonitorPlot;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QValueAxis;

// The real-time speed monitor: sampling into two scrolling charts, log files and measuring cursors.
class TiRealMonitor : public QWidget {
    Q_OBJECT
public:
    explicit TiRealMonitor(QWidget* parent = nullptr);

    QLabel* lbl_sample_time = nullptr;
    QLineEdit* edit_sample_time = nullptr;
    QToolButton* spdbtn_play = nullptr;
    QGroupBox* gb_graph = nullptr;
    QGroupBox* gb_measure = nullptr;
    QRadioButton* rb_point_a = nullptr;
    QRadioButton* rb_point_b = nullptr;
    QToolButton* spdbtn_left = nullptr;
    QToolButton* spdbtn_right = nullptr;
    QLineEdit* edit_measure_time = nullptr;
    QLabel* lbl_unit = nullptr;
    QChartView* chart_speed = nullptr;
    QChartView* chart_eq = nullptr;
    QLineSeries* Series1 = nullptr; // speed
    QLineSeries* Series2 = nullptr; // EQ
    QLineSeries* Series3 = nullptr; // cursor A on the speed chart
    QLineSeries* Series4 = nullptr; // cursor B on the speed chart
    QLineSeries* Series5 = nullptr; // cursor A on the EQ chart
    QLineSeries* Series6 = nullptr; // cursor B on the EQ chart
    QCheckBox* chkbox_save_rpm = nullptr;
    QLineEdit* edit_save_rpm = nullptr;
    QPushButton* btn_select_save_rpm = nullptr;
    QCheckBox* chkbox_save_eq = nullptr;
    QLineEdit* edit_save_eq = nullptr;
    QPushButton* btn_select_save_eq = nullptr;
    QGroupBox* gb_speed_change_test = nullptr;
    QLineEdit* edit_target_cmd_a_rpm = nullptr;
    QLineEdit* edit_target_cmd_b_rpm = nullptr;
    QCheckBox* chkbox_power_sw = nullptr;
    QLineEdit* edit_power_delay = nullptr;
    QPushButton* btn_speed_change_cmd = nullptr;
    QLineEdit* edit_cmd_a_duty = nullptr;
    QLineEdit* edit_cmd_b_duty = nullptr;
    QLineEdit* edit_cmd_a_criteria = nullptr;
    QLineEdit* edit_cmd_b_criteria = nullptr;
    QLineEdit* edit_readback_cmd_a = nullptr;
    QLineEdit* edit_readback_cmd_b = nullptr;
    QLineEdit* edit_pass_fail_cmd_a = nullptr;
    QLineEdit* edit_pass_fail_cmd_b = nullptr;
    QLineEdit* edit_time_cmd_a = nullptr;
    QLineEdit* edit_time_cmd_b = nullptr;
    QLineEdit* edit_kick_cycle_time = nullptr;

    void spdbtn_playClick();
    void spdbtn_leftClick();
    void spdbtn_rightClick();
    // A click on the speed chart at a bottom-axis value.
    void chart_speedMouseDown(double axisX);
    void chkbox_save_rpmClick();
    void chkbox_save_eqClick();
    void btn_select_save_rpmClick();
    void btn_select_save_eqClick();
    void btn_speed_change_cmdClick();
    // Enter sends the typed duty of command A at once.
    void edit_cmd_a_dutyKeyUp(int key);
    // Puts the sample store on the charts when it changed since the last drawing.
    void RedrawCharts();
    // The size the controls need; the window takes it where the screen has room, else they scroll.
    void SetContentMinimum(const QSize& size);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens inside the screen's available area, beside the main window where there is room.
    void PlaceBesideMainWindow();
    // The canvas at the window's size less its scroll bars, never below what the controls need.
    void SizeCanvas();
    // The charts and the save rows follow the canvas's size.
    void LayOutCanvas();

    QValueAxis* speedX_ = nullptr;
    QValueAxis* speedY_ = nullptr;
    QValueAxis* eqX_ = nullptr;
    QValueAxis* eqY_ = nullptr;
    MonitorPlot* speedPlot_ = nullptr;
    MonitorPlot* eqPlot_ = nullptr;
    QTimer* redraw_ = nullptr;
    uint64_t drawnRevision_ = ~uint64_t(0);
    QScrollArea* scroller_ = nullptr;
    QWidget* canvas_ = nullptr;
    QSize contentMinimum_{920, 820};
    int laidOutWidth_ = 920;
    int laidOutHeight_ = 820;
    // No native window the window manager has framed: the frame Qt remembers is not the one it will get.
    bool neverMapped_ = true;
};

// The monitor window while it exists, else nullptr: set when the window is built and cleared by the
// program when it destroys it.
TiRealMonitor*& RealMonitorWindow();
// Lets OpenRealMonitorWindow build the window: the program turns it on when it creates its forms and
// off when it destroys them.
void SetRealMonitorBuiltOnDemand(bool onDemand);
// The monitor window, built now when it does not exist yet and may be built: the window is built the
// first time it is opened, not at start-up, and gets then what start-up gave the other windows (the
// language texts, the speed-change group of the loop mode). nullptr while it may not be built.
TiRealMonitor* OpenRealMonitorWindow();
// Opens the monitor window, or brings a minimised one back to its normal size.
void ShowRealMonitorWindow();

// Captions the monitor's speed-change group by the speed-control combo's loop mode and lays it out; the
// integer is not used.
void ApplyLoopModeToMonitor(TiRealMonitor* monitor, int loopMode);

// Shows or hides the speed-change group's target rows and power-switch controls for a speed-control
// combo index.
void LayoutMonitorForLoopMode(TiRealMonitor* monitor, int loopIndex);
