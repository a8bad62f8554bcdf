#include "parameters/parameters_state.h"

#include "base/program_state.h"

ParametersState& Parameters() {
    return ProgramState<ParametersState>();
}

void ResetParametersState() {
    Parameters() = ParametersState{};
}
