#include "config/options_gate_ui.h"

#include "app/app_state.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "base/dialog_service.h"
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

bool InputQuery(const QString& caption, const QString& prompt, QString& value) {
    TextQueryRequest request;
    request.title = caption;
    request.prompt = prompt;
    request.initial = value;
    request.password = value == kPreset;
    const std::optional<QString> answer = Dialogs().QueryText(request);
    if (!answer)
        return false;
    value = *answer == kPreset ? QString() : *answer;
    return true;
}

void btn_optionClick(TiStart* window) {
    if (auto* info = window->Ctl<QWidget>("gb_info_window"))
        info->setFocus();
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
        ShowError(MessageTexts().stop, MessageText("btn_password_error_msg", "Password Incorrect!"));
    }
}

void bitbtn_mp_optionClick(TiStart* window) {
    QString entry = kPreset;
    const bool confirmed = InputQuery("Sercurity Check", "Please Enter Password To Access This Page.", entry);
    if (EntryOpens(confirmed, entry)) {
        if (QWidget* sheet = window->Sheet(TiStart::kSheetProduct))
            sheet->setFocus();
        ShowOptionsEditor();
    } else {
        ShowError(MessageTexts().stop, "Password Incorrect!");
    }
}

void ConnectOptionsGates(TiStart* window) {
    if (!window)
        return;
    const std::pair<const char*, void (*)(TiStart*)> gates[] = {{"btn_option", btn_optionClick},
                                                                {"bitbtn_mp_option", bitbtn_mp_optionClick}};
    for (const auto& [name, gate] : gates) {
        auto* button = window->Ctl<QAbstractButton>(name);
        if (!button || button->property("optionsGate").toBool())
            continue;
        button->setProperty("optionsGate", true);
        QObject::connect(button, &QAbstractButton::clicked, window, [window, gate = gate] { gate(window); });
    }
}
