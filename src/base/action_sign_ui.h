#pragma once

#include <QString>

class QWidget;

// How long a sign stands when the user does nothing: a success may go after a few seconds; a failure stays
// until the user acts again, so that one who looked away still reads it.
enum class SignLasts { FewSeconds, UntilNextAction };

// The sign of an action that ends without a box of its own: a log line, and the same text beside the
// control that started it, until the user's next key, click or wheel turn (or after a few seconds). It takes
// no focus and no input, needs no answer and holds nothing up, so that it fits the production flow too.
// What the action itself does after it (a focus parked, its menu or file dialog closing and the window
// active again, a popup hidden, an operation's controls given back) leaves it standing. It is a part of
// its window (the main window or the popup the control is in): it moves, hides and stacks with it, lies
// inside it, and stays beside its control when the window is resized or its page laid out anew.
void ShowActionSign(QWidget* anchor, const QString& text, SignLasts lasts = SignLasts::FewSeconds);

// The text of the sign on screen; empty when none is shown.
QString ShownActionSign();

// Takes the sign down now, as the user's next action does.
void TakeDownActionSign();
