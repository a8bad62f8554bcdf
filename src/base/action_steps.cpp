#include "base/action_steps.h"

#include "base/base_state.h"

#include <QThread>

namespace {
int EventDepthNow() {
    return Base().PumpDepth + QThread::currentThread()->loopLevel();
}

// The record a step noted now belongs to: the innermost one, when the code runs at its depth.
ActionRecord* RecordHere() {
    std::vector<ActionRecord>& records = Base().ActionRecords;
    if (records.empty() || EventDepthNow() > records.back().depth)
        return nullptr;
    return &records.back();
}
// The action's own record; an empty one when the program state was reset under it (a test's clean-up).
ActionRecord& RecordAt(size_t index) {
    std::vector<ActionRecord>& records = Base().ActionRecords;
    if (index < records.size())
        return records[index];
    static ActionRecord gone;
    gone = {};
    return gone;
}
} // namespace

ActionSteps::ActionSteps() {
    std::vector<ActionRecord>& records = Base().ActionRecords;
    const int depth = EventDepthNow();
    // An action at the depth of the open one runs inside it; one deeper was started in an event pumped
    // inside it and is the user's own.
    outermost_ = records.empty() || depth > records.back().depth;
    if (outermost_)
        records.push_back(ActionRecord{depth, {}, 0, 0});
    record_ = records.size() - 1;
}

ActionSteps::~ActionSteps() {
    std::vector<ActionRecord>& records = Base().ActionRecords;
    if (outermost_ && records.size() > record_)
        records.resize(record_);
}

bool ActionSteps::AllWent() const {
    const ActionRecord& record = RecordAt(record_);
    return record.failedSteps.isEmpty() && record.failureBoxes == 0;
}

QList<FailedStep> ActionSteps::Untold() const {
    const ActionRecord& record = RecordAt(record_);
    QList<FailedStep> untold;
    for (qsizetype i = record.stepsTold; i < record.failedSteps.size(); ++i) {
        if (!untold.contains(record.failedSteps[i]))
            untold << record.failedSteps[i];
    }
    return untold;
}

void ActionSteps::MarkTold() {
    ActionRecord& record = RecordAt(record_);
    record.stepsTold = record.failedSteps.size();
}

int ActionSteps::FailureBoxes() const {
    return RecordAt(record_).failureBoxes;
}

void NoteFailedStep(const FailedStep& step) {
    if (ActionRecord* record = RecordHere())
        record->failedSteps << step;
}

void NoteFailureShown() {
    if (ActionRecord* record = RecordHere()) {
        ++record->failureBoxes;
        record->stepsTold = record->failedSteps.size();
    }
}

bool ActionRunning() {
    return !Base().ActionRecords.empty();
}
