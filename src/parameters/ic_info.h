#pragma once

#include "definitions/element_record.h"
#include "definitions/string_grid_model.h"

#include <QString>

#include <cstdint>

// The chip model a part-number read of 0 stands for; for it the read-protection row shows the probed
// state instead of the OTP field. A value of the family's part-number table.
constexpr uint16_t kZeroPartNumberModel = 0x4D00;

// Index 0..15 of the first IC-information pool entry whose address low byte and bit range equal the
// record's; -1 when none does.
int FindIcInfoEntry(const ElementRecord& record);

// Reads the IC information from the chip (or, in AP Buffer Mode, from the signature of the chosen
// model) into the info grid, a caption/value row per shown field in read order, and sets the pool
// combo boxes' items, visibility and the grid rows they sit over. checksumCaption is the caption of
// the checksum label, which names the bank-checksum row. Returns 1 when the information was read.
uint8_t ReadIcInfo(const StringGridModel& paramGrid, StringGridModel& infoGrid,
                   const QString& checksumCaption);

// Switches the chip interface through the adapter: mode 0 back to I2C, any other mode to the duty
// input after the test modes and the I2C interface are switched off. 1 on success.
uint8_t SetInterfaceMode(uint8_t mode);

// 0 when the connected chip is the one the signature describes, 1 on any doubt (another chip, no
// answer, a malformed signature, I2C forced through the tester board). With fill 1 a match writes the
// re-read identity into the part-name, chip-version and IC-code rows of the info grid.
uint8_t RecheckChipIdentity(const QString& signature, uint8_t fill, StringGridModel& infoGrid,
                            uint8_t allowForcing);
