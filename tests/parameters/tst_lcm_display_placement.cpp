/*
 * Presses the main window's buttons as a user would: reads the IC information, burns the buffer to
 * a setting file, then loads that same file back. It then measures the three LCM display widgets
 * against the visible controls of the OTP sheet. All rectangles are mapped into the sheet's
 * coordinates, so widgets with different parents can be compared.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/dialog_service.h"
#include "burn_path_gui.h"
#include "identification_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

// The IC OTP page's LCM display group after a setting-file load, with the IC information the chip gave
// on screen: it shows, and clear of every other control of the page.
class LcmDisplayPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void loadedSettingFileShowsPanelClearOfIcInformation();
};

namespace {
TiStart* W() {
    return Forms().iStart;
}

bool IsPageControl(const QWidget* w) {
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QGroupBox*>(w) ||
           qobject_cast<const QTextEdit*>(w);
}

// A container and its content always share area, so such pairs have to be left out of the overlap
// check.
bool Related(const QWidget* a, const QWidget* b) {
    return a == b || a->isAncestorOf(b) || b->isAncestorOf(a);
}
} // namespace

void LcmDisplayPlacementTest::loadedSettingFileShowsPanelClearOfIcInformation() {
    IdentificationWindowFixture f;
    // Unscripted messages are let through for the IC read alone. Clearing the recorded calls
    // afterwards keeps its messages out of the exact MessageTexts comparison made after the burn.
    f.dialogs->AllowUnscriptedMessages(true);
    ClickMainButton("btn_read_ic_info");
    f.dialogs->AllowUnscriptedMessages(false);
    f.dialogs->calls.clear();
    const QString path = f.home->File("placement.Set");
    QVERIFY(ChooseBurnPath("rdo_from_buffer", "rdo_to_file"));
    f.dialogs->AnswerPath(path).AnswerButton(DialogButton::Ok);
    ClickMainButton("btn_burn");
    QCOMPARE(f.dialogs->MessageTexts(), QStringList{"Burn To Setting File Complete!"});
    f.dialogs->calls.clear();
    f.dialogs->AnswerPath(path);
    ClickMainButton("btn_from_setting_file");
    QCOMPARE(f.dialogs->MessageTexts(), QStringList{});

    QWidget* sheet = W()->Sheet(TiStart::kSheetOtp);
    QVERIFY(sheet->isVisible());
    int icInfoCombos = 0;
    for (const char* name : {"lbl_lcm_display", "panel_lcm_display", "cb_lcm_display"}) {
        QWidget* lcm = W()->Ctl<QWidget>(name);
        QVERIFY2(lcm && lcm->isVisible(), name);
        // A widget's own position is relative to its parent, so the corner is mapped to the sheet
        // before the rectangles are compared.
        const QRect area(lcm->mapTo(sheet, QPoint(0, 0)), lcm->size());
        QVERIFY2(sheet->rect().contains(area), name);
        for (QWidget* other : sheet->findChildren<QWidget*>()) {
            if (!other->isVisible() || !IsPageControl(other) || Related(lcm, other) ||
                other->objectName().contains("lcm_display"))
                continue;
            // Counts combos that sit directly on the sheet to the right of the grid's left edge. A
            // combo can be counted once for each of the three LCM names, so only zero or non-zero
            // has meaning.
            if (qobject_cast<QComboBox*>(other) && other->parentWidget() == sheet &&
                other->x() > W()->Ctl<QWidget>("ic_info_grid")->x())
                ++icInfoCombos;
            const QRect otherArea(other->mapTo(sheet, QPoint(0, 0)), other->size());
            QVERIFY2(!area.intersects(otherArea),
                     qPrintable(QString("%1 overlaps %2 %3 at %4,%5")
                                    .arg(name, other->metaObject()->className(), other->objectName())
                                    .arg(otherArea.x())
                                    .arg(otherArea.y())));
        }
    }
    // Without this check the overlap test could pass merely because the IC information combos were
    // never shown.
    QVERIFY2(icInfoCombos > 0, "the IC information combos are on the page");
}

QTEST_MAIN(LcmDisplayPlacementTest)
#include "tst_lcm_display_placement.moc"
