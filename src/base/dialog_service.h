#pragma once

#include <QString>

#include <optional>

enum class DialogIcon { None, Information, Warning, Error, Question, Stop };

namespace DialogButton {
constexpr int Ok = 0x01;
constexpr int Cancel = 0x02;
constexpr int Yes = 0x04;
constexpr int No = 0x08;
constexpr int Abort = 0x10;
constexpr int Retry = 0x20;
constexpr int Ignore = 0x40;
} // namespace DialogButton

struct MessageRequest {
    QString title;
    QString text;
    DialogIcon icon = DialogIcon::None;
    int buttons = DialogButton::Ok;
    int defaultButton = DialogButton::Ok;
};

struct TextQueryRequest {
    QString title;
    QString prompt;
    QString initial;
    bool password = false; // masked entry; the text is never echoed, logged or recorded
};

struct FileDialogRequest {
    QString title;
    QString filter; // "Description(*.ext)|*.ext|..." as the program writes it
    QString defaultExtension;
    QString folder;
    QString fileName;
};

// Every modal box, text or password query and file dialog of the program goes through this service,
// so that tests can answer them from a script instead of blocking on a real window.
class DialogService {
public:
    virtual ~DialogService() = default;
    // Returns the DialogButton pressed.
    virtual int Message(const MessageRequest& request) = 0;
    // Returns the entered text, or nothing when cancelled.
    virtual std::optional<QString> QueryText(const TextQueryRequest& request) = 0;
    // Return the chosen path, or the empty text when cancelled.
    virtual QString OpenFile(const FileDialogRequest& request) = 0;
    virtual QString SaveFile(const FileDialogRequest& request) = 0;
};

DialogService& Dialogs();
// Installs the service (nullptr: answer every box with its default); returns the previous one.
DialogService* SetDialogService(DialogService* service);

// Convenience forms of the common boxes.
int ShowMessageBox(const QString& title, const QString& text, DialogIcon icon, int buttons = DialogButton::Ok,
                   int defaultButton = DialogButton::Ok);
void ShowError(const QString& title, const QString& text);
void ShowWarning(const QString& title, const QString& text);
void ShowInformation(const QString& title, const QString& text);
// Yes/No question; returns DialogButton::Yes or DialogButton::No.
int AskYesNo(const QString& title, const QString& text, int defaultButton = DialogButton::Yes);
// "File Exist, Overwrite It?" (its language text) with the question title; true on Yes.
bool ConfirmOverwrite(int defaultButton = DialogButton::Yes);
