#include "config/config_state.h"

#include "config/message_texts.h"

ConfigState& Config() {
    static ConfigState state;
    return state;
}

void ResetConfigState() {
    Config() = ConfigState{};
    ResetMessageTexts();
}
