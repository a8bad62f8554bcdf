#pragma once

#include "base/step_words.h"

#include <QList>

// Every action a user starts (a button, a menu item, a key) shows its success text only when every step
// it reports went through, and a step that failed is told once, when the action ends. This record is the
// one carrier of that rule: the action opens it, each step that fails and goes on unseen is noted in it
// (LogIfFailed notes every step it logs as failed), and one function at the action's end
// (EndAction, action_outcome_ui.h) shows the success or the failed steps.
//
// An action started inside another (the speed curve's write inside Send All To Buffer) joins the outer
// record: its steps are told at the outer action's end, once. A failure box shown during the action (a
// warning, an error or a stop box) tells the steps noted before it; those noted after it are still to be
// told. Events pumped inside the action (a job's tick, another window's handler) note nothing in it; an
// action the user started in such an event (a click queued behind the running one) opens a record of its
// own, deeper in events, and its end tells its own steps, while the outer record stays as it was.
class ActionSteps {
public:
    ActionSteps();
    ~ActionSteps();
    ActionSteps(const ActionSteps&) = delete;
    ActionSteps& operator=(const ActionSteps&) = delete;

    // Whether this action holds its own record (the action the user started, at the top or in an event
    // pumped inside another), not one run inside another at its event depth.
    bool Outermost() const { return outermost_; }
    // Every step went through and no failure box was shown.
    bool AllWent() const;
    // The failed steps that no failure box has told yet, in the order they failed, each named once.
    QList<FailedStep> Untold() const;
    // Marks every failed step as told (its end told them).
    void MarkTold();
    // The failure boxes shown in the record so far.
    int FailureBoxes() const;

private:
    bool outermost_;
    size_t record_; // its place among the open records
};

// Notes a failed step of the running action (Step::DisableWriteOnly, {Step::ReadGroup, 3}); nothing when no
// action runs or the code runs in an event pumped inside the innermost one.
void NoteFailedStep(const FailedStep& step);
// A failure box was shown: the steps noted so far are told.
void NoteFailureShown();
// Whether an action is open.
bool ActionRunning();
