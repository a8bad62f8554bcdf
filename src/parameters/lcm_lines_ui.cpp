#include "parameters/lcm_lines_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/program_log.h"
#include "config/config_state.h"
#include "parameters/lcm_lines.h"
#include "parameters/parameters_state.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextEdit>

namespace {
TiStart* Window() {
    return Forms().iStart;
}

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

class MemoFocusFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            LcmDisplay::memo_lcm_displayEnter(qobject_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void ConnectLcmDisplay(TiStart* window) {
    for (const char* name : {"cb_lcm_display", "cb_mp_lcm_display"}) {
        auto* combo = window->Ctl<QComboBox>(name);
        if (!combo)
            continue;
        combo->clear();
        combo->addItems({"Default", "Custom"});
        combo->setCurrentIndex(0);
    }
    if (auto* combo = window->Ctl<QComboBox>("cb_lcm_display"))
        QObject::connect(combo, &QComboBox::activated, window, [] { LcmDisplay::cb_lcm_displayChange(); });
    if (auto* combo = window->Ctl<QComboBox>("cb_mp_lcm_display"))
        QObject::connect(combo, &QComboBox::activated, window, [] { LcmDisplay::cb_mp_lcm_displayChange(); });
    for (const char* name : {"memo_lcm_display", "memo_mp_lcm_display"}) {
        if (auto* memo = window->Ctl<QTextEdit>(name)) {
            memo->installEventFilter(new MemoFocusFilter(memo));
            // The request is taken here, not handed to the page: the memos only show the lines.
            memo->setContextMenuPolicy(Qt::PreventContextMenu);
        }
    }
    // The panel only groups the memo; it draws no frame of its own while the memo is hidden.
    if (auto* panel = window->Ctl<QFrame>("panel_lcm_display"))
        panel->setFrameShape(QFrame::NoFrame);
}

void PreviewLcmText(const QString& settingFilePath, uint8_t reload) {
    if (reload == 1)
        Parameters().LcmSource = ReadLcmHeader(settingFilePath);
    TiStart* window = Window();
    QString fileCs;
    if (window) {
        if (auto* edit = window->Ctl<QLineEdit>("edit_file_cs"))
            fileCs = edit->text();
    }
    Parameters().LcmLines = LcmLinesFromHeader(Parameters().LcmSource, settingFilePath, fileCs);
    if (!window)
        return;
    ShowPair(window->Ctl<QTextEdit>("memo_lcm_display"), 0);
    ShowPair(window->Ctl<QTextEdit>("memo_mp_lcm_display"), 0);
    const bool shown = Config().LcmDisplay == 1;
    for (const char* name : {"lbl_lcm_display", "memo_lcm_display", "cb_lcm_display"}) {
        if (QWidget* control = window->Ctl<QWidget>(name))
            control->setVisible(shown);
    }
    for (const char* name : {"cb_lcm_display", "cb_mp_lcm_display"}) {
        if (auto* combo = window->Ctl<QComboBox>(name))
            combo->setCurrentIndex(0);
    }
    if (QWidget* panel = window->Ctl<QWidget>("panel_lcm_display"))
        panel->setEnabled(false);
}

namespace LcmDisplay {
void cb_lcm_displayChange() {
    TiStart* window = Window();
    if (!window)
        return;
    auto* combo = window->Ctl<QComboBox>("cb_lcm_display");
    ShowPair(window->Ctl<QTextEdit>("memo_lcm_display"), combo ? combo->currentIndex() : 0);
    if (window->SheetControl->currentIndex() == TiStart::kSheetOtp && window->SheetControl->isEnabled()) {
        if (QWidget* box = window->Ctl<QWidget>("gb_burn_compare"))
            box->setFocus();
    }
}

void cb_mp_lcm_displayChange() {
    TiStart* window = Window();
    if (!window)
        return;
    auto* combo = window->Ctl<QComboBox>("cb_mp_lcm_display");
    ShowPair(window->Ctl<QTextEdit>("memo_mp_lcm_display"), combo ? combo->currentIndex() : 0);
    window->Sheet(TiStart::kSheetProduct)->setFocus();
}

void memo_lcm_displayEnter(QWidget* memo) {
    TiStart* window = Window();
    if (!window)
        return;
    QWidget* box = window->Ctl<QWidget>("gb_burn_compare");
    if (box && box->isVisible() && box->isEnabled()) {
        box->setFocus();
        return;
    }
    // In production mode the IC OTP page is hidden and its box cannot take the focus: the memo's own
    // page takes it, so that the memo still lets it go.
    if (memo)
        memo->clearFocus();
    window->Sheet(TiStart::kSheetProduct)->setFocus();
}
} // namespace LcmDisplay
