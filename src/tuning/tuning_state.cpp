#include "tuning/tuning_state.h"

TuningState& Tuning() {
    static TuningState state;
    return state;
}

void ResetTuningState() {
    Tuning() = TuningState{};
}
