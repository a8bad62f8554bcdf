/*
 * Draws the expected action sign in this process and looks for it among the signs seen on screen.
 * SignPicture makes the image that SignsShowing takes as expected; DescribedSigns words the signs
 * seen.
 */
#include "sign_pictures_gui.h"

#include "app/main_window_form.h"
#include "base/action_sign_ui.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>

QImage SignPicture(TiStart* ref, const QString& anchor, const QString& text) {
    QWidget* control = ref->Ctl<QWidget>(anchor);
    if (auto* tabs = qobject_cast<QTabWidget*>(control))
        control = tabs->tabBar();
    ShowActionSign(control, text);
    QImage picture;
    // The sign is found by its object name; if none is visible the picture stays null.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == "action_sign" && widget->isVisible())
            picture = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    TakeDownActionSign();
    return picture;
}

QList<ShownSign> SignsShowing(const QList<ShownSign>& signs, const QImage& expected) {
    QList<ShownSign> showing;
    for (const ShownSign& sign : signs) {
        // Sizes must be equal first; then less than 1 % may differ, under 100 pixels in a sign of
        // 200 x 50.
        if (sign.picture.size() == expected.size() && DifferingShare(sign.picture, expected) < 0.01)
            showing << sign;
    }
    return showing;
}

QString DescribedSigns(const QList<ShownSign>& signs) {
    QStringList seen;
    for (const ShownSign& sign : signs)
        seen << QString("a sign of %1 x %2 at (%3, %4)")
                    .arg(sign.rect.width())
                    .arg(sign.rect.height())
                    .arg(sign.rect.x())
                    .arg(sign.rect.y());
    return seen.isEmpty() ? QString("no sign") : seen.join(", ");
}
