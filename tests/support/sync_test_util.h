#pragma once

#include "definitions/control_pools.h"
#include "definitions/element_record.h"
#include "emulator/command_log.h"
#include "emulator/fault_plan.h"
#include "fault_matches.h"

#include <QList>
#include <QStringList>

#include <vector>

// A register field of the emulated chip's window for a test: offset, bits, class and default.
inline void SetField(REG_STRU& field, uint8_t offset, uint8_t lsb, uint8_t msb, uint8_t attr, float value = 0,
                     uint8_t width = 1) {
    field.address = kChipRegisterBase + offset;
    field.width = width;
    field.lsb = lsb;
    field.msb = msb;
    field.attrClass = attr;
    field.value = value;
}

// n items "0".."n-1", item 0 selected.
inline void GiveItems(ControlState& combo, int n = 256) {
    QStringList items;
    for (int i = 0; i < n; ++i)
        items << QString::number(i);
    combo.SetItems(items);
    combo.Select(0);
}

// Register offsets of the single-register commands of one family, in order.
inline QList<int> OffsetsOf(const std::vector<CommandRecord>& records, CommandFamily family) {
    QList<int> offsets;
    for (const CommandRecord& r : records) {
        if (r.family == family)
            offsets << r.cdb[6];
    }
    return offsets;
}

inline int CountOf(const std::vector<CommandRecord>& records, CommandFamily family) {
    int n = 0;
    for (const CommandRecord& r : records)
        n += r.family == family ? 1 : 0;
    return n;
}
