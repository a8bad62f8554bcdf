#pragma once

#include <cstdint>

// Tries the installed models in slot order against the connected chip and loads the first that
// matches; returns the chip check state 0..12 (ModelCheckText gives its text).
uint8_t IdentifyModel();
