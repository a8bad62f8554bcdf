#pragma once

class TiStart;

// Burn copies the parameter image from the copy checked among the source radios to the copy checked
// among the target radios; Compare loads both into the image grid, which paints where they differ.
void btn_burnClick(TiStart* window);
void btn_compareClick(TiStart* window);

// Hooks the Burn and Compare buttons to their handlers.
void ConnectBurnCompare(TiStart* window);
