#include "definitions/definitions_state.h"

#include "base/program_state.h"

DefinitionsState& Definitions() {
    return ProgramState<DefinitionsState>();
}

void ResetDefinitionsState() {
    Definitions().Reset();
}

void DefinitionsState::Reset() {
    // The pool view of a window that outlives the reset keeps showing the new state.
    ControlObserver* observer = Observer;
    void (*follower)() = BurnTableFollower;
    *this = DefinitionsState{};
    Observer = observer;
    BurnTableFollower = follower;
}

void BurnTableChanged() {
    if (void (*follower)() = Definitions().BurnTableFollower)
        follower();
}

void ClearBurnTable() {
    Definitions().BurnTable.clear();
    Definitions().BurnTableRead = false;
    BurnTableChanged();
}
