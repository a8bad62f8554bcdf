#pragma once

#include "real_session_gui.h"

#include <QImage>
#include <QList>
#include <QString>

class TiStart;

// The sign as this process shows it for the text beside the reference's control (a page control's sign
// stands below its tabs), the same code the program runs: its picture, and the sign taken down again.
QImage SignPicture(TiStart* ref, const QString& anchor, const QString& text);
// The signs on screen that show this picture.
QList<ShownSign> SignsShowing(const QList<ShownSign>& signs, const QImage& expected);
// The signs seen, for a failure message: "a sign of w x h at (x, y)", or "no sign".
QString DescribedSigns(const QList<ShownSign>& signs);
