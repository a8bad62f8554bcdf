#pragma once

// The key that closes a box never acts on the window behind it: a box that closes on a key's press hands
// the focus back before the key comes up, and a control that acts on the release (or on the presses a
// held key repeats) would take the key as typed into it. A key belongs to the top-level window that took
// its first press: its repeats and its release reach only that window, while it is still shown, and are
// swallowed elsewhere, as are a release whose press went to no widget of the program (or was dropped by
// another filter before it reached one) and a release that follows another release. Within its window a
// held key repeats as in any Qt program: a held Tab walks the focus, a held arrow walks a group or a
// table. A repeat is told by Qt's flag or, where the platform leaves the flag off (X when the repeated
// press is not yet queued as Qt handles the release), by a press that carries the server time of a
// release of the key: X stamps a repeat's release and press with one time, and the releases are noted as
// the X server sends them, before Qt drops one for a window a box blocks. Installed once on the
// application, for every window built after it.
void KeepKeysWithTheirPress();
