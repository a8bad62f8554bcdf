#include "tools/tools_state.h"

ToolsState& Tools() {
    static ToolsState state;
    return state;
}

void ResetToolsState() {
    Tools() = ToolsState{};
}
