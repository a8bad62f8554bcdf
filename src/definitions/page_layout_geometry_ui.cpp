/*
 * Arranges the pages of the main tab widget for the current window size, driven by
 * FitPagesToWindow. When the available area differs from the one kept in the definitions state,
 * the tab widget is sized, the sheets are brought to the page area and five pages are arranged
 * against that. Each call then gives the tab widget its final size, syncs the sheets again and
 * arranges the remaining pages. Within a page, later controls read the edges of controls already
 * moved, so the order of the lines matters. Group box heights follow from how many pool rows are
 * shown, so the rows have to be laid out first.
 */
#include "base/design_table_ui.h"
#include "base/main_frame_ui.h"
#include "base/text_utils.h"
#include "definitions/definitions_state.h"
#include "definitions/page_layout_parts_ui.h"
#include "definitions/page_layout_ui.h"
#include "device/device_state.h"

#include <QChartView>
#include <QHeaderView>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>

#include <algorithm>

using namespace page_layout;

namespace {
// Has to equal kRowPitch in page_layout_ui.cpp, which places the rows. The box heights below are
// multiples of it, so boxes would cut rows off or leave gaps if the two drifted apart.
constexpr int kPitch = 24;
// Below the page control's frame, inside the window.
constexpr int kPageBottomGap = 5;

QWidget* C(const MainFrame& w, const char* name) {
    return Ctl<QWidget>(w.window, name);
}

// Counts the rows shown at this moment, not the pool's size, so rows must be shown or hidden
// before the boxes are sized.
int ShownRows(int group) {
    int n = 0;
    for (int i = 0; i < PoolRows(group); ++i)
        n += PoolRowShown(group, i) ? 1 : 0;
    return n;
}

// A group box holds its shown rows and one row of margin; with none shown it takes no place.
int BoxHeight(int shownRows) {
    // The rows start 16 below the box's top edge. With three rows the last one starts at 16 + 2 *
    // 24 = 64 and the box is 4 * 24 = 96 high, leaving 32 pixels for that row and the margin.
    return shownRows == 0 ? 0 : (shownRows + 1) * kPitch;
}

// Stacks boxes downwards from the top of the first one, each gap pixels below the one before.
void StackBoxes(const MainFrame& w, std::initializer_list<std::pair<const char*, int>> boxes, int left,
                int gap) {
    int top = 0;
    bool first = true;
    for (const auto& [name, group] : boxes) {
        QWidget* box = C(w, name);
        if (!first)
            top += gap;
        first = false;
        Move(box, left, top);
        SetHeight(box, BoxHeight(ShownRows(group)));
        // Read after the height is set, because the next box hangs from this edge. A box with no
        // shown rows has height 0 but still gets its gap: 2, 0 and 1 shown rows with a gap of 4
        // give heights of 72, 0 and 48 at tops 0, 76 and 80.
        top = BottomOf(box);
    }
}

// Every sheet takes the page area of the page control, as the current one does; the tab widget sizes
// only the page it shows, and the arrangement reads the sizes of pages not shown.
void SyncSheetSizes(const MainFrame& w) {
    QTabWidget* tabs = w.SheetControl;
    QSize area;
    // QTabWidget keeps its pages in a stacked widget that is its direct child. Searching direct
    // children alone keeps out a stacked widget nested inside a sheet.
    auto* stack = tabs->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (tabs->isVisible() && stack) {
        area = stack->size();
    } else {
        // Estimate for a tab widget that is not visible, whose stack may not have its final size
        // yet: 2 pixels of frame on each side and the tab bar at its size hint. A tab widget of
        // 1000 x 700 with a 25 pixel tab bar gives 996 x 671.
        const int frame = 2;
        area = QSize(tabs->width() - 2 * frame,
                     tabs->height() - tabs->tabBar()->sizeHint().height() - 2 * frame);
    }
    for (int i = 0; i < kSheetCount; ++i) {
        // A sheet inside a scroller gets the page area through the scroller, and FitPage comes
        // after the resize so that it works from the new size. A sheet without one takes the area
        // itself.
        if (PageScrollArea* scroller = PageScrollerOf(w.Sheet(i))) {
            scroller->resize(area);
            scroller->FitPage();
        } else {
            w.Sheet(i)->resize(area);
        }
    }
}

// update() queues the repaint for the event loop instead of painting at once, so the chart is
// drawn with the geometry the whole pass leaves behind.
void RepaintChart(QWidget* chart) {
    if (chart)
        chart->update();
}

// The LCM display's designed width.
constexpr int kLcmDisplayWidth = 135;

// Places three boxes side by side, the tester controls under the information box and the grids
// below them. The sheet width passed in already has the room for the page's scroll bar taken off,
// so right edges computed from it stay clear of the bar.
void IcOtpPage(const MainFrame& w, int sheetWidth, int sheetHeight) {
    QWidget* load = C(w, "gb_load_parameters");
    QWidget* burn = C(w, "gb_burn_compare");
    QWidget* info = C(w, "gb_info_window");
    Move(load, 0, 0);
    Move(burn, RightOf(load) + 4, 0);
    Move(info, RightOf(burn) + 4, 0);
    SetWidth(info, sheetWidth - LeftOf(info) - 20);
    QWidget* fileName = C(w, "tntedit_setting_file_name");
    // The edit is measured inside the information box, so this needs the width the box was given
    // just above.
    SetWidth(fileName, WidthOf(info) - LeftOf(fileName) - 10);

    QWidget* option = C(w, "btn_option");
    QWidget* power = C(w, "btn_pwr_off");
    QWidget* buzzer = C(w, "btn_buzzer_off");
    QWidget* message = C(w, "edit_velmora_msg");
    Move(option, LeftOf(info), BottomOf(info) + 4);
    // Power takes the column right of the option button, one pixel below that button's bottom
    // edge. The buzzer button then borrows its left edge and goes level with the option button,
    // which puts buzzer above power.
    Move(power, RightOf(option) + 1, BottomOf(option) + 1);
    Move(buzzer, LeftOf(power), TopOf(option));
    Move(message, RightOf(buzzer) + 10, TopOf(buzzer));
    SetHeight(message, HeightOf(buzzer));
    SetWidth(message, RightOf(info) - 10 - LeftOf(message));

    QWidget* grid = C(w, "otp_grid");
    Move(grid, 0, BottomOf(load) + 4);
    // LayOutOtpGrid and LayOutSpeedCurvePage set this same height from their own formulas, so
    // whichever part ran last decides it.
    SetHeight(grid, sheetHeight - TopOf(grid) - 20);

    QWidget* read = C(w, "btn_read_ic_info");
    Move(read, LeftOf(option), TopOf(grid));
    Move(C(w, "btn_write_ic_info"), RightOf(read), TopOf(read));
    auto* icInfo = Ctl<QTableView>(w.window, "ic_info_grid");
    Move(icInfo, LeftOf(read), BottomOf(read));
    QWidget* mapVersion = C(w, "cb_otp_map_version_sel");
    // Without the grid the row height counts as 0. With rows 20 high and the grid's top at 300,
    // the combo box lands at 4 * 20 + 300 + 7 = 387.
    const int rowHeight = icInfo ? icInfo->rowHeight(0) : 0;
    Move(mapVersion, RightOf(icInfo) + 4, 4 * rowHeight + TopOf(icInfo) + 7);
    SetWidth(mapVersion, sheetWidth - LeftOf(mapVersion) - 20);
    // The LCM display, right of the IC information combo boxes, ends where the information box ends: the
    // page's scroll bar lies right of that.
    for (const char* name : {"lbl_lcm_display", "panel_lcm_display", "memo_lcm_display", "cb_lcm_display"}) {
        QWidget* lcm = C(w, name);
        // These controls may sit in a nested parent, so their left edge is converted to sheet
        // coordinates before it is compared with the information box's right edge. mapTo needs the
        // sheet to be an ancestor of that parent. With a left edge of 900 and a box ending at
        // 1000, the width is 100 instead of 135.
        const int left =
            lcm && lcm->parentWidget() ? lcm->parentWidget()->mapTo(w.Sheet(kSheetOtp), lcm->pos()).x() : 0;
        SetWidth(lcm, std::min(kLcmDisplayWidth, RightOf(info) - left));
    }
}

void PwmPage(const MainFrame& w, int sheetWidth, int sheetHeight) {
    QWidget* pwm = C(w, "gb_pwm");
    const int n = ShownRows(0);
    Move(pwm, 0, 0);
    SetWidth(pwm, sheetWidth - 20);
    // PlacePwmRows starts a second column after eight shown rows, so the height stops growing
    // there: 5 rows give 144, 8 or 12 rows give 216. Unlike BoxHeight, no shown rows still leave a
    // box of 24.
    SetHeight(pwm, n >= 8 ? 9 * kPitch : (n + 1) * kPitch);

    QWidget* waveform = C(w, "gb_waveform");
    Move(waveform, 0, BottomOf(pwm));
    SetWidth(waveform, sheetWidth - 20);
    SetHeight(waveform, sheetHeight - TopOf(waveform) - 35);

    QWidget* chart = C(w, "chart_waveform");
    QWidget* refresh = C(w, "btn_pwm_refresh");
    QWidget* write = C(w, "btn_pwm_write_2_buffer");
    Move(chart, RightOf(C(w, "lbl_shrink_unit")) + 20, TopOf(C(w, "edit_shrink")));
    SetWidth(chart, WidthOf(waveform) - LeftOf(chart) - 20);
    // The chart ends at the box height minus the button height minus 20, and the refresh button
    // starts at the same sum with 15, so 5 pixels stay between them. The box's height must be set
    // before both.
    SetHeight(chart, HeightOf(waveform) - TopOf(chart) - HeightOf(refresh) - 20);
    Move(refresh, LeftOf(chart), HeightOf(waveform) - HeightOf(refresh) - 15);
    SetWidth(refresh, WidthOf(write));
    Move(write, RightOf(refresh) + 10, TopOf(refresh));
    RepaintChart(chart);
}

// Spreads the buttons evenly over the box, taking the first button's width for all of them. In a
// box 500 wide with buttons of 100, four buttons get gaps of (500 - 400) / 5 = 20 and three get
// (500 - 300) / 4 = 50. The duty row below follows the button columns in the first case and the
// box edges in the second.
void TestModeButtons(const MainFrame& w) {
    QWidget* box = C(w, "gb_test_mode");
    QWidget* disableAll = C(w, "btn_disable_all_test_mode");
    QWidget* enableDuty = C(w, "btn_enable_duty_test_mode");
    QWidget* dutyMode = C(w, "btn_duty_mode");
    QWidget* monitor = C(w, "btn_real_time_monitor");
    QWidget* label = C(w, "lbl_test_mode_duty");
    QWidget* edit = C(w, "edit_test_mode_duty");
    QWidget* percent = C(w, "lbl_test_mode_percent");
    QWidget* trackbar = C(w, "trackbar_duty");
    const int bw = WidthOf(disableAll);
    const int W = WidthOf(box);
    if (IsShown(dutyMode)) {
        const int s = (W - 4 * bw) / 5;
        SetLeft(disableAll, s);
        SetLeft(enableDuty, RightOf(disableAll) + s);
        SetLeft(dutyMode, RightOf(enableDuty) + s);
        SetLeft(monitor, RightOf(dutyMode) + s);
        Move(label, LeftOf(disableAll), BottomOf(disableAll) + 7);
        Move(edit, LeftOf(enableDuty), TopOf(label) - 2);
        Move(percent, RightOf(edit) + 5, TopOf(label));
        Move(trackbar, RightOf(percent) + 5, TopOf(label) - 5);
        SetWidth(trackbar, RightOf(monitor) + 5 - LeftOf(trackbar));
    } else {
        const int s = (W - 3 * bw) / 4;
        SetLeft(disableAll, s);
        SetLeft(enableDuty, RightOf(disableAll) + s);
        SetLeft(monitor, RightOf(enableDuty) + s);
        Move(label, 25, BottomOf(disableAll) + 7);
        Move(edit, RightOf(label) + 25, TopOf(label) - 2);
        Move(percent, RightOf(edit) + 5, TopOf(label));
        Move(trackbar, RightOf(percent) + 5, TopOf(label) - 5);
        SetWidth(trackbar, W - LeftOf(trackbar) - 25);
    }
    // An emptied or non-numeric duty leaves the trackbar where it is.
    auto* slider = qobject_cast<QSlider*>(trackbar);
    auto* dutyEdit = qobject_cast<QLineEdit*>(edit);
    if (slider && dutyEdit) {
        bool ok = false;
        const double duty = dutyEdit->text().trimmed().toDouble(&ok);
        // The position is empty when the text is no number or when CheckedToInt32 declines the
        // value. QSlider::setValue itself limits a position to the slider's range.
        if (const std::optional<int32_t> position = ok ? CheckedToInt32(duty) : std::nullopt)
            slider->setValue(*position);
    }
}

void MotionPage(const MainFrame& w, int sheetWidth) {
    StackBoxes(w,
               {{"gb_pi_parameter", 2},
                {"gb_hall_interface", 3},
                {"gb_fg_pwm_pin_setting", 4},
                {"gb_soft_start", 5}},
               0, 4);
    QWidget* testMode = C(w, "gb_test_mode");
    Move(testMode, RightOf(C(w, "gb_pi_parameter")) + 2, 0);
    SetWidth(testMode, sheetWidth - LeftOf(testMode) - 20);
    TestModeButtons(w);

    QWidget* lead = C(w, "gb_lead_angle");
    Move(lead, LeftOf(testMode), BottomOf(testMode) + 2);
    SetWidth(lead, WidthOf(testMode));
    // PlaceLeadAngleRows puts this label below the lead-angle rows in use, so the box grows and
    // shrinks with them. The pool rows must be laid out before this reads the label.
    SetHeight(lead, BottomOf(C(w, "lbl_lead_angle_min_speed")) + 10);
    QWidget* monitor = C(w, "gb_monitor");
    Move(monitor, LeftOf(testMode), BottomOf(lead) + 2);
    SetWidth(monitor, WidthOf(testMode));

    // The same class test decides in ApplyChipTempRow whether the chip temperature row is shown.
    // Without that row both buttons line up with the next flags down, so neither stands beside a
    // hidden control.
    if (ElementClass("aChipTempValue") > 1) {
        SetTop(C(w, "btn_read_back_flag"), TopOf(C(w, "cb_aChipTempValue")));
        SetTop(C(w, "btn_clear_error_flag"), TopOf(C(w, "cb_aOverCurrentFlag")) + 2);
    } else {
        SetTop(C(w, "btn_read_back_flag"), TopOf(C(w, "cb_aOverCurrentFlag")));
        SetTop(C(w, "btn_clear_error_flag"), TopOf(C(w, "cb_aUnderVoltageFlag")) + 2);
    }
    QWidget* speed = C(w, "btn_read_back_speed");
    Move(C(w, "btn_read_back_speed_avg"), RightOf(speed), TopOf(speed));
}

void ProtectionPage(const MainFrame& w, int sheetWidth) {
    StackBoxes(w,
               {{"gb_current_protect_parameter", 8},
                {"gb_tsd_protect_parameter", 9},
                {"gb_lock_control_parameter", 10}},
               0, 4);
    QWidget* voltage = C(w, "gb_voltage_protect_parameter");
    Move(voltage, RightOf(C(w, "gb_current_protect_parameter")) + 2, 0);
    SetWidth(voltage, sheetWidth - LeftOf(voltage) - 20);
    // This box keeps one row of height when no row is shown, while the box below it goes through
    // BoxHeight and collapses to 0.
    SetHeight(voltage, (ShownRows(11) + 1) * kPitch);
    QWidget* others = C(w, "gb_others_mode_parameter");
    Move(others, LeftOf(voltage), BottomOf(voltage) + 4);
    SetWidth(others, WidthOf(voltage));
    SetHeight(others, BoxHeight(ShownRows(12)));
}

// Tools entries keep a fixed slot each, shown or not, so entries after a hidden one stay put.
void InitialSettingPage(const MainFrame& w) {
    constexpr int kToolsGroup = 13;
    constexpr int kComm3Group = 17;
    QWidget* tools = C(w, "gb_tools");
    Move(tools, 0, 0);
    SetWidth(tools, 400);
    QWidget* readProtect = C(w, "btn_disable_read_protect");
    // Two buttons and three equal gaps fill the 400 pixels. Buttons 150 wide give (400 - 300) / 3
    // = 33, so they start at 33 and 216.
    const int s = (400 - 2 * WidthOf(readProtect)) / 3;
    Move(readProtect, s, 24);
    QWidget* i2c = C(w, "btn_disable_i2c_interface");
    Move(i2c, RightOf(readProtect) + s, 24);
    QWidget* blank = C(w, "btn_check_otp_blank");
    Move(blank, s, BottomOf(i2c) + 10);
    QWidget* disableAll = C(w, "btn_disable_all_test_mode_init_sw");
    Move(disableAll, s, BottomOf(blank) + 30);
    QWidget* duty = C(w, "btn_enable_duty_test_mode_init_sw");
    Move(duty, s, BottomOf(disableAll) + 10);
    QWidget* hBridge = C(w, "btn_enable_h_bridge_test_mode");
    Move(hBridge, s, BottomOf(duty) + 10);

    QRect lastCombo;
    for (int k = 0; k < PoolRows(kToolsGroup) && k < 10; ++k) {
        PlacePoolRow(kToolsGroup, k, QPoint(LeftOf(hBridge), BottomOf(hBridge) + 34 + 22 * k));
        const uint8_t cls = PoolEntryClass(kToolsGroup, k);
        // Entries of class 0 or 1 keep whatever visibility they have; the others are shown, with
        // the combo box disabled for class 2. The last slot's combo box is recorded in either
        // case, so a hidden last entry still counts towards the height of the box.
        if (cls > 1)
            SetPoolRow(kToolsGroup, k, true, cls != 2);
        lastCombo = PoolRowPlace(kToolsGroup, k).combo;
    }
    if (!lastCombo.isNull())
        SetHeight(tools, lastCombo.y() + lastCombo.height() + 12);

    // Replaces the place PlaceCommTrimRows gave the button: 8 below the label of this group's
    // second row, with the box ending 12 below the button.
    if (PoolRows(kComm3Group) > 1) {
        QWidget* readBack = C(w, "btn_comm_trim_read_back_otp");
        const QRect label = PoolRowPlace(kComm3Group, 1).label;
        Move(readBack, 8, (label.isNull() ? 0 : label.y() + label.height()) + 8);
        SetHeight(C(w, "gb_comm_trim"), BottomOf(readBack) + 12);
    }
}

void ProductionButtons(const MainFrame& w) {
    auto* fileName = Ctl<QLineEdit>(w.window, "tntedit_production_set_file_name");
    // This step only switches the buttons off. Once a file name is present, their enabled state is
    // left as it is.
    if (fileName && fileName->text().isEmpty()) {
        SetEnabled(C(w, "btn_mp_burn"), false);
        SetEnabled(C(w, "btn_mp_set_2_quadrel"), false);
    }
}

void ProductionGeometry(const MainFrame& w) {
    QWidget* sheet = w.Sheet(kSheetProduct);
    QWidget* fileName = C(w, "tntedit_production_set_file_name");
    QWidget* load = C(w, "btn_mp_load_set");
    SetLeft(fileName, 8);
    // The 26 pixels are the margin of 8 on the left, the gap of 10 before the load button and a
    // margin of 8 after it. The widths come from the sheet itself, which is why SyncSheetSizes has
    // to run first.
    SetWidth(fileName, WidthOf(sheet) - WidthOf(load) - 26);
    SetLeft(load, RightOf(fileName) + 10);
    QWidget* log = C(w, "redit_mp_msg");
    SetLeft(log, RightOf(C(w, "btn_mp_burn")) + 8);
    SetWidth(log, WidthOf(sheet) - LeftOf(log) - 8);
    SetHeight(log, HeightOf(sheet) - TopOf(log) - 8);
}

void RegisterPage(const MainFrame& w, int sheetWidth, int sheetHeight) {
    QWidget* search = C(w, "cb_register_search");
    QWidget* panel = C(w, "panel_register");
    Move(panel, LeftOf(search), BottomOf(search) + 5);
    SetHeight(panel, sheetHeight - TopOf(panel) - 30);
    // A panel too low for the tree leaves the memo below the splitter some room.
    if (HeightOf(panel) < TopOf(C(w, "Splitter1")))
        SetHeight(C(w, "treeview_register"), static_cast<int>(HeightOf(panel) * 0.65));
    QWidget* pages = w.pc_register;
    SetWidth(pages, sheetWidth - LeftOf(pages) - 10);
    SetHeight(pages, sheetHeight - TopOf(pages) - 30);
}

void SelfTestPage(const MainFrame& w, int sheetWidth, int sheetHeight) {
    QWidget* cmd = C(w, "gb_selftest_cmd");
    SetLeft(cmd, 10);
    SetWidth(cmd, sheetWidth - 20);
    QWidget* memo = C(w, "memo_result_table");
    SetWidth(memo, WidthOf(cmd) - LeftOf(memo) - 10);
    QWidget* open = C(w, "btn_selftest_open");
    Move(open, 10, BottomOf(cmd) + 10);
    QWidget* xmlName = C(w, "edit_selftest_xml_filename");
    Move(xmlName, WidthOf(open) + 20, TopOf(open) + 2);
    QWidget* tree = C(w, "treeview_selftest");
    Move(tree, 10, BottomOf(open) + 10);
    SetHeight(tree, sheetHeight - TopOf(tree) - 30);
    SetWidth(tree, RightOf(xmlName) - LeftOf(open));
    QWidget* right = C(w, "btn_selftest_right");
    // The button's bottom edge meets the middle of the tree and its counterpart starts 2 below, so
    // the pair straddles the middle. For a tree at 100 with height 400 and a button 30 high, the
    // top is 100 + 200 - 30 = 270.
    Move(right, RightOf(tree) + 5, TopOf(tree) + HeightOf(tree) / 2 - HeightOf(right));
    Move(C(w, "btn_selftest_left"), LeftOf(right), BottomOf(right) + 2);
    QWidget* up = C(w, "btn_selftest_up");
    Move(up, RightOf(right) + 5, TopOf(xmlName));
    QWidget* previous = up;
    for (const char* name : {"btn_selftest_down", "btn_selftest_open_cqf", "btn_selftest_save_cqf"}) {
        QWidget* button = C(w, name);
        Move(button, RightOf(previous), TopOf(xmlName));
        previous = button;
    }
    QWidget* cqf = C(w, "edit_selftest_cqf_filename");
    Move(cqf, RightOf(previous) + 10, TopOf(previous) + 2);
    SetWidth(cqf, sheetWidth - LeftOf(cqf) - 10);
    QWidget* list = C(w, "listbox_selftest_cqf");
    Move(list, LeftOf(up), TopOf(tree));
    SetHeight(list, HeightOf(tree));
    QWidget* memory = C(w, "memory_selftest");
    Move(memory, RightOf(list) + 5, TopOf(list));
    SetHeight(memory, HeightOf(list));
    // The memory grid takes the width left over, so it has to come after the tree, the arrow
    // buttons and the list have their places.
    SetWidth(memory, sheetWidth - LeftOf(memory) - 10);
}
} // namespace

namespace page_layout {
void FitPagesToWindow(const MainFrame& w) {
    DefinitionsState& defs = Definitions();
    QTabWidget* tabs = w.SheetControl;
    // The window's area, or the larger canvas that scrolls in a window smaller than the design.
    const QSize area = w.PageArea();
    if (area.width() != defs.ArrangedWidth || area.height() != defs.ArrangedHeight) {
        // The five pages below are arranged against this size. The second resize further down does
        // not arrange them again.
        tabs->resize(area.width() - tabs->x() - 25, area.height() - tabs->y() - 40);
        SyncSheetSizes(w);
        IcOtpPage(w, tabs->width() - PageBarRoom(w.Sheet(kSheetOtp)), tabs->height());
        PwmPage(w, tabs->width(), tabs->height());
        MotionPage(w, tabs->width());
        ProtectionPage(w, tabs->width());
        InitialSettingPage(w);
    }
    ProductionButtons(w);
    // The page control's bottom edge stays inside the window whatever the header's height.
    tabs->resize(area.width() - 35, std::min(area.height() - 80, area.height() - tabs->y() - kPageBottomGap));
    // The sheets must follow the final size before the production page reads its sheet's width and
    // height. For an area of 1000 x 700 the tab widget is 965 wide; with its top at 60 the height
    // is min(620, 635) = 620, and with its top at 90 it is 605.
    SyncSheetSizes(w);
    ProductionGeometry(w);
    RegisterPage(w, tabs->width(), tabs->height());
    if (Device().AdapterKind == 1)
        SelfTestPage(w, tabs->width(), tabs->height());
    // Runs after RegisterPage, so the hook finds the register pages at their new size.
    RunHook(PageLayoutHookSet().layoutRegisterGrid, "layoutRegisterGrid");
    // Stored last, as the mark that this size is done. A later call with the same area skips the
    // five pages above unless these fields have changed in between.
    defs.ArrangedWidth = area.width();
    defs.ArrangedHeight = area.height();
}
} // namespace page_layout
