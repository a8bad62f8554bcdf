/*
 * Reads the chip's 256 register bytes, lets the caller's merge change them in memory and writes
 * them back, then sends one by one the fields that have no byte in the image.
 */
#include "parameters/chip_buffer_merge.h"

#include "base/action_steps.h"
#include "base/program_log.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"

#include <array>

Success ReadMergeWriteChipBuffer(const DeviceState& device, const ChipBufferMerge& merge) {
    std::array<uint8_t, 256> image{};
    if (!IsGood(AccessChipBuffer(kAccessRead, 0, image.data(), 256)) && device.ApBufferMode != 1) {
        LogLine("Read Buffer NG!");
        NoteFailedStep(Step::ReadIcBuffer);
        return Success::Failed;
    }
    OutsideWindowWrites outside;
    merge(image, outside);
    Success ok = AccessChipBuffer(kAccessWrite, 0, image.data(), 256);
    LogIfFailed(ok, Step::WriteIcBuffer);
    // These writes run even after a failed block write, and one failing does not stop the next;
    // either kind of failure makes the result Failed.
    for (const OutsideWindowWrite& write : outside) {
        if (!IsGood(WriteFieldByte(write.field, write.value))) {
            LogFailedStep(FailedStep(Step::WriteField, write.field.name, write.field.name));
            ok = Success::Failed;
        }
    }
    return ok;
}
