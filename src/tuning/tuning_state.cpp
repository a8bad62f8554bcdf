#include "tuning/tuning_state.h"

#include "base/program_state.h"

TuningState& Tuning() {
    return ProgramState<TuningState>();
}

void ResetTuningState() {
    Tuning() = TuningState{};
}
