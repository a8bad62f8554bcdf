/*
 * Small helpers for the DEF group builders: result texts, message boxes and access to a field's
 * properties.
 */
#include "definitions/def_group_common.h"

#include "base/message_texts.h"

// The name stays outside the format string, so a percent sign in it is kept as text.
QString GroupEndText(const QString& resultName, int loadCount, int promised) {
    return resultName + QString::asprintf(loadCount == promised ? " Pass, Load Count=%d, Item Limit=%d"
                                                                : " Fail, Load Count=%d, Item Limit=%d",
                                          loadCount, promised);
}

QString StopTitle() {
    const QString title = MessageTexts().stop;
    return title.isEmpty() ? QStringLiteral("Stop") : title;
}

void ShowStopBox(const QString& text, DialogIcon icon) {
    ShowMessageBox(StopTitle(), text, icon);
}

// Null for a field with fewer than two children.
QDomNode SecondChild(const QDomNode& field) {
    const QDomNode first = field.firstChild();
    return first.isNull() ? QDomNode() : first.nextSibling();
}
