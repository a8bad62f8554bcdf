/*
 * Checks how LayoutPage places, captions and shows the main window's controls, reading the results
 * back from the widgets by object name. A fresh session without an adapter is opened before each
 * test and data row, and two tests replace it with one that has an emulated adapter. The tests
 * steer the layout through the shared state behind Device(), Parameters() and Definitions(), so
 * fields are set first, then LayoutPage is called or the window resized. Setting ArrangedWidth to
 * 0 makes the remembered size differ from the window's, so the geometry work is not skipped.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "definitions/definitions_state.h"
#include "definitions/page_layout_ui.h"
#include "definitions/string_grid_model.h"
#include "device/device_state.h"
#include "parameters/parameters_state.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSlider>
#include <QTableView>
#include <QTest>

#include <optional>

namespace {
TiStart* Window() {
    return Forms().iStart;
}

QWidget* C(const char* name) {
    return Window()->Ctl<QWidget>(name);
}

// isHidden() is recorded rather than isVisible() because it does not turn true merely because a
// widget sits on a tab that is not current.
struct Snapshot {
    QString name;
    QRect geometry;
    bool hidden;
    bool enabled;
    bool operator==(const Snapshot&) const = default;
};

// The search is recursive and its order follows the child tree, so comparing two lists also
// catches a widget that was added or removed in between.
QList<Snapshot> TakeSnapshot() {
    QList<Snapshot> all;
    for (QWidget* c : Window()->findChildren<QWidget*>())
        all.append({c->objectName(), c->geometry(), c->isHidden(), c->isEnabled()});
    return all;
}

// Column comes before row here, the reverse of the model's index(): Cell("otp_grid", 4, 0) reads
// the fifth caption of the top row.
QString Cell(const char* grid, int column, int row) {
    auto* view = Window()->Ctl<QTableView>(grid);
    return view->model()->index(row, column).data().toString();
}
} // namespace

class PageLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void otherPartsChangeNothing_data();
    void otherPartsChangeNothing();
    void otpGridHeader_data();
    void otpGridHeader();
    void otpGridKeepsALoadedBurnTable();
    void apBufferModeCaptions();
    void testerControlsHiddenWithoutAdapter();
    void testerControlsShownWithBoard();
    void selfTestGridOnLiteAdapter();
    void testModeButtonsSpread_data();
    void testModeButtonsSpread();
    void toolsButtons();
    void resizeBeforeIcInfoSnapsBack();
    void resizeAfterIcInfoReLaysOncePerSize();

private:
    void RestartWithEmulator(Persona persona);

    // Held as an optional so that emplace() destroys the running session before it builds the next
    // one; two never exist at once.
    std::optional<GuiSession> session_;
};

// The window without an adapter.
void PageLayoutTest::init() {
    session_.emplace(SessionOptions{.adapter = false});
}

void PageLayoutTest::cleanup() {
    session_.reset();
}

void PageLayoutTest::otherPartsChangeNothing_data() {
    QTest::addColumn<unsigned>("part");
    QTest::newRow("0") << 0u;
    QTest::newRow("4") << 4u;
    QTest::newRow("255") << 255u;
}

void PageLayoutTest::otherPartsChangeNothing() {
    QFETCH(unsigned, part);
    const QList<Snapshot> before = TakeSnapshot();
    const int width = Definitions().ArrangedWidth;
    LayoutPage(part);
    QCOMPARE(TakeSnapshot(), before);
    QCOMPARE(Definitions().ArrangedWidth, width);
}

void PageLayoutTest::otpGridHeader_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("column4");
    // With no version the caption still ends in the blank that separates the two parts.
    QTest::newRow("no adapter version") << QString() << QString("Quadrel ");
    QTest::newRow("adapter version") << QString("B00D") << QString("Quadrel B00D");
}

void PageLayoutTest::otpGridHeader() {
    QFETCH(QString, version);
    QFETCH(QString, column4);
    Device().AdapterVersionText = version;
    LayoutPage(kLayoutPageSetUp);
    QCOMPARE(Cell("otp_grid", 0, 0), QString("Address"));
    QCOMPARE(Cell("otp_grid", 1, 0), QString("File"));
    QCOMPARE(Cell("otp_grid", 2, 0), QString("IC Buffer"));
    QCOMPARE(Cell("otp_grid", 3, 0), QString("IC OTP"));
    QCOMPARE(Cell("otp_grid", 4, 0), column4);
    auto* grid = Window()->Ctl<QTableView>("otp_grid");
    QCOMPARE(grid->model()->rowCount(), 30);
    // The captions went into the parameters' grid, the model the page shows.
    QCOMPARE(grid->model(), Parameters().otp_grid.get());
    QCOMPARE(Parameters().otp_grid->Cell(4, 0), column4);
    const int widths[] = {200, 70, 70, 70, 94};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(grid->columnWidth(i), widths[i]);
    QCOMPARE(Window()->Ctl<QAbstractButton>("btn_from_ic_buffer")->text(), QString("IC Buffer"));
    QVERIFY(Window()->Ctl<QAbstractButton>("rdo_from_file")->isChecked());
    QVERIFY(Window()->Ctl<QAbstractButton>("rdo_to_buffer")->isChecked());
}

// Cell (0, 1) decides whether the grid counts as loaded. With "0x40" in it the 12 rows survive the
// set-up; with only blanks in it the count goes back to the default 30. The reference is used
// across both calls, so LayoutPage has to refill this grid object and not replace it.
void PageLayoutTest::otpGridKeepsALoadedBurnTable() {
    StringGridModel& grid = *Parameters().otp_grid;
    grid.SetRowCount(12);
    grid.SetCell(0, 1, "0x40");
    LayoutPage(kLayoutPageSetUp);
    QCOMPARE(grid.RowCount(), 12);

    // Blanks and control characters count as empty.
    grid.SetCell(0, 1, " \t\r");
    LayoutPage(kLayoutPageSetUp);
    QCOMPARE(grid.RowCount(), 30);
}

void PageLayoutTest::apBufferModeCaptions() {
    Device().ApBufferMode = 1;
    LayoutPage(kLayoutPageSetUp);
    QCOMPARE(Cell("otp_grid", 2, 0), QString("AP Buffer"));
    for (const char* name : {"btn_from_ic_buffer", "rdo_from_buffer", "rdo_to_buffer"})
        QCOMPARE(Window()->Ctl<QAbstractButton>(name)->text(), QString("AP Buffer"));
    // Going back to mode 0 shows that the caption is written on each set-up, not just changed
    // once.
    Device().ApBufferMode = 0;
    LayoutPage(kLayoutPageSetUp);
    QCOMPARE(Cell("otp_grid", 2, 0), QString("IC Buffer"));
}

// The window again, now with the emulated adapter found at start-up.
void PageLayoutTest::RestartWithEmulator(Persona persona) {
    session_.emplace(SessionOptions{.persona = persona});
}

void PageLayoutTest::testerControlsHiddenWithoutAdapter() {
    LayoutPage(kLayoutPageSetUp);
    for (const char* name : {"btn_buzzer_off", "btn_pwr_off", "edit_velmora_msg"})
        QVERIFY2(C(name)->isHidden(), name);
    QCOMPARE(C("btn_socket_sw")->y(), C("btn_option")->y());
}

void PageLayoutTest::testerControlsShownWithBoard() {
    // The restart has to come before the lookups below, since it destroys the session that init
    // opened.
    RestartWithEmulator(Persona::Full);
    LayoutPage(kLayoutPageSetUp);
    QWidget* info = C("gb_info_window");
    QWidget* option = C("btn_option");
    QWidget* buzzer = C("btn_buzzer_off");
    QWidget* power = C("btn_pwr_off");
    QWidget* message = C("edit_velmora_msg");
    for (QWidget* c : {buzzer, power, message})
        QVERIFY2(!c->isHidden(), qPrintable(c->objectName()));
    // QRect::bottom() and right() name the last pixel inside, so the + 1 gives the first pixel
    // outside and the second number is the real gap. A box at y 10 with height 100 has bottom 109,
    // which puts the button at 109 + 1 + 4 = 114.
    QCOMPARE(option->pos(), QPoint(info->x(), info->geometry().bottom() + 1 + 4));
    QCOMPARE(buzzer->pos(), QPoint(option->geometry().right() + 1 + 1, option->y()));
    QCOMPARE(power->pos(), QPoint(buzzer->x(), buzzer->geometry().bottom() + 1 + 1));
    // The edit starts 12 pixels after the buzzer button and stops 10 short of the info box's right
    // edge. With those edges at 100 and 300 it starts at 112 and is 178 wide.
    QCOMPARE(message->geometry(),
             QRect(buzzer->geometry().right() + 1 + 12, buzzer->y(),
                   info->geometry().right() + 1 - 10 - (buzzer->geometry().right() + 1 + 12),
                   buzzer->height()));
}

void PageLayoutTest::selfTestGridOnLiteAdapter() {
    RestartWithEmulator(Persona::Lite);
    QCOMPARE(int(Device().AdapterKind), 1);
    LayoutPage(kLayoutPageSetUp);

    auto* grid = Window()->Ctl<QTableView>("memory_selftest");
    // One address column and two groups of 16 make 33 columns; a caption row and 64 address rows
    // make 65. Row r is labelled with (r - 1) * 16 in hex, so row 64 gives 63 * 16 = 1008, or 3F0.
    // The checks sample the ends of the groups.
    QCOMPARE(grid->model()->columnCount(), 33);
    QCOMPARE(grid->model()->rowCount(), 65);
    QCOMPARE(grid->columnWidth(0), 26);
    QCOMPARE(grid->columnWidth(16), 19);
    QCOMPARE(grid->columnWidth(17), 11);
    QCOMPARE(grid->rowHeight(0), 15);
    QCOMPARE(grid->rowHeight(64), 15);
    QCOMPARE(Cell("memory_selftest", 0, 1), QString("000"));
    QCOMPARE(Cell("memory_selftest", 0, 64), QString("3F0"));
    QCOMPARE(Cell("memory_selftest", 1, 0), QString("00"));
    QCOMPARE(Cell("memory_selftest", 16, 0), QString("0F"));
    QCOMPARE(Cell("memory_selftest", 17, 0), QString("0"));
    QCOMPARE(Cell("memory_selftest", 32, 0), QString("F"));
    QWidget* cmd = C("gb_selftest_cmd");
    QCOMPARE(cmd->x(), 10);
    QCOMPARE(cmd->width(), Window()->SheetControl->width() - 20);
    QWidget* dump = C("btn_dump_table");
    QWidget* write = C("btn_selftest_write_cmd_table");
    QCOMPARE(write->pos(), QPoint(dump->x(), dump->geometry().bottom() + 1 + 13));
    QCOMPARE(C("cb_dump_table")->pos(), QPoint(write->geometry().right() + 1 + 6, dump->y() + 2));
}

void PageLayoutTest::testModeButtonsSpread_data() {
    QTest::addColumn<bool>("dutyMode");
    QTest::newRow("four buttons") << true;
    QTest::newRow("three buttons") << false;
}

void PageLayoutTest::testModeButtonsSpread() {
    QFETCH(bool, dutyMode);
    // Set before the layout call, which spreads the buttons according to whether this one is
    // shown.
    C("btn_duty_mode")->setVisible(dutyMode);
    // The fraction tells cutting from rounding: the trackbar must end at 37, not 38.
    Window()->Ctl<QLineEdit>("edit_test_mode_duty")->setText("37.9");
    Parameters().IcInfoReadOnce = 1;
    Definitions().ArrangedWidth = 0;
    LayoutPage(kLayoutFormGeometry);

    const int W = C("gb_test_mode")->width();
    const int w = C("btn_disable_all_test_mode")->width();
    const int n = dutyMode ? 4 : 3;
    // n buttons leave n + 1 equal gaps, counting both ends. With W = 500 and w = 100, four buttons
    // get gaps of 20 and start at 20, 140, 260 and 380; three get gaps of 50 and start at 50, 200
    // and 350. The integer division leaves any remainder at the right end.
    const int s = (W - n * w) / (n + 1);
    QList<const char*> buttons{"btn_disable_all_test_mode", "btn_enable_duty_test_mode"};
    if (dutyMode)
        buttons << "btn_duty_mode";
    buttons << "btn_real_time_monitor";
    int left = s;
    for (const char* name : buttons) {
        QCOMPARE(C(name)->x(), left);
        left += w + s;
    }
    QWidget* label = C("lbl_test_mode_duty");
    QCOMPARE(label->y(), C("btn_disable_all_test_mode")->geometry().bottom() + 1 + 7);
    QCOMPARE(label->x(), dutyMode ? s : 25);
    QWidget* trackbar = C("trackbar_duty");
    if (dutyMode)
        QCOMPARE(trackbar->geometry().right() + 1, C("btn_real_time_monitor")->geometry().right() + 1 + 5);
    else
        QCOMPARE(trackbar->x() + trackbar->width(), W - 25);
    QCOMPARE(Window()->Ctl<QSlider>("trackbar_duty")->value(), 37);

    // An emptied duty edit leaves the trackbar alone and the arrangement completes.
    Window()->Ctl<QLineEdit>("edit_test_mode_duty")->clear();
    // Without this reset the size would count as already arranged and the empty edit would not be
    // tried. That the width is stored again afterwards shows the call ran through.
    Definitions().ArrangedWidth = 0;
    LayoutPage(kLayoutFormGeometry);
    QCOMPARE(Window()->Ctl<QSlider>("trackbar_duty")->value(), 37);
    QCOMPARE(Definitions().ArrangedWidth, Window()->width());
}

void PageLayoutTest::toolsButtons() {
    Definitions().ArrangedWidth = 0;
    LayoutPage(kLayoutFormGeometry);
    // Two buttons in a box 400 wide leave three gaps: at a width of 170 each gap is 20 and the
    // second button starts at 210.
    const int s = (400 - 2 * C("btn_disable_read_protect")->width()) / 3;
    QCOMPARE(C("gb_tools")->geometry(), QRect(0, 0, 400, C("gb_tools")->height()));
    QCOMPARE(C("btn_disable_read_protect")->pos(), QPoint(s, 24));
    QCOMPARE(C("btn_disable_i2c_interface")->pos(),
             QPoint(s + C("btn_disable_read_protect")->width() + s, 24));
    int bottom = C("btn_disable_i2c_interface")->geometry().bottom() + 1;
    // Each number is the gap to the control above, measured from its actual bottom edge, so a
    // taller button moves those below it.
    const std::pair<const char*, int> column[] = {{"btn_check_otp_blank", 10},
                                                  {"btn_disable_all_test_mode_init_sw", 30},
                                                  {"btn_enable_duty_test_mode_init_sw", 10},
                                                  {"btn_enable_h_bridge_test_mode", 10}};
    for (const auto& [name, gap] : column) {
        QCOMPARE(C(name)->pos(), QPoint(s, bottom + gap));
        bottom = C(name)->geometry().bottom() + 1;
    }
}

void PageLayoutTest::resizeBeforeIcInfoSnapsBack() {
    Window()->resize(1500, 900);
    QCOMPARE(Window()->size(), QSize(1280, 738));
}

void PageLayoutTest::resizeAfterIcInfoReLaysOncePerSize() {
    // Must be set before the resize; while it is unset the window returns to its fixed size, as
    // the test above shows.
    Parameters().IcInfoReadOnce = 1;
    Window()->resize(1400, 800);
    QCOMPARE(Window()->size(), QSize(1400, 800));
    QCOMPARE(Definitions().ArrangedWidth, 1400);
    QCOMPARE(Definitions().ArrangedHeight, 800);
    // Below the header a height of the window's less 80 would reach past the window's bottom; the page
    // control ends 5 pixels above it, its frame inside the window.
    QCOMPARE(Window()->SheetControl->size(), QSize(1400 - 35, 800 - Window()->SheetControl->y() - 5));
    QVERIFY(Window()->SheetControl->mapTo(Window(), QPoint(0, Window()->SheetControl->height())).y() < 800);
    // The boxes follow the page control's first size of the two.
    const int boxWidth = 1400 - Window()->SheetControl->x() - 25 - 20;
    QCOMPARE(C("gb_pwm")->width(), boxWidth);

    // The same size again skips the box work: a box moved by hand stays where it is.
    C("gb_pwm")->resize(10, 10);
    LayoutPage(kLayoutFormGeometry);
    QCOMPARE(C("gb_pwm")->size(), QSize(10, 10));
    // The remembered width of 1400 no longer matches, so the boxes are laid out again without
    // resetting ArrangedWidth, and the box shrunk by hand gets its full width back, less the 100
    // pixels the window lost.
    Window()->resize(1300, 800);
    QCOMPARE(C("gb_pwm")->width(), boxWidth - 100);
}

QTEST_MAIN(PageLayoutTest)
#include "tst_page_layout.moc"
