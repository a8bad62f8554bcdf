#pragma once

class QAction;

// Output PWM handlers whose real bodies are not in the program yet.
// Applies the waveform preset whose index is the item's data to the waveform pool.
void waveformClick(QAction* item);

class TiRealMonitor;
// Captions and lays out the monitor's speed-change controls for a loop mode.
void ApplyLoopModeToMonitor(TiRealMonitor* monitor, int loopMode);
// Shows and enables the Speed Curve page's point rows and +/- buttons for the model's curve method.
void UpdateSpeedPointButtons();
// Gives gb_waveform the input focus (the waveform rows' and point edits' handler).
void WaveformGroupFocus();
