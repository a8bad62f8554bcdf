#pragma once

#include "parameters/adapter_set_table.h"

#include <QString>

#include <cstdint>

class TiStart;

// Burn copies the parameter image from the copy checked among the source radios to the copy checked
// among the target radios; Compare loads both into the image grid, which paints where they differ.
void btn_burnClick(TiStart* window);
void btn_compareClick(TiStart* window);

// Hooks the Burn and Compare buttons to their handlers.
void ConnectBurnCompare(TiStart* window);

// Writes the copy of the source column into the Quadrel's set table with the window's display lines
// and line-pair choices (source 1: the setting file whose image is in column 1); shows the table's
// checksum in edit_quadrel_cs.
AdapterTableWrite WriteAdapterSetTableFromWindow(TiStart* window, uint8_t source,
                                                 const QString& settingFilePath);
