#pragma once

#include "definitions/string_grid_model.h"

#include "parameters/lcm_lines.h"
#include "parameters/production_set.h"
#include <QString>

#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

// Program-wide state of the parameter image and its operations (busy flags among them).
struct ParametersState {
    uint8_t ReadingIcInfo = 0;
    uint8_t LoadingSetFile = 0;
    uint8_t ReadingOtp = 0;
    uint8_t BurningOtp = 0;
    uint8_t SendingToBuffer = 0;
    uint8_t CheckingOtpBlank = 0; // the OTP blank check runs (it pumps messages after every byte)
    uint8_t IcInfoReadOnce = 0;
    uint8_t IcReadProtected = 0;
    uint8_t CompareType = 0;
    // The highest OTP address of the model's tuning area; 0 from the start of Read IC Info until the
    // defaults are written.
    uint32_t MaxOtpAddress = 0;
    // Set while Burn writes the Quadrel: the IC Buffer and IC OTP loads it presses show no messages.
    uint8_t QuietLoadFlag = 0;
    // Column 1 of otp_grid came from a setting file that loaded whole with a matching checksum, or was
    // just saved; Burn from File refuses the column while this is 0.
    uint8_t SettingFileBurnable = 0;
    // Read IC Info's AP Buffer road met a model it cannot load and asked the program to end.
    uint8_t TerminateRequested = 0;
    // The production set loaded last (its identity texts, ADDRESS and DATA lists).
    ProductionSet LoadedProductionSet;
    // The ic_info_grid row each IC-information combo box sits over; -1 where none is placed.
    std::array<int, 16> IcInfoComboRows = MakeComboRows();
    // The Quadrel's four display lines, from the last setting-file preview or chip-copy table write.
    std::array<QString, 4> LcmLines;
    // The header the preview composed the display lines from last (a setting file's, or the set's).
    LcmHeader LcmSource;
    // The OTP page's grid: the burn table in column 0 (it follows the definitions' burn table), the
    // four copies of the image in columns 1 to 4, the captions in row 0.
    std::shared_ptr<StringGridModel> otp_grid = std::make_shared<StringGridModel>(5, 30);
    // The loaded production set's identity: captions in column 0, values in column 1, rows 0 to 5.
    std::shared_ptr<StringGridModel> grid_mp_info = std::make_shared<StringGridModel>(2, 6);

private:
    static std::array<int, 16> MakeComboRows() {
        std::array<int, 16> rows{};
        rows.fill(-1);
        return rows;
    }
};

ParametersState& Parameters();
void ResetParametersState();
