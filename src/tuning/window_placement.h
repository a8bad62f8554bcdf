#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a secondary window opens (frame top-left): inside the available screen area, beside the main
// window (right, else left) where it fits whole, else centred on the main window and moved inside the
// area; a window larger than the area keeps the area's top-left corner.
QPoint PlaceBesideOrCentred(const QRect& available, const QRect& mainFrame, const QSize& frame);
