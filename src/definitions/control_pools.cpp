/*
 * Gives access to the control pools in the definitions state and resets them. Attrs and Combos of
 * a pool run in parallel, and Labels and Edits join them where the group has such controls.
 * Nothing here knows a widget: code changes an entry and then calls the matching Touch function,
 * which passes the change on if an Observer is registered.
 */
#include "definitions/control_pools.h"

#include "definitions/definitions_state.h"

namespace {
// False for 6, 7 and 18. The first two have no pool, while 18 has combos without labels, so loops
// that index Labels have to skip it.
constexpr bool kGroupHasRows[kPoolGroupCount]{true, true, true, true, true, true, false, false, true, true,
                                              true, true, true, true, true, true, true,  true,  false};
} // namespace

bool PoolHasRows(int group) {
    return group >= 0 && group < kPoolGroupCount && kGroupHasRows[group];
}

bool IsCommTrimGroup(int group) {
    return group >= kPoolComm0Trim && group <= kPoolComm3Trim;
}

ControlPool MakeControlPool(int group) {
    ControlPool pool;
    const int n = group >= 0 && group < kPoolGroupCount ? kPoolSizes[group] : 0;
    pool.Attrs.resize(n);
    pool.Combos.resize(n);
    if (PoolHasRows(group))
        pool.Labels.resize(n);
    if (IsCommTrimGroup(group))
        pool.Edits.resize(n);
    return pool;
}

ControlPool& Pool(int group) {
    // The group is not checked here; callers must pass a valid pool index.
    return Definitions().Pools[static_cast<size_t>(group)];
}

ControlPool& SpaceTestRegisterPool() {
    return Definitions().SpaceTestRegisterPool;
}

void TouchPoolRow(int group, int row) {
    if (ControlObserver* observer = Definitions().Observer)
        observer->PoolRowChanged(group, row);
}

void TouchPointEdit(int index) {
    if (ControlObserver* observer = Definitions().Observer)
        observer->PointEditChanged(index);
}

void TouchFixedControl(const QString& name) {
    if (ControlObserver* observer = Definitions().Observer)
        observer->FixedControlChanged(name);
}

ControlState& FixedControl(const QString& name) {
    return Definitions().FixedControls[name];
}

void EmptyPoolEntries(int group) {
    for (COMBO_ATTR& entry : Pool(group).Attrs)
        EmptyEntry(entry);
}

void HideControlPools() {
    for (int group = 0; group < kPoolGroupCount; ++group) {
        if (!PoolHasRows(group))
            continue;
        ControlPool& pool = Pool(group);
        for (int row = 0; row < pool.Size(); ++row) {
            pool.Labels[row].Visible = false;
            pool.Combos[row].Visible = false;
            // Only the comm-trim pools have Edits; for the others the vector is empty and must not
            // be indexed.
            if (!pool.Edits.empty())
                pool.Edits[row].Visible = false;
            TouchPoolRow(group, row);
        }
    }
    for (int j = 0; j < kWaveformPointEdits; ++j) {
        Definitions().PointEdits[static_cast<size_t>(j)].Visible = false;
        TouchPointEdit(j);
    }
}

void ClearComboPools() {
    for (int group = 0; group < kPoolGroupCount; ++group) {
        // Group 18 is passed over, so its entries keep what they hold.
        if (PoolHasRows(group))
            EmptyPoolEntries(group);
    }
    for (COMBO_ATTR& entry : SpaceTestRegisterPool().Attrs)
        EmptyEntry(entry);
}
