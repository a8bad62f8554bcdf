#pragma once

class TiRealMonitor;

// Opens the monitor window as a user does: a click on the Motion Control tab, then on "Real Time
// Monitor". Null when the tab or the button cannot be reached or the window did not come up.
TiRealMonitor* OpenMonitorFromMotionPage();
