#pragma once

#include "base/dialog_service.h"

#include <QDomNode>
#include <QString>

// The end text of a group: the result name with " Pass, Load Count=%d, Item Limit=%d" or " Fail, ...".
QString GroupEndText(const QString& resultName, int loadCount, int promised);
// The box title of the DEF loader's boxes (the stop slot, "Stop" while it is empty).
QString StopTitle();
void ShowStopBox(const QString& text, DialogIcon icon);
// The child of a field from the second one on, as the builders read a named field's properties.
QDomNode SecondChild(const QDomNode& field);
