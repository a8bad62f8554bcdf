/*
 * Writes a new feedback mode's defaults into the chip by one of three routes: withNormal decides
 * first, then the adapter kind.
 */
#include "tuning/feedback_mode.h"

#include "base/message_pump.h"
#include "device/device_state.h"
#include "parameters/chip_buffer_merge.h"
#include "parameters/default_roads.h"

Success WriteFeedbackModeDefaults(const DeviceState& device, const NormalDefaultsHooks& hooks,
                                  bool withNormal) {
    if (withNormal)
        return WriteSpeedModeChangeDefaults(device, hooks);
    if (device.AdapterKind != 1)
        return SendHiddenVisibleDefaults(kAllFixedValueGroups);
    ProcessMessages();
    // Only the merge decides the returned result; the curve hooks still run after it fails, and an
    // unset hook is skipped.
    const Success merged =
        ReadMergeWriteChipBuffer(device, [](std::span<uint8_t, 256> image, OutsideWindowWrites& outside) {
            MergeHiddenVisibleDefaults(image, 0, 0, &outside);
        });
    if (hooks.speedCurveRefresh)
        hooks.speedCurveRefresh();
    if (hooks.speedCurveWrite)
        hooks.speedCurveWrite();
    ProcessMessages();
    return merged;
}
