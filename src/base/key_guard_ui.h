#pragma once

// The key that closes a box never acts on the control behind it: a box that closes on a key's press hands
// the focus back before the key comes up, and a control that acts on the release (or on the presses a
// held key repeats) took the key as typed into it. Each key's release, and each repeated press, reaches
// only the widget that took its press (or that widget's parents, which its events pass on to); elsewhere
// it is swallowed, as is a release whose press went to no widget of the program. Installed once on the
// application, for every window built after it.
void KeepKeysWithTheirPress();
