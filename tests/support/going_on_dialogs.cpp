/*
 * Takes the place of the program's dialog service for as long as the object lives, so code under
 * test gets its answers at once. Message boxes are sorted by icon: a question is answered from the
 * test's setting or by its buttons, while any other box is kept whole and answered Ok. Apart from
 * that, a free function reads a debug log back and lists the steps it reports as failed.
 */
#include "going_on_dialogs.h"

#include <QFile>
#include <QRegularExpression>

#include <utility>

GoingOnDialogs::GoingOnDialogs(QString path) : path_(std::move(path)), previous_(SetDialogService(this)) {}

// Puts back the service found at construction, so nested instances must go in reverse order.
GoingOnDialogs::~GoingOnDialogs() {
    SetDialogService(previous_);
}

int GoingOnDialogs::Message(const MessageRequest& request) {
    if (request.icon == DialogIcon::Question) {
        questions << request.text;
        if (answer)
            return *answer;
        return request.buttons & DialogButton::Yes ? DialogButton::Yes : DialogButton::Ok;
    }
    shown.push_back(request);
    return DialogButton::Ok;
}

QStringList GoingOnDialogs::ShownTexts() const {
    QStringList texts;
    for (const MessageRequest& request : shown)
        texts << request.text;
    return texts;
}

QStringList FailedStepsLogged(const QString& logPath) {
    static const QRegularExpression kStep("^(.+) Fail(, Status=\\d+)?$");
    QFile file(logPath);
    QStringList steps;
    if (!file.open(QIODevice::ReadOnly))
        return steps;
    for (const QString& line : QString::fromLatin1(file.readAll()).split("\r\n")) {
        // Only the text after the first tab counts: "x\tRead Fail, Status=2" gives "Read", and a
        // line without a tab gives nothing.
        const QString text = line.section('\t', 1);
        const QRegularExpressionMatch m = kStep.match(text);
        if (m.hasMatch())
            steps << m.captured(1);
        else if (text == "Set InterFace NG") // the interface switch's own log line
            steps << "Set InterFace";
    }
    return steps;
}
