#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The table of user-visible texts that the language file fills. An empty slot makes the caller use
// its built-in English text.
struct MessageTextTable {
    // Box titles.
    QString warning;
    QString information;
    QString question;
    QString error;
    QString stop;
    QString confirm;
    // The keyed slots of the OTP page and tester, Speed Curve, Motion Control, real-time monitor, In
    // Process popup and adapter version areas (the built-in language fills most of them), and the
    // model check texts that a language file gives.
    QHash<QString, QString> areas;
    QString turnDc12VOff; // the OTP area's one slot without a key
    // The message area, by language key; only the language file fills it, and it is emptied just
    // before that file is read.
    QHash<QString, QString> keyed;
};

MessageTextTable& MessageTexts();
void ResetMessageTexts();

// The printf conversions of a text in order ("%d", "%02X", "%s" ...); "%%" is none, and a "%" that
// starts no valid conversion counts as one of its own.
QStringList FormatPlaceholders(const QString& text);

// The keyed slot's text when it is filled and fits, else the built-in text. A built-in text with
// printf placeholders is a format: the slot text then stands in for it only when its placeholders are
// the same, in the same order, so that a language file can never make a caller read arguments it does
// not pass; a mismatch is logged. A built-in text without placeholders takes any slot text unchanged.
QString MessageText(const QString& key, const QString& builtIn);
