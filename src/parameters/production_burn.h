#pragma once

#include "chip/chip_probes.h"
#include "parameters/otp_burn_engine.h"
#include "parameters/production_set.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// What the production burn needs of the loaded set and the INI file.
struct ProductionBurnInput {
    QStringList addresses; // the set's ADDRESS texts, in file order
    QStringList data;      // its DATA texts
    QString icNum;         // the set's identity texts
    QString chipVersion;
    QString icCode;
    QString releaseVersion; // "0.1" skips the chip's IC code check
    QString iniPath;
    QString exeFolder; // the DEF files lie in its folder "XML/"
    uint8_t closeReadProtect = 0;
    uint8_t enableI2cAfterBurn = 0;
    bool bypassDisableWriteOnly = false; // BYPASS_DISABLE_WRITE_ONLY 1: the write-only state is left as it is
};

struct ProductionBurnHooks {
    // Each log addition as it happens, so the page shows the burn step by step.
    std::function<void(const ProductionLogEntry&)> log;
    // The tester board's 12 V switch-off at the end, when a board answers; it logs its own line.
    std::function<void()> supplyOff;
};

struct ProductionBurnResult {
    uint8_t result = 0; // 1 PASS
    QString status;     // the text of the final status line
    int step = 0;       // the step that ended the burn
    int bank = 0;       // the bank written last, 0 before any
    uint8_t modelCode = 255;
    // The chip's part number as the model check read it (a mismatch included); none when it was not read.
    std::optional<uint16_t> chipPartNumber;
    bool anyOtpWrite = false;
    // A command the link could not carry ended the burn with bank 1 still able to take the set: the verdict
    // over the failed steps says to burn the chip again.
    bool bank1StillUsable = false;
    std::vector<ProductionLogEntry> log;
    // Differences the verifies read again (confirmed or cleared) and pulses not sent.
    OtpVerifyTally verify;
};

// Where the model check found the part numbers apart: the chip's, and the INI model's it was held
// against (the model that matched the chip when the set's ICNum differed from it).
struct PartNumberFinding {
    std::optional<uint16_t> chipPart;
    QString modelPart;
    bool setAgainstModel = false;
};

// The production model check: the first INI slot 00..19 whose DEF file loads (OTP page) and that
// matches the chip, then the set's identity against that slot. Returns the check code (0 match, 1 no
// chip, 4 access, 5 DEF load, 6 chip version, 7 no file, 8 part number, 9 IC code, 10 DEF checksum); the
// element records and the burn table are those of the slot tried last. Throws the conversion error for a
// slot number text that is no number, IniFileError for an unreadable INI file.
// The chip is read through probes; icInfo is put back to its empty form on a DEF checksum error.
uint8_t CheckModelIniConsistency(const ProductionBurnInput& input, const ChipProbeSettings& probes,
                                 StringGridModel& icInfo, PartNumberFinding* finding = nullptr);
// Empties the element records the production check reloads, the IC-information entries and the value
// texts.
void ClearProductionState();
// The status text of a model check code; empty for 0.
QString ModelCheckStatusText(uint8_t code);
// "Part Number Not Match!" with the set's and the chip's part numbers, and the INI model's when the chip
// is not of it.
QString PartNumberMismatchText(const QString& setIcNum, const PartNumberFinding& finding);

// The operation's name in its verdict line.
inline constexpr char kProductionBurnOperation[] = "Production Burn";

// Burns the set into the connected chip: link, tester board, model check, bank choice, write and
// verify, used bank, checksum, read protection and I2C as the options say, with the retry into bank 2.
// Nothing is written before the set's rows were matched with the model's burn table and every target
// checked; OTP mode is 0 again on every way out. maxOtpAddress takes the highest OTP address of the
// model the check loaded, which bounds every target.
ProductionBurnResult ProductionBurn(const ProductionBurnInput& input, const ChipProbeSettings& probes,
                                    StringGridModel& icInfo, uint32_t& maxOtpAddress, OtpChipAccess& chip,
                                    const ProductionBurnHooks& hooks = {});
