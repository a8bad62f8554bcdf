#include "parameters/otp_burn_engine.h"

#include "base/message_pump.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/text_utils.h"
#include "base/uninterruptible_operation.h"
#include "chip/chip_probes.h"
#include "chip/otp_access.h"
#include "chip/otp_whole_chip.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/string_grid_model.h"
#include "device/adapter_discovery.h"
#include "device/vendor_commands.h"

#include <functional>

namespace {
constexpr uint8_t kOtpModeIdle = 0;
constexpr uint8_t kOtpModeBankTest = 5;
constexpr uint8_t kOtpModeWrite = 6;
const char kReadFailText[] = "Read OTP Fail!";
const char kPartNumberFailText[] = "Read Part Number Fail!";

int32_t Trunc(const REG_STRU& record) {
    return CheckedToInt32(record.value).value_or(0);
}

// A whole OTP byte at an address, as the burn writes and reads it.
REG_STRU OtpByteField(uint32_t address) {
    return RegisterField(address, 1, 0, 7);
}

QString BankWriteFailText(int bank) {
    return bank == 1 ? MessageText("btn_burn_to_otp_wr_bank1_fail", "Bank 1 Write Failed.")
                     : MessageText("btn_burn_to_otp_wr_bank2_fail", "Bank 2 Write Failed.");
}

QString Format(const QString& format, const QByteArray& argument) {
    return QString::asprintf(format.toUtf8().constData(), argument.constData());
}

// A byte that reads b can still be programmed to v: blank, or every 1-bit of v still 1.
bool TakesValue(uint8_t b, uint8_t v) {
    return b == 0xFF || (v & b) == v;
}

// The used-bank code the automatic choice gives the first writable bank b: the codes count down from 2
// (bank 1 is 1, bank 2 is 0), whatever the DEF names bank 2's code.
int32_t AutomaticBankCode(int bank) {
    return 2 - bank;
}

// One pass of the burn: the step machine's state between steps.
class BurnRun {
public:
    BurnRun(const OtpBankGeometry& geometry, const BankSelection& selection, uint16_t identifiedPartNumber,
            OtpChipAccess& chip)
        : g_(geometry), selection_(selection), identifiedPart_(identifiedPartNumber), chip_(chip) {}

    // takeImage gives the image to burn; it runs inside the burn, so that its conversion error too
    // leaves OTP mode 0.
    BurnReport Run(const std::function<ParameterImage()>& takeImage) {
        const UninterruptibleOperation burning;
        {
            // OTP mode 0 on every way out, a conversion error included.
            OtpModeGuard mode(
                [] {}, [this] { LogIfFailed(chip_.SetMode(kOtpModeIdle), FailedStep(Step::SetOtpMode, 0)); });
            image_ = takeImage();
            Burn();
        }
        // The adapter went away or came anew during the burn, even after its last verify (the OTP mode set
        // back to 0 found the link gone, which is only logged): the chip in the socket may be another one,
        // so no OK holds for it.
        if (report_.result == 1 && AdapterChangedInOperation())
            Fail(report_.step, kReadFailText);
        if (report_.result != 1) {
            LogLine(
                QString::asprintf("Burn OTP Fail, Step=%d", report_.step) +
                (report_.causeStep ? QString::asprintf(", After Step=%d", report_.causeStep) : QString()) +
                ": " + report_.text);
        }
        return report_;
    }

private:
    ParameterImage image_;
    const OtpBankGeometry& g_;
    const BankSelection& selection_;
    const uint16_t identifiedPart_;
    OtpChipAccess& chip_;
    BurnReport report_;
    // What the chip must hold at the end: the confirmed snapshot with every write the burn means.
    ExpectedOtpImage expected_;
    int32_t code_ = 0;
    uint16_t sum_ = 0;
    bool partNumberFailed_ = false;
    // A write or read-back the link could not carry (every send failed): the chip showed nothing wrong.
    bool linkFailed_ = false;

    void Fail(int step, const QString& text) {
        report_.result = 0;
        report_.step = step;
        report_.text = text;
    }

    void Burn() {
        if (!CheckData() || !CheckChip() || !TakeSnapshot() || !ChooseBank() || !ApplyUsedBank())
            return;
        int bank = g_.BankOfCode(code_);
        // Steps 5 to 8 into the chosen bank; a failure there retries once into bank 2.
        while (true) {
            if (!CheckTargets(bank))
                return;
            const int failed = WriteBank(bank);
            if (failed == 0) {
                VerifyWholeChip();
                return;
            }
            // A part number read that disagrees is no fault of the bank: the burn ends with it.
            if (partNumberFailed_)
                return;
            report_.causeStep = failed;
            // A chip that stopped answering failed the bank through its reads: bank 1 would read as taken
            // and the spare bank be spent on a chip that cannot take it.
            if (!chip_.IcPresent()) {
                Fail(kOtpBurnRetryStep, kReadFailText);
                return;
            }
            // The spare bank only for what the chip shows: a command the link could not carry leaves the
            // bank it was writing able to take the image again.
            if (linkFailed_) {
                report_.bankStillUsable = true;
                Fail(failed,
                     BankWriteFailText(bank) + " " +
                         MessageText("msg_burn_link_fail_bank_usable",
                                     "The adapter did not carry a command; bank %1 can still take the "
                                     "image. Check the adapter, then burn again.")
                             .arg(bank));
                return;
            }
            if (bank != 1) {
                Fail(kOtpBurnRetryStep, MessageText("btn_burn_to_otp_wr_bank2_fail", "Bank 2 Write Failed."));
                return;
            }
            LogIfFailed(chip_.SetMode(kOtpModeBankTest), FailedStep(Step::SetOtpMode, 5));
            const BankState bank1 = CheckBankWritable(1, image_, g_, chip_);
            if (bank1 == BankState::ReadFailed) {
                Fail(kOtpBurnRetryStep, kReadFailText);
                return;
            }
            if (bank1 == BankState::Writable) {
                Fail(kOtpBurnRetryStep, MessageText("btn_burn_to_otp_wr_bank1_fail", "Bank 1 Write Failed."));
                return;
            }
            // Bank 2 must take the whole image before its first byte is written, or it too would be
            // left half programmed; nothing has written it since the snapshot.
            const BankState bank2 = SnapshotBankState(2, image_, g_, expected_);
            if (bank2 != BankState::Writable) {
                Fail(kOtpBurnRetryStep,
                     bank2 == BankState::ReadFailed
                         ? kReadFailText
                         : MessageText("btn_burn_to_otp_wr_bank2_fail", "Bank 2 Write Failed."));
                return;
            }
            code_ = g_.bank2Code;
            bank = 2;
            // Bank 1 is left half written for good; the chip loads the bank its used-bank field names.
            for (const ImageRow& row : image_.rows)
                expected_.Release(g_.Target(row, 1));
            expected_.Release(g_.checksumBank1.address);
        }
    }

    // Step 3 begins with the whole chip read until two reads agree: the bank choice, the merges of the
    // bit fields and the final verify all take what the chip held from this.
    bool TakeSnapshot() {
        LogIfFailed(chip_.SetMode(kOtpModeBankTest), FailedStep(Step::SetOtpMode, 5));
        std::vector<uint8_t> snapshot;
        const OtpSnapshotState state = ReadOtpSnapshot(
            [this](std::vector<uint8_t>& bytes) { return chip_.ReadWhole(g_.otpSize, bytes); }, snapshot);
        chip_.BetweenBytes();
        if (state != OtpSnapshotState::Taken) {
            Fail(3, kReadFailText);
            return false;
        }
        expected_ = ExpectedOtpImage(std::move(snapshot));
        return true;
    }

    // Step 9: the whole chip read after the last write must be the image computed before the first.
    void VerifyWholeChip() {
        OtpByteDifference d;
        const WholeOtpVerify verify =
            VerifyWholeOtp([this](std::vector<uint8_t>& bytes) { return chip_.ReadWhole(g_.otpSize, bytes); },
                           expected_, &d, &report_.verify,
                           [this](uint32_t address, uint8_t* byte) {
                               return chip_.ReadByteAgain(OtpByteField(address), byte);
                           });
        if (verify == WholeOtpVerify::ReadFailed) {
            Fail(9, kReadFailText);
            return;
        }
        if (verify == WholeOtpVerify::Different) {
            if (!report_.mismatch)
                report_.mismatch = OtpMismatch{d.address, d.expected, d.found};
            Fail(9, OtpDifferenceText(d));
            return;
        }
        report_.result = 1;
        report_.step = 9;
        report_.text = "Write OTP OK!";
    }

    // Step 1: every row with a spec has a value, also below a gap, before anything reaches the chip.
    bool CheckData() {
        for (const auto* rows : {&image_.rows, &image_.rowsAfterGap}) {
            for (const ImageRow& row : *rows) {
                if (!row.value) {
                    Fail(1, Format(MessageText("msg_burn_to_otp_no_avail_data",
                                               "%s, No Available Data To Write!"),
                                   row.spec.toUtf8()));
                    return false;
                }
            }
        }
        return true;
    }

    bool CheckChip() {
        if (!chip_.IcPresent()) {
            Fail(2, MessageText("load_set_no_ic", "No IC Found!"));
            return false;
        }
        return true;
    }

    // Step 3.
    bool ChooseBank() {
        if (!selection_.entryFound) {
            Fail(3, QString::asprintf("Read IC Index NG(%d)! Process Terminated.", 3));
            return false;
        }
        if (!selection_.automatic) {
            code_ = selection_.itemIndex;
            return true;
        }
        for (int b = 1; b <= g_.bankMax; ++b) {
            if (SnapshotBankState(b, image_, g_, expected_) != BankState::Writable)
                continue;
            // Bank 1 taken on the snapshot alone would spend the spare bank on two equal misreads.
            if (b == 2 && ConfirmSnapshotBankTaken(1, image_, g_, expected_, chip_) != BankState::Taken) {
                Fail(3, kReadFailText);
                return false;
            }
            code_ = AutomaticBankCode(b);
            return true;
        }
        Fail(3,
             selection_.selectorEnabled
                 ? QString(
                       "No Available Bank, If You Still Want To Use This Chip, Please Manual Select A Bank "
                       "Number.")
                 : NoBankText());
        return false;
    }

    static QString NoBankText() {
        return MessageText("btn_burn_to_otp_no_avail_bank", "No Available Bank, All Banks Are Used!");
    }

    // Step 4: the used-bank field only moves toward bank 2, so a lower code there wins.
    bool ApplyUsedBank() {
        const uint8_t byte = expected_.At(g_.usedBankField.address);
        const uint8_t field = GetBitField8(g_.usedBankField, &byte);
        const bool lowered = field < static_cast<uint8_t>(code_);
        if (lowered)
            code_ = field;
        // The used-bank field that moves the burn into bank 2 must still say so when read afresh.
        if (lowered && g_.BankOfCode(code_) == 2 &&
            ReadAfreshStill(chip_, g_.usedBankField.address, [this, field](uint8_t b) {
                return GetBitField8(g_.usedBankField, &b) == field;
            }) != std::optional<bool>(true)) {
            Fail(4, kReadFailText);
            return false;
        }
        if (g_.BankOfCode(code_) == 0) {
            Fail(4, QString::asprintf("Bank code %d names no bank.", code_));
            return false;
        }
        // A bank taken because of the field, or chosen by hand, was never tested: it gets the same check
        // as the automatic choice before anything is written.
        if ((lowered || !selection_.automatic) &&
            SnapshotBankState(g_.BankOfCode(code_), image_, g_, expected_) != BankState::Writable) {
            const int automatic = AutomaticBank();
            // A bank chosen by hand that cannot take the image is no sign that every bank is used.
            if (!selection_.automatic && automatic != 0) {
                Fail(4, QString::asprintf("Bank %d cannot take the image; Auto would use bank %d.",
                                          g_.BankOfCode(code_), automatic));
            } else {
                Fail(4, NoBankText());
            }
            return false;
        }
        return true;
    }

    // The bank the automatic choice would burn on this chip, 0 when it would find none: the first bank
    // that takes the image, or the one the used-bank field has moved on to when that takes it.
    int AutomaticBank() const {
        for (int b = 1; b <= g_.bankMax; ++b) {
            if (SnapshotBankState(b, image_, g_, expected_) != BankState::Writable)
                continue;
            int32_t code = AutomaticBankCode(b);
            const uint8_t byte = expected_.At(g_.usedBankField.address);
            const uint8_t field = GetBitField8(g_.usedBankField, &byte);
            if (field < static_cast<uint8_t>(code))
                code = field;
            const int bank = g_.BankOfCode(code);
            if (bank == 0 || SnapshotBankState(bank, image_, g_, expected_) != BankState::Writable)
                return 0;
            return bank;
        }
        return 0;
    }

    // Every target of the bank lies within the max OTP address, checked before the bank's first byte.
    bool CheckTargets(int bank) {
        for (const ImageRow& row : image_.rows) {
            const uint32_t target = g_.Target(row, bank);
            if ((target & 0xFF) > (g_.maxOtpAddress & 0xFF)) {
                Fail(5, QString::asprintf("Write OTP Address Over Range![0x%X]", target));
                return false;
            }
        }
        return true;
    }

    // Steps 5 to 8; the failing step, 0 when all passed.
    int WriteBank(int bank) {
        report_.bank = bank;
        LogIfFailed(chip_.SetMode(kOtpModeWrite), FailedStep(Step::SetOtpMode, 6));
        sum_ = 0;
        for (size_t i = 0; i < image_.rows.size(); ++i) {
            const uint32_t target = g_.Target(image_.rows[i], bank);
            const uint8_t v = *image_.rows[i].value;
            sum_ = static_cast<uint16_t>(sum_ + v);
            expected_.ProgramByte(target, v);
            if (!WriteAndVerify(OtpByteField(target), v, "Write OTP Fail", "Read OTP Fail"))
                return 5;
        }
        if (!WriteUsedBank(bank))
            return 6;
        if (!WriteChecksum(bank))
            return 7;
        if (!ClearReloadDefault())
            return 8;
        return 0;
    }

    bool WriteAndVerify(const REG_STRU& field, uint8_t v, const QString& writeFail, const QString& readFail) {
        report_.anyOtpWrite = true;
        if (!IsGood(chip_.WriteByte(field, v))) {
            LogLine(writeFail);
            linkFailed_ = true;
            return false;
        }
        chip_.BetweenBytes();
        uint8_t found = 0;
        const OtpReadBack back = ReadBack(
            field, [v](uint8_t b) { return b == v; }, found);
        if (back == OtpReadBack::ReadFailed) {
            LogLine(readFail);
            linkFailed_ = true;
            return false;
        }
        chip_.BetweenBytes();
        if (back == OtpReadBack::Differs) {
            Mismatch(field.address & 0xFF, v, found);
            return false;
        }
        return true;
    }

    OtpReadBack ReadBack(const REG_STRU& field, const std::function<bool(uint8_t)>& holds, uint8_t& found) {
        return chip_.ReadBack(field, holds, found, &report_.verify);
    }

    void Mismatch(uint32_t address, uint8_t expected, uint8_t found) {
        if (!report_.mismatch)
            report_.mismatch = OtpMismatch{address, expected, found};
        LogLine(OtpDifferenceText(OtpByteDifference{address, expected, found}));
    }

    // Step 6.
    bool WriteUsedBank(int bank) {
        const uint8_t v = static_cast<uint8_t>(bank == 1 ? g_.bank1Code : g_.bank2Code);
        report_.anyOtpWrite = true;
        OtpByteDifference difference;
        const uint8_t old = expected_.At(g_.usedBankField.address);
        expected_.ProgramField(g_.usedBankField, v);
        // Bank 1's code on a chip that holds it (a fresh chip) gets no pulse: it would change no bit, and a
        // data bit flipped on its way would program one outside the field for good.
        if (GetBitField8(g_.usedBankField, &old) == v && PulseChangesNoBit(g_.usedBankField, v))
            ++report_.verify.pulsesSkipped;
        else if (!IsGood(chip_.WriteBitField(g_.usedBankField, v, &difference, old, &report_.verify))) {
            LogLine("Update Used Bank - Write OTP Fail");
            if (difference.expected != difference.found)
                Mismatch(difference.address, difference.expected, difference.found);
            return false;
        }
        uint8_t back = 0;
        const OtpReadBack read = ReadBack(
            g_.usedBankField, [this, v](uint8_t b) { return GetBitField8(g_.usedBankField, &b) == v; }, back);
        if (read == OtpReadBack::ReadFailed) {
            LogLine("Update Used Bank - Read OTP Fail");
            linkFailed_ = true;
            return false;
        }
        const uint8_t field = GetBitField8(g_.usedBankField, &back);
        if (read == OtpReadBack::Differs) {
            LogLine(QString::asprintf("Verify - Used Bank Fail OTP = %X,Source = %X", back, v));
            Mismatch(g_.usedBankField.address & 0xFF,
                     static_cast<uint8_t>((back & ~BitFieldMask8(g_.usedBankField)) |
                                          ((v << g_.usedBankField.lsb) & BitFieldMask8(g_.usedBankField))),
                     back);
            return false;
        }
        const int shown = g_.BankOfCode(field);
        if (shown != 0)
            report_.usedBankText = QString::number(shown);
        return true;
    }

    // Step 7.
    bool WriteChecksum(int bank) {
        const uint8_t cs = static_cast<uint8_t>(sum_ & 0xFF);
        report_.checksumText = QString::asprintf("%X", cs);
        const REG_STRU field = OtpByteField((bank == 1 ? g_.checksumBank1 : g_.checksumBank2).address);
        report_.anyOtpWrite = true;
        expected_.ProgramByte(field.address, cs);
        if (!IsGood(chip_.WriteByte(field, cs))) {
            LogLine("Update CheckSum - Write OTP Fail!");
            linkFailed_ = true;
            return false;
        }
        uint8_t back = 0;
        const OtpReadBack read = ReadBack(
            field, [cs](uint8_t b) { return b == cs; }, back);
        if (read == OtpReadBack::ReadFailed) {
            LogLine("Verify - Read CheckSum Fail!");
            linkFailed_ = true;
            return false;
        }
        if (read == OtpReadBack::Differs) {
            const QString slot = MessageText("btn_burn_to_otp_verify_checksum_fail", QString());
            if (slot.isEmpty())
                LogLine(QString::asprintf("Verify - CheckSum Fail OTP = %X,Source = %X", back, cs));
            Mismatch(field.address & 0xFF, cs, back);
            return false;
        }
        return true;
    }

    // Step 8: OTP byte 0 bit 0 cleared, so that the chip loads its tuning bank at power-on; read back,
    // since a bit that stayed set would leave the chip on its defaults after a burn reported good. The
    // part number confirmed at identification decides: one faulted read here must not skip the clear.
    bool ClearReloadDefault() {
        if (identifiedPart_ == 0 ||
            (g_.reloadKeeperPartNumber != 0 && identifiedPart_ == g_.reloadKeeperPartNumber))
            return true;
        const uint16_t partNumber = chip_.PartNumber();
        if (partNumber != identifiedPart_) {
            LogLine(QString::asprintf("Verify - Part Number Read %04X, Identified %04X", partNumber,
                                      identifiedPart_));
            Fail(8, kPartNumberFailText);
            partNumberFailed_ = true;
            return false;
        }
        const REG_STRU bit = RegisterField(kChipRegisterBase, 1, 0, 0);
        report_.anyOtpWrite = true;
        OtpByteDifference difference;
        const uint8_t old = expected_.At(0);
        expected_.ProgramField(bit, 0);
        if (!IsGood(chip_.WriteBitField(bit, 0, &difference, old, &report_.verify))) {
            LogLine("skip reload default clear Fail");
            if (difference.expected != difference.found)
                Mismatch(difference.address, difference.expected, difference.found);
            return false;
        }
        uint8_t back = 0;
        const OtpReadBack read = ReadBack(
            OtpByteField(kChipRegisterBase), [](uint8_t b) { return (b & 0x01) == 0; }, back);
        if (read == OtpReadBack::ReadFailed) {
            LogLine("Verify - Reload Default Read OTP Fail");
            linkFailed_ = true;
            return false;
        }
        if (read == OtpReadBack::Differs) {
            LogLine(QString::asprintf("Verify - Reload Default Bit Fail OTP = %X", back));
            Mismatch(0, static_cast<uint8_t>(back & 0xFE), back);
            return false;
        }
        return true;
    }
};
} // namespace

int OtpBankGeometry::BankOfCode(int32_t code) const {
    if (code == bank1Code)
        return 1;
    if (code == bank2Code)
        return 2;
    return 0;
}

uint32_t OtpBankGeometry::Target(const ImageRow& row, int bank) const {
    return row.address - static_cast<uint32_t>(startAddr) + static_cast<uint32_t>(OffsetOfBank(bank));
}

OtpBankGeometry BankGeometryFromDefinitions(uint32_t maxOtpAddress) {
    OtpBankGeometry g;
    g.bankMax = Trunc(Element("vOTPBankMax"));
    g.bank1Code = Trunc(Element("vOTPBank1"));
    g.bank2Code = Trunc(Element("vOTPBank2"));
    g.startAddr = Trunc(Element("vTuningOTPStartAddr"));
    g.bank1Offset = Trunc(Element("vTuningOTPBank1Offset"));
    g.bank2Offset = Trunc(Element("vTuningOTPBank2Offset"));
    g.bankLength = Trunc(Element("vTuningOTPBankLength"));
    g.usedBankField = Element("aOTPBank");
    g.checksumBank1 = Element("aTuningCheckSumBank1");
    g.checksumBank2 = Element("aTuningCheckSumBank2");
    g.maxOtpAddress = maxOtpAddress;
    g.otpSize = OtpTotalSize();
    return g;
}

ScsiStatus OtpChipAccess::ReadByte(const REG_STRU& field, uint8_t* value) {
    return ReadOtpByte(field, value);
}

ScsiStatus OtpChipAccess::WriteByte(const REG_STRU& field, uint8_t value) {
    return WriteOtpByteAtConfirmedAddress(field, value);
}

ScsiStatus OtpChipAccess::ReadByteAgain(const REG_STRU& field, uint8_t* value) {
    return ReadOtpByteAtConfirmedAddress(field, value);
}

OtpReadBack OtpChipAccess::ReadBack(const REG_STRU& field, const std::function<bool(uint8_t)>& holds,
                                    uint8_t& found, OtpVerifyTally* tally) {
    uint8_t back = 0;
    if (!IsGood(ReadByte(field, &back)))
        return OtpReadBack::ReadFailed;
    return JudgeOtpReadBack(
        field.address, back, [this, &field](uint8_t* byte) { return ReadByteAgain(field, byte); }, holds,
        found, tally);
}

Success OtpChipAccess::WriteBitField(const REG_STRU& field, uint8_t value, OtpByteDifference* difference,
                                     std::optional<uint8_t> expectedOld, OtpVerifyTally* tally) {
    return WriteOtpBitField(field, value, difference, expectedOld, tally);
}

ScsiStatus OtpChipAccess::ReadWhole(int size, std::vector<uint8_t>& bytes) {
    return ReadWholeOtp(size, bytes);
}

ScsiStatus OtpChipAccess::SetMode(uint8_t mode) {
    return SetOtpMode(mode);
}

bool OtpChipAccess::IcPresent() {
    return IsIcPresent(probes_);
}

uint16_t OtpChipAccess::PartNumber() {
    return ReadPartNumber(probes_);
}

void OtpChipAccess::BetweenBytes() {
    if (pumpBetweenBytes)
        PumpMessages();
}

BurnReport BurnOtp(const ParameterImage& image, const OtpBankGeometry& geometry,
                   const BankSelection& selection, uint16_t identifiedPartNumber, OtpChipAccess& chip) {
    BurnRun run(geometry, selection, identifiedPartNumber, chip);
    return run.Run([&image] { return image; });
}

BurnReport BurnOtp(const StringGridModel& grid, int column, const OtpBankGeometry& geometry,
                   const BankSelection& selection, uint16_t identifiedPartNumber, OtpChipAccess& chip) {
    BurnRun run(geometry, selection, identifiedPartNumber, chip);
    return run.Run([&grid, column] { return ParameterImage::FromGridColumn(grid, column); });
}

namespace {
// A bank byte found unable to take its value, read afresh until two reads agree: taken when they agree
// it cannot, a failed read when they never agree, nothing when it can take it after all.
std::optional<BankState> TakenWhenReadAfresh(OtpChipAccess& chip, uint32_t target, uint8_t value) {
    const std::optional<bool> taken =
        ReadAfreshStill(chip, target, [value](uint8_t fresh) { return !TakesValue(fresh, value); });
    if (!taken)
        return BankState::ReadFailed;
    if (*taken)
        return BankState::Taken;
    return std::nullopt;
}
} // namespace

BankState CheckBankWritable(int bank, const ParameterImage& image, const OtpBankGeometry& geometry,
                            OtpChipAccess& chip) {
    const int which = bank == 1 ? 1 : 2;
    for (const ImageRow& row : image.rows) {
        chip.BetweenBytes();
        // A row without a value has no byte to hold the bank against.
        if (!row.value)
            throw ConversionError(QString());
        const uint8_t v = *row.value;
        uint8_t b = 0;
        const uint32_t target = geometry.Target(row, which);
        if (!IsGood(chip.ReadByte(OtpByteField(target), &b)))
            return BankState::ReadFailed;
        if (TakesValue(b, v))
            continue;
        // One read that finds the bank taken is read afresh: a misread must not spend the spare bank.
        if (const std::optional<BankState> state = TakenWhenReadAfresh(chip, target, v))
            return *state;
    }
    return BankState::Writable;
}

std::optional<bool> ReadAfreshStill(OtpChipAccess& chip, uint32_t address,
                                    const std::function<bool(uint8_t)>& still) {
    const REG_STRU field = OtpByteField(address);
    uint8_t agreed = 0;
    if (ReadOtpUntilAgreed(
            address, [&chip, &field](uint8_t* byte) { return chip.ReadByteAgain(field, byte); }, std::nullopt,
            agreed) != OtpAgreement::Agreed)
        return std::nullopt;
    return still(agreed);
}

BankState ConfirmSnapshotBankTaken(int bank, const ParameterImage& image, const OtpBankGeometry& geometry,
                                   const ExpectedOtpImage& snapshot, OtpChipAccess& chip) {
    const int which = bank == 1 ? 1 : 2;
    bool found = false;
    for (const ImageRow& row : image.rows) {
        if (!row.value)
            throw ConversionError(QString());
        const uint32_t target = geometry.Target(row, which);
        const uint8_t v = *row.value;
        if (!snapshot.Holds(target))
            return BankState::Taken;
        if (TakesValue(snapshot.At(target), v))
            continue;
        found = true;
        chip.BetweenBytes();
        if (const std::optional<BankState> state = TakenWhenReadAfresh(chip, target, v))
            return *state;
    }
    if (found) {
        LogLine(QString::asprintf("Bank %d Not Taken When Read Again", which));
        return BankState::ReadFailed;
    }
    return BankState::Writable;
}

BankState SnapshotBankState(int bank, const ParameterImage& image, const OtpBankGeometry& geometry,
                            const ExpectedOtpImage& snapshot) {
    const int which = bank == 1 ? 1 : 2;
    for (const ImageRow& row : image.rows) {
        if (!row.value)
            throw ConversionError(QString());
        const uint32_t target = geometry.Target(row, which);
        if (!snapshot.Holds(target))
            return BankState::Taken;
        if (!TakesValue(snapshot.At(target), *row.value))
            return BankState::Taken;
    }
    return BankState::Writable;
}

bool IsBankWritable(int bank, const ParameterImage& image, const OtpBankGeometry& geometry,
                    OtpChipAccess& chip) {
    return CheckBankWritable(bank, image, geometry, chip) == BankState::Writable;
}

uint32_t MaxOtpAddressOf(uint8_t bank1OffsetRegister, int32_t bankLength, int32_t checksumDefault,
                         int32_t bank2Offset) {
    const uint8_t s = bank1OffsetRegister;
    const uint8_t e = static_cast<uint8_t>(s + bankLength);
    const uint8_t c = static_cast<uint8_t>(checksumDefault);
    uint32_t max = static_cast<uint32_t>(bank2Offset) + static_cast<uint32_t>(bankLength);
    if (s < c && c < e)
        max += 1;
    return max;
}

void UpdateMaxOtpAddress(uint32_t& maxOtpAddress) {
    maxOtpAddress =
        MaxOtpAddressOf(static_cast<uint8_t>(Element("vTuningOTPBank1Offset").address),
                        Trunc(Element("vTuningOTPBankLength")), Trunc(Element("aTuningCheckSumBank1")),
                        Trunc(Element("vTuningOTPBank2Offset")));
    LogLine(QString::asprintf("Update Max OTP Address %Xh", maxOtpAddress));
}

bool IsIcPresent(const ChipProbeSettings& probes) {
    if (!IsGood(InitAdapterLink()))
        return false;
    return DetectChip(probes, 0, 0) != 0;
}

void ShowBurnInIcInfo(StringGridModel& icInfo, const BurnReport& report, const QString& usedBankCaption,
                      const QString& checksumCaption) {
    for (int row = 0; row < icInfo.RowCount(); ++row) {
        const QString caption = icInfo.Cell(0, row);
        if (report.usedBankText && !usedBankCaption.isEmpty() && caption == usedBankCaption)
            icInfo.SetCell(1, row, *report.usedBankText);
        if (report.checksumText && caption == checksumCaption + ":")
            icInfo.SetCell(1, row, *report.checksumText);
    }
}

BankSelection BankSelectionFromIcInfo() {
    BankSelection selection;
    const REG_STRU& field = Element("aOTPBank");
    if (field.address == 0)
        return selection;
    ControlPool& pool = Pool(kPoolIcInformation);
    for (int i = 0; i < pool.Size(); ++i) {
        const COMBO_ATTR& entry = pool.Attrs[size_t(i)];
        if (entry.width == 0 || entry.address != field.address || entry.lsb != field.lsb ||
            entry.msb != field.msb)
            continue;
        const ControlState& combo = pool.Combos[size_t(i)];
        selection.entryFound = true;
        selection.automatic = combo.CurrentText().contains("Auto");
        selection.selectorEnabled = combo.Enabled;
        selection.itemIndex = combo.ItemIndex;
        return selection;
    }
    return selection;
}
