#pragma once

class TiStart;

// Binds the controls of the config, device and chip forms to the main window, fills the hooks by
// which those folders reach higher ones, and connects their handlers.
void WireConfigForms(TiStart* window);
void WireDeviceForms(TiStart* window);
void WireChipForms(TiStart* window);
// Forgets the main window's controls (the window is going).
void UnwireLowForms();
