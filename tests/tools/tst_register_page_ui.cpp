/*
 * Drives the Register Access page of the real main window through its buttons, grid cells, tabs
 * and dialogs, and checks the grid texts, the commands sent to the emulated chip and the files
 * written. A test first puts texts into the current page's grid or bytes into the chip, then
 * queues the dialog answers, and only then clicks, because a click returns after its dialogs have
 * closed. Session marks cut out the commands sent since a given moment. The tests share state
 * through Forms(), Tools(), Device() and Base(); a GuiSession is set up around each test, and
 * tests that need another kind of start drop it and build their own.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "base/base_state.h"
#include "base/device_operation.h"
#include "base/number_edit_ui.h"
#include "base/outside_file.h"
#include "config/language_ui.h"
#include "device/device_state.h"
#include "device/quadrel_transport.h"
#include "emulator/quadrel_emulator.h"
#include "hostile_files.h"
#include "log_listener.h"
#include "self_test_files.h"
#include "session_gui.h"
#include "told_steps.h"
#include "tools/register_access_page_ui.h"
#include "tools/register_grid.h"
#include "tools/register_page_file.h"
#include "tools/tools_state.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <optional>

using namespace register_grid;
using namespace RegisterAccessPage;

namespace {
// The tests rely on this map's content: one top node ZX4D21 with 48 children, and among them the
// fields I2CTO and POINT10.
const QString kDemoReg = QStringLiteral(KESTRUM_SOURCE_DIR) + "/data/demo/XML/ZX4D21_REG.xml";

// Looked up afresh on each call, because some tests end the session and build the forms again; a
// pointer kept from before would belong to the old window.
TiStart* Window() {
    return Forms().iStart;
}

QTabWidget* Pages() {
    return Window()->pc_register;
}

// Follows the current page: after a page is added, closed or switched to, the same call gives
// another grid. Tests that compare two pages therefore keep the address of each grid while its
// page is current.
StringGridModel& Grid() {
    return *Tools().CurrentRegisterGrid;
}

// Finds a control by its object name. The callers use the result without a check, so the name and
// the type T must both fit the form.
template <class T> T* Control(const char* name) {
    return Window()->Ctl<T>(name);
}

// The tab is made visible before it is made current, and the events are then processed so that the
// page is shown and laid out; the cell clicks take their coordinates from that layout.
void ShowRegisterPage() {
    Window()->SheetControl->setTabVisible(TiStart::kSheetRegister, true);
    Window()->SheetControl->setCurrentIndex(TiStart::kSheetRegister);
    QApplication::processEvents();
}

// The path is queued before the click, since the file dialog is asked while click() runs and needs
// its answer by then.
void LoadDemoTree(ScriptedDialogs& dialogs) {
    dialogs.AnswerPath(kDemoReg);
    Control<QAbstractButton>("btn_load_xml")->click();
}

// A click on a cell as the user makes it, through the grid's own mouse handling.
void ClickCell(int row, int column) {
    QTableView* view = CurrentRegisterGridView();
    // Scrolling comes first because visualRect gives viewport coordinates: a row out of view would
    // have its centre outside the viewport and the click would hit no cell. The arguments here are
    // row, then column, while the grid's Cell and SetCell take the column first.
    view->scrollTo(view->model()->index(row, column));
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// The register commands among what was sent; a repaint may ask the tester board meanwhile.
std::vector<CommandRecord> RegisterCommands(const std::vector<CommandRecord>& sent) {
    std::vector<CommandRecord> kept;
    for (const CommandRecord& record : sent) {
        // Byte 0 marks a register command. In the blocks the tests compare, byte 1 is 00 for a
        // read and 01 for a write, and byte 6 is the low byte of the register address.
        if (record.cdb[0] == 0xF7)
            kept.push_back(record);
    }
    return kept;
}

// Turns the first 12 bytes of a command into spaced upper-case hex, so that a mismatch in a test
// prints as a readable block such as "F7 00 00 80 08 00 B2 00 00 04 00 00".
QByteArray Block(const CommandRecord& record) {
    return QByteArray(reinterpret_cast<const char*>(record.cdb.data()), 12).toHex(' ').toUpper();
}

// Answers the next modal form once it is up.
void WhenShown(QWidget* form, std::function<void()> act) {
    // Call this before the click that opens the form: a modal form holds that click until it
    // closes, and the timer ticks inside the form's own event loop. Until the form is visible each
    // tick does nothing. The form owns the timer, so the timer also ends with the form.
    auto* timer = new QTimer(form);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, form, [form, timer, act = std::move(act)] {
        if (!form->isVisible())
            return;
        // Stopped before act runs, since act may open a box with its own event loop and a further
        // tick would run act a second time. The timer is deleted later, not here, because the
        // running lambda belongs to its connection.
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start();
}
} // namespace

// The Register Access page on the real main window, offscreen, against the emulated chip.
class RegisterPageUiTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs init before and cleanup after each test and each data row. A slot ending in _data
    // is not a test itself: it supplies the rows for the slot of the same name without the ending.
    void init();
    void cleanup();
    void pageShownFilled();
    void treeSearchAndDrop();
    void choicesOfOneEnumerationElement();
    void rowButtonsOnTheChip();
    void heldStepButtonOnTheLiteAdapter();
    void bulkAccessKeepsTheFocus();
    void addressDialog();
    void addressBitsTakeBitPositionsOnly();
    void valueWiderThanItsFieldIsRefused();
    void cutAndPaste();
    void pagesAndPopup();
    void pageFileSaveAndLoad();
    void modeSelectShowsTheLanguageTexts();
    void failedSaveWarnsAndKeepsTheOldFile();
    void pageFilesThatAreNoPageFileCloseNothing_data();
    void pageFilesThatAreNoPageFileCloseNothing();
    void mapFilesThatAreNoMapKeepTheTree_data();
    void mapFilesThatAreNoMapKeepTheTree();
    void startupReadsDefaultPageFile();
    void startupLogsARefusedPageFileAtOnce();
    void closeOnTheUnshownPageKeepsTheFilePages();
    void shutdownRewritesDefaultPageFile_data();
    void shutdownRewritesDefaultPageFile();

private:
    // Optional so that a test can end the session midway. Such tests reset it before they build
    // another GuiSession, so that the two never exist side by side.
    std::optional<GuiSession> session;
};

// Gives each test a connected session with the register page already on screen. A test that
// replaces the session has to show the page again itself.
void RegisterPageUiTest::init() {
    session.emplace(SessionOptions{.connect = true});
    ShowRegisterPage();
}

// Resetting an optional that is already empty does nothing, so tests that dropped the session
// themselves need no special case here.
void RegisterPageUiTest::cleanup() {
    session.reset();
}

void RegisterPageUiTest::pageShownFilled() {
    QCOMPARE(Pages()->count(), 1);
    QCOMPARE(Pages()->tabText(0), QString("Page1"));
    LoadDemoTree(session->Dialogs());
    auto* tree = Control<QTreeWidget>("treeview_register");
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QString("ZX4D21"));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 48);

    // A spec reads name, address, byte count, then the field's high and low bit; a closing h makes
    // the row's values hexadecimal. "I2CTO,8008_0000,1[2:1]h" is thus bits 2 to 1 of one byte at
    // 8008_0000.
    const char* specs[] = {"RELOAD,8008_0000,1[0:0]h", "I2CTO,8008_0000,1[2:1]h", "POINT10,8008_002A,1[7:0]h",
                           "KPOPEN,8008_0070,1[3:0]h", "WIDE,8008_00C0,2[15:0]h"};
    // The chip is addressed by the low part of the spec's address, so 8008_002A is offset 0x2A.
    // The two-byte field at 0xC0 has its low byte first: 0x34 at 0xC0 and 0x12 at 0xC1 must read
    // as 0x1234.
    session->Emulator().Chip().SetStored(0x2A, 0x5C);
    session->Emulator().Chip().SetStored(0xC0, 0x34);
    session->Emulator().Chip().SetStored(0xC1, 0x12);
    // Data rows start at 1, and RowCount counts row 0 as well. The five specs land in rows 1 to 5,
    // which is why POINT10 is checked in row 3 and WIDE in row 5.
    int row = 1;
    for (const char* spec : specs)
        Grid().SetCell(kSpec, row++, spec);
    Grid().SetCell(kComment, 3, "waveform point 10");
    Grid().SetCell(kWrite, 4, "0x05");
    Control<QAbstractButton>("btn_read_all")->click();
    ClickCell(3, kSpec);
    QCOMPARE(Grid().Cell(kRead, 3), QString("0x5C"));
    QCOMPARE(Grid().Cell(kRead, 5), QString("0x1234")); // two digits at least, not four
    QVERIFY(Control<QWidget>("btn_read")->isVisible());

    QWidget* sheet = Window()->Sheet(TiStart::kSheetRegister);
    const QImage image = sheet->grab().toImage();
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 600 && image.height() > 400);
    // The grid area is not one plain colour: the rows are drawn.
    const QImage grid = CurrentRegisterGridView()->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < grid.height(); y += 3)
        for (int x = 0; x < grid.width(); x += 3)
            colours.insert(grid.pixel(x, y));
    QVERIFY(colours.size() > 3);
    // The picture goes to the build tree. mkpath also succeeds when the folder is there already,
    // and a picture from an earlier run is overwritten.
    const QString folder = QStringLiteral(KESTRUM_BINARY_DIR) + "/screenshots";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + "/register_access_page.png"));
}

void RegisterPageUiTest::treeSearchAndDrop() {
    LoadDemoTree(session->Dialogs());
    QCOMPARE(Control<QLineEdit>("edit_register_xml")->text(), kDemoReg);
    QCOMPARE(Control<QComboBox>("cb_register_search")->count(), 48 + 76);
    // Enter in the search box: the upper-cased exact name.
    auto* combo = Control<QComboBox>("cb_register_search");
    // Typed in lower case on purpose: the search turns the text into upper case before it
    // compares, and the box then shows I2CTO.
    combo->setEditText("i2cto");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCOMPARE(combo->currentText(), QString("I2CTO"));
    auto* tree = Control<QTreeWidget>("treeview_register");
    QCOMPARE(tree->currentItem()->text(0), QString("I2CTO"));
    auto* memo = Control<QTextEdit>("memo_register_info");
    QCOMPARE(memo->toPlainText().section('\n', 0, 0), QString("I2CTO,8008_0000,1[2:1]h"));

    // Find next by address: the register, then its field.
    combo->setEditText("8008_002a");
    // The search goes on from the current node. The address first matches the register WAVEPT10,
    // and the second click reaches its field POINT10, which has the same address.
    Control<QAbstractButton>("btn_find_next")->click();
    QCOMPARE(tree->currentItem()->text(0), QString("WAVEPT10"));
    Control<QAbstractButton>("btn_find_next")->click();
    QCOMPARE(tree->currentItem()->text(0), QString("POINT10"));
    combo->setEditText("NOTHING");
    // When nothing matches, the search shows a box inside the click, so its answer has to be
    // queued first. The dialog script keeps what was shown in calls, where the text can be checked
    // afterwards.
    session->Dialogs().AnswerButton(DialogButton::Ok);
    Control<QAbstractButton>("btn_find_previous")->click();
    QCOMPARE(session->Dialogs().calls.last().text, QString("Register Not Found!"));

    // Dropping the selected node onto the last row fills that row.
    combo->setEditText("POINT10");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QTableView* view = CurrentRegisterGridView();
    const int last = Grid().RowCount() - 1;
    view->scrollToBottom();
    RegisterGridDragDrop(RegisterPage(), view, view->visualRect(view->model()->index(last, kSpec)).center());
    QCOMPARE(Grid().Cell(kSpec, last), QString("POINT10,8008_002A,1[7:0]h"));
    // This point, 50 pixels below the viewport, lies on no row. The selected node's spec still
    // goes into the grid, here into row 1.
    RegisterGridDragDrop(RegisterPage(), view, QPoint(5, view->viewport()->height() + 50));
    QCOMPARE(Grid().Cell(kSpec, 1), QString("POINT10,8008_002A,1[7:0]h"));

    // A click on a row caches the field's choices, searching the tree only the first time.
    Grid().SetCell(kSpec, 2, "I2CTO,8008_0000,1[2:1]");
    ClickCell(2, kWrite);
    // The row's text has no closing h but the cache key has one, so a decimal and a hexadecimal
    // row of the same field share one entry.
    QCOMPARE(Tools().RegisterChoiceCache.value("I2CTO,8008_0000,1[2:1]h"),
             QString("00b:I2C_Timeout_Off_(default)(default),01b:I2C_Timeout_25ms,10b:I2C_Timeout_50ms,"
                     "11b:I2C_Timeout_100ms"));
    // A missing key gives an empty string, which shows that row 1's field has not been looked up
    // yet. After the click its entry is "None", the mark for a field without choices, and the
    // choice box stays hidden.
    QCOMPARE(Tools().RegisterChoiceCache.value("POINT10,8008_002A,1[7:0]h"), QString());
    ClickCell(1, kWrite);
    QCOMPARE(Tools().RegisterChoiceCache.value("POINT10,8008_002A,1[7:0]h"), QString("None"));
    QVERIFY(!Control<QWidget>("cb_items")->isVisible());
}

// A field whose one enumeration element holds two choices: the node lists both, and the first click on
// a row of the field caches both choices.
void RegisterPageUiTest::choicesOfOneEnumerationElement() {
    const QString path = session->Home().File("XML/TWO_CHOICES_REG.xml");
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The spec expected below follows from these elements: base 0x80080000 plus offset 0x10 gives
    // 8008_0010, and bit offset 0 with width 1 gives [0:0].
    file.write("<chip><core><addressBitWidth>8</addressBitWidth><baseAddress>0x80080000</baseAddress>"
               "<dirName>DIR</dirName><registerBitWidth>8</registerBitWidth>"
               "<register><mnemonic>CTRL</mnemonic><addressOffset>0x10</addressOffset>"
               "<heading>CTRL</heading><field><mnemonic>FAST</mnemonic><bitStart>0</bitStart>"
               "<bitOffset>0</bitOffset><bitWidth>1</bitWidth><enumeration>"
               "<value>0</value><description>Off</description><textDescription>Off</textDescription>"
               "<value>1</value><description>Fast (default)</description>"
               "<textDescription>Fast mode</textDescription>"
               "</enumeration></field></register></core></chip>");
    file.close();
    session->Dialogs().AnswerPath(path);
    Control<QAbstractButton>("btn_load_xml")->click();

    auto* combo = Control<QComboBox>("cb_register_search");
    // The box is emptied first so that the typed keys make up the whole search text. They go
    // through the line edit as real key presses, unlike setEditText.
    combo->setEditText(QString());
    QTest::keyClicks(combo->lineEdit(), "fast");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    auto* tree = Control<QTreeWidget>("treeview_register");
    QCOMPARE(tree->currentItem()->text(0), QString("FAST"));
    // The register node has a single child: two choices in one enumeration element must not turn
    // into two field nodes.
    QCOMPARE(tree->topLevelItem(0)->child(0)->childCount(), 1);
    QCOMPARE(Control<QTextEdit>("memo_register_info")->toPlainText(),
             QString("FAST,8008_0010,1[0:0]h\nenumeration:\nvalue:0,description:Off,textDescription:Off \n"
                     "value:1,description:Fast (default),textDescription:Fast mode "));

    // The register text typed into a row, then a click on the row's Write cell.
    ClickCell(2, kSpec);
    QTableView* view = CurrentRegisterGridView();
    QTest::keyClick(view, Qt::Key_F2);
    // An item view makes its cell editors children of the viewport, so the open editor is searched
    // for there.
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClicks(editor, "FAST,8008_0010,1[0:0]h");
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits the editor's text from its event queue.
    QTRY_COMPARE_WITH_TIMEOUT(Grid().Cell(kSpec, 2), QString("FAST,8008_0010,1[0:0]h"), ScaledTimeout(5000));
    ClickCell(2, kWrite);
    // Each choice is the value, a colon and the textDescription with its spaces turned into
    // underscores. For value 1, "Fast mode" becomes "Fast_mode", and "(default)" is added because
    // the description "Fast (default)" contains it.
    QCOMPARE(Tools().RegisterChoiceCache.value("FAST,8008_0010,1[0:0]h"),
             QString("0:Off,1:Fast_mode(default)"));
}

void RegisterPageUiTest::rowButtonsOnTheChip() {
    // The field is the upper half of this byte. The lower half, 3, belongs to no row and must
    // survive the write: 0x0F moved up by four bits, joined with 0x03, gives the 0xF3 expected in
    // the data sent.
    session->Emulator().Chip().SetStored(0xB2, 0x03);
    Grid().SetCell(kSpec, 2, "REG,8008_00B2,1[7:4]h");
    ClickCell(2, kSpec);
    QVERIFY(Control<QWidget>("btn_write")->isVisible());
    QVERIFY(Control<QWidget>("updown_wr")->isVisible());
    Grid().SetCell(kWrite, 2, "0x0F");
    const uint64_t mark = session->Mark();
    Control<QAbstractButton>("btn_write")->click();
    auto sent = RegisterCommands(session->Since(mark));
    // A write takes two commands: a read that fetches the other bits of the byte, then the write
    // of the merged byte.
    QCOMPARE(sent.size(), size_t(2));
    QCOMPARE(Block(sent[0]), QByteArray("F7 00 00 80 08 00 B2 00 00 04 00 00"));
    QCOMPARE(Block(sent[1]), QByteArray("F7 01 00 80 08 00 B2 00 00 04 00 00"));
    QCOMPARE(uint8_t(sent[1].out.at(0)), uint8_t(0xF3));
    QCOMPARE(Grid().Cell(kWrite, 2), QString("0x0F"));

    // Read After Write: "W" then reads the row back.
    Control<QAbstractButton>("spdbtn_read_back")->click();
    const uint64_t down = session->Mark();
    // The step lowers the Write cell from 0x0F to 0x0E and writes at once. With the read-back on,
    // a third command follows, the same block as the merge read, and the Read cell shows the field
    // again.
    Window()->Ctl<QWidget>("updown_wr")->findChild<QAbstractButton*>("updown_wr_down")->click();
    sent = RegisterCommands(session->Since(down));
    QCOMPARE(sent.size(), size_t(3));
    QCOMPARE(Block(sent[2]), QByteArray("F7 00 00 80 08 00 B2 00 00 04 00 00"));
    QCOMPARE(Grid().Cell(kWrite, 2), QString("0x0E"));
    QCOMPARE(Grid().Cell(kRead, 2), QString("0x0E"));

    QCOMPARE(ShownActionSign(), QString());

    // A failed read empties the Read cell rather than showing 0, and says the read failed.
    session->Emulator().Faults().FailNth(1, 2, true);
    Control<QAbstractButton>("btn_read")->click();
    QCOMPARE(Grid().Cell(kRead, 2), QString());
    // The last good value moves to the Previous Read cell even though the new read brought none.
    QCOMPARE(Grid().Cell(kPreviousRead, 2), QString("0x0E"));
    QCOMPARE(ShownActionSign(), ToldStep("ReadRegister"));
    TakeDownActionSign();
    // A write whose merge read or write fails says so, once.
    for (const uint64_t failing : {1, 2}) {
        session->Emulator().Faults().Clear();
        // The command and its two repeats; the read-back after the write is another command of the same
        // block.
        for (uint64_t send = 0; send < uint64_t(kLinkSends); ++send)
            session->Emulator().Faults().FailNth(failing + send, 2);
        Control<QAbstractButton>("btn_write")->click();
        QCOMPARE(ShownActionSign(), ToldStep("WriteRegister"));
        // The sign is taken down after each round, so that the next round cannot pass on the sign
        // left by this one.
        TakeDownActionSign();
    }
    session->Emulator().Faults().Clear();

    // Refusals: a Write text that is no number, and an address above 00FF.
    Grid().SetCell(kWrite, 2, "0xZ");
    session->Dialogs().AnswerButton(DialogButton::Ok);
    // This mark stands before both refusals, so the single check after them covers the two:
    // neither the bad Write text nor the bad address may send a register command.
    const uint64_t refused = session->Mark();
    Control<QAbstractButton>("btn_write")->click();
    QCOMPARE(session->Dialogs().calls.last().text, QString("Format Invalid!"));
    QCOMPARE(Grid().Cell(kWrite, 2), QString());
    // The low half of the address is 01B2, above the 00FF limit, so the read is refused before
    // anything is sent.
    Grid().SetCell(kSpec, 2, "REG,8008_01B2,1[7:4]h");
    session->Dialogs().AnswerButton(DialogButton::Ok);
    Control<QAbstractButton>("btn_read")->click();
    QCOMPARE(session->Dialogs().calls.last().text, QString("Format Invalid!"));
    QVERIFY(RegisterCommands(session->Since(refused)).empty());

    // Enter in the Write cell writes the row.
    Grid().SetCell(kSpec, 2, "REG,8008_00B2,1[7:0]");
    QTableView* view = CurrentRegisterGridView();
    ClickCell(2, kWrite);
    view->edit(view->model()->index(2, kWrite));
    const auto editors = view->viewport()->findChildren<QLineEdit*>();
    // Exactly one editor must be open. A second one would make it unclear which of them the Return
    // key commits.
    QCOMPARE(editors.size(), 1);
    QLineEdit* editor = editors.first();
    QVERIFY(editor);
    editor->setText("200");
    const uint64_t enter = session->Mark();
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits on a queued call.
    QTRY_COMPARE_WITH_TIMEOUT(session->Emulator().Chip().Stored(0xB2), uint8_t(200), ScaledTimeout(5000));
    // The whole byte is replaced, yet the merge read is still sent. The third command comes from
    // the read-back, which was switched on earlier in this test.
    QCOMPARE(RegisterCommands(session->Since(enter)).size(), size_t(3)); // read, write, read back
    // Enter on the grid itself, not editing, after a click in the Write cell.
    Grid().SetCell(kWrite, 2, "17");
    ClickCell(2, kWrite); // the read-back made the Read cell the last one
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(session->Emulator().Chip().Stored(0xB2), uint8_t(17));

    // "WR All" passes over a row whose text is no value without a box; its sign counts both.
    Grid().SetCell(kSpec, 3, "REG,8008_00B3,1[7:0]");
    Grid().SetCell(kWrite, 2, "21");
    Grid().SetCell(kWrite, 3, "0xZ");
    TakeDownActionSign();
    const uint64_t all = session->Mark();
    Control<QAbstractButton>("btn_write_all")->click();
    QCOMPARE(session->Emulator().Chip().Stored(0xB2), uint8_t(21));
    QVERIFY(!RegisterCommands(session->Since(all)).empty());
    QCOMPARE(ShownActionSign(), QString("Write All Rows: 1 Written, 1 Skipped (Format Invalid)."));

    // A row whose write fails is counted apart from the written ones.
    Grid().SetCell(kWrite, 3, "0x22");
    // The fault is tied to register 0xB3 and not to a count of sends, so row 2 is written normally
    // and only row 3 fails, whatever the number of commands before it.
    FaultMatch atB3;
    atB3.registerOffset = 0xB3;
    session->Emulator().Faults().FailWhere(atB3);
    TakeDownActionSign();
    Control<QAbstractButton>("btn_write_all")->click();
    session->Emulator().Faults().Clear();
    QCOMPARE(ShownActionSign(), QString("Write All Rows: 1 Written, 1 Failed."));
    // A sign that counts a row not written stands past the few seconds a success stands, until the user
    // acts again.
    QElapsedTimer standing;
    standing.start();
    // The sign is looked at about every 100 ms instead of once at the end, so a failure reports
    // when it vanished. qWait serves the event loop meanwhile; without that, a timer that takes
    // the sign down could not fire.
    while (standing.elapsed() < 5500) {
        QTest::qWait(100);
        QVERIFY2(ShownActionSign() == "Write All Rows: 1 Written, 1 Failed.",
                 qPrintable(QString("gone after %1 ms").arg(standing.elapsed())));
    }
    // A real mouse click is sent here, because click() calls the button directly and no mouse
    // event would reach the application.
    QTest::mouseClick(Control<QAbstractButton>("btn_read_all"), Qt::LeftButton);
    QVERIFY(ShownActionSign() != "Write All Rows: 1 Written, 1 Failed.");
}

// The step button held down on the Lite adapter, whose pause after each command serves the events:
// stretched so that the button's repeats and a click on the bulk read fall inside the row's accesses.
// Each step reads, merges, writes and reads back as one operation, the page staying enabled so that the
// button stays down; what arrives inside the pauses is dropped without a refused command.
void RegisterPageUiTest::heldStepButtonOnTheLiteAdapter() {
    // The session from init uses the default adapter, so it is ended and a Lite one started. The
    // new session has a new window, which is why the page is shown again.
    session.reset();
    session.emplace(SessionOptions{.persona = Persona::Lite, .connect = true});
    ShowRegisterPage();
    QCOMPARE(Device().AdapterKind, uint8_t(1));
    LogListener log;
    QVERIFY(log.Bound());
    log.StartReader();
    session->Emulator().Chip().SetStored(0xA0, 0xA5);
    session->Emulator().Chip().SetStored(0xA1, 0x77);
    Grid().SetCell(kSpec, 2, "F,8008_00A0,1[5:2]h");
    Grid().SetCell(kWrite, 2, "0x01");
    Grid().SetCell(kSpec, 3, "G,8008_00A1,1[7:0]h");
    Grid().SetCell(kRead, 3, "0x77");
    Control<QAbstractButton>("spdbtn_read_back")->click();
    ClickCell(2, kSpec);
    auto* up = Window()->Ctl<QWidget>("updown_wr")->findChild<QAbstractButton*>("updown_wr_up");
    QVERIFY(up && up->isVisible() && up->autoRepeat());
    Device().DelayScale = 1.5 * up->autoRepeatInterval();

    // A click on "RD All" once a step pauses.
    bool clickedInside = false;
    QTimer inside;
    inside.setInterval(5);
    QObject::connect(&inside, &QTimer::timeout, [&] {
        // The timer ticks throughout, but clicks just once and only while a command's pause is
        // serving events. The flag is set before the click, so a tick served during the click
        // cannot send another.
        if (clickedInside || !InsideOperationEvents())
            return;
        clickedInside = true;
        QTest::mouseClick(Control<QAbstractButton>("btn_read_all"), Qt::LeftButton);
    });
    inside.start();

    // Drops the "0x" and reads the rest as hex, so "0x05" gives 5.
    const auto writeValue = [] { return Grid().Cell(kWrite, 2).mid(2).toInt(nullptr, 16); };
    QTest::mousePress(up, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(writeValue() >= 4, ScaledTimeout(30000));
    // A button that is disabled loses its pressed state. That it is still down shows that the page
    // was not disabled during the steps.
    QVERIFY(up->isDown());
    QTest::mouseRelease(up, Qt::LeftButton);
    inside.stop();
    Device().DelayScale = 0.0;

    // Without this check the test could pass with no click ever having fallen into a pause.
    QVERIFY(clickedInside);
    const int value = writeValue();
    // Letting go of a held button counts as one more click. The cell had reached at least 4 before
    // the release, so it must hold at least 5 now.
    QVERIFY(value >= 5);
    const uint8_t held = session->Emulator().Chip().Stored(0xA0);
    // 0x3C covers bits 5 to 2, the row's field. Outside it 0xA5 leaves 0x81; a value of 5 moved up
    // by two bits is 0x14, so the chip would hold 0x95.
    QCOMPARE(held, uint8_t((0xA5 & ~0x3C) | (value << 2)));
    QCOMPARE(Grid().Cell(kRead, 2), Grid().Cell(kWrite, 2));
    QCOMPARE(Grid().Cell(kRead, 3), QString("0x77")); // the bulk read was not run
    QVERIFY2(!log.Seen("Command Refused"), qPrintable(log.Take().join('\n')));
}

// A bulk read or write greys the page while it talks to the chip; the button pressed keeps the focus.
void RegisterPageUiTest::bulkAccessKeepsTheFocus() {
    Grid().SetCell(kSpec, 1, "POINT10,8008_002A,1[7:0]h");
    Grid().SetCell(kWrite, 1, "0x21");
    // QApplication::focusWidget gives a widget only while a window of the application is active,
    // so the window has to be active before the focus can be compared.
    Window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Window()));
    for (const char* name : {"btn_read_all", "btn_write_all"}) {
        auto* button = Control<QAbstractButton>(name);
        button->setFocus();
        // Checked before the click too, so that the second check proves the focus was kept. Qt
        // takes the focus away from a widget that gets disabled, so the page has to give it back
        // after the access.
        QCOMPARE(QApplication::focusWidget(), button);
        button->click();
        QCOMPARE(QApplication::focusWidget(), button);
    }
    QCOMPARE(session->Emulator().Chip().Stored(0x2A), uint8_t(0x21));
}

void RegisterPageUiTest::addressDialog() {
    Grid().SetCell(kSpec, 1, "GAIN,8008_0012,1[7:4]h");
    ClickCell(1, kSpec);
    // The cast leaves the address as it is, so it holds only while QWidget lies at the start of
    // the form's type.
    QWidget* form = reinterpret_cast<QWidget*>(Forms().iAdrInfo);
    WhenShown(form, [form] {
        QCOMPARE(form->findChild<QLineEdit*>("edit_adr_name")->text(), QString("GAIN"));
        QCOMPARE(form->findChild<QLineEdit*>("edit_adr_msb")->text(), QString("7"));
        form->findChild<QLineEdit*>("edit_adr_address")->setText("8008_0034");
        form->findChild<QLineEdit*>("edit_adr_lsb")->setText("0");
        // Entry 1 makes the row decimal, which is why the new spec has no closing h. The name, the
        // byte count and the MSB are not touched and come back as they were: "GAIN", 1 and 7.
        form->findChild<QComboBox*>("cb_adr_type")->setCurrentIndex(1);
        form->findChild<QPushButton*>("btn_adr_done")->click();
    });
    Control<QAbstractButton>("btn_adr_para")->click();
    QCOMPARE(Grid().Cell(kSpec, 1), QString("GAIN,8008_0034,1[7:0]"));

    // An address above 00FF is refused and the dialog stays; Cancel keeps the field text.
    session->Dialogs().AnswerButton(DialogButton::Ok);
    WhenShown(form, [form] {
        form->findChild<QLineEdit*>("edit_adr_address")->setText("8008_0134");
        form->findChild<QPushButton*>("btn_adr_done")->click();
        QVERIFY(form->isVisible());
        form->findChild<QPushButton*>("btn_adr_cancel")->click();
    });
    Control<QAbstractButton>("btn_adr_para")->click();
    QCOMPARE(session->Dialogs().calls.last().text, QString("Format Invalid!"));
    QCOMPARE(Grid().Cell(kSpec, 1), QString("GAIN,8008_0034,1[7:0]"));

    // A short address falls back to the default spec.
    WhenShown(form, [form] {
        form->findChild<QLineEdit*>("edit_adr_address")->setText("8008_12");
        form->findChild<QPushButton*>("btn_adr_done")->click();
    });
    Control<QAbstractButton>("btn_adr_para")->click();
    // The whole spec is replaced, not just the address: the name GAIN is lost as well.
    QCOMPARE(Grid().Cell(kSpec, 1), QString("DEFAULT,8008_0000,1[7:0]h"));
}

// MSB and LSB are bit positions of a 16-bit register: typed letters stay out, a position above 15 is
// kept as typed and refused at OK with a box that names the field; the dialog stays and the row keeps
// its field text.
void RegisterPageUiTest::addressBitsTakeBitPositionsOnly() {
    Grid().SetCell(kSpec, 1, "GAIN,8008_0012,1[7:4]h");
    ClickCell(1, kSpec);
    QWidget* form = reinterpret_cast<QWidget*>(Forms().iAdrInfo);
    // The results are gathered while the dialog is open and compared after it closes. A failing
    // check inside the lambda would leave it before Cancel is clicked, and the modal form would
    // stay open.
    QStringList kept;
    QStringList expected;
    bool stayed = false;
    session->Dialogs().AnswerButton(DialogButton::Ok);
    WhenShown(form, [form, &kept, &expected, &stayed] {
        for (const char* name : {"edit_adr_msb", "edit_adr_lsb"}) {
            auto* edit = form->findChild<QLineEdit*>(name);
            edit->clear();
            // Only the digits pass: "-1.5" leaves 15, the highest position allowed, and "x16"
            // leaves 16, which stays in the box although it is out of range.
            QTest::keyClicks(edit, "-1.5");
            kept << edit->text();
            edit->clear();
            QTest::keyClicks(edit, "x16");
            kept << edit->text();
        }
        // Both boxes hold 16 at this point, but a single message is expected, naming MSB: the
        // check stops at the first bad field.
        expected << FieldCaption(form->findChild<QLineEdit*>("edit_adr_msb")) + ": 16 Is Out Of Range!(0~15)";
        form->findChild<QPushButton*>("btn_adr_done")->click();
        stayed = form->isVisible();
        form->findChild<QPushButton*>("btn_adr_cancel")->click();
    });
    Control<QAbstractButton>("btn_adr_para")->click();
    QCOMPARE(kept, (QStringList{"15", "16", "15", "16"}));
    QVERIFY(stayed);
    QCOMPARE(session->Dialogs().MessageTexts(), expected);
    QCOMPARE(Grid().Cell(kSpec, 1), QString("GAIN,8008_0012,1[7:4]h"));
}

// A Write value wider than its field is refused, never cut to the field: typed into the cell and
// entered, by "W", by a step from it, and in "WR All", where the other rows are written. The box names
// the register, the field and its width; nothing is sent for the row.
void RegisterPageUiTest::valueWiderThanItsFieldIsRefused() {
    session->Emulator().Chip().SetStored(0xB2, 0x03);
    session->Emulator().Chip().SetStored(0xB3, 0x00);
    Grid().SetCell(kSpec, 2, "REG,8008_00B2,1[7:4]h");
    // 0x1F is 31, while the four bits 7 to 4 hold at most 15. The address is printed in full and
    // the maximum in the row's own number base.
    const QString refusal =
        "0x1F is too wide: register 8008_00B2, field REG[7:4] is 4 bits wide (at most 0x0F); the row was "
        "not written.";
    QTableView* view = CurrentRegisterGridView();
    ClickCell(2, kWrite);
    view->edit(view->model()->index(2, kWrite));
    const auto editors = view->viewport()->findChildren<QLineEdit*>();
    QCOMPARE(editors.size(), 1);
    QTest::keyClicks(editors.first(), "0x1F");
    session->Dialogs().AnswerButton(DialogButton::Ok);
    const uint64_t enter = session->Mark();
    QTest::keyClick(editors.first(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(session->Dialogs().calls.size(), qsizetype(1), ScaledTimeout(5000));
    QCOMPARE(session->Dialogs().MessageTexts(), QStringList{refusal});
    QCOMPARE(session->Dialogs().calls[0].icon, DialogIcon::Warning);
    QVERIFY(RegisterCommands(session->Since(enter)).empty());
    // The refused text stays in the cell, unlike a text that is no number at all, which "W"
    // empties.
    QCOMPARE(Grid().Cell(kWrite, 2), QString("0x1F"));
    QCOMPARE(session->Emulator().Chip().Stored(0xB2), uint8_t(0x03));

    // "W" and both steps refuse it the same way.
    ClickCell(2, kSpec);
    // One answer for each of the three clicks below. The steps check the value they start from, so
    // even the step down from 0x1F is refused and the cell does not change.
    session->Dialogs()
        .AnswerButton(DialogButton::Ok)
        .AnswerButton(DialogButton::Ok)
        .AnswerButton(DialogButton::Ok);
    const uint64_t buttons = session->Mark();
    Control<QAbstractButton>("btn_write")->click();
    auto* updown = Window()->Ctl<QWidget>("updown_wr");
    updown->findChild<QAbstractButton*>("updown_wr_up")->click();
    updown->findChild<QAbstractButton*>("updown_wr_down")->click();
    // The list holds the messages since the session began: the first is from the Return key, the
    // other three from the buttons.
    QCOMPARE(session->Dialogs().MessageTexts(), (QStringList{refusal, refusal, refusal, refusal}));
    QVERIFY(RegisterCommands(session->Since(buttons)).empty());
    QCOMPARE(Grid().Cell(kWrite, 2), QString("0x1F"));

    // A decimal row names its maximum in decimal.
    Grid().SetCell(kSpec, 3, "MODE,8008_00B3,1[2:0]");
    Grid().SetCell(kWrite, 3, "9");
    ClickCell(3, kSpec);
    session->Dialogs().AnswerButton(DialogButton::Ok);
    Control<QAbstractButton>("btn_write")->click();
    QCOMPARE(session->Dialogs().calls.last().text,
             QString("9 is too wide: register 8008_00B3, field MODE[2:0] is 3 bits wide (at most 7); the row "
                     "was not written."));

    // "WR All": the row that fits is written, the wide ones are not, and the box lists each.
    Grid().SetCell(kSpec, 4, "LOW,8008_00B4,1[3:0]h");
    Grid().SetCell(kWrite, 4, "0x05");
    session->Emulator().Chip().SetStored(0xB4, 0x00);
    TakeDownActionSign();
    // One answer is enough, because the two refused rows share a single box, one line for each.
    session->Dialogs().AnswerButton(DialogButton::Ok);
    const uint64_t all = session->Mark();
    Control<QAbstractButton>("btn_write_all")->click();
    QCOMPARE(session->Emulator().Chip().Stored(0xB4), uint8_t(0x05));
    QCOMPARE(session->Emulator().Chip().Stored(0xB2), uint8_t(0x03));
    QCOMPARE(session->Emulator().Chip().Stored(0xB3), uint8_t(0x00));
    // Byte 6 is the low byte of the address. Every command sent must be for row 4's register, so
    // the refused rows cause not even a merge read.
    for (const CommandRecord& r : RegisterCommands(session->Since(all)))
        QCOMPARE(r.cdb[6], uint8_t(0xB4));
    // The read-back is off in this session, so no third command follows the write.
    QCOMPARE(RegisterCommands(session->Since(all)).size(), size_t(2)); // read, write of row 4
    QCOMPARE(ShownActionSign(), QString("Write All Rows: 1 Written, 2 Refused (Too Wide)."));
    QCOMPARE(
        session->Dialogs().calls.last().text,
        refusal + "\n" +
            "9 is too wide: register 8008_00B3, field MODE[2:0] is 3 bits wide (at most 7); the row was not "
            "written.");
}

void RegisterPageUiTest::cutAndPaste() {
    // The map is needed even though the specs are set by hand: without a register tree the button
    // for a new page adds none.
    LoadDemoTree(session->Dialogs());
    for (int r = 1; r <= 6; ++r)
        Grid().SetCell(kSpec, r, QString("R%1,8008_00%2,1[7:0]h").arg(r).arg(r, 2, 10, QChar('0')));
    StringGridModel* first = &Grid();
    // Cut row 2, click row 5, paste: the cells land in row 4 once row 2 is gone.
    ClickCell(2, kSpec);
    // The cut row stays in place until the paste. R2 is then put over R5 in row 5, and only after
    // that row 2 is removed, which moves the pasted row up to 4 and leaves the grid one row
    // shorter.
    Control<QAbstractButton>("btn_register_cut")->click();
    QVERIFY(Control<QWidget>("btn_register_paste")->isEnabled());
    ClickCell(5, kSpec);
    Control<QAbstractButton>("btn_register_paste")->click();
    QCOMPARE(first->Cell(kSpec, 4), QString("R2,8008_0002,1[7:0]h"));
    QCOMPARE(first->Cell(kSpec, 2), QString("R3,8008_0003,1[7:0]h"));
    QCOMPARE(first->RowCount(), kRows - 1);

    // Cut on one page, paste on another: the row leaves the grid it was cut from.
    ClickCell(1, kSpec);
    Control<QAbstractButton>("btn_register_cut")->click();
    Control<QAbstractButton>("btn_register_new")->click();
    QCOMPARE(Pages()->count(), 2);
    StringGridModel* second = &Grid();
    QVERIFY(second != first);
    ClickCell(3, kSpec);
    Control<QAbstractButton>("btn_register_paste")->click();
    QCOMPARE(second->Cell(kSpec, 3), QString("R1,8008_0001,1[7:0]h"));
    // The paste overwrites row 3 and inserts nothing, so this grid keeps its size. The other grid
    // loses the cut row, its second loss in this test.
    QCOMPARE(second->RowCount(), kRows);
    QCOMPARE(first->Cell(kSpec, 1), QString("R3,8008_0003,1[7:0]h"));
    QCOMPARE(first->RowCount(), kRows - 2);

    // Copy keeps its source; the paste goes to the current grid.
    Pages()->setCurrentIndex(0);
    ClickCell(1, kSpec);
    Control<QAbstractButton>("btn_register_copy")->click();
    Pages()->setCurrentIndex(1);
    ClickCell(7, kSpec);
    Control<QAbstractButton>("btn_register_paste")->click();
    QCOMPARE(second->Cell(kSpec, 7), QString("R3,8008_0003,1[7:0]h"));
    QCOMPARE(first->Cell(kSpec, 1), QString("R3,8008_0003,1[7:0]h"));

    // A page deleted after its row was cut takes the cut with it.
    ClickCell(7, kSpec);
    Control<QAbstractButton>("btn_register_cut")->click();
    Control<QAbstractButton>("btn_register_close")->click();
    QCOMPARE(Pages()->count(), 1);
    ClickCell(2, kSpec);
    // Read before the paste to show the change: R4 stood here and R3 replaces it, although the
    // grid that R3 was cut from no longer exists.
    const QString before = Grid().Cell(kSpec, 2);
    Control<QAbstractButton>("btn_register_paste")->click();
    QCOMPARE(Grid().Cell(kSpec, 2), QString("R3,8008_0003,1[7:0]h"));
    QCOMPARE(before, QString("R4,8008_0004,1[7:0]h"));
}

void RegisterPageUiTest::pagesAndPopup() {
    auto* menu = Control<QMenu>("popup_register");
    auto action = [menu](const char* name) { return menu->findChild<QAction*>(name); };
    // Called directly, since the menu is not opened here. This handler brings the enabled state of
    // the actions up to date, so it has to run again after each change that the next check depends
    // on.
    popup_registerPopup(RegisterPage());
    QVERIFY(!action("AddSheet")->isEnabled()); // no register tree yet
    Control<QAbstractButton>("btn_register_new")->click();
    QCOMPARE(Pages()->count(), 1);

    LoadDemoTree(session->Dialogs());
    popup_registerPopup(RegisterPage());
    QVERIFY(action("AddSheet")->isEnabled());
    QVERIFY(!action("DeleteSheet")->isEnabled());
    QVERIFY(!action("rowpaste")->isEnabled());
    // The disabled menu entry is not the only guard: the handler itself also keeps the last page.
    DeleteSheetClick(RegisterPage());
    QCOMPARE(Pages()->count(), 1);
    action("AddSheet")->trigger();
    action("AddSheet")->trigger();
    QCOMPARE(Pages()->count(), 3);
    QCOMPARE(Pages()->tabText(2), QString("Page3"));
    popup_registerPopup(RegisterPage());
    QVERIFY(action("DeleteSheet")->isEnabled());

    // Move, insert, remove on the current row.
    Grid().SetCell(kSpec, 1, "A,8008_0001,1[7:0]h");
    Grid().SetCell(kSpec, 2, "B,8008_0002,1[7:0]h");
    ClickCell(1, kSpec);
    popup_registerPopup(RegisterPage()); // as the menu does when it opens
    action("rowmovedown")->trigger();
    QCOMPARE(Grid().Cell(kSpec, 2), QString("A,8008_0001,1[7:0]h"));
    // The current row moves along with the moved cells, so the next action works on A and not on
    // the row that took its place.
    QCOMPARE(Tools().RegisterCurrentRow, 2);
    // The empty row is inserted at the current row, which pushes A from 2 to 3. The current row
    // stays at 2, so the following delete removes the empty row and A comes back to 2.
    action("rowadd")->trigger();
    QCOMPARE(Grid().Cell(kSpec, 3), QString("A,8008_0001,1[7:0]h"));
    QCOMPARE(Grid().Cell(kSpec, 2), QString());
    action("rowdelete")->trigger();
    QCOMPARE(Grid().Cell(kSpec, 2), QString("A,8008_0001,1[7:0]h"));
    // Only rows that have a spec are flagged: A in row 2 is, the empty row 3 is not.
    Control<QAbstractButton>("btn_check_all")->click();
    QCOMPARE(Grid().Cell(kFlag, 2), QString("v"));
    QCOMPARE(Grid().Cell(kFlag, 3), QString());
    // A click in column 0 of a row without a spec sets no flag.
    ClickCell(4, kFlag);
    QCOMPARE(Grid().Cell(kFlag, 4), QString());
    ClickCell(2, kFlag);
    QCOMPARE(Grid().Cell(kFlag, 2), QString());
    action("ClearSheet")->trigger();
    QCOMPARE(Grid().Cell(kSpec, 1), QString());

    // Two left clicks on the same tab open the caption editor; an empty caption is kept.
    QTabBar* bar = Pages()->tabBar();
    const QPoint tab = bar->tabRect(1).center();
    // Page3 is current here, so the first click only switches to tab 1. The editor opens on the
    // second click, when the tab is already the current one.
    QTest::mouseClick(bar, Qt::LeftButton, {}, tab);
    auto* edit = Control<QLineEdit>("edit_sheet_caption");
    QVERIFY(!edit->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, tab);
    QVERIFY(edit->isVisible());
    QCOMPARE(edit->text(), QString("Page2"));
    edit->setText("Gains");
    edit_sheet_captionExit(RegisterPage());
    QCOMPARE(Pages()->tabText(1), QString("Gains"));
    action("RenameSheet")->trigger();
    edit->clear();
    edit_sheet_captionExit(RegisterPage());
    QCOMPARE(Pages()->tabText(1), QString());

    // Deleting the first page makes the second one active.
    Pages()->setCurrentIndex(0);
    DeleteSheetClick(RegisterPage());
    QCOMPARE(Pages()->count(), 2);
    QCOMPARE(Pages()->currentIndex(), 0);
    // The grid view the page works with must have moved to the remaining page, since the view it
    // used before went with the deleted one.
    QCOMPARE(CurrentRegisterGridView(), Pages()->widget(0)->findChild<QTableView*>());
}

void RegisterPageUiTest::pageFileSaveAndLoad() {
    Grid().SetCell(kFlag, 1, "v");
    Grid().SetCell(kSpec, 1, "AAA,8008_0012,1[7:0]h");
    Grid().SetCell(kWrite, 1, "0x34");
    const QString path = session->Home().File("pages.txt");
    // One page: saved without asking which.
    session->Dialogs().AnswerPath(path);
    Control<QAbstractButton>("btn_register_save")->click();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    // The file holds exactly the formatted page, with nothing around it. This is what allows
    // several pages to be written one after another into one file.
    QCOMPARE(saved, FormatRegisterPage("Page1", Grid()));

    // Load with "Close All Pages": the page of the file replaces the open one.
    QWidget* mode = reinterpret_cast<QWidget*>(Forms().iSelectPage);
    WhenShown(mode, [mode] {
        QVERIFY(!mode->findChild<QGroupBox*>("gb_save_option")->isVisible());
        mode->findChild<QRadioButton*>("rb_close_all")->setChecked(true);
        mode->findChild<QPushButton*>("btn_page_confirm")->click();
    });
    session->Dialogs().AnswerPath(path);
    Control<QAbstractButton>("btn_register_load")->click();
    QCOMPARE(Pages()->count(), 1);
    QCOMPARE(Pages()->tabText(0), QString("Page1"));
    // The page is alone at index 0 and still has Tag 2, so a Tag must not be taken for a page
    // index.
    QCOMPARE(Pages()->widget(0)->property("Tag").toInt(), 2);
    QCOMPARE(Grid().Cell(kSpec, 1), QString("AAA,8008_0012,1[7:0]h"));

    // Keep the open pages: the file's page comes after them.
    WhenShown(mode, [mode] { mode->findChild<QPushButton*>("btn_page_confirm")->click(); });
    session->Dialogs().AnswerPath(path);
    Control<QAbstractButton>("btn_register_load")->click();
    QCOMPARE(Pages()->count(), 2);

    // Save all pages into one file; No to overwriting saves nothing.
    WhenShown(mode, [mode] {
        mode->findChild<QRadioButton*>("rb_all")->setChecked(true);
        mode->findChild<QPushButton*>("btn_page_confirm")->click();
    });
    // The path is asked first and the overwrite question second, because the file exists already;
    // the answers are queued in that order.
    session->Dialogs().AnswerPath(path).AnswerButton(DialogButton::No);
    Control<QAbstractButton>("btn_register_save")->click();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), saved);
    file.close();
    WhenShown(mode, [mode] {
        mode->findChild<QRadioButton*>("rb_all")->setChecked(true);
        mode->findChild<QPushButton*>("btn_page_confirm")->click();
    });
    session->Dialogs().AnswerPath(path).AnswerButton(DialogButton::Yes);
    Control<QAbstractButton>("btn_register_save")->click();
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The second page was loaded from this very file, so both pages have the same name and rows,
    // and the file is the old text twice.
    QCOMPARE(file.readAll(), saved + saved);
    file.close();
    QCOMPARE(Pages()->currentIndex(), 1);

    // A file that cannot be read is warned about and closes nothing.
    WhenShown(mode, [mode] {
        // "Close All Pages" is chosen although the load will fail: two pages are left afterwards
        // only if the file is read before any page is closed.
        mode->findChild<QRadioButton*>("rb_close_all")->setChecked(true);
        mode->findChild<QPushButton*>("btn_page_confirm")->click();
    });
    session->Dialogs().AnswerPath(session->Home().File("missing.txt")).AnswerButton(DialogButton::Ok);
    Control<QAbstractButton>("btn_register_load")->click();
    QCOMPARE(session->Dialogs().calls.last().text,
             QString("Loading the register page file failed: the open pages stay as they were.\nFile \"%1\" "
                     "cannot be opened: No such file or directory.")
                 .arg(session->Home().File("missing.txt")));
    QCOMPARE(Pages()->count(), 2);
}

// The language file loaded at start names the Mode Select form's caption, groups and radio buttons; the
// form shows them when Load or Save first asks, not its built-in English.
void RegisterPageUiTest::modeSelectShowsTheLanguageTexts() {
    const QString language = session->Home().File("lang.xml");
    QVERIFY(self_test_files::WriteFile(
        language, "<Info><Display><SheetGroup><GroupName>SheetRegisterAccess</GroupName>"
                  "<field><ObjName>form_select_caption</ObjName><Caption>Modus</Caption></field>"
                  "<field><ObjName>select_gb_open_option_caption</ObjName><Caption>Laden</Caption></field>"
                  "<field><ObjName>select_rb_close_all</ObjName><Caption>Alle zu</Caption></field>"
                  "<field><ObjName>select_rb_keep_current</ObjName><Caption>Behalten</Caption></field>"
                  "</SheetGroup></Display></Info>"));
    QCOMPARE(LoadLanguageXml(language), Success::Done);
    Grid().SetCell(kSpec, 1, "AAA,8008_0012,1[7:0]h");
    const QString path = session->Home().File("pages.txt");
    session->Dialogs().AnswerPath(path);
    // With one page open, saving does not ask for the mode. The form is therefore first shown by
    // the load below, after the language file has been read.
    Control<QAbstractButton>("btn_register_save")->click();

    QWidget* mode = reinterpret_cast<QWidget*>(Forms().iSelectPage);
    QStringList shown;
    WhenShown(mode, [mode, &shown] {
        shown << mode->windowTitle() << mode->findChild<QGroupBox*>("gb_open_option")->title()
              << mode->findChild<QRadioButton*>("rb_close_all")->text()
              << mode->findChild<QRadioButton*>("rb_keep_current")->text();
        mode->findChild<QPushButton*>("btn_page_confirm")->click();
    });
    session->Dialogs().AnswerPath(path);
    Control<QAbstractButton>("btn_register_load")->click();
    QCOMPARE(shown, (QStringList{"Modus", "Laden", "Alle zu", "Behalten"}));
}

void RegisterPageUiTest::pageFilesThatAreNoPageFileCloseNothing_data() {
    QTest::addColumn<QString>("kind");
    // The end of the expected message, which follows the quoted file path.
    QTest::addColumn<QString>("words");
    QTest::newRow("fifo") << "fifo"
                          << "is a pipe, not a file.";
    QTest::newRow("device link") << "device"
                                 << "is a device, not a file.";
    QTest::newRow("100 MB") << "oversized"
                            << "is too large (more than 1 MiB).";
    QTest::newRow("too many rows") << "rows"
                                   << QString("has more than %1 rows.").arg(kMaxRegisterPageFileLines);
}

void RegisterPageUiTest::pageFilesThatAreNoPageFileCloseNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, words);
    HostileFiles files;
    const QString path = kind == "fifo"     ? files.Fifo()
                         : kind == "device" ? files.DeviceLink()
                         : kind == "rows"   ? files.ManyLines("[Page1]\r\n", "", kMaxRegisterPageFileLines)
                                            : files.Oversized(100 * 1024 * 1024);
    // This row is what would be lost. The load is confirmed with "Close All Pages", so the text
    // survives only if the file is refused before the pages are closed.
    Grid().SetCell(kSpec, 1, "AAA,8008_0012,1[7:0]h");
    QWidget* mode = reinterpret_cast<QWidget*>(Forms().iSelectPage);
    WhenShown(mode, [mode] {
        mode->findChild<QRadioButton*>("rb_close_all")->setChecked(true);
        mode->findChild<QPushButton*>("btn_page_confirm")->click();
    });
    session->Dialogs().AnswerPath(path).AnswerButton(DialogButton::Ok);
    Control<QAbstractButton>("btn_register_load")->click();
    QCOMPARE(
        session->Dialogs().MessageTexts(),
        QStringList{
            QString(
                "Loading the register page file failed: the open pages stay as they were.\nFile \"%1\" %2")
                .arg(path, words)});
    QCOMPARE(Pages()->count(), 1);
    QCOMPARE(Grid().Cell(kSpec, 1), QString("AAA,8008_0012,1[7:0]h"));
    QCOMPARE(Grid().RowCount(), 30);
}

void RegisterPageUiTest::mapFilesThatAreNoMapKeepTheTree_data() {
    QTest::addColumn<QString>("kind");
    // Each text starts with its own space or colon, because the expected message puts it straight
    // after the quoted path.
    QTest::addColumn<QString>("words");
    QTest::newRow("fifo") << "fifo"
                          << " is a pipe, not a file.";
    QTest::newRow("device link") << "device"
                                 << " is a device, not a file.";
    QTest::newRow("100 MB") << "oversized"
                            << " is too large (more than 8 MiB).";
    QTest::newRow("deep XML")
        << "deep" << QString(" nests its XML elements deeper than %1 levels. (Line 2)").arg(kMaxXmlDepth);
    QTest::newRow("DEF file") << "def"
                              << ": the root element is <Info>, not <chip>: not a register map.";
    QTest::newRow("chip without core") << "chip"
                                       << ": no <core> element in <chip>: not a register map.";
}

void RegisterPageUiTest::mapFilesThatAreNoMapKeepTheTree() {
    QFETCH(QString, kind);
    QFETCH(QString, words);
    HostileFiles files;
    // A good map is loaded first, so that there is a tree and a path that the refused file could
    // wrongly replace.
    LoadDemoTree(session->Dialogs());
    auto* tree = Control<QTreeWidget>("treeview_register");
    QCOMPARE(tree->topLevelItem(0)->childCount(), 48);
    const QString path =
        kind == "fifo"     ? files.Fifo()
        : kind == "device" ? files.DeviceLink()
        : kind == "deep"   ? files.DeepXml(100000, "chip")
        : kind == "def"    ? QStringLiteral(KESTRUM_SOURCE_DIR) + "/data/demo/XML/ZX4D21_DEF.xml"
        : kind == "chip"   ? files.Write("chip.xml", "<chip><ReleaseDate>1</ReleaseDate></chip>")
                           : files.Oversized(100 * 1024 * 1024, "big.xml");
    session->Dialogs().AnswerPath(path).AnswerButton(DialogButton::Ok);
    Control<QAbstractButton>("btn_load_xml")->click();
    QCOMPARE(session->Dialogs().MessageTexts(), QStringList{"Register Map File Format Is Invalid!\n" +
                                                            QString("File \"%1\"%2").arg(path, words)});
    QCOMPARE(tree->topLevelItem(0)->childCount(), 48);
    QCOMPARE(Control<QLineEdit>("edit_register_xml")->text(), kDemoReg);
}

void RegisterPageUiTest::failedSaveWarnsAndKeepsTheOldFile() {
    const QString path = session->Home().File("pages.txt");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[Old]\r\n");
    }
    // Fills the rows so that the page is far longer than the 100 bytes the write limit below
    // allows; the write then breaks off partway.
    for (int r = 1; r < kRows; ++r)
        Grid().SetCell(kSpec, r, QString("R%1,8008_0001,1[7:0]h").arg(r));
    Base().WholeFileWriteLimit = 100;
    session->Dialogs().AnswerPath(path).AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    Control<QAbstractButton>("btn_register_save")->click();
    // -1 means no limit. It is set back right after the click, because the value is shared state
    // and not part of the page.
    Base().WholeFileWriteLimit = -1;
    QCOMPARE(session->Dialogs().calls.last().text,
             QString("Saving the register pages to the file failed: the file holds what it held "
                     "before. Choose another file or folder and save again."));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[Old]\r\n"));
    // Only one file may have "pages" in its name: a failed save leaves no half-written file beside
    // the old one.
    QCOMPARE(QDir(session->Home().Path()).entryList(QDir::Files).filter("pages").size(), 1);
}

void RegisterPageUiTest::startupReadsDefaultPageFile() {
    session.reset();
    // With this kind of start the test creates the forms itself, which gives it time to put the
    // page file into the home folder first.
    GuiSession started(SessionOptions{.connect = true}, WindowStart::ByTest);
    QByteArray bytes = "[First]\r\n";
    // The address is written in hex, so row 35 gets 8008_0023. The 35 rows are more than a new
    // page offers, so the grid has to grow to 36, row 0 included.
    for (int r = 1; r <= 35; ++r)
        bytes += QString("   R%1,8008_00%2,1[7:0]h\r\n").arg(r).arg(r, 2, 16, QChar('0')).toLatin1();
    // The first three characters of a row are the flag and its padding: "v" and two spaces for a
    // flagged row, three spaces for one without a flag.
    bytes += "[Second]\r\nv  S,8008_0001,1[7:0]h\r\n";
    {
        QFile file(started.Home().File("DEF_PG.TXT"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QVERIFY(CreateForms());
    QVERIFY(started.ShowMainWindow());
    // The file's pages come with the page's first show, by its tab.
    Window()->SheetControl->setTabVisible(TiStart::kSheetRegister, true);
    QTabBar* bar = Window()->SheetControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(TiStart::kSheetRegister).center());
    QCOMPARE(Window()->SheetControl->currentIndex(), int(TiStart::kSheetRegister));
    QCOMPARE(Pages()->count(), 2);
    QCOMPARE(Pages()->tabText(0), QString("First"));
    // The page loaded last is the current one, so Grid() below is the grid of "Second".
    QCOMPARE(Pages()->currentIndex(), 1);
    auto* firstGrid = qobject_cast<StringGridModel*>(Pages()->widget(0)->findChild<QTableView*>()->model());
    QCOMPARE(firstGrid->RowCount(), 36);
    QCOMPARE(firstGrid->Cell(kSpec, 35), QString("R35,8008_0023,1[7:0]h"));
    QCOMPARE(Grid().Cell(kFlag, 1), QString("v"));
    // The test made the forms with CreateForms, so it also takes them down, while the session is
    // still there.
    DestroyForms();
}

void RegisterPageUiTest::startupLogsARefusedPageFileAtOnce() {
    session.reset();
    GuiSession started(SessionOptions{.connect = true}, WindowStart::ByTest);
    const QString path = started.Home().File("DEF_PG.TXT");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Empty lines count too: one line break more than the limit is enough to have the file
        // refused.
        file.write(QByteArray(kMaxRegisterPageFileLines + 1, '\n'));
    }
    // Listening starts before the forms are created, because the refusal is logged during the
    // start.
    LogListener log;
    QVERIFY(log.Bound());
    log.StartReader();
    QVERIFY(CreateForms());
    QVERIFY(started.ShowMainWindow());
    // The refusal is logged by the start, whether the page is ever opened or not.
    QTRY_VERIFY_WITH_TIMEOUT(log.Has("LoadRegisterPages Fail"), 10000);
    const QStringList lines = log.Take();
    const qsizetype refused = lines.indexOf(TooManyRows(path, kMaxRegisterPageFileLines).message);
    QVERIFY2(refused >= 0, qPrintable(lines.join('\n')));
    // The reason comes first and the general failure line directly after it. A refused file leaves
    // the page as it is without one, with a single empty Page1.
    QCOMPARE(lines.value(refused + 1), QString("LoadRegisterPages Fail"));

    Window()->SheetControl->setTabVisible(TiStart::kSheetRegister, true);
    QTabBar* bar = Window()->SheetControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(TiStart::kSheetRegister).center());
    QCOMPARE(Pages()->count(), 1);
    QCOMPARE(Pages()->tabText(0), QString("Page1"));
    DestroyForms();
}

void RegisterPageUiTest::closeOnTheUnshownPageKeepsTheFilePages() {
    session.reset();
    GuiSession started(SessionOptions{.connect = true}, WindowStart::ByTest);
    const QString path = started.Home().File("DEF_PG.TXT");
    const QByteArray bytes = "[Kept]\r\n   K,8008_0001,1[7:0]h\r\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QVERIFY(CreateForms());
    QVERIFY(started.ShowMainWindow());
    // The Register Access page made current while the window is not on screen is never shown; the close
    // saves it all the same, with the file's page in it.
    Window()->hide();
    Window()->SheetControl->setTabVisible(TiStart::kSheetRegister, true);
    Window()->SheetControl->setCurrentIndex(TiStart::kSheetRegister);
    // Closing writes the file because Register Access is the current sheet; with another sheet
    // current, no page file is left.
    Window()->FormClose();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // Only the beginning is compared, as the saved page may go on after the row that came from the
    // file.
    QVERIFY2(saved.startsWith(bytes), saved.left(80).constData());
    QVERIFY(!saved.contains("[Page")); // the file's page only, no empty one
    DestroyForms();
}

void RegisterPageUiTest::shutdownRewritesDefaultPageFile_data() {
    QTest::addColumn<bool>("registerActive");
    QTest::addColumn<int>("writeLimit");
    // False means that no file at all is left: unlike a save by the button, a close that does not
    // write the pages, or fails in writing them, also removes the old file.
    QTest::addColumn<bool>("fileAfter");
    QTest::newRow("Register Access active") << true << -1 << true;
    QTest::newRow("another page active") << false << -1 << false;
    // 200 bytes is less than the two formatted pages need, so the write starts and then breaks
    // off.
    QTest::newRow("write fails midway") << true << 200 << false;
}

void RegisterPageUiTest::shutdownRewritesDefaultPageFile() {
    QFETCH(bool, registerActive);
    QFETCH(int, writeLimit);
    QFETCH(bool, fileAfter);
    const QString path = session->Home().File("DEF_PG.TXT");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[Old]\r\n");
    }
    Grid().SetCell(kSpec, 1, "KEEP,8008_0001,1[7:0]h");
    // AddSheetClick adds a page only when a register tree is loaded.
    LoadDemoTree(session->Dialogs());
    AddSheetClick(RegisterPage());
    Grid().SetCell(kSpec, 2, "TWO,8008_0002,1[7:0]h");
    if (!registerActive)
        Window()->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
    StringGridModel* first =
        qobject_cast<StringGridModel*>(Pages()->widget(0)->findChild<QTableView*>()->model());
    // The pages are written in tab order with nothing between them. Grid() is the second page,
    // which became current when it was added. The text is taken before the close, while both grids
    // are sure to exist.
    const QByteArray expected = FormatRegisterPage("Page1", *first) + FormatRegisterPage("Page2", Grid());
    Base().WholeFileWriteLimit = writeLimit;
    Window()->FormClose();
    Base().WholeFileWriteLimit = -1;
    QFile file(path);
    QCOMPARE(file.exists(), fileAfter);
    if (fileAfter) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
    }
    // Counts by part of the name, so that a temporary file left over from the write would be
    // noticed as well.
    QCOMPARE(QDir(session->Home().Path()).entryList(QDir::Files).filter("DEF_PG").size(), fileAfter ? 1 : 0);
}

// Supplies main with a QApplication and runs the slots. The moc file is included after it because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(RegisterPageUiTest)
#include "tst_register_page_ui.moc"
