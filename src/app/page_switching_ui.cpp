#include "app/page_switching_ui.h"

#include "app/app_state.h"
#include "app/main_window_form.h"
#include "base/action_outcome_ui.h"
#include "base/action_steps.h"
#include "base/base_state.h"
#include "base/dialog_service.h"
#include "base/message_pump.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/stopwatch.h"
#include "base/text_utils.h"
#include "base/trans_form.h"
#include "config/config_state.h"
#include "config/option_flags.h"
#include "definitions/combo_fill.h"
#include "definitions/element_records.h"
#include "definitions/tab_sets_ui.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "parameters/default_roads.h"
#include "parameters/parameters_state.h"
#include "tuning/bg_thread.h"
#include "tuning/tuning_state.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTableView>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {
struct PageGroups {
    std::vector<uint32_t> fillBits;
    int pageCode;
    std::vector<int> groups; // fixed-value groups
};

// Combo-fill bits and fixed-value groups of the parameter pages, by page index.
PageGroups GroupsOfPage(int page) {
    switch (page) {
    case TiStart::kSheetSpeed:
        return {{}, 0, {1}};
    case TiStart::kSheetPwm:
        return {{0x1, 0x2}, 1, {2}};
    case TiStart::kSheetMotion:
        return {{0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100}, 2, {3, 4, 5, 6, 7}};
    case TiStart::kSheetProtection:
        return {{0x200, 0x400, 0x800, 0x1000, 0x2000}, 4, {8, 9, 10, 11, 12}};
    case TiStart::kSheetInitParam:
        return {{0x4000, 0x8000, 0x10000, 0x20000, 0x40000}, 8, {0, 13, 14, 15, 16, 17, 18}};
    default:
        return {{}, 0, {}};
    }
}

class PageSwitchingFilter : public QObject {
public:
    explicit PageSwitchingFilter(TiStart* window) : QObject(window), window_(window) {
        setObjectName(kFilterName);
    }
    static constexpr const char* kFilterName = "page_switching_filter";

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == window_->SheetControl || watched == window_->SheetControl->tabBar()) {
            // An operation disables the page control and gives it back at its end.
            if (type == QEvent::EnabledChange && watched == window_->SheetControl->tabBar())
                ColourTabCaptions();
            if (type == QEvent::MouseButtonRelease)
                window_->SheetControlMouseUp(static_cast<QMouseEvent*>(event)->button());
            if (!userChange_ &&
                (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::Wheel)) {
                // Let the page control handle the user's action now, so that a page change it makes
                // is known to be the user's.
                userChange_ = true;
                const ScopeUndo reset([this] { userChange_ = false; });
                const bool handled = watched->event(event);
                return handled;
            }
            return false;
        }
        if (type == QEvent::MouseButtonDblClick && watched == window_->img_logo) {
            window_->img_logoDblClick();
            return false;
        }
        if (type == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (watched->objectName() == "btn_clear")
                window_->btn_clearKeyDown(key->key(), key->modifiers());
            else if (watched->objectName() == "btn_mp_set_2_quadrel")
                window_->btn_mp_set_2_quadrelKeyDown(key->key(), key->modifiers());
        }
        return false;
    }

    void PageChanged() {
        if (userChange_)
            window_->SheetControlChange();
    }

private:
    TiStart* window_;
    bool userChange_ = false;
};

// Ctrl and Alt held with a key; the presses of the modifier keys themselves are not that key.
bool CtrlAltGesture(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Meta ||
        key == Qt::Key_AltGr)
        return false;
    return (modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier);
}

void ToggleShown(QWidget* c) {
    if (c)
        c->setVisible(c->isHidden());
}
} // namespace

void ConnectPageSwitching(TiStart* window) {
    auto* filter = new PageSwitchingFilter(window);
    window->SheetControl->installEventFilter(filter);
    window->SheetControl->tabBar()->installEventFilter(filter);
    window->img_logo->installEventFilter(filter);
    QObject::connect(window->SheetControl, &QTabWidget::currentChanged, filter,
                     [filter](int) { filter->PageChanged(); });
    for (const char* name : {"btn_clear", "btn_mp_set_2_quadrel"}) {
        if (QWidget* button = window->Ctl<QWidget>(name))
            button->installEventFilter(filter);
    }
    if (auto* box = window->Ctl<QCheckBox>("chkbox_use_last_dir"))
        QObject::connect(box, &QCheckBox::clicked, window, [window] { window->chkbox_use_last_dirClick(); });
}

void DisconnectPageSwitching(TiStart* window) {
    // The filter reads the window's members, which are gone once its destructor has run; the dying
    // children must not reach it.
    const auto filters =
        window->findChildren<QObject*>(PageSwitchingFilter::kFilterName, Qt::FindDirectChildrenOnly);
    for (QObject* filter : filters)
        delete filter;
}

void TiStart::SheetControlChange() {
    HighlightActiveTab();
    const int page = SheetControl->currentIndex();
    const PageGroups groups = GroupsOfPage(page);
    if (page == kSheetSpeed) {
        if (QWidget* button = Ctl<QWidget>("btn_close_2_open")) {
            auto* loop = Ctl<QComboBox>("cb_cOpenLoopSpeedControl");
            const int openLoopItem = CheckedToInt32(Element("cOpenLoopSpeedControl").value).value_or(0);
            button->setVisible(!(loop && loop->currentIndex() == openLoopItem));
        }
    } else if (Device().AdapterKind != 1) {
        for (uint32_t bit : groups.fillBits)
            FillDefCombos(bit, groups.pageCode);
    }

    uint32_t stopwatch = 0;
    StopwatchStart(stopwatch);
    // The page is shown whatever the roads did; a step of theirs that failed is named beside the tabs. The
    // defaults are written as one device operation (the Lite adapter's road reads the chip's buffer, merges
    // and writes it back): an adapter removed or arriving meanwhile fails the rest instead of writing one
    // chip's buffer into another. It keeps the controls enabled, as the page is being shown.
    ActionSteps steps;
    {
        const DeviceOperation writing(LinkChange::EndsOperation, OperationControls::Kept);
        if (!IsGood(WritePageDefaults(Device(), groups.groups, page == kSheetFlash)) && steps.AllWent())
            NoteFailedStep(Step::WritePageDefaults);
    }
    EndAction(steps, ActionEnd{ActionTold::Sign, QString(), SheetControl->tabBar()});
    if (page == kSheetSelftest) {
        if (QWidget* box = Ctl<QWidget>("gb_selftest_cmd"))
            box->setFocus();
    }
    LogValue("Send Single H_AND_V Time", static_cast<int32_t>(StopwatchElapsed(stopwatch)));

    const int last = App().LastPageIndex;
    if (Tuning().SpeedCurveUnsent == 1 && last == kSheetSpeed) {
        ShowWarning(MessageTexts().warning,
                    MessageText("sheet_change_curve",
                                "The Setting Of Speed Curve Are Changed,\nPlease Check The "
                                "Setting And Press [Write Parm To Buffer]."));
    } else if (Tuning().WaveformUnsent == 1 && last == kSheetPwm) {
        ShowWarning(MessageTexts().warning,
                    MessageText("sheet_change_waveforme",
                                "The Setting Of Waveform Are Changed,\nPlease Check The "
                                "Setting And Press [Write To Buffer]."));
    }
    App().LastPageIndex = page;
}

void TiStart::SheetControlMouseUp(Qt::MouseButton button) {
    if (Parameters().LoadingSetFile == 1)
        return;
    if (button != Qt::RightButton || SheetControl->currentIndex() == kSheetProduct)
        return;
    if (auto* popup = Ctl<QMenu>("sheet_popup"))
        popup->popup(QCursor::pos());
}

void TiStart::img_logoDblClick() {
    const int page = SheetControl->currentIndex();
    if (page == kSheetSpeed) {
        QWidget* grid = Ctl<QWidget>("grid_speed_params");
        QWidget* box = Ctl<QWidget>("gb_spd_params");
        if (!grid || !box)
            return;
        ToggleShown(grid);
        if (!grid->isHidden() && grid->y() + grid->height() > box->height() - 10) {
            grid->resize(grid->width(), box->height() - grid->y() - 10);
            if (auto* view = qobject_cast<QTableView*>(grid))
                view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
    } else if (page == kSheetOtp) {
        auto* info = Ctl<QTableView>("ic_info_grid");
        if (!info || !info->model() || info->model()->index(2, 1).data().toString().trimmed().isEmpty())
            return;
        QWidget* socket = Ctl<QWidget>("btn_socket_sw");
        QWidget* message = Ctl<QWidget>("edit_velmora_msg");
        QWidget* power = Ctl<QWidget>("btn_pwr_off");
        if (!socket)
            return;
        if (message && power && !message->isHidden())
            socket->move(power->x() + power->width() + 1, power->y());
        ToggleShown(socket);
    }
}

void TiStart::chkbox_use_last_dirClick() {
    auto* box = Ctl<QCheckBox>("chkbox_use_last_dir");
    if (!box)
        return;
    if (!SheetControl->isTabVisible(kSheetSpeed)) {
        box->setChecked(true);
        return;
    }
    if (Tuning().JobMask != 0)
        QuietWait();

    StopwatchStart(Base().TransStopwatch);
    Base().TransPromptText = "Update Ini";
    // The blink job starts before the popup, whose showing would otherwise start it as a job of its
    // own. Undone in reverse: the window lock, the popup, the blink job, and a pump that lets the
    // ticker's restoring tick run.
    const ScopeUndo pump([] { ProcessMessages(); });
    const JobBitGuard blink(Tuning().JobMask, JobBit::PromptBlink, JobBitGuard::Action::Set, StartJob);
    const InProcessPopupShown popup(TransPopup());
    const WindowUpdateLock lock(this);

    UpdateUseLastFolder(Config().IniFilePath, box->isChecked() ? 1 : 0);
}

void TiStart::btn_clearKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (!CtrlAltGesture(key, modifiers))
        return;
    if (QWidget* option = Ctl<QWidget>("btn_option"))
        ToggleShown(option);
    if (QWidget* box = Ctl<QWidget>("gb_load_parameters"))
        box->setFocus();
}

void TiStart::btn_mp_set_2_quadrelKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (!CtrlAltGesture(key, modifiers))
        return;
    if (QWidget* option = Ctl<QWidget>("bitbtn_mp_option"))
        ToggleShown(option);
    if (QWidget* load = Ctl<QWidget>("btn_mp_load_set"))
        load->setFocus();
}
