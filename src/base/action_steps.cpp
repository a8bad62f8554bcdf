#include "base/action_steps.h"

#include "base/base_state.h"

#include <QThread>

namespace {
int EventDepthNow() {
    return Base().PumpDepth + QThread::currentThread()->loopLevel();
}
} // namespace

ActionSteps::ActionSteps() : outermost_(Base().ActionDepth < 0) {
    BaseState& base = Base();
    if (outermost_) {
        base.ActionDepth = EventDepthNow();
        base.ActionFailedSteps.clear();
        base.ActionStepsTold = 0;
        base.ActionFailureBoxes = 0;
    }
}

ActionSteps::~ActionSteps() {
    if (outermost_) {
        BaseState& base = Base();
        base.ActionDepth = -1;
        base.ActionFailedSteps.clear();
        base.ActionStepsTold = 0;
        base.ActionFailureBoxes = 0;
    }
}

bool ActionSteps::AllWent() const {
    const BaseState& base = Base();
    return base.ActionFailedSteps.isEmpty() && base.ActionFailureBoxes == 0;
}

QStringList ActionSteps::Untold() const {
    const BaseState& base = Base();
    QStringList untold;
    for (qsizetype i = base.ActionStepsTold; i < base.ActionFailedSteps.size(); ++i) {
        if (!untold.contains(base.ActionFailedSteps[i]))
            untold << base.ActionFailedSteps[i];
    }
    return untold;
}

void ActionSteps::MarkTold() {
    Base().ActionStepsTold = Base().ActionFailedSteps.size();
}

void NoteFailedStep(const QString& step) {
    BaseState& base = Base();
    if (base.ActionDepth < 0 || EventDepthNow() > base.ActionDepth)
        return;
    base.ActionFailedSteps << step;
}

void NoteFailureShown() {
    BaseState& base = Base();
    if (base.ActionDepth < 0 || EventDepthNow() > base.ActionDepth)
        return;
    ++base.ActionFailureBoxes;
    base.ActionStepsTold = base.ActionFailedSteps.size();
}

bool ActionRunning() {
    return Base().ActionDepth >= 0;
}
