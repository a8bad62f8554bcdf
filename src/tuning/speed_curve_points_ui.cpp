/*
 * Keeps Tuning().SpeedPoints in step with the Speed Curve page's widgets, so that other code can
 * read the points without touching the page. Each tracked item is copied once at connection and
 * again on every later change, whether typed or set by code.
 */
#include "tuning/speed_curve_points_ui.h"

#include "tuning/tuning_state.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include <functional>

namespace {
// Runs its handler each time a watched widget is shown or hidden on its own (not with its parent).
class ShownWatcher : public QObject {
public:
    ShownWatcher(QObject* parent, std::function<void()> handler)
        : QObject(parent), handler_(std::move(handler)) {}

    // Qt has already updated the hidden flag when these events arrive, so the handler reads the
    // new state.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            handler_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> handler_;
};

bool Shown(const QWidget* widget) {
    return widget && !widget->isHidden();
}

// Takes a function instead of a reference, so the target is looked up at each change.
void TrackText(QObject* context, QLineEdit* edit, const std::function<SpeedNumber&()>& slot) {
    if (!edit)
        return;
    // textChanged reports later changes only, so the present text is copied here; the assignment
    // also parses it.
    slot() = edit->text();
    QObject::connect(edit, &QLineEdit::textChanged, context, [slot](const QString& text) { slot() = text; });
}
} // namespace

void TrackSpeedCurvePoints(const SpeedCurveControls& page) {
    QObject* context = page.root;
    if (!context)
        return;
    for (size_t n = 0; n < page.points.size(); ++n) {
        const SpeedPointRowControls& row = page.points[n];
        TrackText(context, row.edit_val0,
                  [n]() -> SpeedNumber& { return Tuning().SpeedPoints.rows[n].val0; });
        TrackText(context, row.edit_val1,
                  [n]() -> SpeedNumber& { return Tuning().SpeedPoints.rows[n].val1; });
        QLineEdit* duty = row.edit_val1;
        QLabel* name = row.lbl_name;
        // Shown and named come from different widgets and can differ, as when a layout hides just
        // the duty edit.
        const std::function<void()> visibility = [n, duty, name] {
            SpeedPointRow& point = Tuning().SpeedPoints.rows[n];
            point.shown = Shown(duty);
            point.named = Shown(name);
        };
        // Sets the starting state, for which no event will come.
        visibility();
        auto* watcher = new ShownWatcher(context, visibility);
        for (QWidget* widget : {static_cast<QWidget*>(duty), static_cast<QWidget*>(name)})
            if (widget)
                widget->installEventFilter(watcher);
    }
    TrackText(context, page.edit_aLowSpeedDutyIndex,
              []() -> SpeedNumber& { return Tuning().SpeedPoints.ld; });
    TrackText(context, page.edit_aLowSpeedOffDutyIndex,
              []() -> SpeedNumber& { return Tuning().SpeedPoints.ldOff; });
    TrackText(context, page.edit_aHighSpeedDutyIndex,
              []() -> SpeedNumber& { return Tuning().SpeedPoints.hd; });
}
