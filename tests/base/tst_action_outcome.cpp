/*
 * Checks how an action gathers the results of its steps and what it tells the user at its end. An
 * ActionSteps object marks the span of an action: steps logged while it lives are noted, and
 * EndAction turns the notes into one message, shown as a box or as a sign, and returns whether all
 * went well. Scripted dialogs stand in for the message boxes and record their texts, so the tests
 * compare what was shown during the steps with what the end adds. The inner braces in the tests
 * matter, because they decide when an action's record ends.
 */
#include "base/action_outcome_ui.h"
#include "base/action_sign_ui.h"
#include "base/action_steps.h"
#include "base/message_pump.h"
#include "base/program_log.h"
#include "base/program_state.h"
#include "scripted_dialogs.h"
#include "told_steps.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

// An action the user started says its success only when every step went through; a step that failed
// and went on unseen is named once, at the action's end, in a box or in a sign as the action tells its
// end; what a failure box already told is not told again.
class ActionOutcomeTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row as well as each test, so no row sees messages or a sign from the
    // one before.
    void init();
    void cleanup();
    void theEndTellsTheSuccessOrTheFailedSteps_data();
    void theEndTellsTheSuccessOrTheFailedSteps();
    void anActionInsideAnotherTellsItsStepsAtTheOuterEnd();
    void eventsPumpedInsideTheActionNoteNothingInIt();
    void noStepIsNotedWhileNoActionRuns();
    void theRecordIsEmptyForTheNextAction();

private:
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<QPushButton> button_;
};

namespace {
// The kinds of step a data row can string together. Rows store them as ints, and the test casts
// them back for Run.
enum Act { GoodStatus, BadStatus, BadSuccess, BadTwice, WarningBox, QuestionBox, BadAfterBox };

void Run(Act step) {
    switch (step) {
    case GoodStatus:
        LogIfFailed(ScsiStatus::Good, Step::ReadRegister);
        break;
    case BadStatus:
        LogIfFailed(ScsiStatus::CheckCondition, Step::DisableWriteOnly);
        break;
    case BadSuccess:
        LogIfFailed(Success::Failed, FailedStep(Step::SendHiddenVisibleDefaults, 255));
        break;
    case BadTwice:
        // The same step fails twice on purpose: the row that uses it expects a single "Read group
        // 3" line.
        LogIfFailed(ScsiStatus::CheckCondition, FailedStep(Step::ReadGroup, 3));
        LogIfFailed(ScsiStatus::CheckCondition, FailedStep(Step::ReadGroup, 3));
        break;
    case WarningBox:
        ShowWarning("Warning", "Write Parameters FAIL!");
        break;
    case QuestionBox:
        AskYesNo("Question", "Go on?", DialogButton::Yes);
        break;
    case BadAfterBox:
        // Notes a failure directly, without a status to judge. The end names it by the field,
        // "Write aEnableAutoLeadAngle"; the caption passed as the last argument does not appear in
        // the expected text.
        LogFailedStep(FailedStep(Step::WriteLeadAngle, "aEnableAutoLeadAngle", "Auto Lead Angle:"));
        break;
    }
}
} // namespace

void ActionOutcomeTest::init() {
    ResetProgramState();
    dialogs_ = std::make_unique<ScriptedDialogs>();
    button_ = std::make_unique<QPushButton>("Send");
    button_->resize(120, 30);
    button_->show();
    QVERIFY(QTest::qWaitForWindowExposed(button_.get()));
}

void ActionOutcomeTest::cleanup() {
    // The sign goes first, while the button that was handed to EndAction along with it still
    // exists.
    TakeDownActionSign();
    button_.reset();
    dialogs_.reset();
}

// Each row gives the steps, the way the end is told, the boxes that the steps raise themselves,
// the text expected from the end, and the result of EndAction.
void ActionOutcomeTest::theEndTellsTheSuccessOrTheFailedSteps_data() {
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("told");
    QTest::addColumn<QStringList>("boxesBeforeEnd"); // icons' texts the steps show themselves
    QTest::addColumn<QString>("end");                // what the end shows; empty for nothing
    QTest::addColumn<bool>("allWent");
    const int box = int(ActionTold::Box);
    const int sign = int(ActionTold::Sign);
    QTest::newRow("every step went, box")
        << QList<int>{GoodStatus, GoodStatus} << box << QStringList() << "All Done." << true;
    QTest::newRow("every step went, sign")
        << QList<int>{GoodStatus} << sign << QStringList() << "All Done." << true;
    QTest::newRow("a question is no failure")
        << QList<int>{QuestionBox, GoodStatus} << box << QStringList{"Go on?"} << "All Done." << true;
    QTest::newRow("a status failed, box")
        << QList<int>{GoodStatus, BadStatus} << box << QStringList() << ToldStep("DisableWriteOnly") << false;
    QTest::newRow("a success byte failed, sign")
        << QList<int>{BadSuccess, GoodStatus} << sign << QStringList()
        << ToldStep("SendHiddenVisibleDefaults(255)") << false;
    // Four failures are logged here, DisableWriteOnly, Read group 3 twice, and DisableWriteOnly
    // again; two lines remain, in the order of their first failure.
    QTest::newRow("two steps, each named once")
        << QList<int>{BadStatus, BadTwice, BadStatus} << box << QStringList()
        << ToldStep("DisableWriteOnly") + "\n" + ToldStep("Read group 3") << false;
    // An empty end does not mean success: the warning box covers the earlier failure, so nothing
    // is added, yet EndAction still returns false.
    QTest::newRow("a failure box told the step before it")
        << QList<int>{BadStatus, WarningBox} << box << QStringList{"Write Parameters FAIL!"} << QString()
        << false;
    QTest::newRow("a failure box alone stops the success")
        << QList<int>{WarningBox} << sign << QStringList{"Write Parameters FAIL!"} << QString() << false;
    // The box settles only what came before it. Of the two failed steps, the end names just the
    // one logged afterwards.
    QTest::newRow("a step after the failure box is still told")
        << QList<int>{BadStatus, WarningBox, BadAfterBox} << box << QStringList{"Write Parameters FAIL!"}
        << ToldStep("Write aEnableAutoLeadAngle") << false;
}

void ActionOutcomeTest::theEndTellsTheSuccessOrTheFailedSteps() {
    QFETCH(QList<int>, steps);
    QFETCH(int, told);
    QFETCH(QStringList, boxesBeforeEnd);
    QFETCH(QString, end);
    QFETCH(bool, allWent);
    dialogs_->AllowUnscriptedMessages(true);
    bool went = false;
    {
        ActionSteps action;
        // Also shows that no action from an earlier row is still open; otherwise this one would
        // count as an inner action and its end would stay silent.
        QVERIFY(action.Outermost());
        for (int step : steps)
            Run(Act(step));
        // Compared before the end is told: a failed step must not raise a box by itself, so only
        // the boxes listed in the row may be here.
        QCOMPARE(dialogs_->MessageTexts(), boxesBeforeEnd);
        went = EndAction(action, ActionEnd{ActionTold(told), "All Done.", button_.get()});
    }
    QCOMPARE(went, allWent);
    // Drops the boxes raised by the steps and keeps what EndAction added: with one box before the
    // end and two in total, one text is left.
    QStringList shown = dialogs_->MessageTexts().mid(boxesBeforeEnd.size());
    // An end is told in one way only, so each branch also checks that the other way stayed empty.
    if (ActionTold(told) == ActionTold::Sign) {
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join('|')));
        QCOMPARE(ShownActionSign(), end);
    } else {
        QCOMPARE(ShownActionSign(), QString());
        QCOMPARE(shown, end.isEmpty() ? QStringList() : QStringList{end});
        if (!end.isEmpty())
            QCOMPARE(dialogs_->calls.last().icon, allWent ? DialogIcon::Information : DialogIcon::Warning);
    }
}

void ActionOutcomeTest::anActionInsideAnotherTellsItsStepsAtTheOuterEnd() {
    dialogs_->AllowUnscriptedMessages(true);
    {
        ActionSteps outer;
        // Fails before the inner action opens, so the final text must hold steps from both levels,
        // the outer one first.
        LogIfFailed(Success::Failed, FailedStep(Step::SendHiddenVisibleDefaults, 255));
        {
            ActionSteps inner;
            QVERIFY(!inner.Outermost());
            LogIfFailed(ScsiStatus::CheckCondition,
                        FailedStep(Step::WriteCurveField, "aSpeedSlope2", "Slope 2"));
            // The inner end says nothing, neither its success nor its failure.
            QVERIFY(!EndAction(inner, ActionEnd{ActionTold::Box, "Speed Curve Written To Buffer.", nullptr}));
            QCOMPARE(dialogs_->MessageTexts(), QStringList());
        }
        // False although the failure noted last came from the inner action: its steps have passed
        // to the outer one, which alone reports them.
        QVERIFY(!EndAction(outer, ActionEnd{ActionTold::Sign, "All Pages Sent To Buffer.", button_.get()}));
    }
    QCOMPARE(ShownActionSign(),
             ToldStep("SendHiddenVisibleDefaults(255)") + "\n" + ToldStep("Write aSpeedSlope2"));
    QCOMPARE(dialogs_->MessageTexts(), QStringList());
}

void ActionOutcomeTest::eventsPumpedInsideTheActionNoteNothingInIt() {
    dialogs_->AllowUnscriptedMessages(true);
    {
        ActionSteps action;
        // A job's tick that fails while the action pumps is the job's, not the action's.
        QTimer::singleShot(0, [] {
            LogIfFailed(ScsiStatus::CheckCondition, Step::SendSpeedStep);
            ShowWarning("Warning", "Command Fail!");
        });
        // Pumps until the timer's warning has been recorded, for at most 100 rounds with a 2 ms
        // pause each, so a tick that never comes fails the next check instead of hanging the test.
        for (int i = 0; i < 100 && dialogs_->MessageTexts().isEmpty(); ++i) {
            ProcessMessages();
            QThread::msleep(2);
        }
        QCOMPARE(dialogs_->MessageTexts().size(), 1);
        // Neither the failed status nor the warning box raised during the pumping counts against
        // this action, though both happened within its lifetime.
        QVERIFY(action.AllWent());
        QVERIFY(EndAction(action, ActionEnd{ActionTold::Sign, "Page Sent To Buffer.", button_.get()}));
    }
    QCOMPARE(ShownActionSign(), QString("Page Sent To Buffer."));
}

void ActionOutcomeTest::noStepIsNotedWhileNoActionRuns() {
    // Logged with no action open. The action created below must not pick it up afterwards, which
    // the empty Untold list confirms.
    LogIfFailed(ScsiStatus::CheckCondition, Step::ReadRegister);
    QVERIFY(!ActionRunning());
    ActionSteps action;
    QVERIFY(ActionRunning());
    QVERIFY(action.AllWent());
    QCOMPARE(action.Untold(), QList<FailedStep>());
}

// The first action ends by leaving its scope, without EndAction, and holds both a failed step and
// a shown failure box; the next one must still start as an outermost action with a clean record.
void ActionOutcomeTest::theRecordIsEmptyForTheNextAction() {
    dialogs_->AllowUnscriptedMessages(true);
    {
        ActionSteps first;
        LogIfFailed(ScsiStatus::CheckCondition, Step::DisableWriteOnly);
        ShowWarning("Warning", "Command Fail!");
    }
    QVERIFY(!ActionRunning());
    ActionSteps next;
    QVERIFY(next.Outermost());
    QVERIFY(next.AllWent());
}

QTEST_MAIN(ActionOutcomeTest)
#include "tst_action_outcome.moc"
