/*
 * Drives the program's real windows against an emulated device, measures the controls shown in
 * them, and fails when a text is cut off or two controls collide. Walk goes down the widget tree
 * from a window, hands each shown child to CheckControl and compares siblings with one another;
 * both append plain lines to one string list that the test passes along. A test first prepares the
 * fixture and its INI keys, then builds the forms, then clicks its way to a page or window, since
 * a walk sees just what is visible at that moment. Findings are gathered to the end and reported
 * together, so one run shows the whole list rather than the first hit.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "base/trans_form.h"
#include "config/options_editor_form.h"
#include "config/options_password.h"
#include "device/ap_buffer_form.h"
#include "identification_fixture.h"
#include "monitor_opening_gui.h"
#include "scripted_dialogs.h"
#include "tools/register_grid.h"
#include "tools/tools_state.h"
#include "tuning/real_monitor_form.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTextStream>
#include <QTimer>

#include <functional>

#include <optional>

// Every page and window a user reaches, walked control by control: a caption, button, check box, radio,
// group title or combo item wider than the room its control gives it is cut off, and two shown controls
// of one parent on top of each other hide each other. A picture of each page goes to build/screenshots/.
namespace {
// Builds a path from the outermost named parent down to the widget, leaving out the window itself
// and skipping unnamed levels: a label "a" in an unnamed frame in a group "g" comes out as "g/a".
QString Name(const QWidget* w) {
    QStringList names;
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        if (!p->objectName().isEmpty())
            names.prepend(p->objectName());
    }
    return names.join('/');
}

// Gives the width of the widest line, because a caption with line breaks needs room for its
// longest line and not for the sum. The ampersand that marks a shortcut key takes no width on
// screen, so it is dropped before measuring.
int LongestLine(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, fm.horizontalAdvance(QString(line).remove('&')));
    return widest;
}

// The leading "cut" is more than wording: Report counts the lines by this prefix, as it does with
// "overlap".
QString Cut(const QWidget* w, const QString& text, int need, int room) {
    return QString("cut: %1 \"%2\" needs %3 px, has %4").arg(Name(w), text).arg(need).arg(room);
}

// The style is asked for the contents rectangle, so the indicator of a check box or the frame of a
// push button is already taken off the room; the caller names the sub-element that fits its kind
// of button.
void CheckButton(const QAbstractButton* b, QStyle::SubElement contents, QStringList& found) {
    if (b->text().isEmpty())
        return;
    // initFrom fills in what any widget has, such as rectangle, font metrics and state; text and
    // icon belong to buttons and have to be set by hand.
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    const QRect room = b->style()->subElementRect(contents, &opt, b);
    // An icon takes its own width plus a 4 px gap from the text: a 50 px caption beside a 16 px
    // icon needs 70 px.
    const int need =
        LongestLine(b->fontMetrics(), b->text()) + (b->icon().isNull() ? 0 : b->iconSize().width() + 4);
    if (need > room.width())
        found << Cut(b, b->text(), need, room.width());
}

// Picks the measurement by the control's type and adds a line to found when the text does not fit.
// A widget of a type not listed here passes without a finding.
void CheckControl(const QWidget* w, QStringList& found) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        const QString text = label->text();
        // A wrapped label continues on further lines, and rich text contains markup that is not
        // drawn, so the width of the raw string says nothing about either.
        if (text.isEmpty() || label->wordWrap() || Qt::mightBeRichText(text))
            return;
        // A negative indent is Qt's way of saying that none was set; it is counted as zero here so
        // that it does not enlarge the room.
        const int indent = label->indent() > 0 ? label->indent() : 0;
        // The margin lies on both sides but the indent on one: a label with a 100 px contents
        // width, margin 2 and indent 5 leaves 91 px for its text.
        const int room = label->contentsRect().width() - 2 * label->margin() - indent;
        const int need = LongestLine(label->fontMetrics(), text);
        if (need > room)
            found << Cut(label, text, need, room);
    } else if (const auto* check = qobject_cast<const QCheckBox*>(w)) {
        CheckButton(check, QStyle::SE_CheckBoxContents, found);
    } else if (const auto* radio = qobject_cast<const QRadioButton*>(w)) {
        CheckButton(radio, QStyle::SE_RadioButtonContents, found);
    } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        CheckButton(button, QStyle::SE_PushButtonContents, found);
    } else if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
        if (box->title().isEmpty())
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(box);
        opt.text = box->title();
        opt.textAlignment = box->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        // The style places the title by its alignment, so a title that is too wide can stick out
        // on the left as well as on the right; both edges are tested. The last pixel inside the
        // box is width - 1, hence the >= below.
        const QRect label =
            box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
        if (label.left() < 0 || label.right() >= box->width())
            found << Cut(box, box->title(), label.width(), box->width());
    } else if (const auto* grid = qobject_cast<const QTableView*>(w)) {
        // A small table that never scrolls (an identity grid) shows every row it has.
        const QAbstractItemModel* model = grid->model();
        // The check is limited to grids of 1 to 10 rows whose vertical scroll bar is switched off;
        // in a grid that can scroll, rows below the edge are normal.
        if (!model || grid->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || model->rowCount() == 0 ||
            model->rowCount() > 10)
            return;
        const int last = model->rowCount() - 1;
        // The lower edge of the last row in viewport coordinates: a row that starts at 96 px and
        // is 24 px high ends at 120 px and needs a viewport at least that tall.
        const int bottom = grid->verticalHeader()->sectionViewportPosition(last) + grid->rowHeight(last);
        if (bottom > grid->viewport()->height())
            found << QString("cut: %1 row %2 ends at %3 px, the grid shows %4")
                         .arg(Name(grid))
                         .arg(last + 1)
                         .arg(bottom)
                         .arg(grid->viewport()->height());
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        // A read-only field shows what the program put there and does not scroll for the user: all of
        // its text must fit.
        if (!edit->isReadOnly() || edit->text().isEmpty())
            return;
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.rect = edit->contentsRect();
        // A field without a frame gets line width 0; otherwise the style would take off a border
        // that is not drawn and the room would come out too small.
        opt.lineWidth =
            edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        const QMargins margins = edit->textMargins();
        // Besides the text margins set on the field, 2 px are kept free at each end: a 100 px
        // contents rectangle without text margins leaves 96 px.
        const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit).width() -
                         margins.left() - margins.right() - 2 * 2;
        const int need = edit->fontMetrics().horizontalAdvance(edit->text());
        if (need > room)
            found << Cut(edit, edit->text(), need, room);
    } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        // The edit field is what remains beside the frame and the drop-down arrow, so this is the
        // room for the text of the closed combo.
        const int room = combo->style()
                             ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo)
                             .width();
        // Each item is measured, not just the current one, because any of them can become the
        // shown text once the user picks it.
        for (int i = 0; i < combo->count(); ++i) {
            const int need = combo->fontMetrics().horizontalAdvance(combo->itemText(i));
            if (need > room)
                found << Cut(combo, combo->itemText(i), need, room);
        }
    }
}

// Containers whose children the program places; other widgets' children are their own parts.
bool IsContainer(const QWidget* w) {
    // The exact class name is compared because a cast to QFrame would also accept its subclasses,
    // such as QLabel. A custom widget class is therefore entered only when it is a window.
    const QByteArray kind = w->metaObject()->className();
    return kind == "QWidget" || kind == "QGroupBox" || kind == "QFrame" || kind == "QStackedWidget" ||
           kind == "QTabWidget" || kind == "QScrollArea" || w->isWindow();
}

// A one-pixel shared line (combos one pixel taller than their row pitch) is not an overlap.
bool Overlap(const QRect& a, const QRect& b) {
    // Each rectangle loses its right column and bottom row first. A control on rows 0 to 20 and
    // one that starts on row 20 no longer meet; if the upper one reached row 21, they still would.
    return a.adjusted(0, 0, -1, -1).intersects(b.adjusted(0, 0, -1, -1));
}

QString Rect(const QRect& r) {
    return QString("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A frameless container whose children are all hidden draws nothing, so it hides nothing either.
bool DrawsNothing(const QWidget* w) {
    const QByteArray kind = w->metaObject()->className();
    const auto* frame = qobject_cast<const QFrame*>(w);
    // Only a plain QWidget that does not fill its background, or a plain QFrame without a shape,
    // qualifies; anything else may paint something of its own even with no child shown.
    if (!(kind == "QWidget" && !w->autoFillBackground()) &&
        !(kind == "QFrame" && frame->frameShape() == QFrame::NoFrame))
        return false;
    for (const QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            return false;
    return true;
}

// Handles one level of the tree: collects and checks the shown children, compares them with a
// group's title and with one another, then goes down into the containers among them. Call it on a
// window that is already shown, or it finds no visible children.
void Walk(QWidget* parent, QStringList& found) {
    QList<QWidget*> shown;
    for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Pages behind the current tab are not visible and drop out here, so callers switch tabs
        // and walk again. A child that is a window of its own is left out too, as its position is
        // not relative to this parent.
        if (child->isWindow() || !child->isVisible() || child->width() <= 0 || child->height() <= 0 ||
            DrawsNothing(child))
            continue;
        shown << child;
        CheckControl(child, found);
    }
    // A group's controls stay below its title and its frame's top line.
    if (const auto* box = qobject_cast<const QGroupBox*>(parent); box && !box->title().isEmpty()) {
        QStyleOptionGroupBox opt;
        opt.initFrom(box);
        opt.text = box->title();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QStyle* style = box->style();
        const QRect title = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
        const int frameTop =
            style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, box).top();
        // A child collides when it touches the title's rectangle or starts on or above the frame's
        // top line: with the line at y 8, a control at y 8 is reported and one at y 9 is not,
        // provided it clears the title.
        for (const QWidget* child : shown)
            if (child->geometry().intersects(title) || child->y() <= frameTop)
                found << QString("overlap: %1 %2 / the title or frame of %3")
                             .arg(Name(child), Rect(child->geometry()), Name(box));
    }
    // A tab widget places its tab bar and page area itself, and styles may let the two overlap by
    // design, so its direct children are not compared; the pages below are still walked.
    if (qobject_cast<QTabWidget*>(parent) == nullptr) {
        // Starting j after i reports a colliding pair once and never compares a control with
        // itself.
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                if (Overlap(shown[i]->geometry(), shown[j]->geometry()))
                    found << QString("overlap: %1 %2 / %3 %4")
                                 .arg(Name(shown[i]), Rect(shown[i]->geometry()), Name(shown[j]),
                                      Rect(shown[j]->geometry()));
    }
    for (QWidget* child : shown)
        if (IsContainer(child))
            Walk(child, found);
}

// mkpath also succeeds when the folder already exists, so this can be called again for each
// picture.
QString Folder() {
    const QString folder = QString(KESTRUM_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder;
}

// Turns a tab title into a portable file name: "Speed &Curve" becomes "speed_curve", with any run
// of other characters shrunk to a single underscore.
QString FileName(QString text) {
    text.remove('&');
    return text.toLower().replace(QRegularExpression("[^a-z0-9]+"), "_");
}

// The forms made as the program makes them, over the demo home whose INI the test set first.
struct Forms_ {
    explicit Forms_() {
        if (!CreateForms())
            QTest::qFail("the forms were not created", __FILE__, __LINE__);
    }
    // The tests declare this object after their fixture, so the forms are destroyed while the
    // fixture they work on is still alive.
    ~Forms_() { DestroyForms(); }
};

// One INI switch for every page the options editor can switch on.
void EnableAllSheets(IdentificationFixture& f) {
    for (const char* key : {"TAB_INITIAL_PARAMETER_SETTING_ENABLE", "TAB_FLASH_BIN_ENABLE",
                            "TAB_REGISTER_ACCESS_ENABLE", "TAB_SELFTEST_ENABLE"})
        f.SetIniKey("SHEET", key, "1");
}

// A real click in the middle of the tab, rather than setting the index, takes the same route
// through the tab bar as a user's choice.
void ClickTab(int index) {
    QTabBar* bar = Forms().iStart->SheetControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

// Answers a window once it is up; a modal one runs its own loop meanwhile.
void WhenShown(QWidget* form, std::function<void()> act) {
    // Has to be called before the click that opens the window, because a modal window keeps that
    // click from returning. The timer belongs to the form and ends with it; whatever act captures
    // by reference must live until the window has been shown.
    auto* timer = new QTimer(form);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, form, [form, timer, act = std::move(act)] {
        if (!form->isVisible())
            return;
        // Stopped before act runs: act may wait in an event loop of its own, where a timer still
        // running would fire and start act a second time.
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start();
}

// Walks a window the user opened and keeps its picture.
bool WalkWindow(QWidget* w, const char* file, QStringList& found) {
    // False means that the window never came up or its picture could not be saved. Cut texts and
    // overlaps do not change the result; they go to found and are judged at the end of the test.
    if (!QTest::qWaitForWindowExposed(w, ScaledTimeout(5000)))
        return false;
    Walk(w, found);
    return w->grab().toImage().save(QString("%1/%2.png").arg(Folder(), file));
}

// Used twice, once to install the password and once to answer the prompt of the options editor, so
// both places must take it from here.
constexpr const char* kPassword = "Fan-Motor 7";

void InstallPassword(const IdentificationFixture& f) {
    QString in = QString(kPassword) + "\n";
    QTextStream input(&in);
    QString error;
    QCOMPARE(SetOptionsPassword(input, f.home->Path(), error), 0);
}

void Report(const QStringList& found) {
    for (const QString& line : found)
        qInfo().noquote() << line;
    qInfo().noquote() << found.filter(QRegularExpression("^cut")).size() << "cut-off texts,"
                      << found.filter(QRegularExpression("^overlap")).size() << "overlaps";
}
} // namespace

class TextFitTest : public QObject {
    Q_OBJECT
private slots:
    // Each test slot builds its own fixture and forms, so no slot depends on what another one left
    // behind.
    void pagesAfterReadIcInfo_data();
    void pagesAfterReadIcInfo();
    void productionPage();
    void otherWindows();
};

void TextFitTest::pagesAfterReadIcInfo_data() {
    // The persona travels through the data table as an int and is cast back in the test; the row
    // name also becomes the prefix of the picture files, which keeps the two runs apart.
    QTest::addColumn<int>("persona");
    QTest::newRow("full") << int(Persona::Full);
    QTest::newRow("lite") << int(Persona::Lite);
}

void TextFitTest::pagesAfterReadIcInfo() {
    QFETCH(int, persona);
    IdentificationFixture fixture(static_cast<Persona>(persona));
    EnableAllSheets(fixture);
    fixture.dialogs->AllowUnscriptedMessages(true);
    fixture.emulator->Motor().Settings().instant = true;
    Forms_ forms;
    TiStart* window = Forms().iStart;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, ScaledTimeout(5000)));
    QTest::mouseClick(window->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    // Reading the device makes further tabs visible, and the loop below goes by tab visibility, so
    // it must not start before this.
    QTRY_VERIFY_WITH_TIMEOUT(window->SheetControl->isTabVisible(TiStart::kSheetSpeed), ScaledTimeout(10000));

    const QString prefix = QTest::currentDataTag();
    QStringList found;
    int pages = 0;
    for (int sheet = 0; sheet < TiStart::kSheetCount; ++sheet) {
        if (!window->SheetControl->isTabVisible(sheet))
            continue;
        ClickTab(sheet);
        QTRY_COMPARE(window->SheetControl->currentIndex(), sheet);
        // Lets the events queued by the tab change run, so that layout is settled before positions
        // are measured.
        QTest::qWait(0);
        ++pages;
        QStringList page;
        Walk(window, page);
        // The parts of the window around the tabs are walked again with every page; a line already
        // found is not added a second time.
        for (const QString& line : page)
            if (!found.contains(line))
                found << line;
        const QString title = window->SheetControl->tabText(sheet);
        QVERIFY(window->grab().toImage().save(
            QString("%1/%2_%3_%4.png").arg(Folder(), prefix).arg(sheet).arg(FileName(title))));
    }
    // Guards against an empty success: with hardly any tab visible the walk would find nothing
    // wrong because it saw nearly nothing.
    QVERIFY(pages >= 5);
    Report(found);
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
}

// With production mode on in the INI, the window comes up on the product sheet by itself, so no
// tab is clicked and no device read is started.
void TextFitTest::productionPage() {
    IdentificationFixture fixture(Persona::Full);
    fixture.SetIniKey("PRODUCTION", "PRODUCTION_MODE", "1");
    fixture.dialogs->AllowUnscriptedMessages(true);
    Forms_ forms;
    TiStart* window = Forms().iStart;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, ScaledTimeout(5000)));
    QTRY_COMPARE(window->SheetControl->currentIndex(), int(TiStart::kSheetProduct));
    QStringList found;
    Walk(window, found);
    QVERIFY(window->grab().toImage().save(Folder() + "/production_mode.png"));
    Report(found);
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
}

// Goes through the secondary windows in one session, and they share one list of findings. The
// order matters: the device read comes first because it makes the tabs visible that later steps
// click.
void TextFitTest::otherWindows() {
    IdentificationFixture fixture(Persona::Full);
    EnableAllSheets(fixture);
    fixture.SetIniKey("MISC", "AP_BUFFER_CHECK", "1"); // the page menu offers the AP buffer viewer
    InstallPassword(fixture);
    fixture.dialogs->AllowUnscriptedMessages(true);
    fixture.emulator->Motor().Settings().instant = true;
    Forms_ forms;
    TiStart* window = Forms().iStart;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, ScaledTimeout(5000)));
    QStringList found;
    // The "In Process" popup as Read IC Info shows it, walked while the read runs.
    bool popupWalked = false;
    // Armed before the click, since the popup is up only while the read runs; popupWalked later
    // proves that it was really caught and not missed.
    WhenShown(TransPopup(), [&] { popupWalked = WalkWindow(TransPopup(), "in_process_popup", found); });
    QTest::mouseClick(window->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->SheetControl->isTabVisible(TiStart::kSheetRegister),
                             ScaledTimeout(10000));
    QVERIFY(popupWalked);

    // The progress box of the OTP blank check, left up with its result and OK.
    ClickTab(TiStart::kSheetInitParam);
    // The answer is queued before the click because the file question comes up while the click is
    // being handled.
    fixture.dialogs->AnswerPath(fixture.home->File("blank_check.txt"));
    QTest::mouseClick(window->Ctl<QAbstractButton>("btn_check_otp_blank"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ProgressPopup()->isVisible() && ProgressPopup()->btn_gauge_ok->isEnabled(),
                             ScaledTimeout(30000));
    QVERIFY(WalkWindow(ProgressPopup(), "progress_box", found));
    QTest::mouseClick(ProgressPopup()->btn_gauge_ok, Qt::LeftButton);
    QTRY_VERIFY(!ProgressPopup()->isVisible());

    TiRealMonitor* monitor = OpenMonitorFromMotionPage();
    QVERIFY(monitor);
    // A speed-change test run through its button fills the read-back fields with what they show in use.
    const std::pair<QLineEdit*, const char*> entries[] = {
        {monitor->edit_cmd_a_duty, "36"},        {monitor->edit_cmd_b_duty, "96"},
        {monitor->edit_target_cmd_a_rpm, "900"}, {monitor->edit_target_cmd_b_rpm, "2400"},
        {monitor->edit_cmd_a_criteria, "10"},    {monitor->edit_cmd_b_criteria, "10"},
        {monitor->edit_time_cmd_a, "30"},        {monitor->edit_time_cmd_b, "30"},
        {monitor->edit_kick_cycle_time, "1"}};
    for (const auto& [edit, text] : entries)
        edit->setText(text);
    monitor->chkbox_power_sw->setChecked(false);
    QTest::mouseClick(monitor->btn_speed_change_cmd, Qt::LeftButton);
    // Waits for the read-back text and for an empty job mask, so the window is walked with its
    // fields filled and no tuning job running.
    QTRY_VERIFY_WITH_TIMEOUT(!monitor->edit_readback_cmd_b->text().isEmpty() && Tuning().JobMask == 0,
                             ScaledTimeout(20000));
    qInfo().noquote() << "read back" << monitor->edit_readback_cmd_a->text()
                      << monitor->edit_readback_cmd_b->text() << monitor->edit_pass_fail_cmd_a->text();
    QVERIFY(WalkWindow(monitor, "real_monitor_window", found));
    monitor->close();

    fixture.dialogs->AnswerText(kPassword);
    QTest::mouseClick(window->Ctl<QAbstractButton>("btn_option"), Qt::LeftButton);
    Tini_options* editor = Forms().ini_options;
    QTRY_VERIFY(editor->isVisible());
    QVERIFY(WalkWindow(editor, "options_editor", found));
    QTest::mouseClick(editor->btn_ini_close, Qt::LeftButton);
    QTRY_VERIFY(!editor->isVisible());

    // The register page's dialogs are modal: each is walked once it is up, then closed.
    ClickTab(TiStart::kSheetRegister);
    Tools().CurrentRegisterGrid->SetCell(register_grid::kSpec, 1, "GAIN,8008_0012,1[7:4]h");
    QTableView* grid = window->pc_register->currentWidget()->findChild<QTableView*>();
    QVERIFY(grid);
    // SetCell takes the column first and the row second, while the model's index takes row, then
    // column; both lines mean the same cell in row 1.
    const QModelIndex spec = grid->model()->index(1, register_grid::kSpec);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(spec).center());
    const std::pair<QWidget*, const char*> dialogs[] = {
        {static_cast<QWidget*>(Forms().iAdrInfo), "btn_adr_para"},
        {static_cast<QWidget*>(Forms().iSelectPage), "btn_register_load"},
    };
    for (const auto& [dialog, button] : dialogs) {
        bool walked = false;
        // A structured binding cannot be captured like an ordinary variable in C++17, so dialog
        // gets a capture of its own. Closing it here ends the modal loop, which lets the mouse
        // click below return.
        WhenShown(dialog, [&, dialog = dialog] {
            walked = WalkWindow(dialog, dialog == Forms().iAdrInfo ? "address_info" : "mode_select", found);
            dialog->close();
        });
        QTest::mouseClick(window->Ctl<QAbstractButton>(button), Qt::LeftButton);
        QVERIFY(walked);
    }
    // The AP buffer viewer through the page tabs' menu, as a user opens it.
    ClickTab(TiStart::kSheetOtp);
    auto* menu = window->findChild<QMenu*>("sheet_popup");
    QVERIFY(menu);
    auto* viewer = menu->findChild<QAction*>("APBufferCheck1");
    QVERIFY(viewer);
    // The action is triggered directly; popping up the menu itself would open another event loop
    // that needs its own answer.
    viewer->trigger();
    QTRY_VERIFY(Forms().iAPBuffer->isVisible());
    QVERIFY(WalkWindow(Forms().iAPBuffer, "ap_buffer", found));
    Forms().iAPBuffer->close();
    Report(found);
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
}

QTEST_MAIN(TextFitTest)
#include "tst_text_fit.moc"
