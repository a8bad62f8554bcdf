#pragma once

#include "base/dialog_service.h"

#include <QList>
#include <QString>

#include <deque>
#include <optional>

// A dialog service for tests: records every call and answers from a queue. A call with no answer
// queued fails the running test (an unexpected box) and is answered with its default.
class ScriptedDialogs final : public DialogService {
public:
    enum class Kind { Message, QueryText, OpenFile, SaveFile };
    struct Call {
        Kind kind;
        QString title;
        QString text; // message text, query prompt
        DialogIcon icon = DialogIcon::None;
        int buttons = 0;
        int defaultButton = 0;
        FileDialogRequest file;
        bool password = false;
    };
    struct Answer {
        int button = DialogButton::Ok;
        std::optional<QString> text; // query text or file path; nothing = cancel
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Queue answers in the order the boxes will come.
    ScriptedDialogs& AnswerButton(int button);
    ScriptedDialogs& AnswerText(const QString& text);
    ScriptedDialogs& AnswerCancel();
    ScriptedDialogs& AnswerPath(const QString& path);
    // Drops the answers no box took (a run that ended before its question).
    void ForgetAnswers() { answers_.clear(); }
    // Accept any number of message boxes with OK or their default, without queueing each.
    void AllowUnscriptedMessages(bool allow) { allowUnscripted_ = allow; }

    int Message(const MessageRequest& request) override;
    std::optional<QString> QueryText(const TextQueryRequest& request) override;
    QString OpenFile(const FileDialogRequest& request) override;
    QString SaveFile(const FileDialogRequest& request) override;

    QList<Call> calls;
    int PendingAnswers() const { return static_cast<int>(answers_.size()); }
    QStringList MessageTexts() const;

private:
    std::optional<Answer> Next(const Call& call);
    std::deque<Answer> answers_;
    bool allowUnscripted_ = false;
    DialogService* previous_;
};
