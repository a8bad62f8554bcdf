#pragma once

#include "chip/model_identification.h"

#include <cstdint>
#include <functional>

// What identification asks of higher layers; app/ fills it when it builds the main window.
struct ModelIdentificationFormHooks {
    IdentificationHooks identification;    // session flags and the read-protect flag
    std::function<void()> resetIcInfoGrid; // the IC information grid's rows follow a new model
};
ModelIdentificationFormHooks& ModelIdentificationHookSet();

// Tries the installed models in slot order against the connected chip and loads the first that
// matches; returns the chip check state 0..12 (ModelCheckText gives its text). The main window's
// updates are held back meanwhile, and its grid and waveform menu follow the result. testerBoardSeen:
// the tester board answered earlier in the running Read IC Info.
uint8_t IdentifyModel(bool testerBoardSeen = false);
