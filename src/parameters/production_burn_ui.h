#pragma once

struct ProductionControls;
struct ProductionLogEntry;

// One addition to the production log in the colour and size of its meaning.
void ShowProductionEntry(const ProductionLogEntry& entry);

namespace ProductionButtons {
// BURN of the Production page: the production burn of the loaded set into the connected chip, its
// lines in the production log, BURN disabled while it runs.
void btn_mp_burnClick(const ProductionControls& c);
} // namespace ProductionButtons
