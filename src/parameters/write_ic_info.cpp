#include "parameters/write_ic_info.h"

#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/uninterruptible_operation.h"
#include "chip/chip_probes.h"
#include "chip/otp_access.h"
#include "chip/otp_whole_chip.h"
#include "definitions/control_pools.h"
#include "definitions/element_records.h"
#include "parameters/ic_info.h"
#include "parameters/otp_burn_engine.h"

namespace {
constexpr const char* kIndexText = "Read IC Index NG(%d)! Process Terminated.";
// The hour row shows a factory stamp above 23 as 23; such a stamp is kept, not rewritten.
constexpr uint8_t kLastHour = 23;

// One field the run writes: its record, its phase and its texts (an empty key: no slot).
struct FieldTexts {
    const char* name;
    int phase;
    const char* indexKey;
    const char* failKey;
    const char* failText;
};

constexpr FieldTexts kMapVersion{"aOTPMapVersion", 2, "update_ic_info_to_otp_ng_01",
                                 "update_ic_info_to_otp_ng_02",
                                 "Update OTP Map NG(Phase%d)! Process Terminated."};
constexpr FieldTexts kReadProtect{"aEnableOTPReadProtect", 5, "update_ic_info_to_otp_ng_07",
                                  "update_ic_info_to_otp_ng_08",
                                  "Update OTP Read Protect Fail(Phase%d)! Process Terminated."};
constexpr FieldTexts kI2cModes[] = {
    {"aByPassWaitI2CMode", 6, "update_ic_info_to_otp_ng_09", "update_ic_info_to_otp_ng_10",
     "Update I2c Mode Fail(Phase%d)! Process Terminated."},
    {"aI2CTimeOutMode", 6, "update_ic_info_to_otp_ng_11", "update_ic_info_to_otp_ng_12",
     "Update I2c Time Out Mode Fail(Phase%d)! Process Terminated."},
    {"aEnableReLoadDefaultTable", 6, "update_ic_info_to_otp_ng_13", "update_ic_info_to_otp_ng_14",
     "Update Enable Reload Default Table Fail(Phase%d)! Process Terminated."},
};
constexpr FieldTexts kStamps[] = {
    {"CPVersion", 8, "", "", "Update CP Version Fail(Phase%d)! Process Terminated."},
    {"FTVersion", 9, "", "", "Update FT Version Fail(Phase%d)! Process Terminated."},
    {"DieXLocation", 10, "", "", "Update DieXLocation Fail(Phase%d)! Process Terminated."},
    {"DieYLocation", 11, "", "", "Update DieYLocation Fail(Phase%d)! Process Terminated."},
    {"TimeDay", 12, "", "", "Update Day Fail(Phase%d)! Process Terminated."},
    {"TimeHour", 13, "", "", "Update Hour Fail(Phase%d)! Process Terminated."},
};

// The phase's text: a filled slot replaces the built-in one. The phase number takes the place of "%d"
// by text replacement, so a translated slot with other conversions can never be misread as a format.
QString PhaseText(const char* key, const char* builtIn, int phase) {
    QString text = *key ? MessageText(key, builtIn) : QString(builtIn);
    return text.replace("%d", QString::number(phase));
}

// The field read back holds the value; a read that does not is read again, and only a difference the
// reads after it confirm stands. False as well when a read fails.
bool FieldReadsBack(const ElementRecord& field, uint8_t value, OtpVerifyTally& tally) {
    uint8_t byte = 0;
    if (!IsGood(ReadOtpByte(field, &byte)))
        return false;
    const OtpByteReader again = [&field](uint8_t* b) { return ReadOtpByteAtConfirmedAddress(field, b); };
    uint8_t found = byte;
    return JudgeOtpReadBack(
               field.address, byte, again,
               [&field, value](uint8_t b) { return GetBitField8(field, &b) == value; }, found,
               &tally) == OtpReadBack::Holds;
}

ScsiStatus ReadWholeChip(std::vector<uint8_t>& bytes) {
    return ReadWholeOtp(OtpTotalSize(), bytes);
}

class IcInfoWriter {
public:
    IcInfoWriter(const ChipProbeSettings& probes, const IcInfoAfterBurn& afterBurn)
        : probes_(probes), afterBurn_(afterBurn) {}

    bool Run();
    QString text;
    OtpVerifyTally tally;

private:
    const ChipProbeSettings& probes_;
    IcInfoAfterBurn afterBurn_;
    uint8_t usedBankCode_ = 0;
    // What the chip must hold at the end: the confirmed snapshot with every field the run writes.
    ExpectedOtpImage expected_;

    // The field's value as the chip held it before the run, with the run's own writes merged in.
    uint8_t ExpectedField(const ElementRecord& field) const {
        const uint8_t byte = expected_.At(field.address);
        return GetBitField8(field, &byte);
    }
    bool ProgramField(const ElementRecord& field, uint8_t v, uint8_t old, bool keptFromChip = false);

    bool Fail(const char* key, const char* builtIn, int phase) {
        text = PhaseText(key, builtIn, phase);
        return false;
    }
    static const ControlState& ComboOf(int entry) {
        return Pool(kPoolIcInformation).Combos[static_cast<size_t>(entry)];
    }
    bool WriteField(const FieldTexts& f);
    bool ChooseBank();
};

// Programs v into the field and reads it back. OTP bits only go from 1 to 0, so a value that needs a
// bit the chip already holds at 0 (or one wider than the field) cannot be programmed: it is refused
// before anything is sent rather than left half-written. The byte the merge reads must be the one the
// snapshot and the earlier writes give. A value kept from the chip (the used bank on Auto, the reload bit
// as a burn left it) is only read back: on a chip read right its pulse programs nothing, and on one whose
// reads of the field are always wrong it would program the misread value for good. A value of all 1-bits
// the field already holds (an unchanged combo) is only read back too: its pulse changes no bit, and a data
// bit flipped on its way would program one outside the field for good.
bool IcInfoWriter::ProgramField(const ElementRecord& field, uint8_t v, uint8_t old, bool keptFromChip) {
    const uint8_t max = static_cast<uint8_t>(BitFieldMask8(field) >> field.lsb);
    if (v > max || (v & old) != v || !expected_.Holds(field.address))
        return false;
    const uint8_t before = expected_.At(field.address);
    expected_.ProgramField(field, v);
    if (keptFromChip || (v == old && PulseChangesNoBit(field, v)))
        ++tally.pulsesSkipped;
    else if (!IsGood(WriteOtpBitField(field, v, nullptr, before, &tally)))
        return false;
    return FieldReadsBack(field, v, tally);
}

bool IcInfoWriter::WriteField(const FieldTexts& f) {
    const ElementRecord& field = Element(f.name);
    if (field.attrClass == kAttrSkip || field.attrClass == kAttrOtpSkip)
        return true;
    const int entry = FindIcInfoEntry(field);
    if (entry < 0)
        return Fail(f.indexKey, kIndexText, f.phase);
    uint8_t v = static_cast<uint8_t>(ComboOf(entry).ItemIndex & 0xFF);
    const uint8_t old = ExpectedField(field);
    const bool asBurned =
        afterBurn_.reloadDefaultAsBurned && QByteArray(f.name) == "aEnableReLoadDefaultTable";
    if (asBurned)
        v = old;
    if (QByteArray(f.name) == "TimeHour" && old > kLastHour && v == kLastHour) {
        LogLine(QString::asprintf("TimeHour %d kept", old));
        return true;
    }
    if (!ProgramField(field, v, old, asBurned))
        return Fail(f.failKey, f.failText, f.phase);
    return true;
}

bool IcInfoWriter::ChooseBank() {
    const ElementRecord& field = Element("aOTPBank");
    const int entry = FindIcInfoEntry(field);
    if (entry < 0)
        return Fail("update_ic_info_to_otp_ng_04", kIndexText, 4);
    const ControlState& combo = ComboOf(entry);
    const bool automatic = afterBurn_.bankTakenAsAuto || combo.CurrentText().contains("Auto");
    const uint8_t n = automatic ? usedBankCode_ : static_cast<uint8_t>(combo.ItemIndex & 0xFF);
    if ((n & usedBankCode_) != n)
        return Fail("update_ic_info_to_otp_ng_06", "Selected Bank Invalid(Phase%d)! Process Terminated.", 4);
    if (!ProgramField(field, n, usedBankCode_, automatic))
        return Fail("update_ic_info_to_otp_ng_05", "Write Used Bank Fail(Phase%d)! Process Terminated.", 4);
    return true;
}

bool IcInfoWriter::Run() {
    LogIfFailed(DisableWriteOnly(probes_.bypassDisableWriteOnly), Step::DisableWriteOnly);
    if (!IsIcPresent(probes_))
        return Fail("update_ic_info_to_otp_ng_00", "No IC Found!", 1);
    // The whole chip read until two reads agree, before the first write: what each field held and what
    // the chip must hold at the end come from it.
    std::vector<uint8_t> snapshot;
    if (ReadOtpSnapshot(ReadWholeChip, snapshot) != OtpSnapshotState::Taken) {
        text = "Read OTP Fail!";
        return false;
    }
    expected_ = ExpectedOtpImage(std::move(snapshot));
    if (!WriteField(kMapVersion))
        return false;
    usedBankCode_ = ExpectedField(Element("aOTPBank"));
    if (!ChooseBank())
        return false;
    if (!WriteField(kReadProtect))
        return false;
    for (const FieldTexts& f : kI2cModes) {
        if (!WriteField(f))
            return false;
    }
    for (const FieldTexts& f : kStamps) {
        if (!WriteField(f))
            return false;
    }
    // The whole chip once more: every byte must be what the snapshot and the fields written give.
    OtpByteDifference d;
    switch (VerifyWholeOtp(ReadWholeChip, expected_, &d, &tally)) {
    case WholeOtpVerify::Same:
        break;
    case WholeOtpVerify::ReadFailed:
        text = "Read OTP Fail!";
        return false;
    case WholeOtpVerify::Different:
        text = OtpDifferenceText(d);
        return false;
    }
    text = MessageText("update_ic_info_to_otp_pass", "Update Completed.");
    return true;
}
} // namespace

Success WriteIcInfo(QString& resultText, const ChipProbeSettings& probes, const IcInfoAfterBurn& afterBurn,
                    OtpVerifyTally* tally) {
    const UninterruptibleOperation writing;
    IcInfoWriter writer(probes, afterBurn);
    const bool done = writer.Run();
    resultText = writer.text;
    if (tally)
        *tally = writer.tally;
    return SuccessIf(done);
}
