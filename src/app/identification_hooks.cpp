/*
 * The setter captures nothing and looks Parameters() up at each call.
 */
#include "app/identification_hooks.h"

#include "app/session_flags.h"
#include "parameters/parameters_state.h"

IdentificationHooks ProgramIdentificationHooks() {
    return {ResetSessionFlags, [](uint8_t readProtected) { Parameters().IcReadProtected = readProtected; }};
}
