#pragma once

// Page builders, layout and tab sets whose real bodies are not in the program yet.
void BuildControlPool(int poolIndex);
void LayoutPage(int part);

class TiStart;
// Creates the fixed controls of the parameter pages (group boxes, grids) that the pools live in.
void BuildParameterPageControls(TiStart* window);
