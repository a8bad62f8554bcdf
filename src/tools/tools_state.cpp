/*
 * Gives access to the shared tools state and resets it in place.
 */
#include "tools/tools_state.h"

#include "base/program_state.h"

ToolsState& Tools() {
    return ProgramState<ToolsState>();
}

void ResetToolsState() {
    Tools() = ToolsState{};
}
