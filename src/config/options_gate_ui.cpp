/*
 * Guards the options editor behind a password prompt. Both button handlers run InputQuery with the
 * preset text, pass the answer to EntryOpens, which checks it against the key file in
 * Base().ExeFolder, and on a match call ShowOptionsEditor. ConnectOptionsGates wires the handlers
 * to the buttons that BindOptionsGateControls looks up.
 */
#include "config/options_gate_ui.h"

#include "base/base_state.h"
#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_texts.h"
#include "config/options_editor_form.h"
#include "config/options_password.h"

#include <QAbstractButton>

namespace {
constexpr const char* kPreset = "Password";

bool EntryOpens(bool confirmed, const QString& entry) {
    // A cancelled prompt keeps the preset; it must never count as an entry, whatever the password is.
    return confirmed && !entry.isEmpty() && OptionsPasswordMatches(entry, Base().ExeFolder);
}
} // namespace

OptionsGateControls BindOptionsGateControls(QWidget* root) {
    return {Ctl<QAbstractButton>(root, "btn_option"), Ctl<QAbstractButton>(root, "bitbtn_mp_option"),
            Ctl<QWidget>(root, "sheet_product")};
}

OptionsGateControls& OptionsGatePage() {
    static OptionsGateControls controls;
    return controls;
}

// The value goes in as the initial text and decides the masking; on cancel it stays untouched,
// which btn_optionClick relies on.
bool InputQuery(const QString& caption, const QString& prompt, QString& value) {
    TextQueryRequest request;
    request.title = caption;
    request.prompt = prompt;
    request.initial = value;
    request.password = value == kPreset;
    const std::optional<QString> answer = Dialogs().QueryText(request);
    if (!answer)
        return false;
    // An unedited preset must not pass as typed text: "Password" becomes empty, which EntryOpens
    // refuses, while "Password1" is handed on as it is.
    value = *answer == kPreset ? QString() : *answer;
    return true;
}

void btn_optionClick(const OptionsGateControls& controls) {
    // The information box belongs to the IC OTP page; the gate only hands it the focus.
    if (QWidget* window = Frame().window) {
        if (auto* info = Ctl<QWidget>(window, "gb_info_window"))
            info->setFocus();
    }
    QString entry = kPreset;
    const QString title = MessageTexts().keyed.value("btn_password_title_msg");
    bool confirmed;
    if (!title.isEmpty())
        confirmed = InputQuery(title, MessageTexts().keyed.value("btn_password_text_msg") + ".", entry);
    else
        confirmed = InputQuery("Sercurity Check", "Please Enter Password To Access This Page.", entry);
    if (EntryOpens(confirmed, entry)) {
        ShowOptionsEditor();
    } else if (entry != kPreset) {
        // Only a cancelled prompt leaves the preset in entry, so cancelling stays silent; OK on
        // the untouched preset yields the empty text and does show the error.
        ShowError(MessageTexts().stop, MessageText("btn_password_error_msg", "Password Incorrect!"));
    }
}

void bitbtn_mp_optionClick(const OptionsGateControls& controls) {
    QString entry = kPreset;
    const bool confirmed = InputQuery("Sercurity Check", "Please Enter Password To Access This Page.", entry);
    if (EntryOpens(confirmed, entry)) {
        if (QWidget* sheet = controls.sheet_product)
            sheet->setFocus();
        ShowOptionsEditor();
    } else {
        ShowError(MessageTexts().stop, "Password Incorrect!");
    }
}

void ConnectOptionsGates(const OptionsGateControls& controls) {
    const std::pair<QAbstractButton*, void (*)(const OptionsGateControls&)> gates[] = {
        {controls.btn_option, btn_optionClick}, {controls.bitbtn_mp_option, bitbtn_mp_optionClick}};
    for (const auto& [button, gate] : gates) {
        // The property marks a connected button, so a repeated call does not make one click run
        // the gate twice.
        if (!button || button->property("optionsGate").toBool())
            continue;
        button->setProperty("optionsGate", true);
        // The controls are captured by value, so the caller's struct need not outlive the
        // connection.
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [controls, gate = gate] { gate(controls); });
    }
}
