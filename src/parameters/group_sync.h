#pragma once

#include "base/status.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>

struct DeviceState;

// The parameter groups that are kept in step with the chip, in the order a refresh visits them.
enum class SyncGroup : uint8_t {
    Pwm,
    Waveform,
    Pi,
    Hall,
    FgPwmPin,
    SoftStart,
    LeadAngle,
    EqSelect,
    CurrentProtect,
    TsdProtect,
    LockControl,
    VoltageProtect,
    OthersMode,
    Tools,
    Comm0Trim,
    Comm1Trim,
    Comm2Trim,
    Comm3Trim,
};
constexpr int kSyncGroupCount = 18;

// The waveform ratio of a percentage text ("100.0" shows the point values unscaled). A text that is no
// positive number gives no usable scale, and the points are then shown unscaled.
double WaveformRatio(const QString& percentText);

// Reads the group's fields register by register into the control models: each control shows the
// field's value, red with the value as its new reference when it differs from the reference, black
// otherwise. Failed at the first failed read; the entries from it on keep what they had.
Success ReadGroupFromChip(SyncGroup group, double waveformRatio);
// The same from a 256-byte IC Buffer image; cannot fail.
void LoadGroupFromImage(SyncGroup group, std::span<const uint8_t, 256> image, double waveformRatio);
// Writes the group's VISIBLE and NORMAL fields (the lock-control group: every field but SKIP) from the
// control models into the chip, each control then coloured against its reference. Failed at the first
// failed write. A combo without a selection has no value and is skipped. The lead-angle write records
// every combo's item in MotionComboPrevIndex and writes every field, each failure logged; it fails when
// one did. EQ select, tools and the comm trims have no write and succeed at once.
Success WriteGroupToBuffer(SyncGroup group);
// The PI group and the current-protection group written alone, as the close-to-open change of the
// feedback mode writes them.
Success WritePiGroupToBuffer();
Success WriteCurrentProtectGroupToBuffer();

// Reads every group: on the Lite adapter from one IC Buffer block read (nothing is loaded when that read
// fails), otherwise register by register. Results are not reported; a failed group leaves the rest as
// it was and the next group goes on. The device state is the program's own: the transport below reads the
// same adapter kind.
void RefreshAllGroups(const DeviceState& device, double waveformRatio);
// Takes what every parameter control shows as its reference and paints it black.
void SnapshotGroupValues();

// The pool index behind a pooled group; -1 for the lead-angle and EQ-select groups.
int PoolOfSyncGroup(SyncGroup group);

// Write-through of one pool row on a user's pick: the combo's item into its field, whatever the class.
Success WritePoolRow(int poolIndex, int row);
// The row's combo shows its reference again.
void RevertPoolRow(int poolIndex, int row);
// The row's item becomes its reference, shown black.
void AcceptPoolRow(int poolIndex, int row);

// Writes the groups in turn up to the first that fails; its position, or -1 when all succeeded. The
// lead-angle group never stops the chain: its failed writes are logged and noted as failed steps.
int WriteGroupChain(std::span<const SyncGroup> groups);
