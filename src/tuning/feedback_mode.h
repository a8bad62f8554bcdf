#pragma once

#include "base/status.h"
#include "parameters/def_default_writers.h"

struct DeviceState;

// The defaults of a new feedback mode into the chip: HIDDEN and VISIBLE first (on the Lite adapter one
// IC Buffer read-merge-write, then the Speed Curve Refresh and write), NORMAL second unless a setting
// file is being applied. A Lite road whose read failed writes nothing back. Failed when a step failed.
// The device state is the program's own: the transport below reads the same adapter kind.
Success WriteFeedbackModeDefaults(const DeviceState& device, const NormalDefaultsHooks& hooks,
                                  bool withNormal);
