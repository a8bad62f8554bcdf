#pragma once

#include <QHash>
#include <QString>

// The table of user-visible texts that the language file fills. An empty slot makes the caller use
// its built-in English text.
struct MessageTextTable {
    QString warning;
    QString information;
    QString question;
    QString error;
    QString stop;
    QString confirm;
    QHash<QString, QString> keyed; // message area, by language key
};

MessageTextTable& MessageTexts();
void ResetMessageTexts();

// The keyed slot's text when filled, else the built-in text.
QString MessageText(const QString& key, const QString& builtIn);
