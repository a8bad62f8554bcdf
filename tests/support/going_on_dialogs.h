#pragma once

#include "base/dialog_service.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Stands in for the program's dialogs while it lives, and answers as a user going on would: Yes to each
// question (or the answer a test sets), the given file to a file dialog. Every question and every other
// box is recorded.
class GoingOnDialogs final : public DialogService {
public:
    explicit GoingOnDialogs(QString path = {});
    ~GoingOnDialogs() override;
    GoingOnDialogs(const GoingOnDialogs&) = delete;
    GoingOnDialogs& operator=(const GoingOnDialogs&) = delete;

    int Message(const MessageRequest& request) override;
    std::optional<QString> QueryText(const TextQueryRequest&) override { return std::nullopt; }
    QString OpenFile(const FileDialogRequest&) override { return path_; }
    QString SaveFile(const FileDialogRequest&) override { return path_; }

    // The texts of the boxes that were no question, in order.
    QStringList ShownTexts() const;

    std::optional<int> answer; // to every question; unset: Yes where offered, else Ok
    QStringList questions;
    QList<MessageRequest> shown;

private:
    QString path_;
    DialogService* previous_;
};

// The steps the debug log says failed: "<step> Fail, Status=2" and "<step> Fail", as LogIfFailed and
// LogFailedStep write them, and the interface switch's "Set InterFace NG".
QStringList FailedStepsLogged(const QString& logPath);
