/*
 * Drives the waveform controls of the main window through a GuiSession and checks what reaches the
 * pool, the chart, the dialogs and the emulated chip's command log. The helpers find the window
 * and the pools through global accessors, so a test builds its session first, then fills the pool,
 * loads presets and presses buttons by object name. Tuning().WaveformUnsent ties the steps
 * together: a good Refresh or an applied preset sets it to 1, and a write needs it at 1 and clears
 * it once it sends. Register traffic is judged by taking a mark and reading the records logged
 * after it.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "config/waveform_menu_ui.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/quadrel_transport.h"
#include "identification_fixture.h"
#include "parameters/parameters_state.h"
#include "session_gui.h"
#include "sync_test_util.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/tuning_state.h"
#include "tuning/waveform_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

// The Output PWM page: presets from the INI, Refresh, Write To Buffer against the emulated chip, the
// shrink edit's rules and the chart in its four layouts.
class PwmPageTest : public QObject {
    Q_OBJECT
private slots:
    void presetIsAppliedAndWrittenInOrder();
    void asymmetricPresetChoosesTypeZero();
    void writeWithoutRefreshWarns();
    void writeDuringSettingFileLoadOnlyClears();
    void badShrinkLeavesAnEmptyChart();
    void failedWriteShowsTheStopBox();
    void shrinkEditRules();
    void rightClickOnTheGroupPopsThePresets();
    void chartLayouts_data();
    void chartLayouts();
    void leavingAfterWriteAndRefreshOfTheDemoChip_data();
    void leavingAfterWriteAndRefreshOfTheDemoChip();
};

namespace {
// Sixteen values, one per waveform point, so entry i - 1 of the split list is point i. Each fits
// the single byte that a Write8 record carries.
constexpr const char* kSinPoints = "25,50,74,97,120,141,161,180,196,211,224,235,243,249,252,253";
// Steps of 16 from 0 to 240, so the last point alone tells this preset from the sine one: 240
// against 253.
constexpr const char* kAsyPoints = "0,16,32,48,64,80,96,112,128,144,160,176,192,208,224,240";

SessionOptions Connected() {
    SessionOptions options;
    options.connect = true;
    return options;
}

// Looked up on every call and not cached, because each test builds a session of its own.
TiStart* Window() {
    return Forms().iStart;
}

// The waveform pool as the demo model's DEF builds it: type at 0x20, point n at 0x20 + n.
void SetUpWaveformPool(double method) {
    // Has to be set before LoadPresets, since the menu is filled for this method: 1 offers SIN001
    // and ASY001, 2 offers SIN002.
    Element("vWaveformFormateMethod").value = float(method);
    ControlPool& pool = Pool(kPoolWaveform);
    SetField(pool.Attrs[0], 0x20, 0, 1, kAttrNormal);
    GiveItems(pool.Combos[0], 2);
    // Starts disabled, and the preset tests check that applying a preset sets the type without
    // enabling it.
    pool.Combos[0].Enabled = false;
    for (int i = 1; i <= kWaveformPoints; ++i) {
        // Point 1 lands on 0x21 and point 16 on 0x30; the last test counts writes over exactly
        // this range plus the type at 0x20.
        SetField(pool.Attrs[size_t(i)], uint8_t(0x20 + i), 0, 7, kAttrNormal);
        GiveItems(pool.Combos[size_t(i)]);
    }
    // A second pass, run once all attributes and combos are filled; it starts at 0 because the
    // type row needs touching as well as the points.
    for (int i = 0; i <= kWaveformPoints; ++i)
        TouchPoolRow(kPoolWaveform, i);
}

// The presets of an INI [WAVEFORM] section, loaded by the INI reader; the menu holds those of `method`.
void LoadPresets() {
    // WAVE02 repeats the sine points under method 2, so nothing but the method keeps it out of a
    // method-1 menu.
    QStringList ini{"[WAVEFORM]", QString("WAVE00=Sin_1,1,SIN001,") + kSinPoints,
                    QString("WAVE01=Asy_0,1,ASY001,") + kAsyPoints,
                    QString("WAVE02=Sin_2,2,SIN002,") + kSinPoints};
    LoadWaveformPresets(ini);
}

// Matches on the alias, the third field of an INI entry. The result is null when the menu lacks
// it, and callers trigger it unchecked, so ask only for an alias that the current method offers.
QAction* PresetItem(const QString& alias) {
    for (QAction* item : Window()->Ctl<QMenu>("waveform_popup")->actions())
        if (item->text() == alias)
            return item;
    return nullptr;
}

// Puts the text in without typing or a focus change, so the rule applied on leaving the edit does
// not replace it. The bad-shrink test needs its empty text to last until Refresh.
void SetShrink(const QString& text) {
    Window()->Ctl<QLineEdit>("edit_shrink")->setText(text);
}

// Changes the page without running handlers of the tab widget's own signals. A test that needs the
// real page change clicks the tab instead.
void ShowPage(int page) {
    QTabWidget* tabs = Window()->SheetControl;
    const QSignalBlocker quiet(tabs); // only which page is active matters here
    tabs->setCurrentIndex(page);
}

// click() activates the button without mouse events and leaves the focus where it is; on a
// disabled button it does nothing.
void Press(const char* button) {
    Window()->Ctl<QAbstractButton>(button)->click();
}

// The mask drops the alpha byte, so 0x800080 matches an opaque 0xFF800080 pixel. Only exact
// colours count; blended edge pixels do not.
int CountPixels(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}
} // namespace

void PwmPageTest::presetIsAppliedAndWrittenInOrder() {
    GuiSession session(Connected());
    SetUpWaveformPool(1);
    LoadPresets();
    auto* menu = Window()->Ctl<QMenu>("waveform_popup");
    QCOMPARE(menu->actions().size(), 2); // the method-2 preset is not offered
    ShowPage(TiStart::kSheetPwm);
    // Set before the preset is triggered, because applying the preset is what fills the point
    // edits with scaled values.
    SetShrink("50.0");

    PresetItem("SIN001")->trigger();
    const ControlPool& pool = Pool(kPoolWaveform);
    QCOMPARE(pool.Combos[0].ItemIndex, 1);
    QVERIFY(!pool.Combos[0].Enabled);
    QCOMPARE(int(pool.Attrs[0].ItemIndex), 1);
    const QStringList points = QString(kSinPoints).split(',');
    // The pool keeps the unscaled points, 25 and not 13, in both the combos and the attributes.
    // Scaling shows only in the edit captions and in the bytes written.
    for (int i = 1; i <= kWaveformPoints; ++i) {
        QCOMPARE(pool.Combos[size_t(i)].ItemIndex, points[i - 1].toInt());
        QCOMPARE(int(pool.Attrs[size_t(i)].ItemIndex), points[i - 1].toInt());
        QVERIFY(!pool.Combos[size_t(i)].Differs);
    }
    // The point edits show the points at 50 %: 25 -> 13 (12.5 rounds up), 253 -> 127.
    QCOMPARE(Definitions().PointEdits[0].Caption, QString("13"));
    // Point 3 halves without rounding: 74 gives 37.
    QCOMPARE(Definitions().PointEdits[2].Caption, QString("37"));
    QCOMPARE(Definitions().PointEdits[15].Caption, QString("127"));
    // The preset alone sets the flag, which is why the write below works with no press of Refresh.
    QCOMPARE(Tuning().WaveformUnsent, uint8_t(1));
    // A series holds three points for each bar or marker, so 17 bars make 51 points and 32 markers
    // make 96.
    QCOMPARE(WaveformChartSeries(PwmPage().chart_waveform, "Series6")->count(), 17 * 3);
    QCOMPARE(WaveformChartSeries(PwmPage().chart_waveform, "Series7")->count(), 32 * 3);

    Window()->SheetControl->setTabVisible(TiStart::kSheetPwm, true);
    Window()->SheetControl->setCurrentIndex(TiStart::kSheetPwm);
    // Clears any sign left by earlier steps, so the one read after the press must come from this
    // write.
    TakeDownActionSign();
    const uint64_t mark = session.Mark();
    Press("btn_pwm_write_2_buffer");
    // No box for a good write: its sign stands beside the button.
    QCOMPARE(ShownActionSign(), QString("Waveform Written To Buffer."));
    // The list runs {0x20, 1}, {0x21, 13} and so on to {0x30, 127}. Comparing whole lists checks
    // the order and the count of 17 as well as the values.
    QList<Write8> expected{{0x20, 0x01}};
    for (int i = 1; i <= kWaveformPoints; ++i)
        expected.append(
            {uint8_t(0x20 + i), uint8_t(Definitions().PointEdits[size_t(i - 1)].Caption.toInt())});
    const auto records = session.Since(mark);
    QCOMPARE(RegisterWrites8(records), expected); // the type, then the scaled points
    QCOMPARE(session.Emulator().Chip().Stored(0x21), uint8_t(13));
    QCOMPARE(Tuning().WaveformUnsent, uint8_t(0));
    QCOMPARE(session.Dialogs().calls.size(), 0);

    // A second press without a Refresh only warns.
    session.Dialogs().AnswerButton(DialogButton::Ok);
    const uint64_t again = session.Mark();
    Press("btn_pwm_write_2_buffer");
    QCOMPARE(session.Dialogs().MessageTexts(),
             QStringList{"Before Write To Buffer, Please Press [Refresh]!"});
    QVERIFY(RegisterWrites8(session.Since(again)).isEmpty());
}

void PwmPageTest::asymmetricPresetChoosesTypeZero() {
    GuiSession session(Connected());
    SetUpWaveformPool(1);
    LoadPresets();
    PresetItem("SIN001")->trigger();
    // Applied on top of the sine preset, which set type 1, so index 0 below has to come from this
    // preset and cannot be a leftover starting value.
    PresetItem("ASY001")->trigger();
    const ControlPool& pool = Pool(kPoolWaveform);
    QCOMPARE(pool.Combos[0].ItemIndex, 0);
    QVERIFY(!pool.Combos[0].Enabled);
    QVERIFY(session.ClickSheetTab(TiStart::kSheetPwm));
    QVERIFY(!Window()->Ctl<QWidget>("gb_waveform")->findChildren<QComboBox*>().isEmpty());
    QCOMPARE(Definitions().PointEdits[15].Caption, QString("240")); // shrink 100.0 shows them unchanged
    QCOMPARE(Window()->Ctl<QLineEdit>("edit_shrink")->text(), QString("100.0"));
}

void PwmPageTest::writeWithoutRefreshWarns() {
    GuiSession session(Connected());
    SetUpWaveformPool(1);
    session.Dialogs().AnswerButton(DialogButton::Ok);
    const uint64_t mark = session.Mark();
    Press("btn_pwm_write_2_buffer");
    QCOMPARE(session.Dialogs().MessageTexts(),
             QStringList{"Before Write To Buffer, Please Press [Refresh]!"});
    QVERIFY(RegisterWrites8(session.Since(mark)).isEmpty());
}

void PwmPageTest::writeDuringSettingFileLoadOnlyClears() {
    GuiSession session(Connected());
    SetUpWaveformPool(1);
    Press("btn_pwm_refresh");
    QCOMPARE(Tuning().WaveformUnsent, uint8_t(1));
    // Set only around the press and put back before the checks: a failing QCOMPARE returns from
    // the test at once and would leave this global at 1.
    Parameters().LoadingSetFile = 1;
    const uint64_t mark = session.Mark();
    Press("btn_pwm_write_2_buffer");
    Parameters().LoadingSetFile = 0;
    QCOMPARE(Tuning().WaveformUnsent, uint8_t(0));
    QVERIFY(RegisterWrites8(session.Since(mark)).isEmpty());
    QCOMPARE(session.Dialogs().calls.size(), 0);
}

void PwmPageTest::badShrinkLeavesAnEmptyChart() {
    GuiSession session(Connected());
    SetUpWaveformPool(1);
    // Another page on purpose, since the write with an empty chart further down is silent only
    // while the PWM page is not the active one.
    ShowPage(TiStart::kSheetOtp);
    // A good Refresh comes first, so the zero counts below prove that the failed one emptied a
    // chart that had been drawn.
    Press("btn_pwm_refresh");
    QCOMPARE(WaveformChartSeries(PwmPage().chart_waveform, "Series6")->count(), 17 * 3);
    // Reset by hand because the good Refresh left it at 1, and a flag that stayed at 1 could not
    // show whether the failed Refresh had set it.
    Tuning().WaveformUnsent = 0;
    SetShrink("");
    session.Dialogs().AnswerButton(DialogButton::Ok);
    Press("btn_pwm_refresh");
    QCOMPARE(session.Dialogs().calls.size(), 1); // the conversion error
    QCOMPARE(WaveformChartSeries(PwmPage().chart_waveform, "Series6")->count(), 0);
    QCOMPARE(WaveformChartSeries(PwmPage().chart_waveform, "Series7")->count(), 0);
    QCOMPARE(Tuning().WaveformUnsent, uint8_t(0)); // the failed Refresh leaves it

    // Unsent but nothing drawn: silent off the page, a warning on it; nothing written either way.
    Tuning().WaveformUnsent = 1;
    const uint64_t mark = session.Mark();
    Press("btn_pwm_write_2_buffer");
    // Still the one conversion error from before, so the press itself raised no box.
    QCOMPARE(session.Dialogs().calls.size(), 1);
    ShowPage(TiStart::kSheetPwm);
    session.Dialogs().AnswerButton(DialogButton::Ok);
    Press("btn_pwm_write_2_buffer");
    QCOMPARE(session.Dialogs().calls.size(), 2);
    QCOMPARE(session.Dialogs().calls.last().text, QString("Please Refresh To Get The Waveform Parameters."));
    // A refused write does not use up the flag, unlike the setting-file case, where the press
    // clears it.
    QCOMPARE(Tuning().WaveformUnsent, uint8_t(1));
    QVERIFY(RegisterWrites8(session.Since(mark)).isEmpty());
}

void PwmPageTest::failedWriteShowsTheStopBox() {
    SessionOptions options = Connected();
    // Register 0x22 is point 2, the third write in order, so the type and point 1 get through
    // before the fault strikes.
    options.prepare = [](QuadrelEmulator& e) { e.Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0x22)); };
    GuiSession session(options);
    SetUpWaveformPool(2);
    // No presets are loaded here; Refresh works from the pool alone and sets the flag that the
    // write needs.
    Press("btn_pwm_refresh");
    session.Dialogs().AnswerButton(DialogButton::Ok);
    const uint64_t mark = session.Mark();
    Press("btn_pwm_write_2_buffer");
    QCOMPARE(session.Dialogs().MessageTexts(),
             QStringList{"Write Parameters FAIL!\nThe chip's buffer may hold only part of the new waveform. "
                         "Press Wr Param To Buffer again."});
    QCOMPARE(session.Dialogs().calls.last().icon, DialogIcon::Error);
    // Type, P1, then the failing P2 on every send.
    QCOMPARE(RegisterWrites8(session.Since(mark)).size(), 2 + kLinkSends);
    QCOMPARE(Tuning().WaveformUnsent, uint8_t(0)); // cleared anyway
}

void PwmPageTest::shrinkEditRules() {
    GuiSession session(Connected());
    auto* edit = Window()->Ctl<QLineEdit>("edit_shrink");
    QCOMPARE(edit->text(), QString("100.0"));
    QCOMPARE(edit->contextMenuPolicy(), Qt::NoContextMenu);
    edit->clear();
    // The letter, the minus and the space are dropped while typing, so 1a2-.5 leaves 12.5.
    QTest::keyClicks(edit, "1a2-.5 ");
    QCOMPARE(edit->text(), QString("12.5"));
    // Sent straight to the edit, so the test does not depend on the window having real focus.
    // sendEvent delivers at once and takes no ownership, which lets the same event serve twice.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(edit, &out);
    QCOMPARE(edit->text(), QString("12.5"));
    // A second dot is typed as it is; leaving the edit puts the shrink back to 100.0.
    edit->clear();
    QTest::keyClicks(edit, "1.2.5");
    QCOMPARE(edit->text(), QString("1.2.5"));
    QApplication::sendEvent(edit, &out);
    QCOMPARE(edit->text(), QString("100.0"));
}

void PwmPageTest::rightClickOnTheGroupPopsThePresets() {
    GuiSession session(Connected());
    auto* box = Window()->Ctl<QWidget>("gb_waveform");
    auto* menu = Window()->Ctl<QMenu>("waveform_popup");
    ShowPage(TiStart::kSheetPwm);
    // Five pixels in from the bottom right corner. A child at this spot would take the click
    // instead of the group box, hence the check.
    const QPoint free(box->width() - 5, box->height() - 5); // no child there
    QVERIFY(box->childAt(free) == nullptr);
    QTest::mouseClick(box, Qt::RightButton, {}, free);
    QVERIFY(!menu->isVisible()); // no presets: no menu
    SetUpWaveformPool(1);
    LoadPresets();
    QTest::mouseClick(box, Qt::LeftButton, {}, free);
    QVERIFY(!menu->isVisible());
    QTest::mouseClick(box, Qt::RightButton, {}, free);
    // The click has returned with the menu still open, so the menu must be popped without
    // blocking; a blocking one would hold the test inside mouseClick.
    QVERIFY(menu->isVisible());
    // An open popup grabs mouse input, so it is closed before the session goes away.
    menu->close();
}

// The last three columns count drawn items, not series points; the test multiplies them by three.
void PwmPageTest::chartLayouts_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("method");
    QTest::addColumn<int>("purple");
    QTest::addColumn<int>("grey");
    QTest::addColumn<int>("markers");
    QTest::newRow("sine_per_point") << 1 << 1.0 << 17 << 0 << 32;
    QTest::newRow("other_per_point") << 0 << 1.0 << 17 << 0 << 32;
    // Under method 2 the type changes the layout: type 1 has 17 purple and 15 grey bars, 32
    // together, while type 0 has 16 and 48, 64 together, and no markers.
    QTest::newRow("sine_symmetric") << 1 << 2.0 << 17 << 15 << 32;
    QTest::newRow("other_expanded") << 0 << 2.0 << 16 << 48 << 0;
}

void PwmPageTest::chartLayouts() {
    QFETCH(int, type);
    QFETCH(double, method);
    QFETCH(int, purple);
    QFETCH(int, grey);
    QFETCH(int, markers);
    GuiSession session(Connected());
    SetUpWaveformPool(method);
    LoadPresets();
    ShowPage(TiStart::kSheetPwm);
    // The alias has to be one that the method offers. Both carry the same sine points, so the rows
    // differ only in type and method.
    PresetItem(method == 1 ? "SIN001" : "SIN002")->trigger();
    ControlPool& pool = Pool(kPoolWaveform);
    // The sine presets choose type 1, so the type under test goes in after the trigger and before
    // Refresh draws the chart.
    pool.Combos[0].Select(type);
    TouchPoolRow(kPoolWaveform, 0);
    Press("btn_pwm_refresh");
    QCOMPARE(session.Dialogs().calls.size(), 0);
    QCOMPARE(WaveformChartSeries(PwmPage().chart_waveform, "Series6")->count(), purple * 3);
    QCOMPARE(WaveformChartSeries(PwmPage().chart_waveform, "Series6Grey")->count(), grey * 3);
    QCOMPARE(WaveformChartSeries(PwmPage().chart_waveform, "Series7")->count(), markers * 3);

    auto* chart = Window()->Ctl<QChartView>("chart_waveform");
    const QImage image = chart->grab().toImage();
    QVERIFY(!image.isNull());
    // Lower bounds and not exact counts, because the number of matching pixels depends on the size
    // and smoothing of the chart.
    QVERIFY2(CountPixels(image, 0x800080) > 200, "the purple bars are drawn");
    if (grey + markers > 0)
        QVERIFY2(CountPixels(image, 0x808080) > 50, "the grey bars or markers are drawn");
    // The images are for looking at and are compared with nothing. The data tag in the name keeps
    // one row from overwriting another's picture.
    const QString folder = QString(KESTRUM_BINARY_DIR) + "/screenshots";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + "/waveform_" + QTest::currentDataTag() + ".png"));
    QVERIFY(Window()
                ->Sheet(TiStart::kSheetPwm)
                ->grab()
                .save(folder + "/pwm_page_" + QTest::currentDataTag() + ".png"));
}

void PwmPageTest::leavingAfterWriteAndRefreshOfTheDemoChip_data() {
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<bool>("changeFirst"); // a preset point moved before the presses
    // Expected message texts in order, from the presses and from leaving the page afterwards.
    QTest::addColumn<QStringList>("boxes");
    const QString refreshFirst = "Before Write To Buffer, Please Press [Refresh]!";
    const QString changed =
        "The Setting Of Waveform Are Changed,\nPlease Check The Setting And Press [Write To Buffer].";
    const QString refresh = "btn_pwm_refresh";
    const QString write = "btn_pwm_write_2_buffer";
    // Read IC Info wrote the waveform: a write first asks for a refresh, which then finds nothing new.
    QTest::newRow("write, refresh: nothing new")
        << QStringList{write, refresh} << false << QStringList{refreshFirst};
    QTest::newRow("refresh: nothing new") << QStringList{refresh} << false << QStringList{};
    QTest::newRow("refresh, write") << QStringList{refresh, write} << false << QStringList{};
    // The box comes on leaving: Refresh took in the moved point and no write followed.
    QTest::newRow("changed, refresh") << QStringList{refresh} << true << QStringList{changed};
    QTest::newRow("changed, refresh, write") << QStringList{refresh, write} << true << QStringList{};
    // Without a Refresh the moved point raises nothing on leaving, so the write's own warning is
    // the only box.
    QTest::newRow("changed, write") << QStringList{write} << true << QStringList{refreshFirst};
}

void PwmPageTest::leavingAfterWriteAndRefreshOfTheDemoChip() {
    QFETCH(QStringList, presses);
    QFETCH(bool, changeFirst);
    QFETCH(QStringList, boxes);
    IdentificationWindowFixture f;
    // Boxes need no queued answer here, because the texts that did appear are compared as one list
    // at the end.
    f.dialogs->AllowUnscriptedMessages(true);
    QTest::mouseClick(Window()->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    QTabBar* bar = Window()->SheetControl->tabBar();
    // A real click on the tab bar, since the handling of entering and leaving pages is what is
    // tested and ShowPage would suppress it.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(TiStart::kSheetPwm).center());
    QCOMPARE(Window()->SheetControl->currentIndex(), int(TiStart::kSheetPwm));
    // Drops boxes raised by reading the chip and entering the page, so they do not count against
    // the expected list.
    f.dialogs->calls.clear();
    if (changeFirst) {
        ControlState& point = Pool(kPoolWaveform).Combos[3];
        // Picks a value sure to differ from the present one: 0 becomes 1, and anything else
        // becomes 0.
        point.Select(point.ItemIndex == 0 ? 1 : 0);
        TouchPoolRow(kPoolWaveform, 3);
    }
    const uint64_t mark = f.Mark();
    for (const QString& name : presses)
        QTest::mouseClick(Window()->Ctl<QAbstractButton>(name), Qt::LeftButton);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(TiStart::kSheetMotion).center());
    QCOMPARE(Window()->SheetControl->currentIndex(), int(TiStart::kSheetMotion));
    QCOMPARE(f.dialogs->MessageTexts(), boxes);
    // A write sends the type and the 16 points whenever it was pressed after a refresh.
    const bool wrote = presses.endsWith("btn_pwm_write_2_buffer") && presses.size() == 2;
    int pointWrites = 0;
    // Byte 6 of the command block is compared with the register range 0x20 to 0x30, which is 17
    // registers: the type and 16 points.
    for (const CommandRecord& r : f.Since(mark))
        pointWrites += r.family == CommandFamily::RegWrite8 && r.cdb[6] >= 0x20 && r.cdb[6] <= 0x30;
    QCOMPARE(pointWrites >= 17, wrote);
}

// QTEST_MAIN creates the application object that widgets need. The moc file is included last
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(PwmPageTest)
#include "tst_pwm_page.moc"
