#pragma once

#include "base/step_words.h"

#include <QString>

class ActionSteps;
class QWidget;

// How an action tells its end: in a box (information on success, a warning naming the failed steps), or
// in a sign beside the control that started it (the success text, or the failed steps, which stay until the
// user acts again).
enum class ActionTold { Box, Sign };

struct ActionEnd {
    ActionTold told = ActionTold::Box;
    QString success;           // the success text; empty for an action that claims nothing at its end
    QWidget* anchor = nullptr; // the control a sign stands beside
    // A fixed text that the action shows at its end whatever happened (what to do next): when
    // a step failed it leads the box that tells the steps, so that neither replaces the other.
    QString partText{};
};

// The end of an action the user started: its success text when every step went through and no failure
// box was shown, else the failed steps that no box has told yet, once, as the action tells its end. An
// action inside another tells nothing: the outer one's end tells its steps. Returns whether the action
// ended with every step done.
bool EndAction(ActionSteps& steps, const ActionEnd& end);

// A fixed failure text for a box shown during the action, with the words of the steps that
// failed before it and no box told yet on the lines after it: the box that marks them told says them.
QString WithUntoldSteps(const QString& partText, const ActionSteps& steps);

// The text that tells the failed steps: one sentence a line for each kind of step (what failed, what it
// leaves, what to do).
QString FailedStepsText(const QList<FailedStep>& steps);
