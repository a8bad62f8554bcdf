#pragma once

#include "base/status.h"
#include "definitions/control_state.h"
#include "definitions/string_grid_model.h"
#include "parameters/parameter_image.h"

#include <QString>

#include <cstdint>
#include <span>

class ApBufferGrid;
struct ConfigState;
struct DeviceState;
struct ParametersState;

// What a copy loader did: on success the new checksum text; on failure the text that names the step
// it stopped at (the checksum edit then keeps its old text).
struct CopyLoad {
    Success result = Success::Failed;
    QString message;
    QString checksum;
};

// What a chip copy's read gives: the image of the burn table's rows with the chip's bytes (on a
// failure, the rows read before it) and how the read ended.
struct CopyRead {
    CopyLoad load;
    ParameterImage image;
    // The read got past its link and chip checks, so the copy's column is to show what it read.
    bool replacesColumn = false;
};

// How the readers reach the chip. The device state is the program's own, not a copy: the register
// access and the transport below read its AP Buffer Mode and adapter kind too.
struct CopyReadLink {
    const DeviceState& device;
    bool bypassDisableWriteOnly = false; // BYPASS_DISABLE_WRITE_ONLY: the write-only state is left as it is
};
CopyReadLink CopyReadLinkOf(const DeviceState& device, const ConfigState& config);

// Reads the chip's register buffer (or, in AP Buffer Mode, the AP buffer view) for the rows of table
// (the burn table, as ParameterImage::FromGridColumn gives it for column 0). A 16-bit register field
// keeps its "0x%04X" text, its low byte being the data byte. Throws the conversion error at an AP buffer
// view text that is no number.
CopyRead ReadBufferImage(const CopyReadLink& link, const ParameterImage& table, const ApBufferGrid& apGrid);
// Reads one OTP bank for the rows of table: the bank the chip records when the selector shows "Auto",
// else the selector's item index as the bank code.
CopyRead ReadOtpImage(const CopyReadLink& link, const ParameterImage& table,
                      const ControlState& bankSelector);

// The same, shown in column 2 of the grid (the burn table being its column 0).
CopyLoad ReadBufferToGrid(const CopyReadLink& link, StringGridModel& grid, const ApBufferGrid& apGrid);
// The same, shown in column 3.
CopyLoad ReadOtpToGrid(const CopyReadLink& link, StringGridModel& grid, const ControlState& bankSelector);
// Refreshes the AP buffer view's values from the chip; nothing is shown, failures are logged. The last
// compare's type is forgotten (compareType 0).
void FillApBufferView(const CopyReadLink& link, ApBufferGrid& apGrid, uint8_t& compareType);
// The same, telling a caller that must not go on with a stale view where the refresh stopped.
CopyLoad LoadApBufferView(const CopyReadLink& link, ApBufferGrid& apGrid, uint8_t& compareType);

// The refusal to dump (0), compare (1) or burn (2) a read-protected chip.
struct ReadProtectVerdict {
    bool refuse = false;
    QString warning; // shown before refusing; empty when the refusal is silent
};
struct ReadProtectState {
    uint8_t icReadProtected = 0; // 1 when the chip refuses reads; other non-zero values refuse silently
    bool apBufferMode = false;   // no chip: nothing to protect
    bool apBufferCheck = false;  // AP_BUFFER_CHECK: the check is bypassed
};
ReadProtectState ReadProtectStateOf(const ParametersState& parameters, const DeviceState& device,
                                    const ConfigState& config);
ReadProtectVerdict CheckReadProtected(uint8_t kind, const ReadProtectState& state);

// The adapter set table's copy of the image: the table's data byte (at 112 + the address's low 16
// bits) of every row of table, the rows after the gap included; a row beyond the bytes has no value.
ParameterImage AdapterTableImage(const ParameterImage& table, std::span<const uint8_t> bytes);
// Reads the Quadrel's set table (the first 512 bytes on the Lite adapter) as that copy, for the rows
// of table; "Access Quadrel NG! Process Terminated." when it could not be read.
CopyRead ReadAdapterTableImage(const DeviceState& device, const ParameterImage& table);
// Shows that copy in column 4; returns the checksum text.
QString ShowAdapterTable(StringGridModel& grid, std::span<const uint8_t> table);
