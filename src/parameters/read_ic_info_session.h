#pragma once

#include "chip/chip_state.h"
#include "definitions/definitions_state.h"
#include "device/device_state.h"
#include "parameters/parameters_state.h"

// Marks Read IC Info as running for as long as it lives: the busy flag, and the settings of the lower
// layers that behave differently meanwhile (message pumping before each command, the tester path of
// the first model slot's chip detection, the Speed Curve mode combo box). Every way out restores them.
class ReadingIcInfoScope {
public:
    ReadingIcInfoScope()
        : busy_(Parameters().ReadingIcInfo), pump_(Device().PumpWhileSending),
          tester_(Chip().TesterDetectEnabled), combo_(Definitions().EnableSpeedCurveModeCombo) {
        Parameters().ReadingIcInfo = 1;
        Device().PumpWhileSending = 1;
        Chip().TesterDetectEnabled = 1;
        Definitions().EnableSpeedCurveModeCombo = 1;
    }
    ~ReadingIcInfoScope() {
        Parameters().ReadingIcInfo = busy_;
        Device().PumpWhileSending = pump_;
        Chip().TesterDetectEnabled = tester_;
        Definitions().EnableSpeedCurveModeCombo = combo_;
    }
    ReadingIcInfoScope(const ReadingIcInfoScope&) = delete;
    ReadingIcInfoScope& operator=(const ReadingIcInfoScope&) = delete;

private:
    uint8_t busy_;
    uint8_t pump_;
    uint8_t tester_;
    uint8_t combo_;
};
