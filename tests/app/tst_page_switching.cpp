/*
 * Checks what a user's click on a page tab sets off: the fixed field values written to the
 * emulated chip, the combo groups filled, the warnings about unsent changes and the tab's popup
 * menu, and besides these the logo, folder box and key gestures of the same window. A test starts
 * a session for one adapter kind, prepares fields or global state, marks the emulator's log,
 * clicks, and then compares the commands logged since the mark and the bytes the chip holds. The
 * mark has to be taken after the session's start and just before the click, or earlier commands
 * would be counted too.
 */
#include "app/app_state.h"
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/trans_form.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "device/register_access.h"
#include "emulator/quadrel_emulator.h"
#include "parameters/parameters_state.h"
#include "session_gui.h"
#include "tuning/tuning_state.h"

#include <QCheckBox>
#include <QMenu>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <optional>

namespace {
TiStart* Window() {
    return Forms().iStart;
}

QWidget* C(const char* name) {
    return Window()->Ctl<QWidget>(name);
}

// Describes a one-byte field from bit lsb to bit msb, both included. The value is a float, and the
// tests below expect its fraction to be dropped and its integer cut to the field's width.
void SetField(ElementRecord& record, uint8_t offset, uint8_t lsb, uint8_t msb, uint8_t attr, float value) {
    record.address = kChipRegisterBase + offset;
    record.width = 1;
    record.lsb = lsb;
    record.msb = msb;
    record.attrClass = attr;
    record.value = value;
}

// The user's click on a tab.
void ClickTab(int index, Qt::MouseButton button = Qt::LeftButton) {
    // The click goes through the tab bar because setting the index from code does not run the
    // page-change handler, as tabSetsDoNotRunTheHandler checks. The tab must be visible: Qt gives
    // a null rectangle for a hidden one, and the click would miss it.
    QTabBar* bar = Window()->SheetControl->tabBar();
    QTest::mouseClick(bar, button, Qt::NoModifier, bar->tabRect(index).center());
}

void ShowAllTabs() {
    for (int i = 0; i < TiStart::kSheetCount; ++i)
        Window()->SheetControl->setTabVisible(i, true);
}

// Chip-side families: register and IC Buffer accesses, without the tester-board status reads of repaints.
QList<CommandFamily> ChipCommands(const QuadrelEmulator& emu, uint64_t since) {
    QList<CommandFamily> families;
    // The cast is there to reach Log() from a const reference; the log is only read here. Families
    // come out in the order they were sent, repeats included, so a resent command shows up as a
    // further entry.
    for (const CommandRecord& r : const_cast<QuadrelEmulator&>(emu).Log().Since(since)) {
        switch (r.family) {
        case CommandFamily::RegRead8:
        case CommandFamily::RegRead16:
        case CommandFamily::RegWrite8:
        case CommandFamily::RegWrite16:
        case CommandFamily::BufRead:
        case CommandFamily::BufWrite:
            families << r.family;
            break;
        default:
            break;
        }
    }
    return families;
}

// Returns copies of the matching records in log order. Callers index into the result without a
// check, so they first compare the whole command list, which proves that the records exist.
std::vector<CommandRecord> Of(QuadrelEmulator& emu, uint64_t since, CommandFamily family) {
    std::vector<CommandRecord> found;
    for (const CommandRecord& r : emu.Log().Since(since)) {
        if (r.family == family)
            found.push_back(r);
    }
    return found;
}
} // namespace

class PageSwitchingTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void fullAdapterWritesFixedValuesOfThePage();
    void liteAdapterMergesIntoOneBufferWrite();
    void liteAdapterFlashPageSendsNothing();
    void liteAdapterFailedReadWritesNothing();
    void combosFilledOnFirstVisitOnly();
    void tabSetsDoNotRunTheHandler();
    void unsentChangeWarnings_data();
    void unsentChangeWarnings();
    void pagePopup();
    void logoDoubleClick();
    void useLastFolderBox();
    void ctrlAltGestures();

private:
    void Start(Persona persona);
    void FillMotionFields();

    // Holds the session of the running test. QtTest calls cleanup() after each test function and
    // each data row, so no row inherits the window, chip contents or faults of the one before.
    std::optional<GuiSession> session_;
};

void PageSwitchingTest::cleanup() {
    session_.reset();
}

// The window with the emulated adapter found at start-up; a second start replaces the first.
void PageSwitchingTest::Start(Persona persona) {
    // emplace destroys a session already held before it builds the new one, so two never exist
    // side by side. Widget pointers and log marks from before a second Start must not be used
    // after it.
    session_.emplace(SessionOptions{.persona = persona});
    QCOMPARE(int(Device().AdapterKind), persona == Persona::Lite ? 1 : 0);
    // The tests click pages without reading the chip first, so tabs that are still hidden have to
    // be shown here.
    ShowAllTabs();
}

// Motion Control fields: PI pool entries of every class (entry 3 empty ends the walk) and the lead-angle
// mode select; all at free registers of the chip.
void PageSwitchingTest::FillMotionFields() {
    // The offsets are chosen so that each rule has its own byte to show it, except 0x90, which two
    // fields share to prove that the second write keeps the bits of the first.
    auto& pi = Pool(kPoolPi).Attrs;
    SetField(pi[0], 0x90, 0, 1, kAttrHidden, 2.9f);  // 2 into bits 1..0
    SetField(pi[1], 0x90, 4, 6, kAttrVisible, 5.0f); // 5 into bits 6..4
    SetField(pi[2], 0x91, 0, 7, kAttrNormal, 7.0f);  // never written here
    SetField(pi[4], 0x92, 0, 7, kAttrHidden, 9.0f);  // after the empty entry: never written
    SetField(Pool(kPoolHall).Attrs[0], 0x93, 0, 7, kAttrHidden, 300.0f); // low 8 bits: 44
    SetField(Element("aAutoLeadAngleModeSelect"), 0x94, 2, 3, kAttrVisible, 1.0f);
    SetField(Element("aZeroDutyMode"), 0x95, 0, 7, kAttrHidden, 3.0f); // Speed Curve page: not on Motion
}

void PageSwitchingTest::fullAdapterWritesFixedValuesOfThePage() {
    Start(Persona::Full);
    FillMotionFields();
    // Non-zero start values show that bits outside the fields survive. In 0x90, 0x88 with 2 in
    // bits 1..0 becomes 0x8A, and 5 in bits 6..4 then makes it 0xDA. In 0x94, 0xFF with 1 in bits
    // 3..2 becomes 0xF7.
    session_->Emulator().Chip().SetStored(0x90, 0x88);
    session_->Emulator().Chip().SetStored(0x94, 0xFF);
    const uint64_t mark = session_->Emulator().Log().Mark();
    ClickTab(TiStart::kSheetMotion);
    QCOMPARE(Window()->SheetControl->currentIndex(), int(TiStart::kSheetMotion));

    // Each HIDDEN or VISIBLE field is one read-modify-write: PI 0, PI 1, Hall 0, lead-angle mode.
    const QList<CommandFamily> expected{
        CommandFamily::RegRead8, CommandFamily::RegWrite8, CommandFamily::RegRead8, CommandFamily::RegWrite8,
        CommandFamily::RegRead8, CommandFamily::RegWrite8, CommandFamily::RegRead8, CommandFamily::RegWrite8};
    QCOMPARE(ChipCommands(session_->Emulator(), mark), expected);
    const auto writes = Of(session_->Emulator(), mark, CommandFamily::RegWrite8);
    QCOMPARE(writes[0].cdb[0], uint8_t(0xF7));
    QCOMPARE(uint8_t(writes[0].out[0]), uint8_t(0x8A));
    QCOMPARE(uint8_t(writes[1].out[0]), uint8_t(0xDA));
    QCOMPARE(uint8_t(writes[2].out[0]), uint8_t(44));
    QCOMPARE(uint8_t(writes[3].out[0]), uint8_t(0xF7));
    // The chip is checked as well as the commands: 0x90 holds both fields merged, while the normal
    // field, the one behind the empty entry and the one of another page have left their registers
    // at 0.
    QCOMPARE(session_->Emulator().Chip().Stored(0x90), uint8_t(0xDA));
    QCOMPARE(session_->Emulator().Chip().Stored(0x91), uint8_t(0));
    QCOMPARE(session_->Emulator().Chip().Stored(0x92), uint8_t(0));
    QCOMPARE(session_->Emulator().Chip().Stored(0x95), uint8_t(0));
    QCOMPARE(App().LastPageIndex, int(TiStart::kSheetMotion));
}

void PageSwitchingTest::liteAdapterMergesIntoOneBufferWrite() {
    Start(Persona::Lite);
    FillMotionFields();
    session_->Emulator().Chip().SetStored(0x90, 0x88);
    session_->Emulator().Chip().SetStored(0x94, 0xFF);
    // No field covers 0xA0, so its value can only reach the write by way of the buffer that was
    // read.
    session_->Emulator().Chip().SetStored(0xA0, 0x5C);
    const uint64_t mark = session_->Emulator().Log().Mark();
    ClickTab(TiStart::kSheetMotion);

    // All fields are merged in memory between one read and one write, where the full adapter needs
    // a pair of commands for each field. The resulting bytes must be the same as there: 0xDA, 44
    // and 0xF7.
    QCOMPARE(ChipCommands(session_->Emulator(), mark),
             (QList<CommandFamily>{CommandFamily::BufRead, CommandFamily::BufWrite}));
    const auto read = Of(session_->Emulator(), mark, CommandFamily::BufRead);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(read[0].cdb.data()), 12).toHex(' '),
             QByteArray("f7 00 09 00 00 00 00 00 01 00 00 00"));
    // The write command differs from the read only in its second byte, 01 in place of 00.
    const auto write = Of(session_->Emulator(), mark, CommandFamily::BufWrite);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(write[0].cdb.data()), 12).toHex(' '),
             QByteArray("f7 01 09 00 00 00 00 00 01 00 00 00"));
    QCOMPARE(write[0].out.size(), 256);
    QCOMPARE(uint8_t(write[0].out[0x90]), uint8_t(0xDA));
    QCOMPARE(uint8_t(write[0].out[0x93]), uint8_t(44));
    QCOMPARE(uint8_t(write[0].out[0x94]), uint8_t(0xF7));
    QCOMPARE(uint8_t(write[0].out[0x91]), uint8_t(0));
    QCOMPARE(uint8_t(write[0].out[0x92]), uint8_t(0));
    QCOMPARE(uint8_t(write[0].out[0xA0]), uint8_t(0x5C)); // bytes of no field come back as read
    QCOMPARE(session_->Emulator().Chip().Stored(0x90), uint8_t(0xDA));

    // A page without fixed-value groups reads the buffer and writes it back unchanged.
    const uint64_t otpMark = session_->Emulator().Log().Mark();
    ClickTab(TiStart::kSheetOtp);
    QCOMPARE(ChipCommands(session_->Emulator(), otpMark),
             (QList<CommandFamily>{CommandFamily::BufRead, CommandFamily::BufWrite}));
    // Comparing the data sent with the data received covers the whole buffer, so one changed byte
    // anywhere fails the test.
    QCOMPARE(Of(session_->Emulator(), otpMark, CommandFamily::BufWrite)[0].out,
             Of(session_->Emulator(), otpMark, CommandFamily::BufRead)[0].in);
}

void PageSwitchingTest::liteAdapterFlashPageSendsNothing() {
    Start(Persona::Lite);
    const uint64_t mark = session_->Emulator().Log().Mark();
    ClickTab(TiStart::kSheetFlash);
    QCOMPARE(Window()->SheetControl->currentIndex(), int(TiStart::kSheetFlash));
    QVERIFY(ChipCommands(session_->Emulator(), mark).isEmpty());
}

void PageSwitchingTest::liteAdapterFailedReadWritesNothing() {
    Start(Persona::Lite);
    FillMotionFields();
    session_->Emulator().Chip().SetStored(0xA0, 0x5C);
    FaultMatch match;
    // With only the family set, the fault is meant for every buffer read, so the resends fail as
    // well: three reads are expected in all. A write after that would put bytes into the chip that
    // were never read from it, which is why none may follow.
    match.family = CommandFamily::BufRead;
    session_->Emulator().Faults().FailWhere(match);
    const uint64_t mark = session_->Emulator().Log().Mark();
    ClickTab(TiStart::kSheetMotion);
    // The read, on every send, and no write.
    QCOMPARE(ChipCommands(session_->Emulator(), mark),
             (QList<CommandFamily>{CommandFamily::BufRead, CommandFamily::BufRead, CommandFamily::BufRead}));
    QCOMPARE(session_->Emulator().Chip().Stored(0xA0), uint8_t(0x5C));
    // The page change itself still counts as done, although its defaults were not written.
    QCOMPARE(App().LastPageIndex, int(TiStart::kSheetMotion));
}

void PageSwitchingTest::combosFilledOnFirstVisitOnly() {
    Start(Persona::Full);
    // A set bit stands for a group still to be filled. Motion clears 0x1FC (bits 2 to 8) and
    // Protection 0x3E00 (bits 9 to 13), which leaves 0x7C003; the Speed Curve, PWM and Init Param
    // pages clear that remainder between them.
    Definitions().GroupRefreshMask = 0x7FFFF;
    ClickTab(TiStart::kSheetMotion);
    QCOMPARE(Definitions().GroupRefreshMask, uint32_t(0x7FFFF & ~0x1FCu));
    ClickTab(TiStart::kSheetProtection);
    QCOMPARE(Definitions().GroupRefreshMask, uint32_t(0x7FFFF & ~0x1FCu & ~0x3E00u));
    ClickTab(TiStart::kSheetSpeed);
    ClickTab(TiStart::kSheetPwm);
    ClickTab(TiStart::kSheetInitParam);
    QCOMPARE(Definitions().GroupRefreshMask, uint32_t(0));

    // The Lite adapter fills nothing on a page change.
    Start(Persona::Lite);
    // The new session gets the full mask again, so that an untouched mask can be told from one
    // that was already empty.
    Definitions().GroupRefreshMask = 0x7FFFF;
    ClickTab(TiStart::kSheetMotion);
    QCOMPARE(Definitions().GroupRefreshMask, uint32_t(0x7FFFF));
}

void PageSwitchingTest::tabSetsDoNotRunTheHandler() {
    Start(Persona::Full);
    // Without fields to write, the empty command list below would prove nothing, since the handler
    // might have run and found no work.
    FillMotionFields();
    Window()->SheetControl->setCurrentIndex(TiStart::kSheetPwm);
    const uint64_t mark = session_->Emulator().Log().Mark();
    Window()->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
    // Hiding the current tab makes Qt select another one, which is a second way of changing the
    // page without a click. LastPageIndex keeps the value it had from the start.
    Window()->SheetControl->setTabVisible(TiStart::kSheetMotion, false);
    QVERIFY(ChipCommands(session_->Emulator(), mark).isEmpty());
    QCOMPARE(App().LastPageIndex, int(TiStart::kSheetOtp));
}

void PageSwitchingTest::unsentChangeWarnings_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("curveUnsent");
    QTest::addColumn<int>("waveformUnsent");
    QTest::addColumn<QString>("warning");
    const QString curve =
        "The Setting Of Speed Curve Are Changed,\nPlease Check The Setting And Press [Write Parm To "
        "Buffer].";
    const QString wave =
        "The Setting Of Waveform Are Changed,\nPlease Check The Setting And Press [Write To Buffer].";
    // A warning needs both the flag and the page it belongs to: the curve flag counts on leaving
    // the Speed Curve page, the waveform flag on leaving the PWM page. With both flags set,
    // leaving Speed Curve gives the curve's text alone; the last two rows pair a flag with the
    // other page and expect silence.
    QTest::newRow("curve left behind") << int(TiStart::kSheetSpeed) << 1 << 0 << curve;
    QTest::newRow("curve first of both") << int(TiStart::kSheetSpeed) << 1 << 1 << curve;
    QTest::newRow("waveform left behind") << int(TiStart::kSheetPwm) << 0 << 1 << wave;
    QTest::newRow("curve flag, other page") << int(TiStart::kSheetPwm) << 1 << 0 << QString();
    QTest::newRow("waveform flag, other page") << int(TiStart::kSheetSpeed) << 0 << 1 << QString();
}

void PageSwitchingTest::unsentChangeWarnings() {
    QFETCH(int, from);
    QFETCH(int, curveUnsent);
    QFETCH(int, waveformUnsent);
    QFETCH(QString, warning);
    Start(Persona::Full);
    ClickTab(from);
    Tuning().SpeedCurveUnsent = uint8_t(curveUnsent);
    Tuning().WaveformUnsent = uint8_t(waveformUnsent);
    // Messages shown up to this point are skipped by mid(before), so only those of the page change
    // are compared.
    const int before = session_->Dialogs().calls.size();
    if (!warning.isEmpty())
        session_->Dialogs().AnswerButton(DialogButton::Ok);
    ClickTab(TiStart::kSheetProtection);
    QCOMPARE(Window()->SheetControl->currentIndex(), int(TiStart::kSheetProtection));
    QCOMPARE(session_->Dialogs().MessageTexts().mid(before),
             warning.isEmpty() ? QStringList{} : QStringList{warning});
    // The warning leaves the flags as they were and does not hold the user on the page. That is
    // why the second round below gets the same text again, and why it needs an answer scripted
    // anew.
    QCOMPARE(Tuning().SpeedCurveUnsent, uint8_t(curveUnsent));
    QCOMPARE(Tuning().WaveformUnsent, uint8_t(waveformUnsent));

    // Leaving the page again warns again.
    if (!warning.isEmpty()) {
        ClickTab(from);
        session_->Dialogs().AnswerButton(DialogButton::Ok);
        ClickTab(TiStart::kSheetProtection);
        QCOMPARE(session_->Dialogs().MessageTexts().mid(before), (QStringList{warning, warning}));
    }
}

void PageSwitchingTest::pagePopup() {
    Start(Persona::Full);
    auto* popup = Window()->findChild<QMenu*>("sheet_popup");
    QVERIFY(popup);
    QStringList items;
    for (QAction* action : popup->actions())
        items << action->text();
    // The INI file's AP_BUFFER_CHECK 0 takes the last entry away.
    QCOMPARE(items, (QStringList{"Refresh Status", "Send To Buffer", "Send All To Buffer"}));

    ClickTab(TiStart::kSheetMotion, Qt::RightButton);
    QTRY_VERIFY(popup->isVisible());
    // The menu has to be hidden again, or the checks below that it stays away would see this
    // showing of it.
    popup->hide();

    ClickTab(TiStart::kSheetProduct);
    ClickTab(TiStart::kSheetProduct, Qt::RightButton);
    QVERIFY(!popup->isVisible());

    ClickTab(TiStart::kSheetMotion);
    // While this flag is set, the same tab that opened the menu above must not open it.
    Parameters().LoadingSetFile = 1;
    ClickTab(TiStart::kSheetMotion, Qt::RightButton);
    QVERIFY(!popup->isVisible());
}

void PageSwitchingTest::logoDoubleClick() {
    Start(Persona::Full);
    ClickTab(TiStart::kSheetSpeed);
    QWidget* grid = C("grid_speed_params");
    // isHidden() tells the widget's own hidden flag, whatever its parents do, so the toggle can be
    // read without knowing whether the grid starts out shown. The second double click must bring
    // back the first state.
    const bool wasHidden = grid->isHidden();
    QTest::mouseDClick(Window()->img_logo, Qt::LeftButton);
    QCOMPARE(grid->isHidden(), !wasHidden);
    // When shown, the grid must end at least 10 pixels above the bottom of its group box.
    if (!grid->isHidden())
        QVERIFY(grid->y() + grid->height() <= C("gb_spd_params")->height() - 10);
    QTest::mouseDClick(Window()->img_logo, Qt::LeftButton);
    QCOMPARE(grid->isHidden(), wasHidden);

    // On the IC OTP page the socket button answers only once IC information was read.
    ClickTab(TiStart::kSheetOtp);
    QWidget* socket = C("btn_socket_sw");
    QVERIFY(socket->isHidden());
    QTest::mouseDClick(Window()->img_logo, Qt::LeftButton);
    QVERIFY(socket->isHidden());
    auto* info = Window()->Ctl<QTableView>("ic_info_grid");
    // The cell at row 2, column 1 is filled in by hand in place of a real read. The table is
    // enlarged first because QTableWidget drops an item set outside its range; max() leaves a
    // larger table as it is. Any other view gets a model of its own when it lacks one that is big
    // enough, with the view as parent so that it is deleted with it.
    if (auto* table = qobject_cast<QTableWidget*>(info)) {
        table->setRowCount(std::max(table->rowCount(), 14));
        table->setColumnCount(std::max(table->columnCount(), 2));
        table->setItem(2, 1, new QTableWidgetItem("0x4D21"));
    } else {
        if (!info->model() || info->model()->rowCount() < 3 || info->model()->columnCount() < 2)
            info->setModel(new QStandardItemModel(14, 2, info));
        info->model()->setData(info->model()->index(2, 1), "0x4D21");
    }
    QTest::mouseDClick(Window()->img_logo, Qt::LeftButton);
    QVERIFY(!socket->isHidden());
    // The button stands one pixel past the right edge of Power Off: at x 100 and 80 wide, that
    // gives 181.
    QCOMPARE(socket->x(), C("btn_pwr_off")->x() + C("btn_pwr_off")->width() + 1);
}

void PageSwitchingTest::useLastFolderBox() {
    Start(Persona::Full);
    auto* box = Window()->Ctl<QCheckBox>("chkbox_use_last_dir");
    // A disabled box ignores mouse clicks, and the test would then see no change for the wrong
    // reason.
    box->setEnabled(true);
    const QString ini = Config().IniFilePath;

    // Reads the file afresh on each call, so the checks see what was really saved. A missing key
    // gives "none", which differs from both "0" and "1".
    const auto stored = [&ini] {
        QStringList text = LoadIniText(ini);
        return IniLookup(text, 0, "MISC", "USE_LAST_FOLDER", "none");
    };
    const QString atStart = stored();

    // Before Read IC Info (Speed Curve tab hidden) nothing is written and the box stays checked.
    Window()->SheetControl->setTabVisible(TiStart::kSheetSpeed, false);
    // Checked first, so that the click tries to uncheck the box and the handler has to put the
    // check back.
    box->setChecked(true);
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QCOMPARE(stored(), atStart);

    Window()->SheetControl->setTabVisible(TiStart::kSheetSpeed, true);
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!box->isChecked());
    QCOMPARE(stored(), QString("0"));
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(stored(), QString("1"));
    // Once the clicks are handled, no job bit, popup or suspended repaint may be left behind.
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QVERIFY(!TransPopup()->isVisible());
    QVERIFY(Window()->updatesEnabled());
}

void PageSwitchingTest::ctrlAltGestures() {
    Start(Persona::Full);
    QWidget* option = C("btn_option");
    QVERIFY(option->isHidden());
    // Ctrl+A alone must do nothing; with Alt added, A shows the option button and Z hides it
    // again. isHidden() is used so that the result does not depend on which page is in front.
    QTest::keyClick(C("btn_clear"), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(option->isHidden());
    QTest::keyClick(C("btn_clear"), Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!option->isHidden());
    QTest::keyClick(C("btn_clear"), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(option->isHidden());

    QWidget* mpOption = C("bitbtn_mp_option");
    QVERIFY(mpOption->isHidden());
    QTest::keyClick(C("btn_mp_set_2_quadrel"), Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!mpOption->isHidden());
}

QTEST_MAIN(PageSwitchingTest)
#include "tst_page_switching.moc"
