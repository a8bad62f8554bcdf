#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <span>
#include <utility>

class QValueAxis;
class QWidget;

// Forms are built from tables: one row per control with its kind, name, parent, design geometry and
// caption. The builder works under any root widget, so every form builds and looks up alike.
enum class DesignKind {
    Label,
    Button,
    Edit,
    Combo,
    Check,
    Radio,
    Group,
    Grid,
    Chart,
    Panel,
    Memo,
    Tree,
    List,
    Slider
};

struct DesignRow {
    DesignKind kind;
    const char* name;   // the control's objectName; "" for a caption nobody looks up
    const char* parent; // a control under the root, or "" for the root itself
    int x, y, w, h;
    const char* caption = "";
    bool hidden = false;
    bool adopt = false; // an existing control is moved into this parent and given this geometry
    bool readOnly = false;
};

// How a form's controls differ from the plain widgets.
struct DesignStyle {
    bool contextMenus = true;   // edits and combos offer their context menu
    bool gridScrollBars = true; // grids scroll vertically when their rows overflow
};

// Creates each row's control under the root. A named control that already exists is left alone, or
// moved into place when the row adopts it.
void BuildDesign(QWidget* root, std::span<const DesignRow> rows, const DesignStyle& style = {});
void PlaceDesignRow(QWidget* root, const DesignRow& row, const DesignStyle& style = {});

// The step between an axis's ticks for a range this wide: 1, 2 or 5 times a power of ten, giving about
// five to ten ticks.
double RoundTickStep(double span);
// Ticks at round steps from zero, kept round whenever the axis's range changes.
void SetRoundTicks(QValueAxis* axis);

// The named objects under a root, each name to the object a recursive findChild would return: the
// children of an object are looked at before any of their subtrees, and the first match wins. One walk
// of the tree serves any number of look-ups, where each findChild walks it again. The index does not
// follow the tree: it serves a pass that creates, renames and deletes nothing it looks up.
class NamedObjectIndex {
public:
    enum class Scope { Widgets, Objects }; // widgets only (findChild<QWidget*>), or any object
    explicit NamedObjectIndex(const QObject* root, Scope scope = Scope::Widgets);

    QObject* Find(const QString& name) const { return index_.value(name); }
    QWidget* FindWidget(const char* name) const;
    // A control created after the walk; an earlier one of the same name keeps the name.
    void Add(QObject* object);

private:
    void AddChildrenOf(const QObject* parent);

    Scope scope_;
    QHash<QString, QObject*> index_;
};

// The fixed prefix of the message for a control looked up and not found.
inline constexpr char kMissingControlPrefix[] = "missing control: ";
// Logs a control that a form expected under the root and did not find (or found of another type).
void ReportMissingControl(const QObject* root, const QString& name, const char* type);

// Logs a hook that a lower page calls and the program left empty, in the words of a missing control.
void ReportMissingHook(const char* name);

// Runs a hook the program fills when it builds its windows; an empty one is reported.
template <class... Params, class... Args>
void RunHook(const std::function<void(Params...)>& hook, const char* name, Args&&... args) {
    if (hook)
        hook(std::forward<Args>(args)...);
    else
        ReportMissingHook(name);
}

// A control the form always has: a missing one is reported, never ignored.
template <class T> T* Ctl(const QObject* root, const QString& name) {
    if (T* control = root->findChild<T*>(name))
        return control;
    ReportMissingControl(root, name, T::staticMetaObject.className());
    return nullptr;
}

// A control that may legitimately not exist yet (built later, or only on some pages).
template <class T> T* FindCtl(const QObject* root, const QString& name) {
    return root->findChild<T*>(name);
}
