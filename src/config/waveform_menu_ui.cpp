#include "config/waveform_menu_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/text_utils.h"
#include "config/config_state.h"
#include "config/waveform_presets.h"
#include "definitions/element_records.h"
#include "tuning/tuning_placeholders_ui.h"

#include <QAction>
#include <QMenu>

void LoadWaveformPresets(QStringList& iniText) {
    LoadWaveformTable(iniText);
    BuildWaveformMenu();
}

void BuildWaveformMenu() {
    TiStart* window = Forms().iStart;
    if (!window)
        return;
    auto* menu = window->FindCtl<QMenu>("waveform_popup");
    if (!menu) {
        menu = new QMenu(window);
        menu->setObjectName("waveform_popup");
    }
    menu->clear();
    const int mode = static_cast<int>(WaveformFormateMethodDefault());
    const auto& table = Config().WaveformTable;
    for (size_t n = 0; n < table.size() && table[n].alias.size() >= 2; ++n) {
        if (StrToInt(table[n].method) != mode)
            continue;
        QAction* item = menu->addAction(table[n].alias);
        item->setData(static_cast<int>(n)); // the item's Tag: the preset's index
        QObject::connect(item, &QAction::triggered, window, [item] { waveformClick(item); });
    }
}
