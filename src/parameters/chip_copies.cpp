/*
 * Reads the chip's register buffer, its OTP and the adapter's set table into images that have the
 * burn table's rows, and shows them in grid columns. The chip readers return a CopyRead, which the
 * grid functions hand to ShowCopyRead after building the table from column 0. The adapter kind
 * decides between one block transfer and one transfer per row. In AP Buffer Mode the buffer reader
 * takes its values from the AP buffer view, which LoadApBufferView fills, instead of the chip.
 * CheckReadProtected is a separate decision that does no reading itself.
 */
#include "parameters/chip_copies.h"

#include "base/device_operation.h"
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
#include "parameters/parameter_image.h"
#include "parameters/parameters_state.h"

#include <array>
#include <cmath>
#include <vector>

namespace {
// A filled slot stands as it is; only the built-in text carries the step.
QString StepText(const char* key, const char* builtIn, int step) {
    // The area texts win over the keyed ones. A key that is absent and a key with an empty text
    // count the same: both fall through to the next source. The built-in text is a printf format
    // with the step as its single argument.
    const MessageTextTable& table = MessageTexts();
    QString slot = table.areas.value(key);
    if (slot.isEmpty())
        slot = table.keyed.value(key);
    return slot.isEmpty() ? QString::asprintf(builtIn, step) : slot;
}

// The same lookup order as StepText for messages without a step number; the built-in text is taken
// literally, so a percent sign in it is not expanded.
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

bool IsLite(const DeviceState& device) {
    return device.AdapterKind == 1;
}

bool ApMode(const DeviceState& device) {
    return device.ApBufferMode == 1;
}

// The value of a register or OTP field as the row's byte and its text: the 8-bit field of a width-1
// spec, else the 16-bit one ("0x%04X", its low byte the data byte).
void FieldValue(ImageRow& row, const REG_STRU& spec, const uint8_t* bytes, uint16_t& sum) {
    if (spec.width == 1) {
        const uint8_t v = GetBitField8(spec, bytes);
        sum = static_cast<uint16_t>(sum + v);
        row.value = v;
        row.text = QString::asprintf("0x%02X", v);
        return;
    }
    const uint16_t v = GetBitField16(spec, bytes);
    // The whole 16-bit value enters the sum although the row keeps just the low byte: 0x1234 adds
    // 0x1234 and leaves 0x34 as the data byte. The sum wraps at 16 bits, so 0xFFFF plus 2 becomes
    // 1.
    sum = static_cast<uint16_t>(sum + v);
    row.value = static_cast<uint8_t>(v & 0xFF);
    row.text = QString::asprintf("0x%04X", v);
}

QString ByteText(uint8_t v, uint16_t& sum) {
    sum = static_cast<uint16_t>(sum + v);
    return QString::asprintf("0x%02X", v);
}

// The chip taken out of its write-only mode before a read; on a failure the read goes on, as what it
// reads still shows the copy.
void LeaveWriteOnly(const CopyReadLink& link) {
    LogIfFailed(DisableWriteOnly(link.bypassDisableWriteOnly), Step::DisableWriteOnly);
}

// The presence check of both chip readers: the chip version read; an empty text when a chip answered.
QString CheckChipPresent(const char* keyRead, const char* textRead, const char* keyNone) {
    uint8_t bytes[4] = {};
    if (!IsGood(ReadRegister(Element("aChipVersion"), bytes)))
        return StepText(keyRead, textRead, 0);
    // A transfer that succeeds but gives version 0 counts as no chip. It gets its own message,
    // without a step number, to tell it from a failed read.
    if (GetBitField8(Element("aChipVersion"), bytes) == 0)
        return SlotText(keyNone, "No IC Found!");
    return QString();
}
} // namespace

CopyRead ReadBufferImage(const CopyReadLink& link, const ParameterImage& table, const ApBufferGrid& apGrid) {
    // An adapter removed or arriving between two rows ends the read: the rows after it would come from
    // another adapter or chip.
    const DeviceOperation reading;
    CopyRead read;
    // Sets just the load part, so the rows already pushed into the image stay in the returned
    // result and can still be shown.
    const auto fail = [&read](const QString& message) {
        read.load = Fail(message);
        return read;
    };
    // In AP Buffer Mode the values come from the view, so neither the link nor the chip is touched
    // and a missing chip is no error.
    if (!ApMode(link.device)) {
        if (!IsGood(InitAdapterLink()))
            return fail(
                StepText("update_ic_buf_to_grid_ng_00", "Read Buffer NG(%d-1)! Process Terminated.", 0));
        const QString absent =
            CheckChipPresent("update_ic_buf_to_grid_ng_01", "Read Buffer NG(%d-2)! Process Terminated.",
                             "update_ic_buf_to_grid_ng_02");
        if (!absent.isEmpty())
            return fail(absent);
    }
    // Set after the checks and before the first row: a failure above leaves the grid column as it
    // was, while a failure below replaces it with the rows read so far.
    read.replacesColumn = true;
    if (!ApMode(link.device))
        LeaveWriteOnly(link);

    uint16_t sum = 0;
    if (ApMode(link.device)) {
        // Rows are paired by position, not by address: table row 0 takes the view's row 1, table
        // row 1 its row 2. The view must therefore list its fields in the order of the burn table.
        for (size_t i = 0; i < table.rows.size(); ++i) {
            ImageRow row = table.rows[i];
            row.text = apGrid.Cell(1, static_cast<int>(i) + 1);
            row.value = ParameterImage::ByteOfText(row.text);
            // An empty cell adds nothing to the sum and is not converted to a number; the row is
            // still kept, so the image has as many rows as the table.
            if (!row.text.isEmpty())
                sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(CellValue(row.text)));
            read.image.rows.push_back(row);
        }
    } else if (IsLite(link.device)) {
        std::array<uint8_t, kChipBufferSize> buffer{};
        // A failed block read still fills the buffer; none of it may reach the image.
        if (!IsGood(AccessChipBuffer(kAccessRead, 0, buffer.data(), kChipBufferSize)))
            return fail(
                StepText("update_ic_buf_to_grid_ng_03", "Read Buffer NG(%d)! Process Terminated.", 3));
        // The loop works on a copy of each row, so the caller's table stays unchanged. The
        // address's low byte picks the value: an address ending in 0x12 takes buffer[0x12]. On
        // this adapter a row gets one byte whatever the width in its spec.
        for (ImageRow row : table.rows) {
            row.value = buffer[row.address & 0xFF];
            row.text = ByteText(*row.value, sum);
            read.image.rows.push_back(row);
        }
    } else {
        // One register transfer per row, with the spec's width deciding between 8 and 16 bits. If
        // the fifth row fails, the image holds the first four.
        for (ImageRow row : table.rows) {
            const REG_STRU spec = ParseRegisterSpec(row.spec);
            uint8_t bytes[4] = {};
            if (!IsGood(ReadRegister(spec, bytes)))
                return fail(
                    StepText("update_ic_buf_to_grid_ng_04", "Read Buffer NG(%d)! Process Terminated.", 3));
            FieldValue(row, spec, bytes, sum);
            read.image.rows.push_back(row);
        }
    }
    read.load = CopyLoad{Success::Done, QString(), ChecksumText(sum)};
    return read;
}

CopyRead ReadOtpImage(const CopyReadLink& link, const ParameterImage& table,
                      const ControlState& bankSelector) {
    // An adapter removed or arriving between two rows ends the read: the rows after it would come from
    // another adapter or chip.
    const DeviceOperation reading;
    CopyRead read;
    const auto fail = [&read](const QString& message) {
        read.load = Fail(message);
        return read;
    };
    // Unlike the buffer reader, this one needs the link in AP Buffer Mode too, since the OTP bytes
    // are always read through the adapter; that mode skips the presence check alone.
    if (!IsGood(InitAdapterLink()))
        return fail(StepText("update_ic_otp_to_grid_ng_00", "Read OTP NG(%d-1)! Process Terminated.", 0));
    if (!ApMode(link.device)) {
        const QString absent =
            CheckChipPresent("update_ic_otp_to_grid_ng_01", "Read OTP NG(%d-2)! Process Terminated.",
                             "update_ic_otp_to_grid_ng_02");
        if (!absent.isEmpty())
            return fail(absent);
    }
    read.replacesColumn = true;
    LeaveWriteOnly(link);

    // The item index serves directly as the bank code, so the selector's items must stand in the
    // order of those codes. An entry whose text contains "Auto" has no code of its own, and the
    // chip's aOTPBank field supplies it.
    int32_t bankCode = bankSelector.ItemIndex;
    if (bankSelector.CurrentText().contains("Auto")) {
        uint8_t byte[4] = {};
        const REG_STRU& bankField = Element("aOTPBank");
        if (!IsGood(ReadOtpByte(bankField, byte)))
            return fail(StepText("update_ic_otp_to_grid_ng_03", "Read OTP NG(%d)! Process Terminated.", 3));
        bankCode = GetBitField8(bankField, byte);
    }
    // Any code other than vOTPBank1 takes the second bank's offset, including an index or a chip
    // value that matches neither bank.
    const int32_t bankOffset = bankCode == DefaultOf("vOTPBank1") ? DefaultOf("vTuningOTPBank1Offset")
                                                                  : DefaultOf("vTuningOTPBank2Offset");
    const int32_t start = DefaultOf("vTuningOTPStartAddr");
    // Moves a table address from the tuning area's start to the chosen bank. With a start of 0x10
    // and a bank offset of 0x80, for example, address 0x12 becomes 0x82. The sum is done in signed
    // 64 bits, so mixing the unsigned address with signed offsets cannot wrap midway; the cast
    // then keeps the low 32 bits.
    const auto otpAddress = [&](uint32_t address) {
        return static_cast<uint32_t>(static_cast<int64_t>(address) - start + bankOffset);
    };
    const QString readFailed =
        StepText("update_ic_otp_to_grid_ng_04", "Read OTP NG(%d)! Process Terminated.", 4);

    uint16_t sum = 0;
    if (IsLite(link.device)) {
        // One byte longer than the block that is read, so that any low address byte is a valid
        // index; the last element stays 0 until its own read below replaces it.
        std::array<uint8_t, 256> buffer{};
        if (!IsGood(ReadChipOtp(buffer.data(), 255)))
            return fail(readFailed);
        for (ImageRow row : table.rows) {
            const uint8_t address = static_cast<uint8_t>(otpAddress(row.address) & 0xFF);
            uint8_t value = buffer[address];
            if (address == 0xFF) {
                // The 255-byte block ends before OTP byte 0xFF: that one byte comes on its own.
                uint8_t byte[4] = {};
                if (!IsGood(ReadOtpByte(RegisterField(kChipRegisterBase + 0xFF, 1, 0, 7), byte)))
                    return fail(readFailed);
                value = byte[0];
            }
            row.value = value;
            row.text = ByteText(value, sum);
            read.image.rows.push_back(row);
        }
    } else {
        // Only the local spec is moved to the bank. The row keeps its table address, so the image
        // still lines up with the burn table and the other copies.
        for (ImageRow row : table.rows) {
            REG_STRU spec = ParseRegisterSpec(row.spec);
            spec.address = otpAddress(spec.address);
            uint8_t bytes[4] = {};
            if (!IsGood(ReadOtpByte(spec, bytes)))
                return fail(readFailed);
            FieldValue(row, spec, bytes, sum);
            read.image.rows.push_back(row);
        }
    }
    read.load = CopyLoad{Success::Done, QString(), ChecksumText(sum)};
    return read;
}

namespace {
// The view of a read: the copy's column emptied and filled with what was read, once the read got past
// its link and chip checks (on a later failure, the rows read before it).
CopyLoad ShowCopyRead(StringGridModel& grid, int column, const CopyRead& read) {
    if (read.replacesColumn) {
        // Emptying comes first, so after a partial read the rows beyond the failure do not keep
        // values of an earlier read.
        EmptyColumn(grid, column);
        read.image.ToGridColumn(grid, column);
    }
    return read.load;
}
} // namespace

CopyLoad ReadBufferToGrid(const CopyReadLink& link, StringGridModel& grid, const ApBufferGrid& apGrid) {
    return ShowCopyRead(grid, kOtpColBuffer,
                        ReadBufferImage(link, ParameterImage::FromGridColumn(grid, 0), apGrid));
}

CopyLoad ReadOtpToGrid(const CopyReadLink& link, StringGridModel& grid, const ControlState& bankSelector) {
    return ShowCopyRead(grid, kOtpColOtp,
                        ReadOtpImage(link, ParameterImage::FromGridColumn(grid, 0), bankSelector));
}

// The result can be dropped because LoadApBufferView logs its own failures.
void FillApBufferView(const CopyReadLink& link, ApBufferGrid& apGrid, uint8_t& compareType) {
    (void)LoadApBufferView(link, apGrid, compareType);
}

CopyLoad LoadApBufferView(const CopyReadLink& link, ApBufferGrid& apGrid, uint8_t& compareType) {
    // Reset before anything can fail: even a refresh that stops halfway may have changed cells,
    // and a compare result from before would no longer fit the view.
    compareType = 0;
    const QString failed = "Read Buffer NG(%1)! Process Terminated.";
    // Logs the text and returns the same one, so the log and a caller's message agree. Step 0 is
    // the link, step 3 a register read.
    const auto fail = [&failed](int step) {
        LogLine(failed.arg(step));
        return Fail(failed.arg(step));
    };
    if (!IsGood(InitAdapterLink()))
        return fail(0);
    if (!ApMode(link.device))
        LeaveWriteOnly(link);
    std::array<uint8_t, kChipBufferSize> buffer{};
    // The block read happens on the Lite adapter alone; on others the condition ends at its first
    // half and the buffer stays unused.
    if (IsLite(link.device) && !IsGood(AccessChipBuffer(kAccessRead, 0, buffer.data(), kChipBufferSize)))
        return fail(3);
    // Row 0 is skipped, matching the "+ 1" with which ReadBufferImage looks up its cells. A row
    // without a register spec keeps its text and does not end the loop.
    for (int row = 1; row < apGrid.GridRowCount(); ++row) {
        const QString specText = apGrid.Cell(0, row);
        if (specText.isEmpty())
            continue;
        const REG_STRU spec = ParseRegisterSpec(specText);
        // ByteText and FieldValue need a sum to add to; the view has no checksum, so this one is
        // thrown away.
        uint16_t unused = 0;
        if (IsLite(link.device)) {
            apGrid.SetCell(1, row, ByteText(buffer[spec.address & 0xFF], unused));
            continue;
        }
        uint8_t bytes[4] = {};
        // A failure here leaves the rows above refreshed and the rows below with their old text,
        // which is why a caller that needs a whole view must look at the result.
        if (!IsGood(ReadRegister(spec, bytes)))
            return fail(3);
        ImageRow read;
        FieldValue(read, spec, bytes, unused);
        apGrid.SetCell(1, row, read.text);
    }
    return CopyLoad{Success::Done, QString(), QString()};
}

// The link refers to the device state, which must outlive it, but copies the bypass flag: a later
// change of the configuration does not reach a link already made.
CopyReadLink CopyReadLinkOf(const DeviceState& device, const ConfigState& config) {
    return {device, config.BypassDisableWriteOnly == 1};
}

ReadProtectState ReadProtectStateOf(const ParametersState& parameters, const DeviceState& device,
                                    const ConfigState& config) {
    return {parameters.IcReadProtected, ApMode(device), config.ApBufferCheck != 0};
}

ReadProtectVerdict CheckReadProtected(uint8_t kind, const ReadProtectState& state) {
    const bool bypass = state.apBufferMode || state.apBufferCheck;
    ReadProtectVerdict verdict;
    // The warning needs exactly 1 and a cOTPDisableWriteOnly record whose class is not SKIP, while
    // the refusal below needs any non-zero state. So state 2 refuses with no text, state 1 refuses
    // with one, and either bypass gives neither. A kind other than 0 or 1 gets the burn text.
    if (state.icReadProtected == 1 && !bypass && Element("cOTPDisableWriteOnly").attrClass != kAttrSkip) {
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
    verdict.refuse = !bypass && state.icReadProtected != 0;
    return verdict;
}

// Starts from a copy of the table and changes nothing but the values, so specs, addresses and row
// order carry over. Both row lists are walked, whereas the buffer and OTP readers fill the main
// rows alone.
ParameterImage AdapterTableImage(const ParameterImage& table, std::span<const uint8_t> bytes) {
    ParameterImage image = table;
    for (auto* rows : {&image.rows, &image.rowsAfterGap}) {
        for (ImageRow& row : *rows) {
            // The table's data bytes begin at offset 112: an address with low 16 bits 0x0012 takes
            // byte 130. In a 512-byte table the last row with a byte is the one at 0x018F, index
            // 511.
            const size_t index = 112 + (row.address & 0xFFFF);
            // A Lite table is 512 bytes: a row beyond it has no stored byte.
            if (index < bytes.size())
                row.value = bytes[index];
        }
    }
    return image;
}

CopyRead ReadAdapterTableImage(const DeviceState& device, const ParameterImage& table) {
    CopyRead read;
    // The transfer is given a pointer and no length, so the buffer has the full size for either
    // adapter; the adapter kind matters only afterwards, when the stored part is cut out.
    std::vector<uint8_t> bytes(kFullSettingImageSize, 0);
    if (!IsGood(AccessAdapterSettingImage(kAccessRead, bytes.data()))) {
        read.load = Fail(
            MessageText("btn_burn_access_quadrel_ng_terminated", "Access Quadrel NG! Process Terminated."));
        return read;
    }
    // The Lite adapter stores only the first 512 bytes of the table.
    const size_t stored = IsLite(device) ? kLiteSettingImageSize : kFullSettingImageSize;
    read.image = AdapterTableImage(table, std::span<const uint8_t>(bytes.data(), stored));
    read.replacesColumn = true;
    read.load = CopyLoad{Success::Done, QString(), ChecksumText(read.image.ValueSum())};
    return read;
}

// Transfers nothing: the caller already holds the table bytes, and the length of that span decides
// which rows find a value.
QString ShowAdapterTable(StringGridModel& grid, std::span<const uint8_t> table) {
    const ParameterImage image = AdapterTableImage(ParameterImage::FromGridColumn(grid, 0), table);
    image.ToGridColumn(grid, kOtpColQuadrel);
    return ChecksumText(image.ValueSum());
}
