#include "tuning/window_placement.h"

#include <algorithm>

namespace {
// The start of a span of length size inside [low, low + room), as near to wanted as it fits.
int Inside(int wanted, int size, int low, int room) {
    if (size >= room)
        return low;
    return std::clamp(wanted, low, low + room - size);
}
} // namespace

QPoint PlaceBesideOrCentred(const QRect& available, const QRect& mainFrame, const QSize& frame) {
    const int top = Inside(mainFrame.top(), frame.height(), available.top(), available.height());
    const int right = mainFrame.x() + mainFrame.width();
    if (right + frame.width() <= available.x() + available.width())
        return {right, top};
    if (mainFrame.x() - frame.width() >= available.x())
        return {mainFrame.x() - frame.width(), top};
    const QPoint centred(mainFrame.x() + (mainFrame.width() - frame.width()) / 2,
                         mainFrame.y() + (mainFrame.height() - frame.height()) / 2);
    return {Inside(centred.x(), frame.width(), available.x(), available.width()),
            Inside(centred.y(), frame.height(), available.y(), available.height())};
}
