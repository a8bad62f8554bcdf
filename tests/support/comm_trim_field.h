#pragma once

#include "definitions/control_pools.h"
#include "device/register_access.h"
#include "parameters/comm_trim.h"

#include <cstdint>

// A comm-trim area's one field: bits lsb..lsb+3 of chip byte 7, item index chosen of 0..15; every other
// entry of the area empty.
inline void SetCommTrimField(int area, uint8_t lsb, int index) {
    const int group = CommTrimPoolGroup(area);
    ControlPool& pool = Pool(group);
    for (int i = 0; i < pool.Size(); ++i) {
        COMBO_ATTR& entry = pool.Attrs[static_cast<size_t>(i)];
        EmptyEntry(entry);
        if (i == 0) {
            entry.address = kChipRegisterBase + 7;
            entry.width = 1;
            entry.lsb = lsb;
            entry.msb = static_cast<uint8_t>(lsb + 3);
            entry.attrClass = kAttrNormal;
            pool.Combos[0].SetItems(
                {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"});
            pool.Combos[0].Select(index);
        }
        pool.Edits[static_cast<size_t>(i)].Caption.clear();
        TouchPoolRow(group, i);
    }
}
