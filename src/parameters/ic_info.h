#pragma once

#include "chip/chip_probes.h"
#include "definitions/element_record.h"
#include "definitions/string_grid_model.h"

#include <QString>

#include <array>
#include <cstdint>

struct ChipState;
struct ConfigState;
struct DefinitionsState;
struct DeviceState;
struct ParametersState;

// The chip model a part-number read of 0 stands for; for it the read-protection row shows the probed
// state instead of the OTP field. A value of the family's part-number table.
constexpr uint16_t kZeroPartNumberModel = 0x4D00;

// Index 0..15 of the first IC-information pool entry whose address low byte and bit range equal the
// record's; -1 when none does.
int FindIcInfoEntry(const ElementRecord& record);

// What the IC information read shows besides the chip's fields; none of it changes while it runs.
struct IcInfoSettings {
    bool apBufferCheck = false; // AP_BUFFER_CHECK 1: the chip version and IC code rows are shown
    QString alias;              // the model's alias, shown as the part name when it has one
    QString newModelSignature;  // AP Buffer Mode: the chosen model's signature gives the identity rows
    QString defReleaseDate;     // the "DEF XML" row, when not empty
    QString regXmlReleaseDate;  // the "REG XML" row, when not empty
};
IcInfoSettings IcInfoSettingsOf(const ConfigState& config, const ChipState& chip,
                                const DefinitionsState& definitions);

// The state the read follows and updates.
struct IcInfoState {
    // The chip probes' settings; their AP Buffer Mode is the program's own, not a copy, since the
    // register access below reads it too.
    ChipProbeSettings probes;
    // Set from the read-protect field; the zero part number's model shows the probed value instead.
    uint8_t& icReadProtected;
    // The info grid row each IC-information combo box sits over; -1 when hidden.
    std::array<int, 16>& icInfoComboRows;
};
IcInfoState IcInfoStateOf(const ConfigState& config, const DeviceState& device, const ChipState& chip,
                          ParametersState& parameters);

// Reads the IC information from the chip (or, in AP Buffer Mode, from the signature of the chosen
// model) into the info grid, a caption/value row per shown field in read order, and sets the pool
// combo boxes' items, visibility and the grid rows they sit over. checksumCaption is the caption of
// the checksum label, which names the bank-checksum row. Returns 1 when the information was read.
uint8_t ReadIcInfo(const StringGridModel& paramGrid, StringGridModel& infoGrid,
                   const QString& checksumCaption, const IcInfoSettings& settings, const IcInfoState& state);

// Switches the chip interface through the adapter: mode 0 back to I2C, any other mode to the duty
// input after the test modes and the I2C interface are switched off. 1 on success. The device state
// is the program's own: the transport below reads the same adapter kind.
uint8_t SetInterfaceMode(const DeviceState& device, uint8_t mode);

// What the quick check of the connected chip found.
enum class ChipRecheck : uint8_t {
    Same, // a read of the identity gave the chip the signature describes
    // Reads in a row agreed on another identity (another chip, or none answering), no usable signature,
    // or I2C forced through the tester board
    Other,
    // A command the check depends on kept failing when sent again, or the reads neither gave the chip
    // before nor agreed on another (the failed step is noted): nothing tells this chip from another, and
    // nothing may be written to it as if it were new.
    Unread,
};

// Whether the connected chip is the one the signature describes. With fill 1 a match writes the re-read
// identity into the part-name (the model's alias when it has one), chip-version and IC-code rows of the
// info grid. testerBoardSeen: whether the tester board answered earlier in the run, set when it answers
// here; a status read of a board seen before that fails is sent again.
ChipRecheck RecheckChipIdentity(const DeviceState& device, const ChipProbeSettings& probes,
                                const QString& signature, uint8_t fill, StringGridModel& infoGrid,
                                uint8_t allowForcing, const QString& alias, bool& testerBoardSeen);
