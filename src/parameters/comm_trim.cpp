/*
 * Composes, programs and reads back the OTP byte of a comm-trim area. ComposeCommTrimByte turns
 * the combo selections into a byte and its field, valid for WriteCommTrimByte only when the state
 * is Ready; ReadCommTrimFromOtp goes the other way and fills the value edits.
 */
#include "parameters/comm_trim.h"

#include "base/uninterruptible_operation.h"
#include "chip/otp_access.h"
#include "chip/otp_whole_chip.h"
#include "definitions/element_record.h"

#include <algorithm>
#include <array>

namespace {
constexpr std::array<int, kCommTrimAreas> kFieldLimits{4, 3, 2, 2};
} // namespace

int CommTrimPoolGroup(int area) {
    return kPoolComm0Trim + area;
}

int CommTrimFieldLimit(int area) {
    // The table is indexed without a check, so the area must be 0 to 3.
    return kFieldLimits[static_cast<size_t>(area)];
}

CommTrimByte ComposeCommTrimByte(const ControlPool& pool, int fieldLimit) {
    CommTrimByte result;
    uint8_t sum = 0;
    const int count = std::min(fieldLimit, pool.Size());
    for (int i = 0; i < count; ++i) {
        const COMBO_ATTR& entry = pool.Attrs[static_cast<size_t>(i)];
        // At the first entry this leaves the state at NoField; at a later one it just ends the
        // byte with the fields gathered so far.
        if (entry.attrClass != kAttrNormal)
            break;
        if (i == 0) {
            result.field = RegisterField(entry.address, entry.width, 0, 7);
            result.state = CommTrimByte::State::Ready;
        } else if (entry.address != result.field.address) {
            result.state = CommTrimByte::State::Inconsistent;
            return result;
        }
        const int index =
            i < static_cast<int>(pool.Combos.size()) ? pool.Combos[static_cast<size_t>(i)].ItemIndex : -1;
        if (index < 0) {
            // No value chosen: an OTP byte cannot take a guess back.
            result.state = CommTrimByte::State::NoValue;
            return result;
        }
        // Index 2 at LSB 0 and index 1 at LSB 3 add up to 0x0A, which the OR below turns into
        // 0xCA.
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(index << entry.lsb));
    }
    result.value = static_cast<uint8_t>(sum | 0xC0);
    return result;
}

CommTrimWrite WriteCommTrimByte(const REG_STRU& field, uint8_t value) {
    const UninterruptibleOperation writing;
    const auto readWhole = [](std::vector<uint8_t>& bytes) { return ReadWholeOtp(OtpTotalSize(), bytes); };
    std::vector<uint8_t> snapshot;
    if (ReadOtpSnapshot(readWhole, snapshot) != OtpSnapshotState::Taken)
        return CommTrimWrite::ReadFailed;
    ExpectedOtpImage expected(std::move(snapshot));
    if (!expected.Holds(field.address))
        return CommTrimWrite::ReadFailed;
    const uint8_t old = expected.At(field.address);
    // The new value may not need a 1 where the chip holds a 0. 0xCA fits over 0xCF, but over 0xC5
    // the AND gives 0xC0, so nothing is written.
    if ((value & old) != value)
        return CommTrimWrite::NotProgrammable;
    // The expected image must take the new byte before the final comparison, or the intended
    // change would count as a difference.
    expected.ProgramByte(field.address, value);
    if (!IsGood(WriteOtpByteAtConfirmedAddress(field, value)))
        return CommTrimWrite::WriteFailed;
    uint8_t back = 0;
    if (!IsGood(ReadOtpByte(field, &back)) || back != value)
        return CommTrimWrite::VerifyFailed;
    if (VerifyWholeOtp(readWhole, expected) != WholeOtpVerify::Same)
        return CommTrimWrite::ChipDifferent;
    return CommTrimWrite::Written;
}

Success ReadCommTrimFromOtp(int area) {
    const int group = CommTrimPoolGroup(area);
    ControlPool& pool = Pool(group);
    const int count = std::min(CommTrimFieldLimit(area), pool.Size());
    for (int i = 0; i < count; ++i) {
        const COMBO_ATTR& entry = pool.Attrs[static_cast<size_t>(i)];
        if (entry.address == 0 || (area == 0 && entry.attrClass == kAttrSkip))
            continue;
        uint8_t byte = 0;
        if (!IsGood(ReadOtpByte(entry, &byte)))
            return Success::Failed;
        // A pool may have fewer edits than entries; such a field is still read, and its failure
        // still counts, but it is not shown.
        if (i < static_cast<int>(pool.Edits.size())) {
            pool.Edits[static_cast<size_t>(i)].Caption = QString::number(GetBitField8(entry, &byte));
            TouchPoolRow(group, i);
        }
    }
    return Success::Done;
}
