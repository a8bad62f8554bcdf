#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <span>
#include <type_traits>
#include <utility>

class QChart;
class QChartView;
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
    // A chart's axes and series are made at the chart's first show, or when ChartOf first asks for
    // them: a chart on a page nobody has opened costs its layout and text measuring for nothing.
    bool chartsOnFirstShow = false;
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

// Building and wiring the main window looks its controls up by name hundreds of times, and each
// findChild walks the whole window. While a ControlLookupCache of a root lives, Ctl and FindCtl under
// that root first ask an index of the root's named widgets. Widgets added since the index was built
// are looked through at each look-up (a name they carry, given at any time, sends the look-up to
// findChild), and a removal or too many additions build the index again. An answer must still carry
// the name and be of the type asked for; anything else, a miss included, goes to findChild. What the
// index cannot see is a widget it already holds renamed to the name of a widget that comes after it;
// the cache serves the building of a window, where a control is named as it is made.
class ControlLookupCache {
public:
    explicit ControlLookupCache(const QObject* root);
    ~ControlLookupCache();
    ControlLookupCache(const ControlLookupCache&) = delete;
    ControlLookupCache& operator=(const ControlLookupCache&) = delete;

    // The widget of this name under root that findChild<QWidget*> finds first, when a cache of root
    // lives and can tell; nullptr otherwise.
    static QWidget* Lookup(const QObject* root, const QString& name);

private:
    class TreeWatch;
    bool AddedCarry(const QString& name, int& seen) const;
    void Forget();

    const QObject* root_;
    ControlLookupCache* outer_;
    TreeWatch* watch_;
    NamedObjectIndex* index_ = nullptr;
    QList<QPointer<QObject>> added_; // widgets given a parent since the index was built
};

// Work that a page needs only once it is on screen (rows nobody sees before, its look) waits for the
// page's first show and runs then, in the order it was asked for, before the page paints; a page on
// screen runs it at once. A caller that reads or writes such a page's controls before it was shown
// runs the waiting work first with BuildPageNow.
void WhenPageFirstShown(QWidget* page, std::function<void()> work);
void BuildPageNow(QWidget* page);
// The chart of a view that a design table made, with its axes and series (and any work on them that
// waits for the view's first show) made first. Every reader and writer of such a chart goes through it.
QChart* ChartOf(QChartView* view);
// Whether work waits for the page's first show.
bool PageWaitsForShow(const QWidget* page);
// With true, such work runs at once, as where every page is built with the window (the reference a
// page built at its first show is held to).
void SetPageWorkAtOnce(bool atOnce);

// A control that may legitimately not exist yet (built later, or only on some pages).
template <class T> T* FindCtl(const QObject* root, const QString& name) {
    if constexpr (std::is_base_of_v<QWidget, T>) {
        if (QWidget* known = ControlLookupCache::Lookup(root, name))
            if (T* control = qobject_cast<T*>(known))
                return control;
    }
    return root->findChild<T*>(name);
}

// A control the form always has: a missing one is reported, never ignored.
template <class T> T* Ctl(const QObject* root, const QString& name) {
    if (T* control = FindCtl<T>(root, name))
        return control;
    ReportMissingControl(root, name, T::staticMetaObject.className());
    return nullptr;
}
