/*
 * Gives access to the shared configuration object and resets it together with the message texts.
 */
#include "config/config_state.h"

#include "base/program_state.h"

#include "base/message_texts.h"

ConfigState& Config() {
    return ProgramState<ConfigState>();
}

void ResetConfigState() {
    Config() = ConfigState{};
    ResetMessageTexts();
}
