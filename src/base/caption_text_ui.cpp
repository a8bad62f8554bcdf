/*
 * Turns captions into control text and back. MarkFreeText writes the marked form and TextShownFor
 * reads it; the setters and readers pick marked or plain text by control type. SetCaption and
 * CaptionOf must keep the same choice per type, because ShowsCaption compares the text read back
 * with the caption.
 */
#include "base/caption_text_ui.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

namespace {
// Only a letter or a digit can be an accelerator; an "&" before anything else is text.
bool TakesAcceleratorMark(QChar c) {
    return c.isLetter() || c.isDigit();
}
} // namespace

QString CaptionShown(const QString& caption) {
    return TextShownFor(MarkFreeText(caption));
}

QString MarkFreeText(const QString& caption) {
    QString marked;
    marked.reserve(caption.size() + 2);
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != u'&') {
            marked += caption[i];
            continue;
        }
        // At the end of the caption this is the null character, neither letter nor digit, so "R&"
        // becomes "R&&".
        const QChar next = i + 1 < caption.size() ? caption[i + 1] : QChar();
        if (next == u'&') {
            marked += QStringLiteral("&&");
            // Steps over the second "&" of the pair; read again, it would turn "A&&B" into
            // "A&&&B".
            ++i;
        } else {
            marked += TakesAcceleratorMark(next) ? QStringLiteral("&") : QStringLiteral("&&");
        }
    }
    return marked;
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
    if (!tabs || index < 0 || index >= tabs->count())
        return;
    // Stored even when the text stays equal: "A & B" and "A && B" both mark as "A && B", and only
    // the data tells them apart.
    tabs->tabBar()->setTabData(index, caption);
    const QString text = MarkFreeText(caption);
    // The tab bar lays every tab out again on a new text, even an equal one.
    if (tabs->tabText(index) != text)
        tabs->setTabText(index, text);
}

QString TabCaption(const QTabWidget* tabs, int index) {
    if (!tabs || index < 0 || index >= tabs->count())
        return QString();
    const QVariant given = tabs->tabBar()->tabData(index);
    // An empty caption that was stored is still valid data and comes back empty.
    return given.isValid() ? given.toString() : TextShownFor(tabs->tabText(index));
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
        // Tested last, since buttons, labels and group boxes are widgets too; a child widget of
        // another type is left unchanged.
        if (widget->isWindow())
            widget->setWindowTitle(caption);
    }
}

QString CaptionOf(const QObject* control) {
    if (auto* action = qobject_cast<const QAction*>(control))
        return TextShownFor(action->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return TextShownFor(button->text());
    // Without a buddy the "&" is plain text, and reading it as a mark would drop it.
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->buddy() ? TextShownFor(label->text()) : label->text();
    if (auto* box = qobject_cast<const QGroupBox*>(control))
        return TextShownFor(box->title());
    if (auto* widget = qobject_cast<const QWidget*>(control))
        return widget->isWindow() ? widget->windowTitle() : QString();
    return QString();
}

bool ShowsCaption(const QObject* control, const QString& caption) {
    // A null control reads as an empty caption, so without the first test it would match one.
    return control && CaptionOf(control) == CaptionShown(caption);
}
