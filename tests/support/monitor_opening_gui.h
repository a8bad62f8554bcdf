#pragma once

#include <cstdint>

class IdentificationWindowFixture;
class QString;
class TiRealMonitor;

// The demo chip connected with its motor driven at 400 and the EQ monitor showing the output duty in
// percent, for a monitor test that samples both charts; false when the chip does not answer.
bool ConnectMotorForMonitor(IdentificationWindowFixture& fixture);

// Opens the monitor window as a user does: a click on the Motion Control tab, then on "Real Time
// Monitor". Null when the tab or the button cannot be reached or the window did not come up.
TiRealMonitor* OpenMonitorFromMotionPage();

// Fills the monitor's speed-change group: commands A 50 % and B 30 %, targets 1250 and 750 rpm, criteria
// 10 %, B held 30 ms, A held timeA ms, cycles kick-start cycles.
void FillSpeedChangeGroup(TiRealMonitor* monitor, const QString& timeA, const QString& cycles);

// Waits while the program's own job ticker takes samples, one per period, until n more came; false when
// the sampling stopped or they did not come in time. (Stepping the sampling from the test as well raced
// the ticker: a wait stretched past a period by a loaded machine let the ticker add a sample after the
// goal.)
bool SampleUntil(uint32_t n);
