/*
 * Drives the Production page of a real main window and reads the result back from its widgets.
 * Each test builds its own GuiSession before it touches a form, then calls ProductionLogLine or
 * ShowProductionPage, or acts on the widgets, and checks what the controls show. The log tests
 * read the rich text document through Log, LineText and Spans; the view tests check tabs, grid,
 * buttons, fonts and focus. State that ShowProductionPage displays, such as the adapter version or
 * the model texts, has to be set before that call.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "definitions/definitions_state.h"
#include "device/device_state.h"
#include "log_listener.h"
#include "parameters/parameters_state.h"
#include "parameters/production_page_ui.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

// The Production page on the real main window: its log, the production view and its small handlers.
class ProductionPageTest : public QObject {
    Q_OBJECT
private slots:
    void stepLineWithAppendedResult();
    void statusLineCarriesNoTime();
    void linesFollowEachOther();
    void clearEmptiesTheLog();
    void appendToAnEmptyLogStartsTheFirstLine();
    void buttonCaption_data();
    void buttonCaption();
    void productionViewShowsOnlyItsTab_data();
    void productionViewShowsOnlyItsTab();
    void productionViewLogsTheModel();
    void testerButtonsFollowTheBoard_data();
    void testerButtonsFollowTheBoard();
    void pageStartsWaitingForASet();
    void fileNameNeverKeepsTheFocus();
    void selectedCellShowsNoHighlight();
};

namespace {
// Reads the pointer afresh at each call, so nothing of one test's session is held into the next.
TiStart* W() {
    return Forms().iStart;
}

QTextEdit* Log() {
    return W()->Ctl<QTextEdit>("redit_mp_msg");
}

// One run of text in a single format. Qt joins neighbouring text of equal format into one
// fragment, so the number of spans tells how often the format changes within a line.
struct Span {
    QString text;
    QColor colour;
    double size;
};

// The formatted pieces of one log line.
QList<Span> Spans(int line) {
    QList<Span> spans;
    const QTextBlock block = Log()->document()->findBlockByNumber(line);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        spans << Span{f.text(), f.charFormat().foreground().color(), f.charFormat().fontPointSize()};
    }
    return spans;
}

// A line number past the end gives an invalid block, whose text is empty, so a missing line shows
// up as a failed compare and not as a crash.
QString LineText(int line) {
    return Log()->document()->findBlockByNumber(line).text();
}

// The stamp is 12 characters of time, as in 12:34:56.789, and a tab: 13 in all, which is why the
// tests cut a stamped line with mid(13).
const QRegularExpression kStamp("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\t");

SessionOptions Connected() {
    SessionOptions options;
    options.connect = true;
    return options;
}
} // namespace

// A last argument of 1 starts a new line, 0 continues the current one. Two calls therefore leave
// one block with two spans: the first holds the stamp and the step text, which share a format, the
// second the blue result, which gets no stamp of its own.
void ProductionPageTest::stepLineWithAppendedResult() {
    GuiSession session;
    ProductionLogLine(1, "Check Bank...", Qt::black, 16, 1);
    ProductionLogLine(1, "Done! Find Bank 1 Available.", Qt::blue, 16, 0);
    QCOMPARE(Log()->document()->blockCount(), 1);
    const QString line = LineText(0);
    QVERIFY2(kStamp.match(line).hasMatch(), qPrintable(line));
    QCOMPARE(line.mid(13), QString("Check Bank...Done! Find Bank 1 Available."));
    const QList<Span> spans = Spans(0);
    QCOMPARE(spans.size(), 2);
    QCOMPARE(spans[0].text, line.left(13) + "Check Bank...");
    QCOMPARE(spans[0].colour, QColor(Qt::black));
    QCOMPARE(spans[1].text, QString("Done! Find Bank 1 Available."));
    QCOMPARE(spans[1].colour, QColor(Qt::blue));
    QCOMPARE(spans[0].size, 16.0);
    QCOMPARE(spans[1].size, 16.0);
}

// PASS starts a line of its own but has no stamp: the whole line is one span in the 32 point size.
// The expected colour is the RGB value of Qt::darkGreen.
void ProductionPageTest::statusLineCarriesNoTime() {
    GuiSession session;
    ProductionLogLine(1, "Write/Verify To OTP...", Qt::black, 16, 1);
    ProductionLogLine(1, "PASS", Qt::darkGreen, 32, 1);
    QCOMPARE(Log()->document()->blockCount(), 2);
    QCOMPARE(LineText(1), QString("PASS"));
    const QList<Span> spans = Spans(1);
    QCOMPARE(spans.size(), 1);
    QCOMPARE(spans[0].colour, QColor(0x00, 0x80, 0x00));
    QCOMPARE(spans[0].size, 32.0);
    QCOMPARE(Log()->font().family(), QString("Cambria"));
}

// Four calls give three lines, as the error with a last argument of 0 joins the second one. The
// cursor must end behind the newest text: characterCount includes the closing paragraph separator,
// so the last valid position is one less.
void ProductionPageTest::linesFollowEachOther() {
    GuiSession session;
    ProductionLogLine(1, "Velmora Found.", Qt::black, 16, 1);
    ProductionLogLine(1, "Write/Verify To OTP...", Qt::black, 16, 1);
    ProductionLogLine(1, "Verify - Compare Error", Qt::red, 16, 0);
    ProductionLogLine(1, "FAIL", Qt::red, 32, 1);
    QCOMPARE(Log()->document()->blockCount(), 3);
    QCOMPARE(LineText(0).mid(13), QString("Velmora Found."));
    QCOMPARE(LineText(1).mid(13), QString("Write/Verify To OTP...Verify - Compare Error"));
    QCOMPARE(Spans(1).last().colour, QColor(Qt::red));
    QCOMPARE(LineText(2), QString("FAIL"));
    // The newest line is in view.
    QCOMPARE(Log()->textCursor().position(), Log()->document()->characterCount() - 1);
}

// A first argument of 0 empties the log and drops the text passed with it. The next line must be
// the first block again, with its stamp and no blank line before it.
void ProductionPageTest::clearEmptiesTheLog() {
    GuiSession session;
    ProductionLogLine(1, "Velmora Found.", Qt::black, 16, 1);
    ProductionLogLine(0, "ignored", Qt::red, 32, 1);
    QVERIFY(Log()->document()->isEmpty());
    ProductionLogLine(1, "Check Bank...", Qt::black, 16, 1);
    QCOMPARE(Log()->document()->blockCount(), 1);
    QVERIFY(kStamp.match(LineText(0)).hasMatch());
}

// The exact compare of the whole text proves two things: appending to an empty log puts no line
// break before the text, and it adds no stamp.
void ProductionPageTest::appendToAnEmptyLogStartsTheFirstLine() {
    GuiSession session;
    ProductionLogLine(1, "Done!", Qt::blue, 16, 0);
    QCOMPARE(Log()->toPlainText(), QString("Done!"));
}

void ProductionPageTest::buttonCaption_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("caption");
    QTest::newRow("no version text") << QString() << QString("WR To Quadrel");
    QTest::newRow("version text") << QString("B00D") << QString("WR To Quadrel(B00D)");
}

// The version goes into parentheses only when there is one; an empty text must not leave a bare
// "()" on the button.
void ProductionPageTest::buttonCaption() {
    QFETCH(QString, version);
    QFETCH(QString, caption);
    GuiSession session({.adapter = false});
    Device().AdapterVersionText = version;
    ShowProductionPage();
    QCOMPARE(W()->Ctl<QAbstractButton>("btn_mp_set_2_quadrel")->text(), caption);
}

void ProductionPageTest::productionViewShowsOnlyItsTab_data() {
    QTest::addColumn<bool>("registerShown");
    QTest::newRow("register tab shown") << true;
    QTest::newRow("register tab hidden") << false;
}

// All tabs are made visible first, so that a hidden one can only be the work of
// ShowProductionPage. It shows the product tab, hides the others and leaves the register tab as it
// was, hence the two data rows. The call also empties the log and fills the caption column of the
// info grid.
void ProductionPageTest::productionViewShowsOnlyItsTab() {
    QFETCH(bool, registerShown);
    GuiSession session({.adapter = false});
    QTabWidget* pages = W()->SheetControl;
    for (int i = 0; i < TiStart::kSheetCount; ++i)
        pages->setTabVisible(i, true);
    pages->setTabVisible(TiStart::kSheetRegister, registerShown);
    ProductionLogLine(1, "left from before", Qt::black, 16, 1);
    ShowProductionPage();
    for (int i = 0; i < TiStart::kSheetCount; ++i) {
        const bool expected = i == TiStart::kSheetProduct || (i == TiStart::kSheetRegister && registerShown);
        QCOMPARE(pages->isTabVisible(i), expected);
    }
    QVERIFY(Log()->document()->isEmpty());
    const StringGridModel& info = *Parameters().grid_mp_info;
    const QStringList captions{"PartNumber",     "ChipVersion", "ICCode",
                               "ReleaseVersion", "ReleaseDate", "CheckSum"};
    for (int row = 0; row < captions.size(); ++row)
        QCOMPARE(info.Cell(0, row), captions[row]);
    // The view must sit on the shared model itself, so that later cell changes show. Both columns
    // take half the width less 2 pixels: a width of 301 gives 150 - 2 = 148 each.
    auto* grid = W()->Ctl<QTableView>("grid_mp_info");
    QVERIFY(grid->model() == Parameters().grid_mp_info.get());
    QCOMPARE(grid->columnWidth(0), grid->width() / 2 - 2);
    QCOMPARE(grid->columnWidth(1), grid->width() / 2 - 2);
}

void ProductionPageTest::productionViewLogsTheModel() {
    GuiSession session({.adapter = false});
    // The listener has to exist before ShowProductionPage, or the lines would be gone. Other lines
    // may surround the four, so only their order and adjacency are checked from the first one on.
    LogListener log;
    QVERIFY(log.Bound());
    ModelInfoTexts& model = Definitions().ModelInfo;
    model.PartNumber = "4D21";
    model.ChipVersion = "2";
    model.IcCode = "6";
    model.Alias = "DRV-A";
    ShowProductionPage();
    const QStringList lines = log.Take();
    const int first = lines.indexOf("PartNumber 4D21");
    QVERIFY2(first >= 0, qPrintable(lines.join('\n')));
    QCOMPARE(lines.mid(first, 4),
             (QStringList{"PartNumber 4D21", "Chip Version 2", "IC Code 6", "Alias DRV-A"}));
}

void ProductionPageTest::testerButtonsFollowTheBoard_data() {
    QTest::addColumn<bool>("tester");
    QTest::newRow("board answers") << true;
    QTest::newRow("no board") << false;
}

void ProductionPageTest::testerButtonsFollowTheBoard() {
    QFETCH(bool, tester);
    SessionOptions options = Connected();
    // The fault is handed over in the options, before the session is built, so that the session
    // starts with no tester board answering.
    if (!tester)
        options.prepare = [](QuadrelEmulator& emulator) { emulator.Faults().TesterAbsent(); };
    GuiSession session(options);
    // isVisible is true only if all parents are shown too, so the tab must be visible and current;
    // otherwise the row with a board would fail. isHidden, used for the last two buttons, tells
    // that the button itself is hidden, with or without a board.
    W()->SheetControl->setTabVisible(TiStart::kSheetProduct, true);
    W()->SheetControl->setCurrentIndex(TiStart::kSheetProduct);
    ShowProductionPage();
    QCOMPARE(W()->Ctl<QWidget>("btn_mp_12v_on")->isVisible(), tester);
    QCOMPARE(W()->Ctl<QWidget>("btn_mp_12v_off")->isVisible(), tester);
    QVERIFY(W()->Ctl<QWidget>("btn_mp_enable_i2c")->isHidden());
    QVERIFY(W()->Ctl<QWidget>("btn_mp_buzzer_off")->isHidden());
}

void ProductionPageTest::pageStartsWaitingForASet() {
    GuiSession session({.adapter = false});
    const std::pair<const char*, const char*> captions[] = {
        {"btn_mp_load_set", "Setting File"}, {"btn_mp_burn", "BURN"},
        {"btn_mp_12v_on", "12V On"},         {"btn_mp_12v_off", "12V Off"},
        {"btn_mp_enable_i2c", "Enable I2C"}, {"btn_mp_buzzer_off", "Buzzr Off"}};
    for (const auto& [name, caption] : captions)
        QCOMPARE(W()->Ctl<QAbstractButton>(name)->text(), QString(caption));
    QVERIFY(!W()->Ctl<QWidget>("btn_mp_burn")->isEnabled());
    QVERIFY(!W()->Ctl<QWidget>("btn_mp_set_2_quadrel")->isEnabled());
    QVERIFY(W()->Ctl<QLineEdit>("tntedit_production_set_file_name")->isReadOnly());
    QVERIFY(W()->Ctl<QTextEdit>("redit_mp_msg")->isReadOnly());

    // The page's font comes with its first show: every control of the page in it, at its own size and
    // weight.
    QWidget* page = W()->Sheet(TiStart::kSheetProduct);
    const QList<QWidget*> controls = page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Guards the loops below, which would pass on an empty list.
    QVERIFY(controls.size() > 10);
    QHash<QWidget*, QFont> before;
    for (QWidget* control : controls)
        before.insert(control, control->font());
    // The tab has to be visible before the click, as tabRect gives a null rectangle for a hidden
    // one. The fonts are recorded before this point because the first show changes them.
    W()->SheetControl->setTabVisible(TiStart::kSheetProduct, true);
    QTabBar* bar = W()->SheetControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(TiStart::kSheetProduct).center());
    QCOMPARE(W()->SheetControl->currentWidget(), page);
    for (QWidget* control : controls) {
        QFont expected = before.value(control);
        expected.setFamily("Cambria");
        QCOMPARE(control->font().family(), QString("Cambria"));
        QCOMPARE(control->font().pointSizeF(), expected.pointSizeF());
        QCOMPARE(control->font().bold(), expected.bold());
        QCOMPARE(control->font(), expected);
    }
}

// Focus given to the file name is passed on at once: to BURN if it is enabled, else to the "WR To
// Quadrel" button, else to the page. The last step leaves both buttons enabled, which shows that
// BURN comes first.
void ProductionPageTest::fileNameNeverKeepsTheFocus() {
    GuiSession session(Connected());
    W()->SheetControl->setTabVisible(TiStart::kSheetProduct, true);
    W()->SheetControl->setCurrentIndex(TiStart::kSheetProduct);
    W()->activateWindow();
    // Without an active window no widget has the focus, and the hasFocus checks would tell
    // nothing.
    QVERIFY(QTest::qWaitForWindowActive(W()));
    auto* fileName = W()->Ctl<QLineEdit>("tntedit_production_set_file_name");
    auto* burn = W()->Ctl<QWidget>("btn_mp_burn");
    auto* toQuadrel = W()->Ctl<QWidget>("btn_mp_set_2_quadrel");

    // Nothing loaded: neither button takes the focus; the page does.
    fileName->setFocus();
    QVERIFY(!fileName->hasFocus());
    QCOMPARE(QApplication::focusWidget(), W()->Sheet(TiStart::kSheetProduct));

    toQuadrel->setEnabled(true);
    fileName->setFocus();
    QVERIFY(toQuadrel->hasFocus());

    burn->setEnabled(true);
    fileName->setFocus();
    QVERIFY(burn->hasFocus());
}

void ProductionPageTest::selectedCellShowsNoHighlight() {
    GuiSession session({.adapter = false});
    W()->SheetControl->setTabVisible(TiStart::kSheetProduct, true);
    W()->SheetControl->setCurrentIndex(TiStart::kSheetProduct);
    ShowProductionPage();
    Parameters().grid_mp_info->SetCell(1, 1, "2");
    auto* grid = W()->Ctl<QTableView>("grid_mp_info");
    grid->setCurrentIndex(grid->model()->index(1, 1));
    // The cell must really be selected, or a white pixel would prove nothing.
    QVERIFY(grid->selectionModel()->isSelected(grid->model()->index(1, 1)));
    const QRect cell = grid->visualRect(grid->model()->index(1, 1));
    const QImage image = grid->viewport()->grab().toImage();
    // Right of the short text the cell is white, not the highlight colour.
    QCOMPARE(QColor(image.pixel(cell.right() - 3, cell.center().y())), QColor(Qt::white));
}

// Needs the full QApplication, as the tests create and click widgets.
QTEST_MAIN(ProductionPageTest)
#include "tst_production_page.moc"
