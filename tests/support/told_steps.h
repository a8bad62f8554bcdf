#pragma once

#include "base/step_words.h"

#include <QString>

// What the program shows for a failed step, the step named as its log line names it ("DisableWriteOnly",
// "Read group 9"): the tests that read a told step compare with this, not with the words themselves.
inline QString ToldStep(const QString& step) {
    return FailedStepWords(step);
}
