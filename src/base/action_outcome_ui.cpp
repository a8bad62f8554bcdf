/*
 * Tells the user how an action ended. The outermost action's record decides between the success
 * text and the failed steps still untold; the chosen text then goes to a box, to a sign when an
 * anchor is given, or else to the log.
 */
#include "base/action_outcome_ui.h"

#include "base/action_sign_ui.h"
#include "base/action_steps.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/step_words.h"

#include <QStringList>
#include <QWidget>

QString FailedStepsText(const QList<FailedStep>& steps) {
    return FailedStepsWords(steps);
}

QString WithUntoldSteps(const QString& partText, const ActionSteps& steps) {
    const QList<FailedStep> untold = steps.Untold();
    return untold.isEmpty() ? partText : partText + '\n' + FailedStepsText(untold);
}

bool EndAction(ActionSteps& steps, const ActionEnd& end) {
    const bool allWent = steps.AllWent();
    if (!steps.Outermost())
        return allWent;
    if (allWent) {
        if (end.success.isEmpty())
            return true;
        if (end.told == ActionTold::Box)
            ShowInformation(MessageTexts().information, end.success);
        else if (end.anchor)
            ShowActionSign(end.anchor, end.success);
        else
            LogLine(end.success);
        return true;
    }
    // Read before MarkTold, which moves the told mark past every step and would leave this list
    // empty. If it is empty already, the failure was told earlier and only false is returned.
    const QList<FailedStep> untold = steps.Untold();
    steps.MarkTold();
    if (untold.isEmpty())
        return false;
    const QString text =
        end.partText.isEmpty() ? FailedStepsText(untold) : end.partText + '\n' + FailedStepsText(untold);
    if (end.told == ActionTold::Box)
        ShowWarning(MessageTexts().warning, text);
    else if (end.anchor)
        ShowActionSign(end.anchor, text, SignLasts::UntilNextAction);
    else
        LogLine(text);
    return false;
}
