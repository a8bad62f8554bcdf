/*
 * Shows the composed display lines in the memos of two pages and moves the focus away from those
 * memos. PreviewLcmText stores the header and the lines in Parameters(), and ShowPair draws from
 * there, so a combo change reads no file. The connected handlers work on the controls given to
 * ConnectLcmDisplay, while PreviewLcmText and the handlers without arguments use LcmLinesPage(). A
 * null SheetControl stands for no window and ends the handlers early.
 */
#include "parameters/lcm_lines_ui.h"

#include "base/design_table_ui.h"
#include "base/main_frame_ui.h"
#include "base/program_log.h"
#include "config/config_state.h"
#include "parameters/lcm_lines.h"
#include "parameters/parameters_state.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>

namespace {
// Clears the memo and shows the pair's two lines, caret and view at the start.
void ShowPair(QTextEdit* memo, int pairIndex) {
    if (!memo)
        return;
    memo->setReadOnly(false);
    memo->clear();
    memo->setPlainText(LcmPairLines(Parameters().LcmLines, pairIndex).join('\n'));
    memo->moveCursor(QTextCursor::Start);
    memo->ensureCursorVisible();
    memo->setReadOnly(true);
}

// Passes the focus on as soon as a memo receives it. The event itself is not swallowed, so the
// memo still handles its own FocusIn.
class MemoFocusFilter : public QObject {
public:
    MemoFocusFilter(const LcmLinesControls& c, QObject* parent) : QObject(parent), c_(c) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            LcmDisplay::memo_lcm_displayEnter(c_, qobject_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    // A copy of the pointers, so later changes to LcmLinesPage() do not reach a filter already
    // installed.
    const LcmLinesControls c_;
};
} // namespace

LcmLinesControls BindLcmLinesControls(QWidget* root) {
    LcmLinesControls c;
    c.SheetControl = Ctl<QTabWidget>(root, "SheetControl");
    c.sheet_product = Ctl<QWidget>(root, "sheet_product");
    c.gb_burn_compare = Ctl<QWidget>(root, "gb_burn_compare");
    c.lbl_lcm_display = Ctl<QWidget>(root, "lbl_lcm_display");
    c.cb_lcm_display = Ctl<QComboBox>(root, "cb_lcm_display");
    c.cb_mp_lcm_display = Ctl<QComboBox>(root, "cb_mp_lcm_display");
    c.memo_lcm_display = Ctl<QTextEdit>(root, "memo_lcm_display");
    c.memo_mp_lcm_display = Ctl<QTextEdit>(root, "memo_mp_lcm_display");
    c.panel_lcm_display = Ctl<QFrame>(root, "panel_lcm_display");
    c.edit_file_cs = Ctl<QLineEdit>(root, "edit_file_cs");
    return c;
}

// One instance for the whole program, with null pointers until it is filled; the reference lets
// the caller replace its contents.
LcmLinesControls& LcmLinesPage() {
    static LcmLinesControls page;
    return page;
}

// Call it once for a set of controls: a second call would connect the handlers and install the
// filters again.
void ConnectLcmDisplay(const LcmLinesControls& c) {
    for (QComboBox* combo : {c.cb_lcm_display, c.cb_mp_lcm_display}) {
        if (!combo)
            continue;
        // Emptied first so that the items are not doubled. Their order matters, since the index
        // goes straight to LcmPairLines.
        combo->clear();
        combo->addItems({"Default", "Custom"});
        combo->setCurrentIndex(0);
    }
    // activated fires on a user's choice only, so setCurrentIndex from code does not run the
    // handler. The combo is also the context object, which ends the connection when it is
    // destroyed.
    if (c.cb_lcm_display)
        QObject::connect(c.cb_lcm_display, &QComboBox::activated, c.cb_lcm_display,
                         [c] { LcmDisplay::cb_lcm_displayChange(c); });
    if (c.cb_mp_lcm_display)
        QObject::connect(c.cb_mp_lcm_display, &QComboBox::activated, c.cb_mp_lcm_display,
                         [c] { LcmDisplay::cb_mp_lcm_displayChange(c); });
    for (QTextEdit* memo : {c.memo_lcm_display, c.memo_mp_lcm_display}) {
        if (memo) {
            // The memo is the filter's parent and deletes it.
            memo->installEventFilter(new MemoFocusFilter(c, memo));
            // The request is taken here, not handed to the page: the memos only show the lines.
            memo->setContextMenuPolicy(Qt::PreventContextMenu);
        }
    }
    // The panel only groups the memo; it draws no frame of its own while the memo is hidden.
    if (c.panel_lcm_display)
        c.panel_lcm_display->setFrameShape(QFrame::NoFrame);
}

// With reload other than 1 the stored header is kept, but the file name line still comes from the
// path passed in.
void PreviewLcmText(const QString& settingFilePath, uint8_t reload) {
    if (reload == 1)
        Parameters().LcmSource = ReadLcmHeader(settingFilePath);
    const LcmLinesControls& c = LcmLinesPage();
    const bool window = c.SheetControl != nullptr;
    QString fileCs;
    if (c.edit_file_cs)
        fileCs = c.edit_file_cs->text();
    // Stored before the window check, so the lines are composed without a window too, then with an
    // empty checksum text if edit_file_cs is missing.
    Parameters().LcmLines = LcmLinesFromHeader(Parameters().LcmSource, settingFilePath, fileCs);
    if (!window)
        return;
    ShowPair(c.memo_lcm_display, 0);
    ShowPair(c.memo_mp_lcm_display, 0);
    // The setting governs only these three controls; cb_mp_lcm_display and memo_mp_lcm_display
    // keep their visibility.
    const bool shown = Config().LcmDisplay == 1;
    for (QWidget* control : {c.lbl_lcm_display, static_cast<QWidget*>(c.memo_lcm_display),
                             static_cast<QWidget*>(c.cb_lcm_display)}) {
        if (control)
            control->setVisible(shown);
    }
    // Brings the combos back in step with the first pair drawn above; no handler runs from this.
    for (QComboBox* combo : {c.cb_lcm_display, c.cb_mp_lcm_display}) {
        if (combo)
            combo->setCurrentIndex(0);
    }
    if (c.panel_lcm_display)
        c.panel_lcm_display->setEnabled(false);
}

namespace LcmDisplay {
void cb_lcm_displayChange(const LcmLinesControls& c) {
    if (!c.SheetControl)
        return;
    ShowPair(c.memo_lcm_display, c.cb_lcm_display ? c.cb_lcm_display->currentIndex() : 0);
    // The memo is redrawn in any case, but the focus moves only while the OTP sheet is the current
    // one and the tabs are enabled.
    if (c.SheetControl->currentIndex() == kSheetOtp && c.SheetControl->isEnabled()) {
        if (c.gb_burn_compare)
            c.gb_burn_compare->setFocus();
    }
}

void cb_mp_lcm_displayChange(const LcmLinesControls& c) {
    if (!c.SheetControl)
        return;
    ShowPair(c.memo_mp_lcm_display, c.cb_mp_lcm_display ? c.cb_mp_lcm_display->currentIndex() : 0);
    c.sheet_product->setFocus();
}

void cb_lcm_displayChange() {
    cb_lcm_displayChange(LcmLinesPage());
}

void cb_mp_lcm_displayChange() {
    cb_mp_lcm_displayChange(LcmLinesPage());
}

void memo_lcm_displayEnter(const LcmLinesControls& c, QWidget* memo) {
    if (!c.SheetControl)
        return;
    QWidget* box = c.gb_burn_compare;
    // isVisible is also false while the box's tab is not the current one, so the fallback below
    // serves that case as well.
    if (box && box->isVisible() && box->isEnabled()) {
        box->setFocus();
        return;
    }
    // In production mode the IC OTP page is hidden and its box cannot take the focus: the memo's own
    // page takes it, so that the memo still lets it go.
    if (memo)
        memo->clearFocus();
    c.sheet_product->setFocus();
}
} // namespace LcmDisplay
