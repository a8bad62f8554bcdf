#pragma once

#include "definitions/control_pools.h"
#include "definitions/control_state.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <utility>

class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QWidget;

// The handlers a pick in a pool combo box runs (by the row's OnChange) and a click on a waveform point
// edit runs; they belong to the pages above and are filled by the program with the main window.
struct ControlPoolHooks {
    std::function<void(int group, int tag)> groupParamChange;
    std::function<void(int tag)> commTrimParamSelect;
    std::function<void()> waveformGroupFocus;
};
ControlPoolHooks& ControlPoolHookSet();

// The widgets of one control pool, row i of each list belonging to entry i.
struct PoolWidgets {
    QList<QLabel*> Labels;
    QList<QComboBox*> Combos;
    QList<QLineEdit*> Edits;
};

// Where the rows of a pool go in their group box, planned when the pool is built; the widgets are made
// from the plan when the page that shows them is first shown. An empty rectangle: the row has no such
// widget.
struct PoolRowPlan {
    QRect label;
    QRect combo;
    QRect edit;
};
struct PoolPlan {
    int group = -1;
    QPointer<QWidget> box;
    QList<PoolRowPlan> rows;
    QPointer<QMenu> popup;   // the rows' context menu (the waveform pool)
    bool editMenu = true;    // false: the value edits have no context menu (the trim pools)
    QList<QRect> pointEdits; // the waveform point edits
};

// The main window's pool widgets and the view that makes them and the fixed controls of the
// parameter pages show their states. One per main window, found by its object name.
class ControlPoolView : public QObject, public ControlObserver {
    Q_OBJECT
public:
    explicit ControlPoolView(QWidget* window);
    ~ControlPoolView() override;

    void PoolRowChanged(int group, int row) override;
    void PointEditChanged(int index) override;
    void FixedControlChanged(const QString& name) override;

    // The rows of a pool; rows that wait for their page's first show are built first, with the rest of
    // that page's waiting work.
    PoolWidgets& Widgets(int group);
    QList<QLineEdit*>& PointEdits();
    // The rows made so far, without building any.
    PoolWidgets& BuiltWidgets(int group) { return pools_[static_cast<size_t>(group)]; }
    QWidget* Window() const { return window_; }

    // Makes the planned rows now, or when the page of their box is first shown. A pool is planned once.
    void MakeRows(const PoolPlan& plan);
    bool Planned(int group) const { return plans_[static_cast<size_t>(group)].group >= 0; }
    const PoolPlan& Plan(int group) const { return plans_[static_cast<size_t>(group)]; }
    // Puts a row's label at a place, its combo box right of it two pixels higher and its value edit
    // (editGap >= 0) that far right of the combo box. A row not made yet takes the latest place when
    // it is made.
    void PlaceRow(int group, int row, QPoint labelAt, int editGap = -1);
    // Where a row's label and combo box are, or will be when it is made (null: neither made nor
    // planned).
    std::pair<QRect, QRect> RowPlace(int group, int row) const;

    // Makes a fixed combo box report the user's pick into its state before any handler runs.
    void TrackFixedCombo(QComboBox* combo);
    // Makes a pool combo box do the same for its row and run the handler its page builder gave it.
    void TrackPoolCombo(int group, int row, QComboBox* combo);

protected:
    // A press or release on a waveform point edit runs the waveform group's focus handler.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RowSpot {
        QPoint labelAt;
        int editGap = -1;
    };
    void CreateRows(const PoolPlan& plan);
    void PlaceBuiltRow(int group, int row, const RowSpot& place);
    QWidget* PageOf(const QWidget* box) const;

    QWidget* window_;
    std::array<PoolWidgets, kPoolGroupCount> pools_;
    std::array<PoolPlan, kPoolGroupCount> plans_;
    std::array<QHash<int, RowSpot>, kPoolGroupCount> places_;
    QList<QLineEdit*> pointEdits_;
};

// The view of the main window (nullptr without one).
ControlPoolView* PoolView(const QObject* window);

// Shows a state on its widget.
void ShowLabelState(QLabel* label, const ControlState& state);
void ShowComboState(QComboBox* combo, const ControlState& state);
void ShowEditState(QLineEdit* edit, const ControlState& state);
// The state that a widget shows, to seed the model of a fixed control.
ControlState StateOfWidget(QWidget* widget);

// Empties a group's pool entries and plans its rows in its group box, which are made when their page
// is first shown or its rows are first asked for (groups 0 to 18; 6, 7 and anything above 18 do
// nothing).
void BuildControlPool(int poolIndex);
