#pragma once

#include "base/status.h"

#include <QString>

#include <QList>

#include <cstdint>
#include <functional>

class QDomElement;
class QWidget;

// What the language texts ask of higher layers; app/ fills it when it creates the forms.
struct LanguageHooks {
    std::function<QList<QWidget*>()> forms; // the program's windows a language key may name
};
LanguageHooks& LanguageHookSet();

// Sets the built-in English captions of the main window and the real-time monitor and the built-in
// texts of the message text slots.
void MakeUIDefaultLanguage();

// Reads a language file and applies it; Done when the file was read, its root is Info and the root has
// at least one child element.
Success LoadLanguageXml(const QString& path);
void LoadLanguageDisplay(const QDomElement& display);
void LoadLanguageSheetGroup(const QDomElement& sheetGroup);
// Applies one key and text of the selected group; a key that the group's table lacks does nothing.
void ApplyLanguageText(const QString& group, const QString& key, const QString& text);

// Gives a window built after start-up what the language texts gave the windows that existed then: the
// built-in texts of its controls (once MakeUIDefaultLanguage has run) and the captions and hints the
// language file gave.
void ApplyLanguageToForm(QWidget* form);

// Applies the captions and hints that the language file gave again, to every control that exists
// now; page builders call it after they created controls that a language key names.
void ApplyLanguageCaptions();
