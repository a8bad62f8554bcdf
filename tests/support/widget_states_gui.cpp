/*
 * Takes the state of a widget tree and tells how two such snapshots differ. SnapshotWidgetStates
 * walks down from the root and files each widget's state under a path put together by Step, and
 * WidgetStateChanges matches two maps by those paths. Both snapshots must therefore start at the
 * same root.
 */
#include "widget_states_gui.h"

#include <QVariant>
#include <QWidget>

namespace {
QString Step(const QWidget* widget) {
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    const QWidget* parent = widget->parentWidget();
    // Counts the unnamed siblings of exactly this class that come earlier: after an unnamed QLabel
    // and an unnamed QFrame, the next unnamed QLabel is QLabel#1. Adding or removing one shifts
    // the paths behind it.
    int index = 0;
    if (parent) {
        for (const QObject* sibling : parent->children()) {
            if (sibling == widget)
                break;
            if (sibling->isWidgetType() && sibling->metaObject() == widget->metaObject() &&
                static_cast<const QWidget*>(sibling)->objectName().isEmpty())
                ++index;
        }
    }
    return QString("%1#%2").arg(widget->metaObject()->className()).arg(index);
}

void Collect(const QWidget* widget, const QString& path, WidgetStates& states) {
    WidgetState state;
    state.enabled = widget->isEnabled();
    const QVariant readOnly = widget->property("readOnly");
    state.readOnly = readOnly.isValid() && readOnly.toBool();
    // Held-back updates spread to the children, so only a window is asked; otherwise each child
    // would repeat its window's change.
    state.painted = !widget->isWindow() || widget->updatesEnabled();
    states.insert(path, state);
    for (const QObject* child : widget->children()) {
        if (!child->isWidgetType())
            continue;
        const auto* w = static_cast<const QWidget*>(child);
        if (w->isWindow())
            continue;
        Collect(w, path + '/' + Step(w), states);
    }
}

QString Parent(const QString& path) {
    const qsizetype cut = path.lastIndexOf('/');
    return cut < 0 ? QString() : path.left(cut);
}
} // namespace

WidgetStates SnapshotWidgetStates(const QWidget* root) {
    WidgetStates states;
    if (root)
        Collect(root, Step(root), states);
    return states;
}

QStringList WidgetStateChanges(const WidgetStates& before, const WidgetStates& after) {
    QStringList changes;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const auto now = after.constFind(it.key());
        // A widget that the later snapshot lacks is passed over, not reported.
        if (now == after.cend() || *now == it.value())
            continue;
        // A control that only follows its changed parent is left out.
        const QString parent = Parent(it.key());
        const auto parentBefore = before.constFind(parent);
        const auto parentAfter = after.constFind(parent);
        // When a page goes off, its group is dropped because of the page and an edit in the group
        // because of the group. A change in readOnly or updates keeps the control listed.
        if (parentBefore != before.cend() && parentAfter != after.cend() &&
            parentBefore->enabled != parentAfter->enabled && it.value().readOnly == now->readOnly &&
            it.value().painted == now->painted)
            continue;
        QString line = it.key() + ':';
        if (it.value().enabled != now->enabled)
            line += QString(" enabled %1 -> %2").arg(it.value().enabled).arg(now->enabled);
        if (it.value().readOnly != now->readOnly)
            line += QString(" readOnly %1 -> %2").arg(it.value().readOnly).arg(now->readOnly);
        if (it.value().painted != now->painted)
            line += QString(" updates %1 -> %2").arg(it.value().painted).arg(now->painted);
        changes << line;
    }
    return changes;
}
