#include "parameters/chip_copies.h"

#include "base/message_texts.h"
#include "base/program_log.h"
#include "chip/chip_probes.h"
#include "chip/otp_access.h"
#include "config/config_state.h"
#include "definitions/element_records.h"
#include "device/ap_buffer.h"
#include "device/device_state.h"
#include "device/register_access.h"
#include "device/vendor_commands.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"

#include <array>
#include <cmath>

namespace {
// A filled slot stands as it is; only the built-in text carries the step.
QString StepText(const char* key, const char* builtIn, int step) {
    const MessageTextTable& table = MessageTexts();
    QString slot = table.areas.value(key);
    if (slot.isEmpty())
        slot = table.keyed.value(key);
    return slot.isEmpty() ? QString::asprintf(builtIn, step) : slot;
}

QString SlotText(const char* key, const char* builtIn) {
    const MessageTextTable& table = MessageTexts();
    QString slot = table.areas.value(key);
    if (slot.isEmpty())
        slot = table.keyed.value(key);
    return slot.isEmpty() ? QString(builtIn) : slot;
}

CopyLoad Fail(const QString& message) {
    return CopyLoad{Success::Failed, message, QString()};
}

int32_t DefaultOf(const char* name) {
    return static_cast<int32_t>(std::trunc(Element(name).value));
}

bool IsLite() {
    return Device().AdapterKind == 1;
}

bool ApMode() {
    return Device().ApBufferMode == 1;
}

// The value text of a register or OTP field: the 8-bit field of a width-1 spec, else the 16-bit one.
QString FieldText(const REG_STRU& spec, const uint8_t* bytes, uint16_t& sum) {
    if (spec.width == 1) {
        const uint8_t v = GetBitField8(spec, bytes);
        sum = static_cast<uint16_t>(sum + v);
        return QString::asprintf("0x%02X", v);
    }
    const uint16_t v = GetBitField16(spec, bytes);
    sum = static_cast<uint16_t>(sum + v);
    return QString::asprintf("0x%04X", v);
}

QString ByteText(uint8_t v, uint16_t& sum) {
    sum = static_cast<uint16_t>(sum + v);
    return QString::asprintf("0x%02X", v);
}

// The presence check of both chip readers: the chip version read; an empty text when a chip answered.
QString CheckChipPresent(const char* keyRead, const char* textRead, const char* keyNone) {
    uint8_t bytes[4] = {};
    if (!IsGood(ReadRegister(Element("aChipVersion"), bytes)))
        return StepText(keyRead, textRead, 0);
    if (GetBitField8(Element("aChipVersion"), bytes) == 0)
        return SlotText(keyNone, "No IC Found!");
    return QString();
}
} // namespace

CopyLoad ReadBufferToGrid(StringGridModel& grid, const ApBufferGrid& apGrid) {
    if (!ApMode()) {
        if (!IsGood(InitAdapterLink()))
            return Fail(
                StepText("update_ic_buf_to_grid_ng_00", "Read Buffer NG(%d-1)! Process Terminated.", 0));
        const QString absent =
            CheckChipPresent("update_ic_buf_to_grid_ng_01", "Read Buffer NG(%d-2)! Process Terminated.",
                             "update_ic_buf_to_grid_ng_02");
        if (!absent.isEmpty())
            return Fail(absent);
    }
    EmptyColumn(grid, kOtpColBuffer);
    if (!ApMode())
        LogIfFailed(DisableWriteOnly(), "DisableWriteOnly");

    uint16_t sum = 0;
    const int rows = ImageRowCount(grid);
    if (ApMode()) {
        for (int row = 1; row <= rows; ++row) {
            const QString text = apGrid.Cell(1, row);
            grid.SetCell(kOtpColBuffer, row, text);
            if (!text.isEmpty())
                sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(CellValue(text)));
        }
    } else if (IsLite()) {
        std::array<uint8_t, kChipBufferSize> buffer{};
        // A failed block read still fills the buffer; none of it may reach the grid.
        if (!IsGood(AccessChipBuffer(kAccessRead, 0, buffer.data(), kChipBufferSize)))
            return Fail(
                StepText("update_ic_buf_to_grid_ng_03", "Read Buffer NG(%d)! Process Terminated.", 3));
        for (int row = 1; row <= rows; ++row) {
            const REG_STRU spec = ParseRegisterSpec(grid.Cell(kOtpColSpec, row));
            grid.SetCell(kOtpColBuffer, row, ByteText(buffer[spec.address & 0xFF], sum));
        }
    } else {
        for (int row = 1; row <= rows; ++row) {
            const REG_STRU spec = ParseRegisterSpec(grid.Cell(kOtpColSpec, row));
            uint8_t bytes[4] = {};
            if (!IsGood(ReadRegister(spec, bytes)))
                return Fail(
                    StepText("update_ic_buf_to_grid_ng_04", "Read Buffer NG(%d)! Process Terminated.", 3));
            grid.SetCell(kOtpColBuffer, row, FieldText(spec, bytes, sum));
        }
    }
    return CopyLoad{Success::Done, QString(), ChecksumText(sum)};
}

CopyLoad ReadOtpToGrid(StringGridModel& grid, const ControlState& bankSelector) {
    if (!IsGood(InitAdapterLink()))
        return Fail(StepText("update_ic_otp_to_grid_ng_00", "Read OTP NG(%d-1)! Process Terminated.", 0));
    if (!ApMode()) {
        const QString absent =
            CheckChipPresent("update_ic_otp_to_grid_ng_01", "Read OTP NG(%d-2)! Process Terminated.",
                             "update_ic_otp_to_grid_ng_02");
        if (!absent.isEmpty())
            return Fail(absent);
    }
    EmptyColumn(grid, kOtpColOtp);
    LogIfFailed(DisableWriteOnly(), "DisableWriteOnly");

    int32_t bankCode = bankSelector.ItemIndex;
    if (bankSelector.CurrentText().contains("Auto")) {
        uint8_t byte[4] = {};
        const REG_STRU& bankField = Element("aOTPBank");
        if (!IsGood(ReadOtpByte(bankField, byte)))
            return Fail(StepText("update_ic_otp_to_grid_ng_03", "Read OTP NG(%d)! Process Terminated.", 3));
        bankCode = GetBitField8(bankField, byte);
    }
    const int32_t bankOffset = bankCode == DefaultOf("vOTPBank1") ? DefaultOf("vTuningOTPBank1Offset")
                                                                  : DefaultOf("vTuningOTPBank2Offset");
    const int32_t start = DefaultOf("vTuningOTPStartAddr");
    const auto otpAddress = [&](const REG_STRU& spec) {
        return static_cast<uint32_t>(static_cast<int64_t>(spec.address) - start + bankOffset);
    };
    const QString readFailed =
        StepText("update_ic_otp_to_grid_ng_04", "Read OTP NG(%d)! Process Terminated.", 4);

    uint16_t sum = 0;
    const int rows = ImageRowCount(grid);
    if (IsLite()) {
        std::array<uint8_t, 256> buffer{};
        if (!IsGood(ReadChipOtp(buffer.data(), 255)))
            return Fail(readFailed);
        for (int row = 1; row <= rows; ++row) {
            const REG_STRU spec = ParseRegisterSpec(grid.Cell(kOtpColSpec, row));
            const uint8_t address = static_cast<uint8_t>(otpAddress(spec) & 0xFF);
            uint8_t value = buffer[address];
            if (address == 0xFF) {
                // The 255-byte block ends before OTP byte 0xFF: that one byte comes on its own.
                uint8_t byte[4] = {};
                if (!IsGood(ReadOtpByte(RegisterField(kChipRegisterBase + 0xFF, 1, 0, 7), byte)))
                    return Fail(readFailed);
                value = byte[0];
            }
            grid.SetCell(kOtpColOtp, row, ByteText(value, sum));
        }
    } else {
        for (int row = 1; row <= rows; ++row) {
            REG_STRU spec = ParseRegisterSpec(grid.Cell(kOtpColSpec, row));
            spec.address = otpAddress(spec);
            uint8_t bytes[4] = {};
            if (!IsGood(ReadOtpByte(spec, bytes)))
                return Fail(readFailed);
            grid.SetCell(kOtpColOtp, row, FieldText(spec, bytes, sum));
        }
    }
    return CopyLoad{Success::Done, QString(), ChecksumText(sum)};
}

void FillApBufferView(ApBufferGrid& apGrid) {
    (void)LoadApBufferView(apGrid);
}

CopyLoad LoadApBufferView(ApBufferGrid& apGrid) {
    Parameters().CompareType = 0;
    const QString failed = "Read Buffer NG(%1)! Process Terminated.";
    const auto fail = [&failed](int step) {
        LogLine(failed.arg(step));
        return Fail(failed.arg(step));
    };
    if (!IsGood(InitAdapterLink()))
        return fail(0);
    if (!ApMode())
        LogIfFailed(DisableWriteOnly(), "DisableWriteOnly");
    std::array<uint8_t, kChipBufferSize> buffer{};
    if (IsLite() && !IsGood(AccessChipBuffer(kAccessRead, 0, buffer.data(), kChipBufferSize)))
        return fail(3);
    for (int row = 1; row < apGrid.GridRowCount(); ++row) {
        const QString specText = apGrid.Cell(0, row);
        if (specText.isEmpty())
            continue;
        const REG_STRU spec = ParseRegisterSpec(specText);
        uint16_t unused = 0;
        if (IsLite()) {
            apGrid.SetCell(1, row, ByteText(buffer[spec.address & 0xFF], unused));
            continue;
        }
        uint8_t bytes[4] = {};
        if (!IsGood(ReadRegister(spec, bytes)))
            return fail(3);
        apGrid.SetCell(1, row, FieldText(spec, bytes, unused));
    }
    return CopyLoad{Success::Done, QString(), QString()};
}

ReadProtectVerdict CheckReadProtected(uint8_t kind) {
    const bool bypass = ApMode() || Config().ApBufferCheck != 0;
    ReadProtectVerdict verdict;
    if (Parameters().IcReadProtected == 1 && !bypass &&
        Element("cOTPDisableWriteOnly").attrClass != kAttrSkip) {
        if (kind == 0)
            verdict.warning =
                SlotText("for_read_only_ic_01", "This IC Is Read Protected, Not Allow To Dump Data!");
        else if (kind == 1)
            verdict.warning =
                SlotText("for_read_only_ic_02", "This IC Is Read Protected, Not Allow To Compare Data!");
        else
            verdict.warning =
                SlotText("for_read_only_ic_03", "This IC Is Read Protected, Not Allow To Burn Data!");
    }
    verdict.refuse = !bypass && Parameters().IcReadProtected != 0;
    return verdict;
}

QString ShowAdapterTable(StringGridModel& grid, std::span<const uint8_t> table) {
    uint16_t sum = 0;
    for (int row = 1; row < grid.RowCount(); ++row) {
        const QString specText = grid.Cell(kOtpColSpec, row);
        if (specText.isEmpty())
            continue;
        const REG_STRU spec = ParseRegisterSpec(specText);
        const size_t index = 112 + (spec.address & 0xFFFF);
        // A Lite table is 512 bytes: a row beyond it has no stored byte to show.
        if (index >= table.size())
            continue;
        grid.SetCell(kOtpColQuadrel, row, ByteText(table[index], sum));
    }
    return ChecksumText(sum);
}
