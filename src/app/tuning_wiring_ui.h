#pragma once

class QWidget;

// Binds the tuning pages' controls under the main window, fills the tuning folder's hooks and connects
// the pages' handlers.
void WireTuningForms(QWidget* window);
// Empties the tuning pages' live controls when the main window goes.
void UnwireTuningForms();
