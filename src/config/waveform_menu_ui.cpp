#include "config/waveform_menu_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/text_utils.h"
#include "config/config_state.h"
#include "config/waveform_presets.h"
#include "definitions/element_records.h"
#include "tuning/motion_ui.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/real_monitor_form.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_curve_ui.h"

#include <QAction>
#include <QMenu>

void LoadWaveformPresets(QStringList& iniText) {
    LoadWaveformTable(iniText);
    BuildWaveformMenu();
}

void BuildWaveformMenu() {
    ShowWaveformMenu(WaveformMenuItems(CheckedToInt32(WaveformFormateMethodDefault()).value_or(0)));
}

void ShowWaveformMenu(const std::vector<WaveformMenuItem>& items) {
    TiStart* window = Forms().iStart;
    if (!window)
        return;
    auto* menu = window->FindCtl<QMenu>("waveform_popup");
    if (!menu) {
        menu = new QMenu(window);
        menu->setObjectName("waveform_popup");
    }
    menu->clear();
    for (const WaveformMenuItem& preset : items) {
        QAction* item = menu->addAction(preset.alias);
        item->setData(preset.index); // the item's Tag
        QObject::connect(item, &QAction::triggered, window, [item] { waveformClick(item); });
    }
}
