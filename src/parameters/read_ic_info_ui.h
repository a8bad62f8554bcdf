#pragma once

class TiStart;

// The connect action: finds the chip, loads its model, rebuilds the pages, reads the IC information,
// writes the DEF defaults and takes the chip's state as the reference for later edits.
void btn_read_ic_infoClick(TiStart* window);

// Hooks the Read IC Info button to its handler.
void ConnectReadIcInfo(TiStart* window);
