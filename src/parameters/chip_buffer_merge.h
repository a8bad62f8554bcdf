#pragma once

#include "base/status.h"
#include "parameters/def_default_writers.h"

#include <cstdint>
#include <functional>
#include <span>

struct DeviceState;

// Changes an IC Buffer image in memory; fields beyond the register window go to outside.
using ChipBufferMerge = std::function<void(std::span<uint8_t, 256> image, OutsideWindowWrites& outside)>;

// The one road of every read-merge-write of the 256-byte IC Buffer on the Lite adapter: one block read,
// the merge in memory, one block write, then the fields beyond the register window one by one.
// A failed read outside AP Buffer Mode merges and writes nothing ("Read Buffer NG!" in the log), since
// the zeroed image would overwrite every register that no merge covers. In AP Buffer Mode the image is
// written all the same: its mirror is what fills the AP buffer view.
// Failed when the read (outside AP Buffer Mode) or a write failed. The device state is the program's
// own, not a copy: the transport and the register writes below read its adapter and AP Buffer Mode.
Success ReadMergeWriteChipBuffer(const DeviceState& device, const ChipBufferMerge& merge);
