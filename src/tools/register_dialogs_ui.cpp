/*
 * Fills two small modal forms with controls from design tables and exchanges their values with the
 * shared state that Tools() returns. A Build function creates the controls and connects the
 * buttons once, and a FormShow function loads the state into them for each display. RunModal
 * blocks the caller until the form hides. The OK handlers write their answer to the state before
 * hiding the form, so the caller can read it there once RunModal returns.
 */
#include "tools/register_dialogs_ui.h"

#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/number_edit_ui.h"
#include "tools/register_row_field.h"
#include "tools/tools_state.h"

#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

RegisterDialogForms& RegisterDialogFormSet() {
    static RegisterDialogForms forms;
    return forms;
}

// The lookup runs on every call, so a form created after an earlier call is still found. The
// result can be null even with a lookup set.
QWidget* RegisterDialogForm(const std::function<QWidget*()>& lookup) {
    return lookup ? lookup() : nullptr;
}

namespace RegisterDialogs {
namespace {
// Ends the modal loop when the form hides itself (OK, Cancel or closing the window).
class HideWatcher : public QObject {
public:
    explicit HideWatcher(QEventLoop& loop) : loop_(loop) {}
    // The event is passed on after the loop is told to quit, so the form still handles its own
    // hiding.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            loop_.quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& loop_;
};

const DesignRow kAddressInfo[] = {
    {DesignKind::Label, "", "", 10, 12, 90, 20, "Alias"},
    {DesignKind::Edit, "edit_adr_name", "", 105, 10, 180, 22},
    {DesignKind::Label, "", "", 10, 42, 90, 20, "Address"},
    {DesignKind::Edit, "edit_adr_address", "", 105, 40, 180, 22},
    {DesignKind::Label, "", "", 10, 72, 90, 20, "Access Width"},
    {DesignKind::Combo, "cb_adr_width", "", 105, 70, 180, 22},
    {DesignKind::Label, "", "", 10, 102, 90, 20, "MSB"},
    {DesignKind::Edit, "edit_adr_msb", "", 105, 100, 180, 22},
    {DesignKind::Label, "", "", 10, 132, 90, 20, "LSB"},
    {DesignKind::Edit, "edit_adr_lsb", "", 105, 130, 180, 22},
    {DesignKind::Label, "", "", 10, 162, 90, 20, "Type"},
    {DesignKind::Combo, "cb_adr_type", "", 105, 160, 180, 22},
    {DesignKind::Button, "btn_adr_done", "", 60, 200, 80, 25, "OK"},
    {DesignKind::Button, "btn_adr_cancel", "", 160, 200, 80, 25, "Cancel"},
};

// Both groups take the same rectangle because SelectPageFormShow leaves just one of them visible.
// Each radio pair sits inside its own group, so checking a button in one pair does not uncheck the
// other pair.
const DesignRow kSelectPage[] = {
    {DesignKind::Group, "gb_save_option", "", 10, 10, 200, 80, "Save Select Mode"},
    {DesignKind::Radio, "rb_current", "gb_save_option", 10, 22, 180, 20, "Current Page"},
    {DesignKind::Radio, "rb_all", "gb_save_option", 10, 48, 180, 20, "All Pages"},
    {DesignKind::Group, "gb_open_option", "", 10, 10, 200, 80, "Open Select Mode"},
    {DesignKind::Radio, "rb_keep_current", "gb_open_option", 10, 22, 180, 20, "Keep Current Pages"},
    {DesignKind::Radio, "rb_close_all", "gb_open_option", 10, 48, 180, 20, "Close All Pages"},
    {DesignKind::Button, "btn_page_confirm", "", 70, 100, 80, 25, "OK"},
};
} // namespace

void RunModal(QWidget* form) {
    QEventLoop loop;
    HideWatcher watcher(loop);
    form->installEventFilter(&watcher);
    // Qt applies a modality change only at the next show, so this has to come before show().
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    // If the form was hidden again while being shown, the quit has already come and had no effect
    // on a loop not yet running. Entering the loop then would wait for a hide that never comes.
    if (form->isVisible())
        loop.exec();
    form->removeEventFilter(&watcher);
}

void BuildAddressInfoForm(QWidget* form) {
    // The OK button serves as the mark of a built form. A second build would double the controls
    // and connections.
    if (FindCtl<QWidget>(form, "btn_adr_done"))
        return;
    form->setWindowTitle("Address Info");
    form->resize(300, 240);
    BuildDesign(form, kAddressInfo);
    Ctl<QComboBox>(form, "cb_adr_width")->addItems({"1", "2"});
    // The order matters: AddressInfoFormShow selects Hex by index 0, while btn_adr_doneClick
    // recognises it by its text, so both must change together.
    Ctl<QComboBox>(form, "cb_adr_type")->addItems({"Hex", "Dec"});
    // The bit positions of a 16-bit register at most.
    SetNumberRange(Ctl<QLineEdit>(form, "edit_adr_msb"), {15, 0});
    SetNumberRange(Ctl<QLineEdit>(form, "edit_adr_lsb"), {15, 0});
    QObject::connect(Ctl<QPushButton>(form, "btn_adr_done"), &QPushButton::clicked, form,
                     [form] { btn_adr_doneClick(form); });
    QObject::connect(Ctl<QPushButton>(form, "btn_adr_cancel"), &QPushButton::clicked, form,
                     [form] { btn_adr_cancelClick(form); });
}

// AddressDialogSpec must hold the row's field text before this runs. Every control is overwritten,
// so nothing typed in a cancelled edit survives into the next display.
void AddressInfoFormShow(QWidget* form) {
    const AddressInfoFields fields = AddressInfoFromSpec(Tools().AddressDialogSpec);
    Ctl<QLineEdit>(form, "edit_adr_name")->setText(fields.alias);
    Ctl<QLineEdit>(form, "edit_adr_address")->setText(fields.address);
    Ctl<QComboBox>(form, "cb_adr_width")->setCurrentIndex(fields.widthIndex);
    Ctl<QLineEdit>(form, "edit_adr_msb")->setText(fields.msb);
    Ctl<QLineEdit>(form, "edit_adr_lsb")->setText(fields.lsb);
    Ctl<QComboBox>(form, "cb_adr_type")->setCurrentIndex(fields.hex ? 0 : 1);
}

// Hides the form only when both checks pass. After a refusal it stays open with the entries
// intact, and RunModal keeps waiting.
void btn_adr_doneClick(QWidget* form) {
    if (RefuseOutOfRange({Ctl<QLineEdit>(form, "edit_adr_msb"), Ctl<QLineEdit>(form, "edit_adr_lsb")}))
        return;
    AddressInfoFields fields;
    fields.alias = Ctl<QLineEdit>(form, "edit_adr_name")->text();
    fields.address = Ctl<QLineEdit>(form, "edit_adr_address")->text();
    fields.widthIndex = Ctl<QComboBox>(form, "cb_adr_width")->currentIndex();
    fields.msb = Ctl<QLineEdit>(form, "edit_adr_msb")->text();
    fields.lsb = Ctl<QLineEdit>(form, "edit_adr_lsb")->text();
    fields.hex = Ctl<QComboBox>(form, "cb_adr_type")->currentText() == "Hex";
    const auto spec = AddressInfoToSpec(fields);
    // A field the register window cannot hold is refused here, before it reaches a row.
    if (!spec) {
        ShowWarning(MessageTexts().warning, "Format Invalid!");
        return;
    }
    Tools().AddressDialogSpec = *spec;
    form->hide();
}

// AddressDialogSpec is left as it was, so the caller finds the same text it had put in.
void btn_adr_cancelClick(QWidget* form) {
    form->hide();
}

void BuildSelectPageForm(QWidget* form) {
    if (FindCtl<QWidget>(form, "btn_page_confirm"))
        return;
    // The caption is the form's own (the language file may have replaced it); only the frame is set here.
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    form->resize(220, 135);
    BuildDesign(form, kSelectPage);
    QObject::connect(Ctl<QPushButton>(form, "btn_page_confirm"), &QPushButton::clicked, form,
                     [form] { btn_page_confirmClick(form); });
}

// Both pairs go back to their first choice, whichever group is shown. Mode 1 shows the save group
// and any other value the open group.
void SelectPageFormShow(QWidget* form) {
    Ctl<QRadioButton>(form, "rb_current")->setChecked(true);
    Ctl<QRadioButton>(form, "rb_keep_current")->setChecked(true);
    const bool save = Tools().PageDialogMode == 1;
    Ctl<QGroupBox>(form, "gb_save_option")->setVisible(save);
    Ctl<QGroupBox>(form, "gb_open_option")->setVisible(!save);
}

// The result number covers both questions: 1 current page, 2 all pages, 3 keep the open pages, 4
// close them all. With PageDialogMode 1 and "All Pages" checked, it becomes 2.
void btn_page_confirmClick(QWidget* form) {
    ToolsState& tools = Tools();
    // isVisibleTo asks whether the group would show along with the form, so the answer does not
    // depend on the form being on screen.
    if (Ctl<QGroupBox>(form, "gb_save_option")->isVisibleTo(form))
        tools.PageDialogResult = Ctl<QRadioButton>(form, "rb_all")->isChecked() ? 2 : 1;
    else
        tools.PageDialogResult = Ctl<QRadioButton>(form, "rb_close_all")->isChecked() ? 4 : 3;
    form->hide();
}
} // namespace RegisterDialogs
