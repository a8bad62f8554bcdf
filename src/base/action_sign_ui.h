#pragma once

#include <QString>

class QWidget;

// The sign of an action that ends without a box of its own: a log line, and the same text for a few
// seconds beside the control that started it. It takes no focus, needs no answer and holds nothing up,
// so that it fits the production flow too.
void ShowActionSign(QWidget* anchor, const QString& text);

// The text of the last sign shown, while it is on screen; empty otherwise.
QString ShownActionSign();
