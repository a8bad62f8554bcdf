#pragma once

#include "definitions/element_record.h"

#include <QString>

#include <cstdint>

// The REG value text of a field's value index, the empty text when there is none.
QString LookupFieldValueText(const ElementRecord& field, int index);

// Fills the combo items of the pool behind a combo-fill bit (given as its mask value) when the bit is
// set in GroupRefreshMask, preselecting the item marked "default", and clears the bit. The page code
// changes nothing.
void FillDefCombos(uint32_t bitValue, int pageCode);
// FillDefCombos for all 19 bits, page by page.
void FillAllDefCombos();

constexpr uint32_t kAllComboFillBits = 0x7FFFF;
// The parameter group filled through a combo-fill bit number, -1 for the bits without a pool.
int PoolGroupOfFillBit(int bit);
int PageCodeOfFillBit(int bit);
