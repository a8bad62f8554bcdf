#pragma once

#include "chip/model_identification.h"

// The program's wiring of what model identification cannot reach from the chip layer: the session
// flags and the parameters' read-protect flag.
IdentificationHooks ProgramIdentificationHooks();
