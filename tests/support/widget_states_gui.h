#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class QWidget;

// What a user meets at one control: whether it takes input at all, and whether an edit takes typing.
struct WidgetState {
    bool enabled = true;   // as shown: false also when a parent is disabled
    bool readOnly = false; // edits, memos and spin boxes only
    bool painted = true;   // windows only: updates not held back
    bool operator==(const WidgetState&) const = default;
};

// Every widget under the root, keyed by its path of object names (an unnamed one by its class and its
// place among its siblings).
using WidgetStates = QMap<QString, WidgetState>;
WidgetStates SnapshotWidgetStates(const QWidget* root);

// The widgets of both snapshots whose state differs, each as "path: enabled 1 -> 0", only the outermost
// of a changed branch (a disabled page names the page, not each of its controls).
QStringList WidgetStateChanges(const WidgetStates& before, const WidgetStates& after);
