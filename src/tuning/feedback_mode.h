#pragma once

#include "base/status.h"
#include "parameters/def_default_writers.h"

struct DeviceState;

// What a feedback-mode change did to the chip.
enum class FeedbackModeChange {
    Stopped,         // it did not run to its end (no page to change, or an error ended it)
    DefinitionsOnly, // inside Read IC Info: the definitions were read again; Read IC Info writes the chip
    GroupsWritten,   // inside Close2Open: the PI and current-protection groups went into the chip
    GroupsFailed,    // inside Close2Open: a write of those groups failed
    DefaultsWritten, // the new mode's defaults went into the chip
    DefaultsFailed,  // a write of the new mode's defaults failed, told in a box
};

// The defaults of a new feedback mode into the chip: HIDDEN and VISIBLE first (on the Lite adapter one
// IC Buffer read-merge-write, then the Speed Curve Refresh and write), NORMAL second unless a setting
// file is being applied. A Lite road whose read failed writes nothing back. Failed when a step failed.
// The device state is the program's own: the transport below reads the same adapter kind.
Success WriteFeedbackModeDefaults(const DeviceState& device, const NormalDefaultsHooks& hooks,
                                  bool withNormal);
