/*
 * Resetting assigns defaults over the state, dropping its share of InstanceMutex.
 */
#include "app/app_state.h"

#include "base/program_state.h"

#include <QLockFile>

AppState& App() {
    return ProgramState<AppState>();
}

void ResetAppState() {
    App() = AppState{};
}
