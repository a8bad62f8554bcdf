#pragma once

#include "base/status.h"
#include "definitions/control_state.h"
#include "definitions/string_grid_model.h"

#include <QString>

#include <cstdint>
#include <span>

class ApBufferGrid;

// What a copy loader did: on success the new checksum text; on failure the text that names the step
// it stopped at (the checksum edit then keeps its old text).
struct CopyLoad {
    Success result = Success::Failed;
    QString message;
    QString checksum;
};

// Reads the chip's register buffer (or, in AP Buffer Mode, the AP buffer view) into column 2.
CopyLoad ReadBufferToGrid(StringGridModel& grid, const ApBufferGrid& apGrid);
// Reads one OTP bank into column 3: the bank the chip records when the selector shows "Auto", else the
// selector's item index as the bank code.
CopyLoad ReadOtpToGrid(StringGridModel& grid, const ControlState& bankSelector);
// Refreshes the AP buffer view's values from the chip; nothing is shown, failures are logged.
void FillApBufferView(ApBufferGrid& apGrid);
// The same, telling a caller that must not go on with a stale view where the refresh stopped.
CopyLoad LoadApBufferView(ApBufferGrid& apGrid);

// The refusal to dump (0), compare (1) or burn (2) a read-protected chip.
struct ReadProtectVerdict {
    bool refuse = false;
    QString warning; // shown before refusing; empty when the refusal is silent
};
ReadProtectVerdict CheckReadProtected(uint8_t kind);

// Puts the set table's data byte of every image row into column 4; returns the checksum text.
QString ShowAdapterTable(StringGridModel& grid, std::span<const uint8_t> table);
