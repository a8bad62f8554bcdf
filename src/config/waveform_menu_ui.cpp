/*
 * Fills the waveform popup menu of the main window from the preset table. LoadWaveformPresets
 * reads the INI text into the shared configuration, BuildWaveformMenu turns that table into items,
 * and ShowWaveformMenu makes the actions, whose clicks go to the presetChosen hook.
 */
#include "config/waveform_menu_ui.h"

#include "base/caption_text_ui.h"
#include "base/design_table_ui.h"
#include "base/main_frame_ui.h"
#include "base/text_utils.h"
#include "config/config_state.h"
#include "config/waveform_presets.h"
#include "definitions/element_records.h"

#include <QAction>
#include <QMenu>

WaveformMenuHooks& WaveformMenuHookSet() {
    static WaveformMenuHooks hooks;
    return hooks;
}

void LoadWaveformPresets(QStringList& iniText) {
    LoadWaveformTable(iniText, Config().WaveformTable);
    BuildWaveformMenu();
}

void BuildWaveformMenu() {
    ShowWaveformMenu(WaveformMenuItems(Config().WaveformTable,
                                       CheckedToInt32(WaveformFormateMethodDefault()).value_or(0)));
}

void ShowWaveformMenu(const std::vector<WaveformMenuItem>& items) {
    QWidget* window = Frame().window;
    if (!window)
        return;
    auto* menu = FindCtl<QMenu>(window, "waveform_popup");
    if (!menu) {
        menu = new QMenu(window);
        menu->setObjectName("waveform_popup");
    }
    // The menu is found again by its object name and reused, so without clearing, each rebuild
    // would append duplicates.
    menu->clear();
    for (const WaveformMenuItem& preset : items) {
        QAction* item = menu->addAction(MarkFreeText(preset.alias));
        item->setData(preset.index); // the item's Tag
        QObject::connect(item, &QAction::triggered, window, [item] {
            // The hook is looked up at click time, so it may be set after the menu is built.
            if (const auto& chosen = WaveformMenuHookSet().presetChosen)
                chosen(item);
            else
                ReportMissingControl(Frame().window, "presetChosen", "hook");
        });
    }
}
