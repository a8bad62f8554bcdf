#pragma once

#include "device/register_access.h"

#include <cstdint>

// What the DEF XML says about one field: a register field descriptor whose attribute class and value
// hold the DEF attribute and default, and whose name holds the DEF caption. Address 0 marks a field the
// loaded model does not have; register access then sends nothing.
using ElementRecord = REG_STRU;

// One entry of a control pool: the element-record fields followed by the combo box's current item index.
struct COMBO_ATTR : REG_STRU {
    uint8_t ItemIndex = 0;
};

// Emptying sets every field to zero, the width included, and the caption to the empty text.
inline void EmptyRecord(ElementRecord& record) {
    record = ElementRecord{};
    record.width = 0;
}

inline void EmptyEntry(COMBO_ATTR& entry) {
    entry = COMBO_ATTR{};
    entry.width = 0;
}

// The attribute classes, in the order of their DEF keywords.
enum AttributeClass : uint8_t {
    kAttrSkip = 0,
    kAttrHidden = 1,
    kAttrVisible = 2,
    kAttrNormal = 3,
    kAttrOtpSkip = 4,
    kAttrOtpHidden = 5,
    kAttrOtpVisible = 6,
    kAttrOtpNormal = 7,
    kAttrConstane = 8,
    kAttrRegular = 9,
};
