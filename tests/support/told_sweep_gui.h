#pragma once

#include "base/dialog_service.h"
#include "emulator/quadrel_emulator.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class EmulatedSession;

// The text the program shows the user for a step that failed and let its action go on, as the end of
// the action names it: the one place the sweep below reads that wording from.
QString ExpectedFailureText(const QString& step);

// What one run of an action showed the user, what its debug log says failed, and what it sent.
struct ToldRun {
    QStringList boxes; // every box but a question, in order
    QList<DialogIcon> icons;
    QString sign;
    QStringList elsewhere;   // the action's own texts out of boxes and signs (ToldAction::shownElsewhere)
    QStringList failedSteps; // "<step> Fail" lines of the log, and the Lite buffer read's "Read Buffer NG!"
    QString verdict;         // the burn's "Burn PASS ..." or "Burn FAIL ..." log line
    bool fired = false;      // the fault armed for the run was hit
    // The failed command was sent again at once, or was the tester board's status read (a board that does
    // not answer counts as absent), the log names no failed step and no failure box came: no step failed.
    bool wentThrough = false;
    std::vector<CommandRecord> sent;

    QStringList Shown() const;
};

// One action a user starts, as a row of the failed-step sweep: run clean, then with each chosen command
// of the clean run answering status 2, each run through the action's control on a session of its own.
struct ToldAction {
    // What a clean run shows and nothing else: the start of every box's text, of the sign and of the texts
    // elsewhere. Empty: a clean run shows nothing.
    QString success{};
    // Before each run, outside its commands: the burn path's radio buttons, a fresh chip, a Refresh.
    std::function<void(EmulatedSession&)> prepare{};
    std::function<void(EmulatedSession&)> act{};
    // The file a file dialog of the action is given, in the session's home folder; empty cancels it.
    QString file{};
    // Texts the action shows besides boxes and signs (a status line, a log pane), read after each run.
    std::function<QStringList()> shownElsewhere{};
    // A text elsewhere that tells a failure on its own (a board check's red line): no sign comes with it.
    QString ownFailureLine{};
    // The fault positions: `spread` commands spread evenly over the clean run, first and last included
    // (all of them when it has no more), and each of its last `tail`.
    size_t spread = 48;
    size_t tail = 0;
    // The tester board's status reads that end the clean run come from an event pumped after the action.
    bool endingStatusReadsAreNotOwn = false;
    // The step every failure of the action names in its sign, where one step is all it has.
    QString step{};
    // A further look at a faulted run (the clean run beside it): a problem, or empty; seen notes that the
    // case it looks for occurred. With mustSee, a sweep in which it never occurred is a problem.
    std::function<QString(const ToldRun& clean, const ToldRun& run, uint64_t failed, bool& seen)> also{};
    bool mustSee = false;
    // When the case `also` looks for never occurred: each of the clean run's last `lastingTail` commands
    // fails again, this time with every command after it (a link gone bad for good), until it occurs.
    size_t lastingTail = 0;
};

// The commands to fail out of a clean run of `commands`.
std::vector<uint64_t> FaultPositions(size_t commands, size_t spread, size_t tail);

// Sweeps the action on the session: the clean run shows its success and nothing else and logs no failed step;
// then, for every position the fault hit, the run shows something, no success text over a step that failed,
// tells each failed step (a failure box, the sign or its own line), says no line twice (a step named, a
// box's own failure), and names the row's step where it has one. Questions are answered Yes, as by a user
// going on. The problems found, one a line; the counts go to the test's log.
QString SweepTold(EmulatedSession& session, const ToldAction& action);
