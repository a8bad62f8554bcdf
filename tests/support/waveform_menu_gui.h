#pragma once

#include "app/forms_ui.h"
#include "app/main_window_form.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

// The main window's waveform preset menu, each entry as "caption#preset index"; empty without the menu.
inline QStringList WaveformMenuCaptions() {
    QStringList out;
    if (auto* menu = Forms().iStart->findChild<QMenu*>("waveform_popup")) {
        for (QAction* a : menu->actions())
            out << a->text() + "#" + QString::number(a->data().toInt());
    }
    return out;
}
