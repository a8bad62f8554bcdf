#pragma once

// Page builders, layout and tab sets whose real bodies are not in the program yet.
void BuildControlPool(int poolIndex);

class TiStart;
// Creates the fixed controls of the parameter pages (group boxes, grids) that the pools live in.
void BuildParameterPageControls(TiStart* window);
