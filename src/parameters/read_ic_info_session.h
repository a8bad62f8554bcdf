#pragma once

#include "base/device_operation.h"
#include "chip/chip_state.h"
#include "definitions/definitions_state.h"
#include "device/device_state.h"
#include "parameters/parameters_state.h"

// Marks Read IC Info as running for as long as it lives: the busy flag, and the settings of the lower
// layers that behave differently meanwhile (message pumping before each command, the tester path of
// the first model slot's chip detection, the Speed Curve mode combo box). Every way out restores them.
class ReadingIcInfoScope {
public:
    ReadingIcInfoScope(ParametersState& parameters, DeviceState& device, ChipState& chip,
                       DefinitionsState& definitions)
        : parameters_(parameters), device_(device), chip_(chip), definitions_(definitions),
          busy_(parameters.ReadingIcInfo), pump_(device.PumpWhileSending), tester_(chip.TesterDetectEnabled),
          combo_(definitions.EnableSpeedCurveModeCombo) {
        parameters.ReadingIcInfo = 1;
        device.PumpWhileSending = 1;
        chip.TesterDetectEnabled = 1;
        definitions.EnableSpeedCurveModeCombo = 1;
    }
    // The program's own state.
    ReadingIcInfoScope() : ReadingIcInfoScope(Parameters(), Device(), Chip(), Definitions()) {}
    ~ReadingIcInfoScope() {
        parameters_.ReadingIcInfo = busy_;
        device_.PumpWhileSending = pump_;
        chip_.TesterDetectEnabled = tester_;
        definitions_.EnableSpeedCurveModeCombo = combo_;
    }
    ReadingIcInfoScope(const ReadingIcInfoScope&) = delete;
    ReadingIcInfoScope& operator=(const ReadingIcInfoScope&) = delete;

private:
    DeviceOperation operation_;
    ParametersState& parameters_;
    DeviceState& device_;
    ChipState& chip_;
    DefinitionsState& definitions_;
    uint8_t busy_;
    uint8_t pump_;
    uint8_t tester_;
    uint8_t combo_;
};
