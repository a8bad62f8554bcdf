/*
 * Carries default values to the chip by one of two routes, picked from the adapter kind at each
 * call. With adapter kind 1 the values are merged into a 256-byte image that is read and written
 * back as a block; otherwise they go out group by group through the field writers. The page
 * handlers are called directly only on the image route, because the field-by-field NORMAL writer
 * runs them itself.
 */
#include "parameters/default_roads.h"

#include "base/program_log.h"
#include "device/device_state.h"
#include "parameters/chip_buffer_merge.h"

#include <QString>

namespace {
bool Lite(const DeviceState& device) {
    return device.AdapterKind == 1;
}

// Calling an empty std::function throws, so a hook that was left unset is passed over.
void Call(const std::function<void()>& hook) {
    if (hook)
        hook();
}

Success Both(Success first, Success second) {
    return SuccessIf(IsGood(first) && IsGood(second));
}

Success MergeAllHiddenVisible(const DeviceState& device) {
    return ReadMergeWriteChipBuffer(device, [](std::span<uint8_t, 256> image, OutsideWindowWrites& outside) {
        MergeHiddenVisibleDefaults(image, 0, 0, &outside);
    });
}

void SpeedCurveHandlers(const NormalDefaultsHooks& hooks) {
    Call(hooks.speedCurveRefresh);
    Call(hooks.speedCurveWrite);
}

void PwmHandlers(const NormalDefaultsHooks& hooks) {
    Call(hooks.pwmRefresh);
    Call(hooks.pwmWrite);
}
} // namespace

Success WriteReadIcInfoDefaults(const DeviceState& device, const NormalDefaultsHooks& hooks) {
    if (!Lite(device)) {
        // Kept in a local because C++ leaves the evaluation order of function arguments open, and
        // NORMAL has to go out first.
        const Success normal = SendNormalDefaults(kAllFixedValueGroups, hooks);
        return Both(normal, SendHiddenVisibleDefaults(kAllFixedValueGroups));
    }
    const Success ok = ReadMergeWriteChipBuffer(
        device, [&hooks](std::span<uint8_t, 256> image, OutsideWindowWrites& outside) {
            // Merged first, so where both sets touch the same bits the fixed value is the one left
            // in the image.
            MergeNormalDefaults(image, hooks, &outside);
            MergeHiddenVisibleDefaults(image, 0, 0, &outside);
        });
    SpeedCurveHandlers(hooks);
    PwmHandlers(hooks);
    return ok;
}

Success WriteSetFileDefaults(const DeviceState& device, const NormalDefaultsHooks& hooks) {
    if (!Lite(device))
        return SendHiddenVisibleDefaults(kAllFixedValueGroups);
    const Success ok = MergeAllHiddenVisible(device);
    SpeedCurveHandlers(hooks);
    PwmHandlers(hooks);
    return ok;
}

Success WriteSpeedModeChangeDefaults(const DeviceState& device, const NormalDefaultsHooks& hooks) {
    if (!Lite(device)) {
        const Success fixed = SendHiddenVisibleDefaults(kAllFixedValueGroups);
        return Both(fixed, SendNormalDefaults(kAllFixedValueGroups, hooks));
    }
    const Success fixed = MergeAllHiddenVisible(device);
    SpeedCurveHandlers(hooks);
    // This reads the buffer afresh, so whatever the Speed Curve handlers wrote is part of the
    // image that goes back.
    const Success normal = ReadMergeWriteChipBuffer(
        device, [&hooks](std::span<uint8_t, 256> image, OutsideWindowWrites& outside) {
            MergeNormalDefaults(image, hooks, &outside);
        });
    return Both(fixed, normal);
}

Success WritePageDefaults(const DeviceState& device, const std::vector<int>& groups, bool flashPageShown) {
    if (Lite(device)) {
        if (flashPageShown)
            return Success::Done;
        return ReadMergeWriteChipBuffer(
            device, [&groups](std::span<uint8_t, 256> image, OutsideWindowWrites& outside) {
                for (int group : groups)
                    MergeHiddenVisibleDefaults(image, group, 1, &outside);
            });
    }
    Success ok = Success::Done;
    for (int group : groups) {
        // A failed group does not end the loop: with groups 3 and 8, group 8 is still sent after 3
        // fails, and the result is Failed.
        const Success sent = SendHiddenVisibleDefaults(group);
        LogIfFailed(sent, FailedStep(Step::SendHiddenVisibleDefaults, group));
        if (!IsGood(sent))
            ok = Success::Failed;
    }
    return ok;
}
