#pragma once

#include "definitions/control_pools.h"
#include "definitions/control_state.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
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

    PoolWidgets& Widgets(int group) { return pools_[static_cast<size_t>(group)]; }
    QList<QLineEdit*>& PointEdits() { return pointEdits_; }
    QWidget* Window() const { return window_; }

    // Makes a fixed combo box report the user's pick into its state before any handler runs.
    void TrackFixedCombo(QComboBox* combo);
    // Makes a pool combo box do the same for its row and run the handler its page builder gave it.
    void TrackPoolCombo(int group, int row, QComboBox* combo);

protected:
    // A press or release on a waveform point edit runs the waveform group's focus handler.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    std::array<PoolWidgets, kPoolGroupCount> pools_;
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

// Empties a group's pool entries and creates its rows in its group box (groups 0 to 18; 6, 7 and
// anything above 18 do nothing).
void BuildControlPool(int poolIndex);
