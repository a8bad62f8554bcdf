#pragma once

#include "parameters/production_burn.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <vector>

// The demo model's production set as the tests hand it over: one row per row of the model's burn table,
// TUNE40..TUNE6F at 8008_0040..8008_006F, with the demo chip's identity.
constexpr int kDemoSetRows = 48;

// The set file the Production page loads: its identity, [ICOTP] with ADDRESS/DATA pairs of the values and
// the checksum over them, lines ended by CR LF. The row values of the file tests: 0x21 + 11 * row.
QList<uint8_t> DemoSetFileValues();
// checksum: the CS text, else the values' sum; dataInstead: DATA texts that stand in place of a row's value
// (the checksum still counts the value).
QByteArray DemoProductionSetFile(const QList<uint8_t>& values = DemoSetFileValues(),
                                 const QString& checksum = QString(),
                                 const QMap<int, QString>& dataInstead = {});

// The row values of the burn and production burn tests: 0x5B + 13 * row.
uint8_t DemoBurnValue(int row);
// The production burn's input for the set of those values, with the INI file and program folder of the
// session the test runs.
ProductionBurnInput DemoProductionBurnInput();
// The same for a set of other values, one per row.
ProductionBurnInput DemoProductionBurnInput(const std::vector<uint8_t>& values);
// The production burn of the input on the chip, with the session's probe settings, IC info grid and OTP size.
ProductionBurnResult BurnOnSession(const ProductionBurnInput& input, OtpChipAccess& chip,
                                   const ProductionBurnHooks& hooks);
