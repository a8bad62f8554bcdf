#pragma once

struct ProductionControls;

// Connects the Production page's set buttons and BURN, once the page's controls exist.
void ConnectProductionSetButtons(const ProductionControls& c);

namespace ProductionButtons {
// "Setting File": loads a production set into otp_grid and grid_mp_info; BURN and "WR To Quadrel" are
// enabled only by a load that read the whole set with a matching checksum.
void btn_mp_load_setClick(const ProductionControls& c);
// "WR To Quadrel": the loaded set into the Quadrel's stored set table, after the INI model check.
void btn_mp_set_2_quadrelClick(const ProductionControls& c);
} // namespace ProductionButtons
