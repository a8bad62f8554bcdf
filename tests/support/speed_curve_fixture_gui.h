#pragma once

#include "identification_fixture.h"

// The demo chip connected and read, a closed-loop curve from 500 RPM at 20 % to 2500 RPM at 100 %
// computed and written, the emulated motor following the duty at once. True when the curve exists and
// nothing of it is left unsent.
bool ConnectDemoChip(IdentificationWindowFixture& fixture);
