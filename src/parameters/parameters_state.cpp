#include "parameters/parameters_state.h"

ParametersState& Parameters() {
    static ParametersState state;
    return state;
}

void ResetParametersState() {
    Parameters() = ParametersState{};
}
