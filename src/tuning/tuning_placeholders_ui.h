#pragma once

class QAction;

// Output PWM handlers whose real bodies are not in the program yet.
// Applies the waveform preset whose index is the item's data to the waveform pool.
void waveformClick(QAction* item);
