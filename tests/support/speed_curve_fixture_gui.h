#pragma once

#include "identification_fixture.h"

// Refresh and Write To Buffer of the Speed Curve page, as its tab's "Send To Buffer" menu item runs
// them: the same curve reaches the chip as with the page's buttons, without the Write button's In
// Process popup, which stays up for two seconds. False when the page is not the shown one.
bool SendSpeedPageToBuffer();

// The demo chip connected and read, a closed-loop curve from 500 RPM at 20 % to 2500 RPM at 100 %
// computed and written, the emulated motor following the duty at once. True when the curve exists and
// nothing of it is left unsent.
bool ConnectDemoChip(IdentificationWindowFixture& fixture);
