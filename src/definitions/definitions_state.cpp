#include "definitions/definitions_state.h"

DefinitionsState& Definitions()
{
    static DefinitionsState state;
    return state;
}

void ResetDefinitionsState()
{
    Definitions() = DefinitionsState{};
}
