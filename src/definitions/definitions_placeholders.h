#pragma once

void InitializeElements();

// The default of the vWaveformFormateMethod element record (the current waveform mode).
float WaveformFormateMethodDefault();
