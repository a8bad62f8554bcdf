#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What one language key sets.
enum class LanguageTargetKind {
    Caption,     // a control's caption, or a tab sheet's or popup-menu item's, looked up by name on its form
    Hint,        // a control's hint
    Window,      // a form's window caption
    AreaSlot,    // a message text slot of the areas that the built-in language fills
    MessageSlot, // a slot of the message area, filled only by the language file
    Title,       // one of the six box title slots
    ModelCheck,  // a model check text
};

struct LanguageTarget {
    LanguageTargetKind kind;
    QString form; // objectName of the form for captions, hints and window captions
    QString name; // control or menu item name, or the slot's key
    bool builtIn; // the built-in language sets this target to the row's English text
};

struct LanguageKeyRow {
    QString key;
    QString english; // empty where the built-in language leaves the target alone
    QList<LanguageTarget> targets;
};

// The ten group names of a language file, in table order.
const QStringList& LanguageGroupNames();
// The key table of one group; empty for a text that names no group.
const QList<LanguageKeyRow>& LanguageKeyTable(const QString& group);
// The keys of the 13 model check texts, by check state.
const QStringList& ModelCheckKeys();
// The 187 keys of the message area, in the order of the area.
const QStringList& MessageAreaKeys();
