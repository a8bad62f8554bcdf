#include "tuning/feedback_mode.h"

#include "base/message_pump.h"
#include "parameters/chip_buffer_merge.h"
#include "parameters/default_roads.h"

Success WriteFeedbackModeDefaults(const NormalDefaultsHooks& hooks, bool withNormal, bool liteAdapter) {
    if (withNormal)
        return WriteSpeedModeChangeDefaults(hooks);
    if (!liteAdapter)
        return SendHiddenVisibleDefaults(kAllFixedValueGroups);
    ProcessMessages();
    const Success merged =
        ReadMergeWriteChipBuffer([](std::span<uint8_t, 256> image, OutsideWindowWrites& outside) {
            MergeHiddenVisibleDefaults(image, 0, 0, &outside);
        });
    if (hooks.speedCurveRefresh)
        hooks.speedCurveRefresh();
    if (hooks.speedCurveWrite)
        hooks.speedCurveWrite();
    ProcessMessages();
    return merged;
}
