/*
 * Builds the command blocks the adapter takes and runs the small operations that send some of
 * them. The builders only fill bytes and send nothing, so a block can be made and inspected
 * without a device. The operations pass a block to SendCdbDirect or SendCdbBuffered and give back
 * its status, or a Success made from it. Several depend on the adapter kind in the shared device
 * state, which therefore has to be set before they run.
 */
#include "device/vendor_commands.h"

#include "base/program_log.h"
#include "device/ap_buffer.h"
#include "device/device_state.h"
#include "device/register_access.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// Writes four bytes from index at, high byte first and without a bounds check: 0x0007F000 at 3
// puts 00 07 F0 00 into bytes 3 to 6.
void PutBigEndian32(Cdb& cdb, size_t at, uint32_t value) {
    cdb[at] = static_cast<uint8_t>(value >> 24);
    cdb[at + 1] = static_cast<uint8_t>(value >> 16);
    cdb[at + 2] = static_cast<uint8_t>(value >> 8);
    cdb[at + 3] = static_cast<uint8_t>(value);
}

void PutBigEndian16(Cdb& cdb, size_t at, uint16_t value) {
    cdb[at] = static_cast<uint8_t>(value >> 8);
    cdb[at + 1] = static_cast<uint8_t>(value);
}

Cdb F8Block(uint8_t family, uint8_t b2, uint8_t b3 = 0, uint8_t b4 = 0) {
    // The braces zero the whole block, so bytes 5 and up stay 0 until a caller sets them.
    Cdb cdb{};
    cdb[0] = 0xF8;
    cdb[1] = family;
    cdb[2] = b2;
    cdb[3] = b3;
    cdb[4] = b4;
    return cdb;
}

Cdb FaBlock(uint8_t b2, uint8_t b3, uint8_t b5) {
    Cdb cdb{};
    cdb[0] = 0xFA;
    cdb[2] = b2;
    cdb[3] = b3;
    cdb[5] = b5;
    return cdb;
}
} // namespace

Cdb InquiryBlock() {
    // Byte 4 is the allocation length: 0x24 asks for at most 36 bytes of reply.
    return Cdb{0x12, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
}

Cdb LinkOpenBlock() {
    Cdb cdb{};
    cdb[0] = 0xF0;
    cdb[1] = 0x01;
    // The signature has room from byte 2 to byte 10, as byte 11 is set after it.
    std::copy(kLinkSignature.begin(), kLinkSignature.end(), cdb.begin() + 2);
    cdb[11] = 0xAA;
    return cdb;
}

Cdb RegisterBlock(uint32_t address, uint8_t width, bool write) {
    Cdb cdb{};
    cdb[0] = 0xF7;
    // Bit 1 stands for two bytes and bit 0 for a write, so a two-byte write gives 0x03; a width
    // other than 2 counts as one byte.
    cdb[1] = static_cast<uint8_t>((width == 2 ? 0x02 : 0x00) | (write ? 0x01 : 0x00));
    PutBigEndian32(cdb, 3, address);
    cdb[9] = 0x04;
    return cdb;
}

Cdb AdapterMemoryBlock(uint8_t operation, uint32_t address, uint16_t length) {
    Cdb cdb{};
    cdb[0] = 0xF7;
    cdb[1] = operation;
    cdb[2] = 0x07;
    PutBigEndian32(cdb, 3, address);
    PutBigEndian16(cdb, 8, length);
    return cdb;
}

Cdb SettingImageBlock(uint8_t operation, uint8_t adapterKind) {
    // AccessAdapterSettingImage sizes its buffer by the same test for kind 1; the two must change
    // together, or the length in the block no longer matches the data sent.
    if (adapterKind == 1)
        return AdapterMemoryBlock(operation, kLiteSettingImageAddress, kLiteSettingImageSize);
    return AdapterMemoryBlock(operation, kFullSettingImageAddress, kFullSettingImageSize);
}

Cdb ChipBufferBlock(bool write, uint16_t address, uint16_t length) {
    Cdb cdb{};
    cdb[0] = 0xF7;
    cdb[1] = write ? 0x01 : 0x00;
    cdb[2] = 0x09;
    // The 16-bit address takes bytes 5 and 6, the low half of the field where the register and
    // memory blocks put 32 bits.
    PutBigEndian16(cdb, 5, address);
    PutBigEndian16(cdb, 8, length);
    return cdb;
}

Cdb SetMotorIdBlock(uint8_t id) {
    Cdb cdb = F8Block(0x0A, 0x21);
    cdb[9] = id;
    return cdb;
}

Cdb ReadChipOtpBlock(uint8_t count) {
    Cdb cdb = F8Block(0x0A, 0xF0);
    cdb[10] = count;
    return cdb;
}

Cdb TesterSocketStepBlock(uint8_t step) {
    return F8Block(0x0A, step);
}

Cdb TesterSocketMaskBlock(uint8_t mask1, uint8_t mask2) {
    return F8Block(0x0A, 0x11, mask1, mask2);
}

Cdb TesterSocketOutputBlock(uint8_t output, uint8_t value) {
    return F8Block(0x0B, 0x20, output, value);
}

Cdb InterfaceModeBlock(uint8_t code1, uint8_t code2) {
    return F8Block(0x0C, code1, code2);
}

Cdb PwmOutputBlock(uint16_t value) {
    Cdb cdb = F8Block(0x0C, 0x10, 0x10);
    PutBigEndian16(cdb, 8, value);
    cdb[10] = 0x04;
    return cdb;
}

Cdb SpeedCountBlock() {
    // Differs from the PWM block in byte 3, 0x11 instead of 0x10, and carries no value.
    Cdb cdb = F8Block(0x0C, 0x10, 0x11);
    cdb[10] = 0x04;
    return cdb;
}

Cdb TesterBoardBlock(uint8_t sub, uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b9, uint8_t b10) {
    // The sub-command lands in byte 3: sub 0x06 with b4 0x01 starts F8 0F 00 06 01.
    Cdb cdb = F8Block(0x0F, 0x00, sub, b4);
    cdb[5] = b5;
    cdb[6] = b6;
    cdb[9] = b9;
    cdb[10] = b10;
    return cdb;
}

Cdb FullFirmwareBlock(bool first) {
    return FaBlock(0x01, 0x00, first ? 0x00 : 0xFF);
}

Cdb FullFirmwareLastBlock(uint8_t kilobytes, uint16_t sum) {
    // Byte 3 set to 1 tells this block from the earlier ones, and byte 5 then carries the size
    // instead of the first-block mark.
    Cdb cdb = FaBlock(0x01, 0x01, kilobytes);
    PutBigEndian16(cdb, 6, sum);
    return cdb;
}

Cdb LitePollBlock() {
    // These are the same bytes as FullFirmwareBlock(true), so the block alone does not tell the
    // two apart.
    return FaBlock(0x01, 0x00, 0x00);
}

Cdb LiteFirmwareBlock(uint8_t number) {
    return FaBlock(number, 0x00, 0xFF);
}

Cdb LiteFinalBlock(uint8_t number, uint16_t sum) {
    // 0x88 in byte 5 sets the final block apart from the 0xFF of the numbered ones.
    Cdb cdb = FaBlock(number, 0x00, 0x88);
    PutBigEndian16(cdb, 6, sum);
    return cdb;
}

ScsiStatus InitAdapterLink() {
    return SendCdbDirect(LinkOpenBlock(), nullptr, 0, kDataIn);
}

Success AccessAdapterSettingImage(uint8_t operation, uint8_t* image) {
    const uint32_t size = Device().AdapterKind == 1 ? kLiteSettingImageSize : kFullSettingImageSize;
    const Cdb cdb = SettingImageBlock(operation, Device().AdapterKind);
    std::vector<uint8_t> buffer(size, 0);
    if (operation == kAccessRead) {
        // A failed read returns before the copy, so the caller's image keeps what it held.
        if (!IsGood(SendCdbBuffered(cdb, buffer.data(), size, kDataIn)))
            return Success::Failed;
        std::memcpy(image, buffer.data(), size);
        return Success::Done;
    }
    std::memcpy(buffer.data(), image, size);
    return SuccessIf(IsGood(SendCdbBuffered(cdb, buffer.data(), size, kDataOut)));
}

ScsiStatus SetMotorId(uint8_t id) {
    LogLine(QString("Set Motor ID = %1").arg(id));
    uint8_t reply[1] = {};
    // Kind 0 is asked for no reply byte; for the others the byte is received and dropped, as only
    // the status counts.
    const uint32_t length = Device().AdapterKind == 0 ? 0 : 1;
    return SendCdbDirect(SetMotorIdBlock(id), reply, length, kDataIn);
}

Success WriteAdapterMemory(uint16_t address, const uint8_t* bytes, uint16_t count) {
    // The buffer has at least 4096 bytes, but only count of them are sent.
    std::vector<uint8_t> buffer(std::max<uint32_t>(count, 4096), 0);
    std::memcpy(buffer.data(), bytes, count);
    return SuccessIf(IsGood(
        SendCdbBuffered(AdapterMemoryBlock(kAccessWrite, address, count), buffer.data(), count, kDataOut)));
}

Success AccessChipBuffer(uint8_t operation, uint16_t address, uint8_t* buffer, uint16_t length) {
    // Only bit 0 decides, so kAccessRead (4) reads and kAccessWrite (5) writes.
    const bool write = (operation & 1) != 0;
    const Cdb cdb = ChipBufferBlock(write, address, length);
    std::vector<uint8_t> local(std::max<uint32_t>(length, kChipBufferSize), 0);
    if (!write) {
        const ScsiStatus status = SendCdbBuffered(cdb, local.data(), length, kDataIn);
        // Copied even after a failed read, so the caller must check the result before using the
        // bytes.
        std::memcpy(buffer, local.data(), length);
        return SuccessIf(IsGood(status));
    }
    std::memcpy(local.data(), buffer, length);
    const ScsiStatus status = SendCdbBuffered(cdb, local.data(), length, kDataOut);
    const DeviceState& dev = Device();
    LogValue("BStartAdr", static_cast<uint8_t>(dev.ApBufferStart));
    LogValue("BEndAdr", static_cast<uint8_t>(dev.ApBufferEnd));
    const uint8_t start = static_cast<uint8_t>(dev.ApBufferStart);
    const uint8_t end = static_cast<uint8_t>(dev.ApBufferEnd);
    // The mirrored window includes both ends: with start 2, end 5 and length 8, bytes 2 to 5 go to
    // the grid and the loop stops at 6.
    for (uint32_t i = 0; i < length; ++i) {
        if (i > end)
            break;
        if (i >= start) {
            const REG_STRU cell = RegisterField(kChipRegisterBase + i, 1, 0, 7);
            // The grid is only a mirror of the chip: a byte whose register has no row there has nothing to
            // show, and the chip write's status is the result.
            (void)WriteApBufferCell(cell, &buffer[i]);
        }
    }
    return SuccessIf(IsGood(status));
}

Success ReadChipOtp(uint8_t* buffer, uint8_t count) {
    // A uint8_t count is at most 255, so it fits this array; the caller's buffer must hold count
    // bytes, which are overwritten even when the read fails.
    std::array<uint8_t, 256> local{};
    const ScsiStatus status = SendCdbBuffered(ReadChipOtpBlock(count), local.data(), count, kDataIn);
    std::memcpy(buffer, local.data(), count);
    return SuccessIf(IsGood(status));
}
