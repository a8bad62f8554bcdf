#pragma once

#include "definitions/element_record.h"

#include <QString>

#include <cstdint>

// The element record of a DEF field name of the table (the name must be one of them).
ElementRecord& Element(const QString& name);
ElementRecord& ElementAt(int slice, int position);

// The default of the vWaveformFormateMethod record: the waveform format method of the loaded model.
float WaveformFormateMethodDefault();

// Empties every element record and the IC-information entries, sets the slice counts, empties the
// burn table, the value texts and, unless a speed-feedback-mode reload runs, the condition values.
void InitializeElements();

// Attribute class of a DEF "attribute" text: the trimmed text compared exactly with the keywords; 0
// (SKIP) for any other text.
uint8_t AttributeClassOf(const QString& text);

void ApplyAddressSpec(ElementRecord& record, const AddressSpec& spec);
