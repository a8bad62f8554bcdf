/*
 * Element setup does nothing here, and the waveform default is zero.
 */
#include "definitions/definitions_placeholders.h"

void InitializeElements() {}

float WaveformFormateMethodDefault()
{
    return 0.0f;
}
