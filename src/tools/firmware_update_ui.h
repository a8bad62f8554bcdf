#pragma once

class TiStart;

// Builds the Flash Tool page's controls around the designed ones and connects them.
void ConnectFlashToolPage(TiStart* window);

void btn_get_bin_file_nameClick(TiStart* window);
void btn_update_fwClick(TiStart* window);
