/*
 * Holds the entry points of the page layout and fills the pages' contents. LayoutPage passes a
 * request to one of three layout parts, and LayoutPoolRows, which can also be called alone, places
 * the rows of the control pools. Element classes decide for the lead-angle, chip temperature and
 * trim rows whether they are shown and what can be edited; the other pools are placed by the
 * visibility their rows already have. The geometry part reads the shown rows and label positions
 * left here, so contents come before geometry. Work that belongs to other modules is reached
 * through a shared set of hooks.
 */
#include "definitions/page_layout_ui.h"

#include "base/caption_text_ui.h"
#include "base/design_table_ui.h"
#include "base/main_frame_ui.h"
#include "definitions/page_layout_parts_ui.h"
#include "device/device_state.h"
#include "device/tester_board.h"

#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QTableView>
#include <QValueAxis>

using namespace page_layout;

namespace {
constexpr int kRowTop = 16;
constexpr int kRowPitch = 24;
constexpr int kLeadRowTop = 18;

struct PoolBox {
    int group;
    int rows;
};

// The single-column pools in their order: Motion Control, then Protection.
constexpr PoolBox kMotionPools[] = {{2, 7}, {3, 9}, {4, 7}, {5, 10}};
constexpr PoolBox kProtectionPools[] = {{8, 11}, {9, 5}, {10, 5}, {11, 9}, {12, 30}};

QWidget* C(const MainFrame& w, const char* name) {
    return Ctl<QWidget>(w.window, name);
}

// Strips characters with codes up to 32 from both ends, so a non-breaking space stays, unlike with
// QString::trimmed. A tab, a space, "A1" and a line feed give "A1"; text made up of such
// characters alone gives an empty string, as begin then meets end.
QString TrimControl(const QString& text) {
    int begin = 0;
    int end = int(text.size());
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

void LayOutOtpGrid(const MainFrame& w) {
    auto* grid = Ctl<QTableView>(w.window, "otp_grid");
    if (!grid)
        return;
    SetGridColumns(grid, 5);
    // An empty first cell below the header means the grid has no addresses yet, and it gets 30
    // rows. Otherwise the row count is kept, so laying out the page again does not cut off loaded
    // rows.
    if (TrimControl(GridCell(grid, 0, 1)).isEmpty())
        SetGridRows(grid, 30);
    const QString bufferText = ApBufferModeOn() ? AreaText("otp_grid_ap_buffer", "AP Buffer")
                                                : AreaText("otp_grid_ic_buffer", "IC Buffer");
    SetGridCell(grid, 0, 0, AreaText("otp_grid_address", "Address"));
    SetGridCell(grid, 1, 0, AreaText("otp_grid_file", "File"));
    SetGridCell(grid, 2, 0, bufferText);
    // These buttons name the same buffer as the grid's third column, so they take the same text
    // and change with the buffer mode.
    for (const char* name : {"btn_from_ic_buffer", "rdo_from_buffer", "rdo_to_buffer"})
        SetCaption(C(w, name), bufferText);
    SetGridCell(grid, 3, 0, AreaText("otp_grid_otp", "IC OTP"));
    SetGridCell(grid, 4, 0, "Quadrel " + Device().AdapterVersionText);
    const int widths[] = {200, 70, 70, 70, 94};
    for (int i = 0; i < 5; ++i)
        grid->setColumnWidth(i, widths[i]);
    // The page may scroll down to the IC information grid's last row; this grid ends in its view.
    SetHeight(grid, PageViewHeight(w.Sheet(kSheetOtp)) - TopOf(grid) - 35);
}

void PlaceTesterControls(const MainFrame& w) {
    const DeviceState& dev = Device();
    // Boot code 1 counts as status 1 without asking the tester board. That status leads to the
    // branch below that hides the tester controls.
    const uint8_t status = dev.AdapterBootCode == 1 ? 1 : ReadTesterBoardStatus();
    QWidget* info = C(w, "gb_info_window");
    QWidget* option = C(w, "btn_option");
    QWidget* buzzer = C(w, "btn_buzzer_off");
    QWidget* power = C(w, "btn_pwr_off");
    QWidget* message = C(w, "edit_velmora_msg");
    const auto& monitorSwitch = PageLayoutHookSet().monitorPowerSwitch;
    // The hook may be unset, and the switch is then null.
    QWidget* monitorPower = monitorSwitch ? monitorSwitch() : nullptr;
    // The tester controls need status 0 or 2 and an open adapter handle. Otherwise they are hidden
    // and the socket switch moves up level with the option button.
    if ((status != 0 && status != 2) || !dev.AdapterHandle) {
        SetShown(buzzer, false);
        SetShown(power, false);
        SetShown(message, false);
        SetTop(C(w, "btn_socket_sw"), TopOf(option));
        SetShown(monitorPower, false);
        return;
    }
    for (QWidget* c : {buzzer, power, message, monitorPower})
        SetShown(c, true);
    Move(option, LeftOf(info), BottomOf(info) + 4);
    // The buzzer button is placed first because the power button and the message edit hang from
    // it. IcOtpPage arranges the same controls again when the window's area has changed.
    Move(buzzer, RightOf(option) + 1, TopOf(option));
    Move(power, LeftOf(buzzer), BottomOf(buzzer) + 1);
    Move(message, RightOf(buzzer) + 12, TopOf(buzzer));
    SetHeight(message, HeightOf(buzzer));
    SetWidth(message, RightOf(info) - 10 - LeftOf(message));
}

void SetUpSpeedChart(const MainFrame& w) {
    auto* view = Ctl<QChartView>(w.window, "chart_g_speed_curve");
    if (!view)
        return;
    view->setEnabled(false);
    view->setRubberBand(QChartView::NoRubberBand);
    // The chart's axes and series are made at its first show; their start values follow them then.
    WhenPageFirstShown(view, [view] {
        // This runs later than the function around it, so the series and axes are looked up here
        // and the view pointer is all it captures.
        QChart* chart = view->chart();
        // The first series alone is emptied, and only if it is a line series; other series keep
        // their points.
        if (!chart->series().isEmpty()) {
            if (auto* series = qobject_cast<QLineSeries*>(chart->series().first()))
                series->clear();
        }
        const auto bottom = chart->axes(Qt::Horizontal);
        const auto left = chart->axes(Qt::Vertical);
        if (!bottom.isEmpty()) {
            if (auto* axis = qobject_cast<QValueAxis*>(bottom.first())) {
                axis->setRange(0, 100);
                axis->setMinorTickCount(0);
            }
        }
        if (!left.isEmpty()) {
            if (auto* axis = qobject_cast<QValueAxis*>(left.first()))
                axis->setRange(0, 3000);
        }
    });
}

// The PWM pool in columns of at most eight shown rows; the column pitch is the pool's design (label,
// combo and gap), whatever width the controls have now.
void PlacePwmRows() {
    constexpr int kGroup = 0;
    const int rows = PoolRows(kGroup);
    int shown = 0;
    for (int i = 0; i < rows; ++i)
        shown += PoolRowShown(kGroup, i) ? 1 : 0;
    // With 12 shown rows, the first eight go to x = 8 and the other four to x = 628, starting
    // again at the top. With five shown, the column is full after the fifth and no shown row is
    // left for the next one.
    const int perColumn = std::min(shown, 8);
    int r = 0;
    int column = 0;
    for (int i = 0; i < rows; ++i) {
        if (r == perColumn) {
            r = 0;
            column = 1;
        }
        // Hidden rows do not advance r, so the shown ones close up. PwmPage sizes the box by the
        // same limit of eight.
        if (!PoolRowShown(kGroup, i))
            continue;
        PlacePoolRow(kGroup, i, QPoint(8 + 620 * column, kRowTop + kRowPitch * r));
        ++r;
    }
}

// Slot k counts shown rows while i runs over the pool. If rows 0 and 2 are shown and row 1 is
// hidden, they get tops of 16 and 40.
void PlaceColumnRows(int group) {
    int k = 0;
    for (int i = 0; i < PoolRows(group); ++i) {
        if (!PoolRowShown(group, i))
            continue;
        PlacePoolRow(group, i, QPoint(8, kRowTop + kRowPitch * k));
        ++k;
    }
}

struct LeadRow {
    const char* field;
    bool hasEdit;
};
constexpr LeadRow kLeadRows[] = {
    {"aEnableAutoLeadAngle", false},       {"aAutoLeadAngleModeSelect", false},
    {"aLeadAnglePolarity", true},          {"aAutoLeadAngleChangeMode", true},
    {"aAutoLeadAngleStartSpeed", true},    {"aAutoLeadAngleStartAngle", true},
    {"aAutoLeadAngleSpeedInterval", true},
};

// Places the lead-angle rows that are in use, then the maximum and minimum speed rows under them.
// MotionPage ends the box just below the minimum speed label, so these positions decide its
// height.
void PlaceLeadAngleRows(const MainFrame& w) {
    int r = 0;
    for (const LeadRow& row : kLeadRows) {
        const QString field = row.field;
        QWidget* label = Ctl<QWidget>(w.window, "lbl_" + field);
        QWidget* combo = Ctl<QWidget>(w.window, "cb_" + field);
        QWidget* edit = row.hasEdit ? Ctl<QWidget>(w.window, "edit_" + field) : nullptr;
        const uint8_t cls = ElementClass(field);
        // Class 0 or 1 hides the row without taking a slot, so the following rows move up.
        if (cls <= 1) {
            for (QWidget* c : {label, combo, edit})
                SetShown(c, false);
            continue;
        }
        const int top = kLeadRowTop + kRowPitch * r;
        if (label)
            label->setGeometry(10, top, 170, label->height());
        if (combo)
            combo->setGeometry(190, top - 2, 275, combo->height());
        if (edit)
            edit->setGeometry(486, top - 2, 100, edit->height());
        SetShown(label, true);
        SetShown(combo, true);
        if (edit) {
            // The polarity row's edit also needs an automatic lead-angle method above 0; the edits
            // of the other rows are shown together with their row.
            const bool polarity = field == "aLeadAnglePolarity";
            SetShown(edit, !polarity || ElementDefault("vAutoLeadAngleMethod") > 0);
        }
        // Class 2 shows the row with its combo box locked. The edit's enabled state is not touched
        // here.
        SetEnabled(combo, cls != 2);
        ++r;
    }

    // With all seven rows in use, this is 18 + 168 + 5 = 191 and the minimum speed row follows at
    // 215.
    const int maxTop = kLeadRowTop + kRowPitch * r + 5;
    QWidget* maxLabel = C(w, "lbl_lead_angle_max_speed");
    QWidget* maxSpeed = C(w, "edit_lead_angle_max_speed");
    QWidget* unit0 = C(w, "lbl_lead_angle_unit_0");
    QWidget* maxAngle = C(w, "edit_lead_angle_max_angle");
    if (maxLabel)
        maxLabel->setGeometry(10, maxTop, 170, maxLabel->height());
    if (maxSpeed)
        maxSpeed->setGeometry(190, maxTop - 2, 121, maxSpeed->height());
    // Each control from here on starts from the edge of the one before it, so the speed edit has
    // to be placed before its unit, and the unit before the angle edit.
    if (unit0)
        unit0->setGeometry(RightOf(maxSpeed) + 8, TopOf(maxSpeed), 30, unit0->height());
    if (maxAngle)
        maxAngle->setGeometry(RightOf(unit0) + 6, TopOf(unit0), 115, maxAngle->height());
    if (QWidget* calc = C(w, "btn_lead_angle_calculate"))
        calc->setGeometry(486, TopOf(maxAngle) - 4, 100, calc->height());
    ++r;

    const int minTop = kLeadRowTop + kRowPitch * r + 5;
    QWidget* minLabel = C(w, "lbl_lead_angle_min_speed");
    QWidget* minSpeed = C(w, "edit_lead_angle_min_speed");
    QWidget* unit1 = C(w, "lbl_lead_angle_unit_1");
    QWidget* minAngle = C(w, "edit_lead_angle_min_angle");
    if (minLabel)
        minLabel->setGeometry(10, minTop, 170, minLabel->height());
    if (minSpeed)
        minSpeed->setGeometry(190, minTop - 4, 121, minSpeed->height());
    if (unit1)
        unit1->setGeometry(RightOf(minSpeed) + 8, TopOf(minSpeed), 30, unit1->height());
    if (minAngle)
        minAngle->setGeometry(RightOf(unit1) + 6, TopOf(unit1), 115, minAngle->height());
    if (QWidget* send = C(w, "btn_lead_angle_send"))
        send->setGeometry(486, TopOf(minAngle), 100, send->height());
}

// Uses the class test that MotionPage repeats to align its two flag buttons, so both have to
// change together.
void ApplyChipTempRow(const MainFrame& w) {
    const uint8_t cls = ElementClass("aChipTempValue");
    QWidget* label = C(w, "lbl_aChipTempValue");
    QWidget* combo = C(w, "cb_aChipTempValue");
    if (cls <= 1) {
        SetShown(label, false);
        SetShown(combo, false);
        return;
    }
    SetShown(label, true);
    SetShown(combo, true);
    SetEnabled(combo, cls != 2);
}

// One row counter runs through the four trim groups; each group leaves a blank row after it but the
// last, and its burn button sits level with its last row (also when the group shows none).
void PlaceCommTrimRows(const MainFrame& w) {
    constexpr int kFirstTrim = 14;
    int r = 0;
    for (int trim = 0; trim < 4; ++trim) {
        const int group = kFirstTrim + trim;
        QWidget* button = Ctl<QWidget>(w.window, QString("btn_comm%1_trim").arg(trim));
        // If the groups show 2, 0, 1 and 1 rows, they use rows 0 and 1, none, 4 and 6. The buttons
        // get tops of 36, 60, 108 and 156, and the read-back button goes to 16 + 7 * 24 = 184.
        for (int i = 0; i < PoolRows(group); ++i) {
            if (PoolEntryClass(group, i) <= 1) {
                SetPoolRow(group, i, false);
                continue;
            }
            SetPoolRow(group, i, true, true);
            // The value edit is set off from the combo box by the burn button's width plus 20
            // pixels.
            PlacePoolRow(group, i, QPoint(8, kRowTop + kRowPitch * r), 20 + WidthOf(button));
            ++r;
        }
        SetTop(button, kRowTop + kRowPitch * (r - 1) - 4);
        if (trim < 3)
            ++r;
    }
    QWidget* readBack = C(w, "btn_comm_trim_read_back_otp");
    Move(readBack, 8, kRowTop + kRowPitch * r);
    SetHeight(C(w, "gb_comm_trim"), BottomOf(readBack) + 10);
}

void SetUpSelfTestPage(const MainFrame& w) {
    if (auto* combo = Ctl<QComboBox>(w.window, "cb_dump_table"))
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    if (auto* grid = Ctl<QTableView>(w.window, "memory_selftest")) {
        // One address column and two blocks of 16 columns; the 65 rows are the header and 64 rows
        // of 16 bytes, which matches the 1024 bytes passed to the hook below.
        SetGridColumns(grid, 33);
        SetGridRows(grid, 65);
        // The memory grid's narrow cells are below the style's smallest section.
        grid->horizontalHeader()->setMinimumSectionSize(1);
        grid->verticalHeader()->setMinimumSectionSize(1);
        grid->setColumnWidth(0, 26);
        for (int c = 1; c <= 16; ++c)
            grid->setColumnWidth(c, 19);
        for (int c = 17; c <= 32; ++c)
            grid->setColumnWidth(c, 11);
        for (int row = 0; row <= 64; ++row)
            grid->setRowHeight(row, 15);
        // Each row's address is that of its first byte: row 1 shows 000, row 2 shows 010 and row
        // 64 shows 16 * 63 as 3F0.
        for (int row = 1; row <= 64; ++row)
            SetGridCell(grid, 0, row, QString::asprintf("%03X", 16 * (row - 1)));
        for (int i = 0; i < 16; ++i) {
            SetGridCell(grid, 1 + i, 0, QString::asprintf("%02X", i));
            SetGridCell(grid, 17 + i, 0, QString::asprintf("%X", i));
        }
        // The array is gone at the end of this block, so the hook may use the pointer during the
        // call but must not keep it.
        const std::array<uint8_t, 1024> zeros{};
        RunHook(PageLayoutHookSet().fillTableGrid, "fillTableGrid", zeros.data(), grid);
    }
    const int sheetWidth = WidthOf(w.SheetControl);
    QWidget* cmd = C(w, "gb_selftest_cmd");
    SetLeft(cmd, 10);
    SetWidth(cmd, sheetWidth - 20);
    QWidget* memo = C(w, "memo_result_table");
    // Needs the command box's new width, because the memo is measured inside that box.
    SetWidth(memo, WidthOf(cmd) - LeftOf(memo) - 10);
    QWidget* dump = C(w, "btn_dump_table");
    QWidget* write = C(w, "btn_selftest_write_cmd_table");
    Move(write, LeftOf(dump), BottomOf(dump) + 13);
    QWidget* dumpCombo = C(w, "cb_dump_table");
    Move(dumpCombo, RightOf(write) + 6, TopOf(dump) + 2);
    Move(C(w, "btn_selftest_result_parse"), RightOf(dumpCombo) + 6, TopOf(dump));
    QWidget* cqf = C(w, "edit_selftest_cqf_filename");
    SetWidth(cqf, sheetWidth - LeftOf(cqf) - 20);
    QWidget* memory = C(w, "memory_selftest");
    SetWidth(memory, sheetWidth - LeftOf(memory) - 10);
}

} // namespace

// A single set is created on the first call and shared by all callers. The reference is writable,
// so hooks are installed by assigning to its members, and any of them can be unset when the layout
// runs.
PageLayoutHooks& PageLayoutHookSet() {
    static PageLayoutHooks hooks;
    return hooks;
}

namespace page_layout {
void LayOutPageContents(const MainFrame& w) {
    LayOutOtpGrid(w);

    QWidget* info = C(w, "gb_info_window");
    // PlaceTesterControls takes its positions from this box's edges, so the box is moved and
    // widened before that call.
    SetLeft(info, RightOf(C(w, "gb_burn_compare")) + 4);
    SetWidth(info, WidthOf(w.SheetControl) - LeftOf(info) - 20);
    QWidget* fileName = C(w, "tntedit_setting_file_name");
    SetWidth(fileName, WidthOf(info) - LeftOf(fileName) - 10);

    PlaceTesterControls(w);

    for (const char* name : {"rdo_from_file", "rdo_to_buffer"}) {
        if (auto* radio = Ctl<QAbstractButton>(w.window, name))
            radio->setChecked(true);
    }

    SetUpSpeedChart(w);
    const int loopMode = Truncated(ElementDefault("cCloseLoopSpeedControl"));
    // Called directly and not through RunHook, so it has to be tested first.
    if (const auto& applyLoopMode = PageLayoutHookSet().applyLoopModeToMonitor)
        applyLoopMode(loopMode);
    RunHook(PageLayoutHookSet().zeroDutyModeChanged, "zeroDutyModeChanged");

    for (const char* name :
         {"lbl_fw_info_data", "lbl_fw_size_data", "lbl_fw_date_data", "lbl_fw_checksum_data"}) {
        if (auto* label = Ctl<QLabel>(w.window, name))
            label->clear();
    }
    if (auto* edit = Ctl<QLineEdit>(w.window, "tntedit_bin_file_name"))
        edit->clear();

    LayoutPoolRows();

    // SetUpSelfTestPage runs for the same adapter kind for which FitPagesToWindow arranges the
    // self-test page.
    if (Device().AdapterKind == 1)
        SetUpSelfTestPage(w);
}
} // namespace page_layout

// Does nothing until the main window exists. It places rows but leaves the heights of the Motion
// Control and Protection boxes to FitPagesToWindow, which counts the rows shown.
void LayoutPoolRows() {
    const MainFrame& w = Frame();
    if (!w.window)
        return;
    PlacePwmRows();
    for (const PoolBox& box : kMotionPools)
        PlaceColumnRows(box.group);
    PlaceLeadAngleRows(w);
    ApplyChipTempRow(w);
    for (const PoolBox& box : kProtectionPools)
        PlaceColumnRows(box.group);
    PlaceCommTrimRows(w);
}

// Each call runs one part; an unknown value, or a call before the window exists, is ignored.
// Geometry measures what set-up has placed, so set-up has to be requested first.
void LayoutPage(unsigned part) {
    const MainFrame& w = Frame();
    if (!w.window)
        return;
    switch (part) {
    case kLayoutPageSetUp:
        LayOutPageContents(w);
        break;
    case kLayoutFormGeometry:
        FitPagesToWindow(w);
        break;
    case kLayoutSpeedCurveRows:
        LayOutSpeedCurvePage(w);
        break;
    default:
        break;
    }
}
