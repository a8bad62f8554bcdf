#include "parameters/default_roads.h"

#include "base/program_log.h"
#include "device/device_state.h"
#include "parameters/chip_buffer_merge.h"

#include <QString>

namespace {
bool Lite() {
    return Device().AdapterKind == 1;
}

void Call(const std::function<void()>& hook) {
    if (hook)
        hook();
}

Success Both(Success first, Success second) {
    return SuccessIf(IsGood(first) && IsGood(second));
}

Success MergeAllHiddenVisible() {
    return ReadMergeWriteChipBuffer([](std::span<uint8_t, 256> image, OutsideWindowWrites& outside) {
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

Success WriteReadIcInfoDefaults(const NormalDefaultsHooks& hooks) {
    if (!Lite()) {
        const Success normal = SendNormalDefaults(kAllFixedValueGroups, hooks);
        return Both(normal, SendHiddenVisibleDefaults(kAllFixedValueGroups));
    }
    const Success ok =
        ReadMergeWriteChipBuffer([&hooks](std::span<uint8_t, 256> image, OutsideWindowWrites& outside) {
            MergeNormalDefaults(image, hooks, &outside);
            MergeHiddenVisibleDefaults(image, 0, 0, &outside);
        });
    SpeedCurveHandlers(hooks);
    PwmHandlers(hooks);
    return ok;
}

Success WriteSetFileDefaults(const NormalDefaultsHooks& hooks) {
    if (!Lite())
        return SendHiddenVisibleDefaults(kAllFixedValueGroups);
    const Success ok = MergeAllHiddenVisible();
    SpeedCurveHandlers(hooks);
    PwmHandlers(hooks);
    return ok;
}

Success WriteSpeedModeChangeDefaults(const NormalDefaultsHooks& hooks) {
    if (!Lite()) {
        const Success fixed = SendHiddenVisibleDefaults(kAllFixedValueGroups);
        return Both(fixed, SendNormalDefaults(kAllFixedValueGroups, hooks));
    }
    const Success fixed = MergeAllHiddenVisible();
    SpeedCurveHandlers(hooks);
    const Success normal =
        ReadMergeWriteChipBuffer([&hooks](std::span<uint8_t, 256> image, OutsideWindowWrites& outside) {
            MergeNormalDefaults(image, hooks, &outside);
        });
    return Both(fixed, normal);
}

Success WritePageDefaults(const std::vector<int>& groups, bool flashPageShown) {
    if (Lite()) {
        if (flashPageShown)
            return Success::Done;
        return ReadMergeWriteChipBuffer(
            [&groups](std::span<uint8_t, 256> image, OutsideWindowWrites& outside) {
                for (int group : groups)
                    MergeHiddenVisibleDefaults(image, group, 1, &outside);
            });
    }
    Success ok = Success::Done;
    for (int group : groups) {
        const Success sent = SendHiddenVisibleDefaults(group);
        LogIfFailed(sent, QString::asprintf("SendHiddenVisibleDefaults(%d)", group));
        if (!IsGood(sent))
            ok = Success::Failed;
    }
    return ok;
}
