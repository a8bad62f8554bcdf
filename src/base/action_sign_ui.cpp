#include "base/action_sign_ui.h"

#include "base/program_log.h"

#include <QToolTip>
#include <QWidget>

namespace {
// Long enough to read a short sentence; a key or a click takes it away sooner.
constexpr int kSignMs = 4000;
} // namespace

void ShowActionSign(QWidget* anchor, const QString& text) {
    LogLine(text);
    if (!anchor || !anchor->isVisible())
        return;
    // Below the control, so that the pointer that pressed it does not cover the text. No widget is
    // given: the sign stays while the pointer moves on.
    QToolTip::showText(anchor->mapToGlobal(QPoint(0, anchor->height())), text, nullptr, QRect(), kSignMs);
}

QString ShownActionSign() {
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}
