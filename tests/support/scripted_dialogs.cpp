/*
 * Takes the place of the dialog service while it lives, so that code under test gets its answers
 * from a queue instead of a user. The Answer methods fill the queue, and each dialog request is
 * recorded and takes the front entry through Next, then turns it into its own return type. The
 * queue does not know kinds of dialog: an answer goes to whichever box comes next, so the order of
 * queueing must match the order of the boxes.
 */
#include "scripted_dialogs.h"

#include <QTest>

ScriptedDialogs::ScriptedDialogs() : previous_(SetDialogService(this)) {}

// Puts back the service found at construction, so nested instances must end in the reverse order
// of their making.
ScriptedDialogs::~ScriptedDialogs() {
    SetDialogService(previous_);
}

ScriptedDialogs& ScriptedDialogs::AnswerButton(int button) {
    answers_.push_back(Answer{button, std::nullopt});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::AnswerText(const QString& text) {
    answers_.push_back(Answer{DialogButton::Ok, text});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::AnswerCancel() {
    answers_.push_back(Answer{DialogButton::Cancel, std::nullopt});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::AnswerPath(const QString& path) {
    answers_.push_back(Answer{DialogButton::Ok, path});
    return *this;
}

QStringList ScriptedDialogs::MessageTexts() const {
    QStringList texts;
    for (const Call& c : calls) {
        if (c.kind == Kind::Message)
            texts << c.text;
    }
    return texts;
}

// GCC 12 at -O2 reports the QString inside a copied std::optional<Answer> as maybe uninitialised, a
// known false report of that compiler for optional members with a shared-data pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
std::optional<ScriptedDialogs::Answer> ScriptedDialogs::Next(const Call& call) {
    // Recorded before the queue is looked at, so an unexpected dialog shows up in calls too.
    calls << call;
    if (answers_.empty()) {
        // The allowance covers message boxes only, and queued answers are still used first. After
        // a failure is marked, the caller goes on with no answer.
        if (!(allowUnscripted_ && call.kind == Kind::Message))
            QTest::qFail(qPrintable("unexpected dialog: " + call.title + " / " + call.text), __FILE__,
                         __LINE__);
        return std::nullopt;
    }
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
}
#pragma GCC diagnostic pop

int ScriptedDialogs::Message(const MessageRequest& request) {
    Call c{Kind::Message,   request.title,         request.text, request.icon,
           request.buttons, request.defaultButton, {},           false};
    const auto a = Next(c);
    return a ? a->button : request.defaultButton;
}

std::optional<QString> ScriptedDialogs::QueryText(const TextQueryRequest& request) {
    // The password itself is never recorded; only the prompt.
    Call c{Kind::QueryText, request.title, request.prompt, DialogIcon::None, 0, 0, {}, request.password};
    const auto a = Next(c);
    // An accepting answer queued without text also ends as nothing, because a->text is then empty.
    if (!a || a->button == DialogButton::Cancel)
        return std::nullopt;
    return a->text;
}

QString ScriptedDialogs::OpenFile(const FileDialogRequest& request) {
    Call c{Kind::OpenFile, request.title, QString(), DialogIcon::None, 0, 0, request, false};
    const auto a = Next(c);
    // The button is not looked at: an answer without a path gives the empty string, as a cancelled
    // dialog does.
    return a && a->text ? *a->text : QString();
}

QString ScriptedDialogs::SaveFile(const FileDialogRequest& request) {
    Call c{Kind::SaveFile, request.title, QString(), DialogIcon::None, 0, 0, request, false};
    const auto a = Next(c);
    return a && a->text ? *a->text : QString();
}
