#pragma once

#include "config/config_state.h"

#include <QStringList>

#include <array>
#include <vector>

// Fills the entry from one WAVEnn value: type, method, alias and 16 points (low 8 bits of each number),
// cut at ",". Fewer than 19 items or a point that is no number throws ConversionError and leaves the
// entry unchanged.
WAVEFORM_TABLE& ParseWaveformEntry(WAVEFORM_TABLE& entry, const QString& text);

using WaveformPresetTable = std::array<WAVEFORM_TABLE, 100>;

// Fills table from WAVE00 upwards until the first empty or "0" value; the entries from there on keep
// what they held. A bad preset throws ConversionError; the entries stored before it stay.
void LoadWaveformTable(QStringList& iniText, WaveformPresetTable& table);

// One item of the waveform preset menu: the preset's alias and its index in WaveformTable (the Tag).
struct WaveformMenuItem {
    QString alias;
    int index = 0;
};

// The menu items of waveform mode `mode`: the presets of that mode in table order, up to the first preset
// whose alias is shorter than 2 characters. A method that is no number throws ConversionError.
std::vector<WaveformMenuItem> WaveformMenuItems(const WaveformPresetTable& table, int mode);
