#pragma once

struct ProductionBurnHooks;
struct ProductionControls;
struct ProductionLogEntry;

// One addition to the production log in the colour and size of its meaning.
void ShowProductionEntry(const ProductionLogEntry& entry);
// What the production burn calls back on the page: its log lines, and the 12 V switch-off when the
// page is part of the main window.
ProductionBurnHooks ProductionPageBurnHooks(const ProductionControls& c);

namespace ProductionButtons {
// BURN of the Production page: the production burn of the loaded set into the connected chip, its
// lines in the production log, BURN disabled while it runs.
void btn_mp_burnClick(const ProductionControls& c);
} // namespace ProductionButtons
