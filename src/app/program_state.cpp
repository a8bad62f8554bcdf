/*
 * Owns the one AppState, built at the first App() call, and resets it and the other subsystems in
 * a fixed order; a reset assigns into the same object, so held references stay valid.
 */
#include "app/program_state.h"

#include "app/app_state.h"
#include "config/config_state.h"
#include "config/model_catalogue.h"
#include "definitions/definitions_state.h"
#include "device/device_state.h"
#include "parameters/parameters_state.h"
#include "tools/tools_state.h"
#include "tuning/tuning_state.h"

#include <QLockFile>

AppState& App() {
    static AppState state;
    return state;
}

void ResetAppState() {
    App() = AppState{};
}

void ResetProgramState() {
    ResetAppState();
    ResetConfigState();
    ResetModelState();
    ResetDeviceState();
    ResetDefinitionsState();
    ResetParametersState();
    ResetTuningState();
    ResetToolsState();
}
