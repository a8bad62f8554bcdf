#pragma once

#include "base/status.h"
#include "chip/chip_probes.h"
#include "chip/otp_access.h"
#include "chip/otp_expected_image.h"
#include "device/register_access.h"
#include "parameters/parameter_image.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class StringGridModel;

// Where the model keeps its parameter banks in OTP, from the DEF records (defaults truncated toward
// zero) and the max OTP address.
struct OtpBankGeometry {
    int32_t bankMax = 0;
    int32_t bank1Code = 1; // the used-bank field's code of bank 1
    int32_t bank2Code = 0;
    int32_t startAddr = 0; // register address of the first image row
    int32_t bank1Offset = 0;
    int32_t bank2Offset = 0;
    int32_t bankLength = 0;
    REG_STRU usedBankField; // aOTPBank
    REG_STRU checksumBank1; // aTuningCheckSumBank1
    REG_STRU checksumBank2; // aTuningCheckSumBank2
    uint32_t maxOtpAddress = 0;
    int otpSize = 256; // the OTP bytes a whole-chip read covers (vOTPTotalSize)
    // The part number of the model that keeps its reload-default bit; 0 when the family has none.
    uint16_t reloadKeeperPartNumber = 0;

    // The bank number (1, 2) of a used-bank code; 0 when the code names neither bank.
    int BankOfCode(int32_t code) const;
    int32_t OffsetOfBank(int bank) const { return bank == 1 ? bank1Offset : bank2Offset; }
    // The OTP target of an image row in a bank: A - start + offset, 32 bits.
    uint32_t Target(const ImageRow& row, int bank) const;
};

// The geometry of the loaded model: its element records and the max OTP address given.
OtpBankGeometry BankGeometryFromDefinitions(uint32_t maxOtpAddress);

// The bank choice of the IC information's used-bank selector.
struct BankSelection {
    bool entryFound = false;     // the IC information has an aOTPBank entry
    bool automatic = true;       // its combo box text contains "Auto"
    bool selectorEnabled = true; // its combo box is enabled
    int itemIndex = -1;          // otherwise the chosen code
};

// The chip as the burn reaches it; the defaults go through the open adapter link and identify the chip
// with the probe settings given.
class OtpChipAccess {
public:
    explicit OtpChipAccess(const ChipProbeSettings& probes) : probes_(probes) {}
    virtual ~OtpChipAccess() = default;
    virtual ScsiStatus ReadByte(const REG_STRU& field, uint8_t* value);
    // A byte read again after a read that differed: its address is read back before the data.
    virtual ScsiStatus ReadByteAgain(const REG_STRU& field, uint8_t* value);
    virtual ScsiStatus WriteByte(const REG_STRU& field, uint8_t value);
    // A read-back that differs from the merged byte, or a merge read that differs from expectedOld, is
    // handed back in difference.
    virtual Success WriteBitField(const REG_STRU& field, uint8_t value, OtpByteDifference* difference,
                                  std::optional<uint8_t> expectedOld = std::nullopt,
                                  OtpVerifyTally* tally = nullptr);
    // OTP bytes 0..size-1 in one whole-chip read.
    virtual ScsiStatus ReadWhole(int size, std::vector<uint8_t>& bytes);
    virtual ScsiStatus SetMode(uint8_t mode);
    virtual bool IcPresent();
    virtual uint16_t PartNumber();
    // Between byte accesses on the Lite Quadrel, so that the popup blinks and the window answers.
    virtual void BetweenBytes();

    // The byte read back at the field; a read that does not hold what it must is read again, and only a
    // difference the reads after it confirm stands (JudgeOtpReadBack). Each re-read's outcome is
    // counted into tally.
    OtpReadBack ReadBack(const REG_STRU& field, const std::function<bool(uint8_t)>& holds, uint8_t& found,
                         OtpVerifyTally* tally);

    bool pumpBetweenBytes = false;

private:
    ChipProbeSettings probes_;
};

struct OtpMismatch {
    uint32_t address = 0; // OTP byte address
    uint8_t expected = 0;
    uint8_t found = 0;
};

// The step a burn ends in when a write into the chosen bank failed: bank 1 is retried as bank 2, which
// ends the burn when it cannot or bank 2 itself failed.
constexpr int kOtpBurnRetryStep = 100;

struct BurnReport {
    uint8_t result = 0; // 1 success, 0 failure
    QString text;
    int step = 0;      // the step that ended the burn (kOtpBurnRetryStep: the retry)
    int causeStep = 0; // for an end in the retry: the step that failed before it
    std::optional<OtpMismatch> mismatch;
    int bank = 0; // the bank written last, 0 before any
    bool anyOtpWrite = false;
    // The burn ended on a command the link could not carry: the bank it was writing can take the image
    // again, and no spare bank was spent on it.
    bool bankStillUsable = false;
    // What the IC information shows afterwards: the used bank ("1", "2") once its field was verified,
    // the checksum ("%X") once the checksum step began.
    std::optional<QString> usedBankText;
    std::optional<QString> checksumText;
    // Differences the verifies read again (confirmed or cleared) and pulses not sent.
    OtpVerifyTally verify;
};

// Programs the image into one OTP bank and verifies it: data and chip checks, a confirmed snapshot of the
// whole chip, bank choice from it, every byte written and read back, the used-bank field, the bank
// checksum and the reload-default bit, with the retry into bank 2, and at the end the whole chip read
// again and compared with the image computed from the snapshot. The confirmation is the caller's. The part
// number confirmed when the chip was identified decides the reload-default bit; a part number read after the
// writes that differs from it fails the burn. OTP mode is 0 again on every way out.
BurnReport BurnOtp(const ParameterImage& image, const OtpBankGeometry& geometry,
                   const BankSelection& selection, uint16_t identifiedPartNumber, OtpChipAccess& chip);
// The same for the copy in a column of otp_grid, taken as its image inside the burn: a value text that
// is no number throws the conversion error with nothing written but OTP mode 0.
BurnReport BurnOtp(const StringGridModel& grid, int column, const OtpBankGeometry& geometry,
                   const BankSelection& selection, uint16_t identifiedPartNumber, OtpChipAccess& chip);

// Whether every image row can still be programmed into the bank (1, anything else bank 2): each target
// reads 0xFF or already has every 1-bit of the new value. A failed read is told apart, so that a link
// or supply failure is not taken for a used bank. A target that reads as taken is read afresh until two
// reads in a row agree, and only a byte that then still reads as taken makes the bank taken; reads that
// never agree count as a failed read. A row without a value throws the conversion error.
enum class BankState { Writable, Taken, ReadFailed };
BankState CheckBankWritable(int bank, const ParameterImage& image, const OtpBankGeometry& geometry,
                            OtpChipAccess& chip);
// The same judged on a confirmed snapshot of the chip instead of reads: a target outside it counts as
// taken.
BankState SnapshotBankState(int bank, const ParameterImage& image, const OtpBankGeometry& geometry,
                            const ExpectedOtpImage& snapshot);
// Bank 2 is spent for good, so a choice of it that rests on the snapshot is read again first. Taken when a
// target of the bank that the snapshot finds taken still reads as taken when read afresh until two reads
// in a row agree; ReadFailed when no such target does (the fresh reads contradict the snapshot, or fail),
// so that no run of two equal misreads sends a burn into bank 2. Writable when the snapshot finds the bank
// writable.
BankState ConfirmSnapshotBankTaken(int bank, const ParameterImage& image, const OtpBankGeometry& geometry,
                                   const ExpectedOtpImage& snapshot, OtpChipAccess& chip);
// The byte at the address read afresh until two reads in a row agree (each at an address read back):
// true when it still satisfies still, false when it does not, nullopt when a read failed or the reads
// never agreed.
std::optional<bool> ReadAfreshStill(OtpChipAccess& chip, uint32_t address,
                                    const std::function<bool(uint8_t)>& still);

// The same as a yes or no: a failed read counts as not writable.
bool IsBankWritable(int bank, const ParameterImage& image, const OtpBankGeometry& geometry,
                    OtpChipAccess& chip);

// The highest OTP address a burn may write, from the low byte s of vTuningOTPBank1Offset's register
// address, the bank length, the default of aTuningCheckSumBank1 and the bank-2 offset.
uint32_t MaxOtpAddressOf(uint8_t bank1OffsetRegister, int32_t bankLength, int32_t checksumDefault,
                         int32_t bank2Offset);
// Recomputes the max OTP address from the loaded model into maxOtpAddress and logs it.
void UpdateMaxOtpAddress(uint32_t& maxOtpAddress);

// The link opens and a chip answers.
bool IsIcPresent(const ChipProbeSettings& probes);

// Puts what a burn verified into the IC information grid: the used-bank row found by its caption and
// every checksum row ("<checksum caption>:").
void ShowBurnInIcInfo(StringGridModel& icInfo, const BurnReport& report, const QString& usedBankCaption,
                      const QString& checksumCaption);

// The bank choice of the IC information's used-bank entry (the pool entry at aOTPBank's field).
BankSelection BankSelectionFromIcInfo();
