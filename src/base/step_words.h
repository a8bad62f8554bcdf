#pragma once

#include <QList>
#include <QString>

// The words a user reads for a failed step of an action: what failed, what it leaves (the chip, its
// buffer, the OTP, a file) and what to do. A step is named as its log line names it ("DisableWriteOnly",
// "Read group 8", "SendHiddenVisibleDefaults(2)"); its number or field becomes the group's or field's name.
// Every wording is a message text slot, so a language file can give its own.
QString FailedStepWords(const QString& step);

// One wording: its language key and its built-in English text. Texts with "%s" take the group's or field's
// name.
struct StepWording {
    const char* key;
    const char* english;
};

// Every wording and every group name the words use, for the language table.
const QList<StepWording>& StepWordings();
