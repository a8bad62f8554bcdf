#include "base/caption_text_ui.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

QString CaptionShown(const QString& caption) {
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        shown += caption[i];
        if (caption[i] == u'&' && i + 1 < caption.size() && caption[i + 1] == u'&')
            ++i;
    }
    return shown;
}

QString MarkFreeText(const QString& caption) {
    return LiteralMarkFreeText(CaptionShown(caption));
}

QString LiteralMarkFreeText(const QString& text) {
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

QString TextShownFor(const QString& markedText) {
    QString shown;
    shown.reserve(markedText.size());
    for (qsizetype i = 0; i < markedText.size(); ++i) {
        if (markedText[i] != u'&') {
            shown += markedText[i];
        } else if (i + 1 < markedText.size() && markedText[i + 1] == u'&') {
            shown += u'&';
            ++i;
        }
    }
    return shown;
}

void SetTabCaption(QTabWidget* tabs, int index, const QString& caption) {
    const QString text = MarkFreeText(caption);
    // The tab bar lays every tab out again on a new text, even an equal one.
    if (tabs && tabs->tabText(index) != text)
        tabs->setTabText(index, text);
}

QString TabCaption(const QTabWidget* tabs, int index) {
    return tabs ? TextShownFor(tabs->tabText(index)) : QString();
}

void SetCaption(QObject* control, const QString& caption) {
    if (auto* action = qobject_cast<QAction*>(control)) {
        action->setText(MarkFreeText(caption));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(MarkFreeText(caption));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(label->buddy() ? MarkFreeText(caption) : CaptionShown(caption));
    } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
        box->setTitle(MarkFreeText(caption));
    } else if (auto* widget = qobject_cast<QWidget*>(control)) {
        if (widget->isWindow())
            widget->setWindowTitle(caption);
    }
}

QString CaptionOf(const QObject* control) {
    if (auto* action = qobject_cast<const QAction*>(control))
        return TextShownFor(action->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return TextShownFor(button->text());
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->buddy() ? TextShownFor(label->text()) : label->text();
    if (auto* box = qobject_cast<const QGroupBox*>(control))
        return TextShownFor(box->title());
    if (auto* widget = qobject_cast<const QWidget*>(control))
        return widget->isWindow() ? widget->windowTitle() : QString();
    return QString();
}

bool ShowsCaption(const QObject* control, const QString& caption) {
    return control && CaptionOf(control) == CaptionShown(caption);
}
