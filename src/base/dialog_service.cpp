/*
 * Holds the dialog service in use and builds the common message boxes on it. The helpers for
 * errors, warnings, information and questions all go through ShowMessageBox(), which hands a
 * request to whichever service is installed at that moment. The installed pointer starts at the
 * fallback and is never null.
 */
#include "base/dialog_service.h"

#include "base/action_steps.h"
#include "base/message_texts.h"

namespace {
// Without an installed service (a logic test that forgot one) every box is answered with its
// default, so nothing ever blocks.
class DefaultAnswers final : public DialogService {
public:
    int Message(const MessageRequest& request) override { return request.defaultButton; }
    std::optional<QString> QueryText(const TextQueryRequest&) override { return std::nullopt; }
    QString OpenFile(const FileDialogRequest&) override { return QString(); }
    QString SaveFile(const FileDialogRequest&) override { return QString(); }
};

DefaultAnswers& Fallback() {
    static DefaultAnswers fallback;
    return fallback;
}

DialogService*& Installed() {
    static DialogService* service = &Fallback();
    return service;
}
} // namespace

DialogService& Dialogs() {
    return *Installed();
}

// The service is stored but not owned, so it must outlive its installation. Passing the returned
// pointer back restores the former service, even when that was the fallback.
DialogService* SetDialogService(DialogService* service) {
    DialogService* previous = Installed();
    Installed() = service ? service : &Fallback();
    return previous;
}

int ShowMessageBox(const QString& title, const QString& text, DialogIcon icon, int buttons,
                   int defaultButton) {
    // Noted before the box opens, as Message() may not return until the user answers.
    if (icon == DialogIcon::Warning || icon == DialogIcon::Error || icon == DialogIcon::Stop)
        NoteFailureShown();
    return Dialogs().Message(MessageRequest{title, text, icon, buttons, defaultButton});
}

void ShowError(const QString& title, const QString& text) {
    ShowMessageBox(title, text, DialogIcon::Error);
}

void ShowWarning(const QString& title, const QString& text) {
    ShowMessageBox(title, text, DialogIcon::Warning);
}

void ShowInformation(const QString& title, const QString& text) {
    ShowMessageBox(title, text, DialogIcon::Information);
}

int AskYesNo(const QString& title, const QString& text, int defaultButton) {
    return ShowMessageBox(title, text, DialogIcon::Question, DialogButton::Yes | DialogButton::No,
                          defaultButton);
}

// An answer other than Yes counts as a refusal; under the fallback the result is whether
// defaultButton is Yes.
bool ConfirmOverwrite(int defaultButton) {
    return AskYesNo(MessageTexts().question,
                    MessageText("file_exist_over_write", "File Exist, Overwrite It?"),
                    defaultButton) == DialogButton::Yes;
}
