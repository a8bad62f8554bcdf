#pragma once

#include "config/waveform_presets.h"

#include <QStringList>

#include <functional>
#include <vector>

class QAction;

// What the waveform menu asks of higher layers; app/ fills it when it builds the main window.
struct WaveformMenuHooks {
    std::function<void(QAction* item)> presetChosen; // applies the chosen preset to the pages
};
WaveformMenuHooks& WaveformMenuHookSet();

// Fills the waveform preset table from the INI text and rebuilds the preset menu; a bad preset or a
// method that is no number throws ConversionError to the caller.
void LoadWaveformPresets(QStringList& iniText);

// Rebuilds the items of the main window's waveform_popup: the presets of the current waveform mode,
// up to the first preset whose alias is shorter than 2 characters.
void BuildWaveformMenu();

// Replaces the items of the main window's waveform_popup with these; no items leave it empty.
void ShowWaveformMenu(const std::vector<WaveformMenuItem>& items);
