#include "base/action_outcome_ui.h"

#include "base/action_sign_ui.h"
#include "base/action_steps.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/step_words.h"

#include <QStringList>
#include <QWidget>

QString FailedStepsText(const QStringList& steps) {
    QStringList lines;
    for (const QString& step : steps)
        lines << FailedStepWords(step);
    return lines.join('\n');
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
    const QStringList untold = steps.Untold();
    steps.MarkTold();
    if (untold.isEmpty())
        return false;
    const QString text = FailedStepsText(untold);
    if (end.told == ActionTold::Box)
        ShowWarning(MessageTexts().warning, text);
    else if (end.anchor)
        ShowActionSign(end.anchor, text, SignLasts::UntilNextAction);
    else
        LogLine(text);
    return false;
}
