#pragma once

#include "base/status.h"
#include "parameters/chip_copies.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameter_image.h"

#include <QString>

#include <cstdint>

struct DeviceState;

class ApBufferGrid;

// The IC Buffer and the IC OTP are the copies that live in the chip.
constexpr bool CopyNeedsChip(uint8_t code) {
    return code == kTransferBuffer || code == kTransferOtp;
}

// The question Burn asks before it copies a blank source column (class all 0xFF or all 0x00) into the
// target; empty for a mixed column or a pair that cannot be chosen.
QString BlankDataQuestion(uint8_t source, uint8_t target, ColumnClass cls);

// What a write of one copy into the chip's register buffer did.
struct BufferBurn {
    Success result = Success::Failed;
    QString message;  // the first failure's text
    uint16_t sum = 0; // of the bytes written
};

// The Lite adapter: the image's bytes merged into one 256-byte block read, written back in one block and
// verified by one read-back; each byte that did not stick is logged ("Different, Index=..."). A failed
// first read (outside AP Buffer Mode) writes nothing: its zeroed block would clear every register no
// row covers. A failed write or read-back fails the transfer, since nothing then shows the chip took it.
// Rows without a value are left out.
BufferBurn BurnImageToChipBufferLite(const DeviceState& device, const ParameterImage& image);

// The full adapter: each row with a value written into its field and read back; column 2 of the grid
// shows each read-back ("0x%02X", a 16-bit field "0x%04X"). The first failure decides the outcome, and
// the later rows are still written. Rows without a value are left out.
BufferBurn BurnImageToChipBufferFull(const ParameterImage& image, StringGridModel& grid);

// Copies the AP buffer view's values into column 2 from row 1: every image row, or up to the first row
// whose view value is empty once trimmed.
void CopyViewIntoBufferColumn(StringGridModel& grid, const ApBufferGrid& view, bool stopAtEmptyView);
// The first row from fromRow on, before the first empty view value, whose view value differs from the
// text of column 2; -1 when none does.
int NextViewMismatch(const StringGridModel& grid, const ApBufferGrid& view, int fromRow);

// Reads the Quadrel's set table and shows it in column 4; the checksum text on success, the
// "Access Quadrel NG! Process Terminated." text when the table could not be read (the column then stays
// as it was, since a zeroed buffer would pass for the adapter's data).
CopyLoad LoadAdapterTableToGrid(const DeviceState& device, StringGridModel& grid);

// What Compare found for the copies checked on the two panels.
struct CompareOutcome {
    uint8_t compareType = 0;
    QString warning; // shown as a warning box when not empty
    bool repaint = false;
    // The checksum texts of the copies that were read afresh (empty: the edit keeps its text).
    QString bufferChecksum;
    QString otpChecksum;
    QString quadrelChecksum;
};

// Loads the involved chip and adapter copies into the grid in the order File, IC Buffer, IC OTP,
// Quadrel and names the compared pair. A copy whose read fails ends the comparison with the reader's
// text and no pair named, so that the grid never paints stale or zeroed data as a difference. The chip
// presence and read-protection refusals are the caller's.
CompareOutcome CompareCopies(const CopyReadLink& link, StringGridModel& grid, ApBufferGrid& view,
                             uint8_t source, uint8_t target);
