#pragma once

class TiStart;

// Binds the controls of the parameter pages on a new main window, fills the hooks through which those
// pages reach the pages above them and the program shell, and connects their handlers.
void WireParametersForms(TiStart* window);
