#include "definitions/definitions_state.h"

DefinitionsState& Definitions() {
    static DefinitionsState state;
    return state;
}

void ResetDefinitionsState() {
    // The pool view of a window that outlives the reset keeps showing the new state.
    ControlObserver* observer = Definitions().Observer;
    Definitions() = DefinitionsState{};
    Definitions().Observer = observer;
}
