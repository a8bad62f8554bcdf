/*
 * Fills the item lists of the pool combo boxes with the value texts found for each entry's address
 * and bit range. A bit in GroupRefreshMask requests a fill, its number leads to a pool group, and
 * the bit is cleared afterwards, so a second call does nothing until it is set again. Rows change
 * in the control state first and are then announced through TouchPoolRow.
 */
#include "definitions/combo_fill.h"

#include "base/message_pump.h"
#include "base/text_utils.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/reg_xml.h"

namespace {
constexpr int kFillBitCount = 19;
constexpr int kMaxItems = 256;
} // namespace

int PoolGroupOfFillBit(int bit) {
    if (bit >= 0 && bit <= 5)
        return bit;
    // Bits 6 to 8 have no pool; from 9 on the group is one below the bit, so bit 9 gives group 8
    // and bit 18 gives group 17.
    if (bit >= 9 && bit <= 18)
        return bit - 1;
    return -1;
}

int PageCodeOfFillBit(int bit) {
    if (bit <= 1)
        return 1;
    if (bit <= 8)
        return 2;
    if (bit <= 13)
        return 4;
    return 8;
}

QString LookupFieldValueText(const ElementRecord& field, int index) {
    return Definitions().VLE.Value(ValueTextKey(field.address, field.lsb, field.msb, index));
}

void FillDefCombos(uint32_t bitValue, int pageCode) {
    int bit = -1;
    // Only a mask with exactly one known bit matches; zero or two bits together leave bit at -1,
    // and nothing is filled.
    for (int b = 0; b < kFillBitCount; ++b) {
        if (bitValue == (1u << b))
            bit = b;
    }
    DefinitionsState& defs = Definitions();
    if (bit < 0 || (defs.GroupRefreshMask & bitValue) == 0)
        return;
    const int group = PoolGroupOfFillBit(bit);
    if (group >= 0) {
        ControlPool& pool = Pool(group);
        const bool keepDefDefault =
            (group == kPoolPi || group == kPoolCurrentProtect) && Definitions().FeedbackModeReload == 1;
        for (int r = 0; r < pool.Size(); ++r) {
            COMBO_ATTR& entry = pool.Attrs[r];
            ControlState& combo = pool.Combos[r];
            // Address 0 marks a row without a field: it is emptied and hidden, and the loop goes
            // on.
            if (entry.address == 0) {
                combo.ClearItems();
                combo.Visible = false;
                pool.Labels[r].Visible = false;
                TouchPoolRow(group, r);
                continue;
            }
            combo.ClearItems();
            int defaultIndex = 0;
            QStringList items;
            for (int s = 0; s < kMaxItems; ++s) {
                const QString text = LookupFieldValueText(entry, s);
                if (text.isEmpty())
                    break;
                if (text.contains("default"))
                    defaultIndex = s;
                // Row 0 and point rows without a text at index 0 take the normal path; row r of
                // the points owns edit r - 1.
                if (group == kPoolWaveform && r >= 1 && s == 0) {
                    // A waveform point offers every byte value; its edit shows the number.
                    for (int v = 0; v < kMaxItems; ++v)
                        items.append(QString::asprintf("%03d", v));
                    defs.PointEdits[static_cast<size_t>(r - 1)].Visible = true;
                    TouchPointEdit(r - 1);
                    break;
                }
                items.append(text);
            }
            combo.SetItems(items);
            if (keepDefDefault)
                // A default that is no 32-bit value selects no item, as one beyond the list does.
                defaultIndex = CheckedToInt32(entry.value).value_or(-1);
            combo.Select(defaultIndex);
            // The cast turns a default index of -1 into 255.
            if (bit <= 5)
                entry.ItemIndex = static_cast<uint8_t>(defaultIndex);
            TouchPoolRow(group, r);
            PumpMessages();
        }
    }
    // Cleared for bits without a pool too, so their request does not stay pending.
    defs.GroupRefreshMask &= ~bitValue;
}

void FillAllDefCombos() {
    for (int bit = 0; bit < kFillBitCount; ++bit)
        FillDefCombos(1u << bit, PageCodeOfFillBit(bit));
}
