#pragma once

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
};

// The end of an action the user started: its success text when every step went through and no failure
// box was shown, else the failed steps that no box has told yet, once, as the action tells its end. An
// action inside another tells nothing: the outer one's end tells its steps. Returns whether the action
// ended with every step done.
bool EndAction(ActionSteps& steps, const ActionEnd& end);

// The text that tells the failed steps: one line of words each (what failed, what it leaves, what to do).
QString FailedStepsText(const QStringList& steps);
