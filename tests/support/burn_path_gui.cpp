/*
 * Looks up widgets by name in the main window's iStart form and sends them synthetic left clicks.
 */
#include "burn_path_gui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QTest>

void ClickMainButton(const char* name) {
    QTest::mouseClick(Forms().iStart->Ctl<QAbstractButton>(name), Qt::LeftButton);
}

bool ChooseBurnPath(const char* source, const char* target) {
    bool checked = true;
    for (const char* name : {source, target}) {
        auto* radio = Forms().iStart->Ctl<QRadioButton>(name);
        QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(8, radio->height() / 2));
        // Judged right after each radio's own click; a failure sticks, yet the second radio is
        // still clicked.
        checked = checked && radio->isChecked();
    }
    return checked;
}
