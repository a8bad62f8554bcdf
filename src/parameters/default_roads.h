#pragma once

#include "base/status.h"
#include "parameters/def_default_writers.h"

#include <vector>

struct DeviceState;

// The roads by which the DEF defaults reach the chip: on the Lite adapter one IC Buffer read-merge-write
// (ReadMergeWriteChipBuffer), on the others the field-by-field writers. A failed Lite road writes
// nothing and the caller goes on as after a failed field-by-field writer. Failed when a step failed.
// The device state is the program's own, not a copy: the transport below reads the same adapter kind.

// Read IC Info: NORMAL first, then HIDDEN and VISIBLE; the Speed Curve and Output PWM handlers follow.
Success WriteReadIcInfoDefaults(const DeviceState& device, const NormalDefaultsHooks& hooks);
// The end of a setting-file load: HIDDEN and VISIBLE; on the Lite adapter the page handlers follow.
Success WriteSetFileDefaults(const DeviceState& device, const NormalDefaultsHooks& hooks);
// A speed-control mode change: HIDDEN and VISIBLE first (then the Speed Curve handlers on the Lite
// adapter), NORMAL second.
Success WriteSpeedModeChangeDefaults(const DeviceState& device, const NormalDefaultsHooks& hooks);
// A page change: the HIDDEN and VISIBLE values of the fixed-value groups of the page now shown. The Lite
// road is skipped while the Flash Tool page is shown.
Success WritePageDefaults(const DeviceState& device, const std::vector<int>& groups, bool flashPageShown);
