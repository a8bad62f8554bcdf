#pragma once

#include "parameters/def_default_writers.h"

class TiStart;

// Change handlers of the parameter-page pool combo boxes; the row is the combo box's Tag.
// GroupParamChange writes the picked item through to the chip; CommTrimParamSelect only takes it.
void GroupParamChange(int poolGroup, int tag);
void CommTrimParamSelect(int tag);

// The page popup's items: Refresh Status, Send To Buffer, Send All To Buffer, Ap Buffer Check.
void RefreshStatus1Click(TiStart* window);
void SendToBuffer1Click(TiStart* window);
void SendAllToBuffer1Click(TiStart* window);
void APBufferCheck1Click(TiStart* window);
// Runs the popup items' handlers when they are picked.
void ConnectSheetPopup(TiStart* window);

// The waveform ratio that edit_shrink shows.
double ShownWaveformRatio(TiStart* window);
// The Speed Curve and Output PWM page handlers that the NORMAL default writers run.
NormalDefaultsHooks PageDefaultsHooks(TiStart* window);
