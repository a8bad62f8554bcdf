#pragma once

// Enables or disables the duty-scan controls of the Speed Curve page; enabling also ends the monitor log.
void EnableScanControls(bool enable);
