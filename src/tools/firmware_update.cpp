/*
 * Flashes a firmware image into the connected adapter and clears part of the adapter's setting
 * table. An update reads the file, has the image checked against the adapter kind and then follows
 * one of two protocols: large blocks sent straight to a full adapter, or small blocks sent to a
 * Lite adapter once it answers as boot code. Both send the 16-bit image sum with their last
 * command, but only the Lite path compares it with a sum the adapter returns. Only the full path
 * opens the link first and looks for the adapter again afterwards.
 */
#include "tools/firmware_update.h"

#include "base/action_steps.h"
#include "base/message_pump.h"
#include "base/outside_file.h"
#include "base/program_log.h"
#include "base/stopwatch.h"
#include "base/text_utils.h"
#include "device/adapter_discovery.h"
#include "device/quadrel_transport.h"
#include "device/vendor_commands.h"
#include "tools/firmware_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Lets the message queue run for the time, at least once, so that plug events already queued arrive.
void PumpFor(uint32_t ms) {
    ProcessMessages();
    DeviceDelay(ms);
    ProcessMessages();
}

// The callback is optional; an empty one is skipped.
void Report(const FirmwareProgress& progress, int percent) {
    if (progress)
        progress(percent);
}

// Gives the same result as ImageSum, but lets messages run after each byte so that a long image
// does not hold up the queue.
uint16_t PumpedImageSum(const QByteArray& image) {
    uint16_t sum = 0;
    for (char c : image) {
        sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(c));
        PumpMessages();
    }
    return sum;
}

// The reply is four bytes without a terminator, so it is compared by length; text must have at
// least four characters.
bool ReplyIs(const std::array<uint8_t, 4>& reply, const char* text) {
    return std::memcmp(reply.data(), text, 4) == 0;
}

} // namespace

// Sends the whole 61,440-byte blocks, then the rest in units of 1,024 bytes. The large image gives
// 499712 / 61440 = 8 blocks and a rest of 8,192 bytes (part 8); the small one gives no block and
// part 16. The image must have passed CheckFirmwareImage: bytes beyond the last full 1,024 would
// be counted in the sum but not sent.
bool FlashAdapterImage(const QByteArray& image, const FirmwareProgress& progress) {
    const uint32_t length = static_cast<uint32_t>(image.size());
    const uint32_t blocks = length / kFullBlockSize;
    const uint32_t part = (length % kFullBlockSize) / 1024;
    const uint16_t sum = PumpedImageSum(image);
    LogLine("Update is processing...");
    std::vector<uint8_t> buffer(kFullBlockSize);
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.constData());
    bool failed = false;
    uint32_t j = 0;
    for (; j < blocks; ++j) {
        // The blocks cover the first 80 percent: with 8 blocks the reports run from 0 to 70. The
        // division is never reached with 0 blocks, because the loop is then not entered.
        Report(progress, static_cast<int>((80 / blocks) * j));
        LogLine(QString::asprintf("Last 4 Bytes:%X %X %X %X", bytes[61436], bytes[61437], bytes[61438],
                                  bytes[61439]));
        std::memcpy(buffer.data(), bytes + j * kFullBlockSize, kFullBlockSize);
        // The command for the first block differs from the others through its flag.
        const ScsiStatus status =
            SendCdbBuffered(FullFirmwareBlock(j == 0), buffer.data(), kFullBlockSize, kDataOut);
        LogLine(QString::asprintf("Idx[%d]", static_cast<int>(j)));
        if (!IsGood(status)) {
            failed = true;
            break;
        }
        DeviceDelay(500);
    }
    // Logged after a failure too: j then still names the failed block, so the offset is where that
    // block starts. After 8 good blocks it is 78000h.
    LogLine(QString::asprintf("(Left)Offset[%Xh], Residue=%d", j * kFullBlockSize, part * 1024));
    LogLine("BIN Flashing...........");
    if (failed)
        return false;
    std::vector<uint8_t> last(part * 1024);
    std::memcpy(last.data(), bytes + blocks * kFullBlockSize, last.size());
    // The sum covers the whole image, not just this last part, and goes out with the command that
    // ends the transfer.
    return IsGood(SendCdbBuffered(FullFirmwareLastBlock(static_cast<uint8_t>(part), sum), last.data(),
                                  static_cast<uint32_t>(last.size()), kDataOut));
}

// Brings the adapter into its boot code, sends the image in 512-byte blocks and succeeds only if
// the adapter's own sum matches. The size must already be checked: with no block at all, the last
// index sent at the end would wrap around.
bool FlashAdapterImageViaBoot(const QByteArray& image, bool inBootCode, const FirmwareProgress& progress) {
    bool boot = false;
    // Poll 1 expects the main firmware and polls 2 to 4 expect the boot code, so an adapter
    // already in boot code starts at 2. A closed adapter or an unexpected reply uses up a poll,
    // while a failed command ends the update at once.
    for (int poll = inBootCode ? 2 : 1; poll <= 4 && !boot; ++poll) {
        if (AdapterOpen()) {
            std::array<uint8_t, 4> reply{};
            if (!IsGood(SendCdbDirect(LitePollBlock(), reply.data(), 4, kDataIn)))
                return false;
            if (poll == 1) {
                LogLine("1st Command");
                if (ReplyIs(reply, "MAIN")) {
                    LogLine("Wait 3S device jump to boot");
                    // The adapter re-enumerates as its boot code meanwhile: the plug handlers reopen it.
                    PumpFor(3001);
                }
            } else {
                LogLine("2nd Command");
                if (ReplyIs(reply, "BOOT")) {
                    LogLine("BOOT");
                    boot = true;
                }
            }
        }
        // Runs even when the adapter is closed, since the plug handlers need the queue to reopen
        // it before the next poll.
        ProcessMessages();
    }
    if (!boot)
        return false;

    const uint16_t sum = PumpedImageSum(image);
    LogLine("Update is processing...");
    const uint32_t blocks = static_cast<uint32_t>(image.size()) / kLiteBlockSize;
    std::array<uint8_t, kLiteBlockSize> block{};
    for (uint32_t k = 0; k < blocks; ++k) {
        // Dividing by blocks + 1 keeps the value below 100 until the final command has been
        // answered: for 76 blocks the last one shows 75 * 100 / 77, about 97.
        const float done = static_cast<float>(k) * 100.0f / static_cast<float>(blocks + 1);
        LogLine(CFormat("Idx[%d],Progress=%2.2f", static_cast<int>(k), static_cast<double>(done)));
        Report(progress, static_cast<int>(done));
        PumpMessages();
        std::memcpy(block.data(), image.constData() + k * kLiteBlockSize, kLiteBlockSize);
        // The index travels in one byte, enough for the 76 blocks (0 to 75) of the Lite image.
        if (!IsGood(SendCdbDirect(LiteFirmwareBlock(static_cast<uint8_t>(k)), block.data(), kLiteBlockSize,
                                  kDataOut)))
            return false;
    }
    LogLine("Final Command");
    std::array<uint8_t, 4> reply{};
    const ScsiStatus status =
        SendCdbDirect(LiteFinalBlock(static_cast<uint8_t>(blocks - 1), sum), reply.data(), 4, kDataIn);
    ProcessMessages();
    if (!IsGood(status))
        return false;
    // The low byte comes first: a reply starting 34h 12h means 1234h.
    const uint16_t adapterSum = static_cast<uint16_t>(reply[0] + 256 * reply[1]);
    LogValue("Cmd_CS", sum);
    LogValue("IC_CS", adapterSum);
    return adapterSum == sum;
}

FirmwareImageFile ReadFirmwareImageFile(const QString& path) {
    FirmwareImageFile image;
    OutsideFileRead read = ReadOutsideFile(path, kFullLargeImageSize);
    if (!read.ok()) {
        LogLine(read.message);
        return image;
    }
    // read is set only here, so a refused or unreadable file returns with empty bytes and read
    // still false.
    image.bytes = std::move(read.bytes);
    image.read = true;
    image.date = GetImageFileTime(path);
    return image;
}

FirmwareOutcome UpdateAdapterFirmware(const QString& path, const FirmwareTarget& target,
                                      const FirmwareProgress& progress) {
    const FirmwareImageFile file = ReadFirmwareImageFile(path);
    return file.read ? UpdateAdapterFirmware(file.bytes, target, progress) : FirmwareOutcome::NotFlashed;
}

FirmwareOutcome UpdateAdapterFirmware(const QByteArray& image, const FirmwareTarget& target,
                                      const FirmwareProgress& progress) {
    LogLine(QString("FileSize%1").arg(image.size()));
    // The check comes before any command, so a refused image leaves the adapter untouched.
    const ImageCheck check = CheckFirmwareImage(image, target.adapterKind);
    if (!check.accepted) {
        LogLine(check.refusal);
        return FirmwareOutcome::NotFlashed;
    }
    if (check.protocol == FirmwareProtocol::Lite)
        return FlashAdapterImageViaBoot(image, target.inBootCode, progress) ? FirmwareOutcome::Flashed
                                                                            : FirmwareOutcome::NotFlashed;
    if (!IsGood(InitAdapterLink()))
        return FirmwareOutcome::NotFlashed;
    if (!FlashAdapterImage(image, progress))
        return FirmwareOutcome::NotFlashed;
    // The updated adapter answers on a new handle only; the old one is stale.
    ForgetAdapter();
    // The image is already in the adapter here, so a failed scan gets its own outcome instead of
    // NotFlashed.
    return IsGood(ScanAdapterDrives()) ? FirmwareOutcome::Flashed : FirmwareOutcome::FlashedNotFound;
}

// Reads the whole setting image, zeroes part of it and writes it all back, so everything outside
// that part survives. Adapter kinds other than 0 return the same empty result as a successful
// clear, without any access.
SetTableClear ClearAdapterSetTable(uint8_t adapterKind) {
    if (adapterKind != 0)
        return {};
    std::vector<uint8_t> image(kFullSettingImageSize, 0);
    // A failed read leaves nothing to keep: writing the zeroed buffer back would wipe the whole table.
    if (!IsGood(AccessAdapterSettingImage(kAccessRead, image.data()))) {
        LogLine("Read Quadrel Set Table Fail, Not Cleared");
        NoteFailedStep(Step::ReadSetTable);
        return {Step::ReadSetTable};
    }
    // Clears bytes 2 to 255; the first two bytes and everything from 256 on go back as they were
    // read.
    std::fill(image.begin() + 2, image.begin() + 256, uint8_t{0});
    if (IsGood(AccessAdapterSettingImage(kAccessWrite, image.data())))
        return {};
    LogFailedStep(Step::ClearSetTable);
    return {Step::ClearSetTable};
}
