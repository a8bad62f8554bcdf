#pragma once

#include "definitions/control_state.h"
#include "definitions/element_record.h"

#include <array>
#include <cstdint>
#include <vector>

// Parameter-group indexes of the control pools; 6 and 7 have none.
enum PoolGroup : uint8_t {
    kPoolPwm = 0,
    kPoolWaveform = 1,
    kPoolPi = 2,
    kPoolHall = 3,
    kPoolFgPwmPin = 4,
    kPoolSoftStart = 5,
    kPoolCurrentProtect = 8,
    kPoolTsdProtect = 9,
    kPoolLockControl = 10,
    kPoolVoltageProtect = 11,
    kPoolOthersMode = 12,
    kPoolTools = 13,
    kPoolComm0Trim = 14,
    kPoolComm1Trim = 15,
    kPoolComm2Trim = 16,
    kPoolComm3Trim = 17,
    kPoolIcInformation = 18,
};
constexpr int kPoolGroupCount = 19;
constexpr int kWaveformPointEdits = 16;
constexpr int kSpaceTestRegisterEntries = 10;

// Rows of each group's pool (0 for the groups without one).
constexpr std::array<int, kPoolGroupCount> kPoolSizes{20, 17, 7,  9,  7, 10, 0, 0, 11, 5,
                                                      5,  9,  30, 10, 4, 3,  2, 2, 16};

// One control pool: row i is Labels[i], Combos[i] (and Edits[i] for the comm trims) with Attrs[i].
struct ControlPool {
    std::vector<COMBO_ATTR> Attrs;
    std::vector<ControlState> Labels;
    std::vector<ControlState> Combos;
    std::vector<ControlState> Edits; // OTP value edits of the comm-trim pools

    int Size() const { return static_cast<int>(Attrs.size()); }
};

ControlPool MakeControlPool(int group);
bool PoolHasRows(int group);
bool IsCommTrimGroup(int group);

// The pool of a group, and the space-setting pool without controls.
ControlPool& Pool(int group);
ControlPool& SpaceTestRegisterPool();

// Tell the widgets of a row or fixed control that its state changed.
void TouchPoolRow(int group, int row);
void TouchPointEdit(int index);
void TouchFixedControl(const QString& name);
// State of a fixed control of the main window that the page builders set, by its name.
ControlState& FixedControl(const QString& name);

void EmptyPoolEntries(int group);
void HideControlPools();
void ClearComboPools();
