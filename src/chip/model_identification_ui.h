#pragma once

#include "chip/model_identification.h"

#include <cstdint>

// Tries the installed models in slot order against the connected chip and loads the first that
// matches; returns the chip check state 0..12 (ModelCheckText gives its text). The main window's
// updates are held back meanwhile, and its grid and waveform menu follow the result.
uint8_t IdentifyModel();
