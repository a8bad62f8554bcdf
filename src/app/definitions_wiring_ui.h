#pragma once

class TiStart;

// Builds the parameter pages' controls and the main window's design, and fills the hooks by which the
// page layout and the control pools reach the pages above them; the hooks are emptied with the window.
void WireDefinitionsForms(TiStart* window);
