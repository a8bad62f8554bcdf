/*
 * Connects the control state of the pools to Qt widgets. BuildControlPool works out a group's
 * rectangles as a PoolPlan and gives it to MakeRows, which puts off the widgets until their page
 * is first shown; CreateRows then makes them and paints them from the state. After that, state
 * changes arrive through the observer calls, while a user's choice goes back into the state and on
 * to a hook. State and positions may change before the widgets exist, so both are kept and applied
 * when the row is made.
 */
#include "definitions/control_pools_ui.h"

#include "base/caption_text_ui.h"
#include "base/design_table_ui.h"
#include "base/main_frame_ui.h"
#include "base/scope_guards.h"
#include "definitions/definitions_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableView>

namespace {
// Widget property with the ItemsRevision last shown, by which ShowComboState sees whether the list
// has to be refilled.
constexpr const char* kItemsRevision = "itemsRevision";
// Set on a combo box whose state asks for a typed entry while it is not on screen: it gets its line
// edit when it is first shown.
constexpr const char* kEditableOnShow = "editableOnShow";

// The line edit of an editable combo box brings a completer and a popup list with it, the dearest
// part of a combo box to build; a pool combo box on a page nobody has opened yet does without them
// until it is shown. Readers of the state (StateOfWidget) count a waiting combo box as editable.
class EditableOnShow : public QObject {
public:
    // The combo box is also the parent, so the filter goes away together with it. The object name
    // is what Attach searches for to avoid a second filter.
    explicit EditableOnShow(QComboBox* combo) : QObject(combo), combo_(combo) {
        setObjectName(kEditableOnShow);
        combo->installEventFilter(this);
    }

    // The one filter a combo box needs, made when its first typed entry is put off.
    static void Attach(QComboBox* combo) {
        if (!combo->findChild<QObject*>(kEditableOnShow, Qt::FindDirectChildrenOnly))
            new EditableOnShow(combo);
    }

    static void MakeEditable(QComboBox* combo) {
        // The mark is dropped even when the combo box is editable already; otherwise each later
        // Show event would lead here again.
        combo->setProperty(kEditableOnShow, false);
        if (combo->isEditable())
            return;
        combo->setEditable(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == combo_ && event->type() == QEvent::Show && combo_->property(kEditableOnShow).toBool())
            MakeEditable(combo_);
        // False lets the Show event travel on to the combo box.
        return false;
    }

private:
    QComboBox* combo_;
};

// A drop-down list takes effect at once. A typed entry does so only if the box is editable or on
// screen; a hidden box is just marked, and the filter does the rest at its Show event.
void ShowEditable(QComboBox* combo, bool editable) {
    if (!editable) {
        // A waiting mark has to go as well, or the next Show event would make the box editable
        // against its state.
        if (combo->property(kEditableOnShow).toBool())
            combo->setProperty(kEditableOnShow, false);
        combo->setEditable(false);
    } else if (combo->isEditable() || combo->isVisible()) {
        EditableOnShow::MakeEditable(combo);
    } else {
        combo->setProperty(kEditableOnShow, true);
        EditableOnShow::Attach(combo);
    }
}

// Layout of a group drawn as one column. The row pitch is the box height / pitchDivisor + pitchAdd
// in integer division: for kPoolPi the height is 16 + 175 = 191, 191 / 8 gives 23, and adding 3
// makes 26 pixels.
struct ColumnLayout {
    int group;
    const char* box;
    int boxHeight;
    int pitchDivisor;
    int pitchAdd;
    int labelWidth;
};
constexpr std::array<ColumnLayout, 9> kColumnLayouts{{
    {kPoolPi, "gb_pi_parameter", 16 + 25 * 7, 8, 3, 200},
    {kPoolHall, "gb_hall_interface", 16 + 25 * 9, 10, 3, 200},
    {kPoolFgPwmPin, "gb_fg_pwm_pin_setting", 16 + 25 * 7, 8, 0, 200},
    {kPoolSoftStart, "gb_soft_start", 16 + 25 * 10, 11, 3, 200},
    {kPoolCurrentProtect, "gb_current_protect_parameter", 16 + 25 * 11, 12, 0, 250},
    {kPoolTsdProtect, "gb_tsd_protect_parameter", 16 + 25 * 6, 6, 0, 250},
    {kPoolLockControl, "gb_lock_control_parameter", 16 + 25 * 5, 6, 0, 250},
    {kPoolVoltageProtect, "gb_voltage_protect_parameter", 16 + 25 * 9, 10, 0, 250},
    {kPoolOthersMode, "gb_others_mode_parameter", 16 + 25 * 30, 31, 0, 250},
}};

// One past the last pixel column, unlike QRect::right(): x 8 and width 200 give 208, not 207, so a
// neighbour placed there touches without overlapping.
int Right(const QRect& r) {
    return r.x() + r.width();
}

int Bottom(const QRect& r) {
    return r.y() + r.height();
}

constexpr int kLabelHeight = 17;

void UsePopup(QWidget* widget, QMenu* popup) {
    if (!popup)
        return;
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    // The popup is the context object, so the connection ends when the menu is destroyed. The
    // signal reports widget coordinates, but QMenu::popup needs screen coordinates.
    QObject::connect(widget, &QWidget::customContextMenuRequested, popup,
                     [widget, popup](const QPoint& at) { popup->popup(widget->mapToGlobal(at)); });
}

// A read-only value edit of the pools: grey, bold, out of the tab order.
QLineEdit* NewValueEdit(QWidget* box, const QRect& place) {
    auto* edit = new QLineEdit(box);
    edit->setGeometry(place);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    QFont font = edit->font();
    font.setBold(true);
    edit->setFont(font);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(0xC8, 0xC8, 0xC8));
    edit->setPalette(palette);
    return edit;
}

// The entries of a pool whose rows are a label and a combo box, as the builders start them.
void StartLabelComboEntries(ControlPool& pool, bool visible, bool enabled, bool dropDownList) {
    // Assigning a fresh ControlState drops the items, handler and Tag of earlier use before the
    // flags are set. Labels is indexed up to the size of Attrs, so this suits only groups for
    // which PoolHasRows is true.
    for (int i = 0; i < pool.Size(); ++i) {
        pool.Labels[i] = ControlState{};
        pool.Labels[i].Visible = visible;
        pool.Labels[i].Enabled = enabled;
        pool.Combos[i] = ControlState{};
        pool.Combos[i].Visible = visible;
        pool.Combos[i].Enabled = enabled;
        pool.Combos[i].DropDownList = dropDownList;
    }
}

// Plans the waveform rows and moves the shrink controls, which exist already, to the right of
// them. The box becomes 22 * 17 + 16 = 390 pixels high, so the pitch is 390 / 18 + 2 = 23.
PoolPlan PlanWaveformRows(QWidget* window) {
    const int group = kPoolWaveform;
    ControlPool& pool = Pool(group);
    PoolPlan plan;
    plan.group = group;
    auto* box = Ctl<QGroupBox>(window, "gb_waveform");
    plan.box = box;
    plan.popup = Ctl<QMenu>(window, "waveform_popup");
    box->resize(box->width(), 22 * 17 + 16);
    const int pitch = box->height() / 18 + 2;
    StartLabelComboEntries(pool, true, true, true);
    for (int i = 0; i < pool.Size(); ++i) {
        PoolRowPlan row;
        row.label = QRect(8, i * pitch + 16, 200, 22);
        row.combo = QRect(Right(row.label), row.label.y() - 2, 150, 22);
        plan.rows.append(row);
    }
    const QRect row0 = plan.rows.first().combo;
    auto* shrinkLabel = Ctl<QWidget>(window, "lbl_shrink");
    auto* shrinkEdit = Ctl<QWidget>(window, "edit_shrink");
    auto* shrinkUnit = Ctl<QWidget>(window, "lbl_shrink_unit");
    shrinkLabel->move(Right(row0) + 40, row0.y());
    shrinkEdit->move(shrinkLabel->x() + shrinkLabel->width() + 10, shrinkLabel->y() - 2);
    shrinkUnit->move(shrinkEdit->x() + shrinkEdit->width() + 5, shrinkLabel->y());
    // Point edit j stands beside row j + 1, because row 0 is not a point. The pool therefore needs
    // at least kWaveformPointEdits + 1 rows. The edits share the left edge of shrinkLabel, which
    // must have been moved before.
    for (int j = 0; j < kWaveformPointEdits; ++j) {
        plan.pointEdits.append(QRect(shrinkLabel->x(), plan.rows[j + 1].combo.y(), 110, 22));
        Definitions().PointEdits[static_cast<size_t>(j)] = ControlState{};
        Definitions().PointEdits[static_cast<size_t>(j)].Visible = true;
    }
    return plan;
}

// The comm-trim groups share one box, each starting below the group before it, so they have to be
// built in ascending order; without a plan for the previous group the rows start at 24. Four rows
// of the first group put the last label at 3 * 25 + 24 = 99, its bottom at 116 and the next group
// at 141.
PoolPlan PlanCommTrimRows(const ControlPoolView& view, QWidget* window, int group) {
    ControlPool& pool = Pool(group);
    PoolPlan plan;
    plan.group = group;
    plan.box = Ctl<QGroupBox>(window, "gb_comm_trim");
    plan.editMenu = false;
    // The first row's combo and Burn button clear the frame's top line under the group's title.
    int top = 24;
    if (group > kPoolComm0Trim && view.Planned(group - 1)) {
        const QList<PoolRowPlan>& previous = view.Plan(group - 1).rows;
        if (!previous.isEmpty())
            top = Bottom(previous.last().label) + 25;
    }
    const int trim = group - kPoolComm0Trim;
    auto* button = Ctl<QWidget>(window, QString("btn_comm%1_trim").arg(trim));
    StartLabelComboEntries(pool, true, true, true);
    for (int i = 0; i < pool.Size(); ++i) {
        PoolRowPlan row;
        row.label = QRect(8, i * 25 + top, 250, kLabelHeight);
        row.combo = QRect(Right(row.label), row.label.y() - 2, 320, 22);
        // Leaves room for the button between combo and edit, with 10 pixels on either side of it.
        // The button itself is placed only once, beside the first row.
        row.edit = QRect(Right(row.combo) + 2 * 10 + button->width(), row.combo.y(), 80, 22);
        pool.Edits[i] = ControlState{};
        pool.Edits[i].Visible = true;
        plan.rows.append(row);
    }
    const QRect row0 = plan.rows.first().combo;
    button->move(Right(row0) + 10, row0.y() - 2);
    return plan;
}

// Rows of the column layout: combo right of its label, two pixels higher, reaching to 25 pixels short
// of the box's right edge.
PoolPlan PlanColumnRows(int group, QWidget* box, int left, int top, int pitch, int labelWidth) {
    ControlPool& pool = Pool(group);
    PoolPlan plan;
    plan.group = group;
    plan.box = box;
    StartLabelComboEntries(pool, false, true, true);
    for (int i = 0; i < pool.Size(); ++i) {
        PoolRowPlan row;
        row.label = QRect(left, i * pitch + top, labelWidth, kLabelHeight);
        const int comboLeft = Right(row.label);
        // With a box 700 wide, left 8 and labelWidth 200, the combo starts at 208 and is 700 - 208
        // - 25 = 467 wide.
        row.combo = QRect(comboLeft, row.label.y() - 2, box->width() - comboLeft - 25, 22);
        plan.rows.append(row);
    }
    return plan;
}

// Red for a value that moved away from its reference, black otherwise.
// Only the active and inactive colour groups take it: a disabled control keeps the disabled colour of
// its style, so that it looks disabled whatever it marks.
void ShowDiffers(QWidget* widget, bool differs) {
    const QColor colour = differs ? QColor(Qt::red) : QColor(Qt::black);
    QPalette palette = widget->palette();
    // Both roles are compared, as the widget may have only one of them in the wanted colour. A
    // match spares it a needless palette change.
    if (palette.color(QPalette::Active, QPalette::Text) == colour &&
        palette.color(QPalette::Active, QPalette::ButtonText) == colour)
        return;
    // The palette for the widget's class, so the disabled colours do not depend on what the
    // widget's own palette holds.
    const QPalette plain = QApplication::palette(widget);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, colour);
        palette.setColor(QPalette::Inactive, role, colour);
        palette.setColor(QPalette::Disabled, role, plain.color(QPalette::Disabled, role));
    }
    widget->setPalette(palette);
}
} // namespace

ControlPoolHooks& ControlPoolHookSet() {
    static ControlPoolHooks hooks;
    return hooks;
}

// Registers itself as the observer that the Touch functions call; a later view takes over from an
// earlier one. The window owns the view, and PoolView finds it by its object name.
ControlPoolView::ControlPoolView(QWidget* window) : QObject(window), window_(window) {
    setObjectName("control_pool_view");
    Definitions().Observer = this;
}

ControlPoolView::~ControlPoolView() {
    // A newer view may have registered in the meantime, and it must stay the observer.
    if (Definitions().Observer == this)
        Definitions().Observer = nullptr;
}

// Gives null for a null window or one without a view, so callers have to test the result.
ControlPoolView* PoolView(const QObject* window) {
    return window ? window->findChild<ControlPoolView*>("control_pool_view", Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ShowLabelState(QLabel* label, const ControlState& state) {
    SetCaption(label, state.Caption);
    label->setEnabled(state.Enabled);
    label->setVisible(state.Visible);
}

// Brings a combo box in line with its state. Signals are blocked so that refilling and selecting
// do not look like changes to other listeners. The items come before the index, because clearing
// the list loses the selection and the index refers to the new items.
void ShowComboState(QComboBox* combo, const ControlState& state) {
    const QSignalBlocker blocker(combo);
    // A combo box that was never filled has no revision property, which reads as 0 and can match a
    // state whose revision is 0. The count comparison catches that case.
    if (combo->property(kItemsRevision).toUInt() != state.ItemsRevision ||
        combo->count() != state.Items.size()) {
        combo->clear();
        combo->addItems(state.Items);
        combo->setProperty(kItemsRevision, state.ItemsRevision);
    }
    ShowEditable(combo, !state.DropDownList);
    // A Width of 0 means the state asks for none, and the planned width stays.
    if (state.Width > 0)
        combo->resize(state.Width, combo->height());
    combo->setCurrentIndex(state.ItemIndex);
    ShowDiffers(combo, state.Differs);
    combo->setEnabled(state.Enabled);
    combo->setVisible(state.Visible);
}

void ShowEditState(QLineEdit* edit, const ControlState& state) {
    edit->setText(state.Caption);
    ShowDiffers(edit, state.Differs);
    edit->setEnabled(state.Enabled);
    edit->setVisible(state.Visible);
}

// Reads a widget back into a state, the reverse of the Show functions. Members without a source in
// the widget, such as Tag, OnChange, Width and Differs, keep their defaults. Visibility comes from
// isHidden(), because isVisible() is also false while the page around the widget is closed.
ControlState StateOfWidget(QWidget* widget) {
    ControlState state;
    // The widget's own settings: a page control disabled for an operation must not pass into the model.
    state.Visible = !widget->isHidden();
    state.Enabled = OwnEnabled(widget);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        state.Caption = label->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        for (int i = 0; i < combo->count(); ++i)
            state.Items.append(combo->itemText(i));
        state.ItemIndex = combo->currentIndex();
        state.DropDownList = !combo->isEditable() && !combo->property(kEditableOnShow).toBool();
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        state.Caption = edit->text();
    }
    return state;
}

// Shows the state of one row in its widgets. Before the row is made the widget lists are too
// short, so the size tests fail and the change stays in the state alone; CreateRows calls this for
// each new row and so catches up.
void ControlPoolView::PoolRowChanged(int group, int row) {
    if (group < 0 || group >= kPoolGroupCount)
        return;
    ControlPool& pool = Pool(group);
    // BuiltWidgets and not Widgets, which would build the whole page just because a state changed.
    PoolWidgets& widgets = BuiltWidgets(group);
    if (row < 0 || row >= pool.Size())
        return;
    if (row < widgets.Labels.size() && row < static_cast<int>(pool.Labels.size()))
        ShowLabelState(widgets.Labels[row], pool.Labels[row]);
    if (row < widgets.Combos.size())
        ShowComboState(widgets.Combos[row], pool.Combos[row]);
    if (row < widgets.Edits.size() && row < static_cast<int>(pool.Edits.size()))
        ShowEditState(widgets.Edits[row], pool.Edits[row]);
}

void ControlPoolView::PointEditChanged(int index) {
    if (index >= 0 && index < pointEdits_.size())
        ShowEditState(pointEdits_[index], Definitions().PointEdits[static_cast<size_t>(index)]);
}

// Applies the whole state to a label, combo box or line edit, visibility included, so code that
// changes one member must have the others right too. A name without a widget is ignored.
void ControlPoolView::FixedControlChanged(const QString& name) {
    QWidget* widget = Ctl<QWidget>(window_, name);
    if (!widget)
        return;
    const ControlState& state = FixedControl(name);
    if (auto* label = qobject_cast<QLabel*>(widget))
        ShowLabelState(label, state);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        ShowComboState(combo, state);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        ShowEditState(edit, state);
    else
        widget->setEnabled(state.Enabled); // buttons: the page builders only enable or disable them
}

// The point edits are read-only and take no focus, so a mouse button is what tells that the user
// turned to them. The hook runs on press and again on release, so one click calls it twice. The
// event is not consumed here.
bool ControlPoolView::eventFilter(QObject* watched, QEvent* event) {
    const bool mouse =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
    if (mouse && pointEdits_.contains(qobject_cast<QLineEdit*>(watched)))
        RunHook(ControlPoolHookSet().waveformGroupFocus, "waveformGroupFocus");
    return QObject::eventFilter(watched, event);
}

// The activated signal comes from a user's choice and not from setCurrentIndex, so showing a state
// does not write back into it. The object name must be the key under which the state is kept.
void ControlPoolView::TrackFixedCombo(QComboBox* combo) {
    connect(combo, &QComboBox::activated, this,
            [combo](int index) { FixedControl(combo->objectName()).ItemIndex = index; });
}

// Sends a user's choice to the state and to the handler named there. Only group and row are
// captured: OnChange and Tag are read at the time of the choice, so they may be set or changed
// long after the connection was made.
void ControlPoolView::TrackPoolCombo(int group, int row, QComboBox* combo) {
    connect(combo, &QComboBox::activated, this, [group, row](int index) {
        ControlPool& pool = Pool(group);
        // The pool is looked up anew at each choice and may have fewer rows by then.
        if (row >= static_cast<int>(pool.Combos.size()))
            return;
        ControlState& state = pool.Combos[static_cast<size_t>(row)];
        // Stored before the hook runs, so that the hook finds the new choice in the state.
        state.ItemIndex = index;
        switch (state.OnChange) {
        case kGroupParamChange:
            RunHook(ControlPoolHookSet().groupParamChange, "groupParamChange", group, state.Tag);
            break;
        case kWaveformGroupFocus:
            RunHook(ControlPoolHookSet().waveformGroupFocus, "waveformGroupFocus");
            break;
        case kCommTrimParamSelect:
            RunHook(ControlPoolHookSet().commTrimParamSelect, "commTrimParamSelect", state.Tag);
            break;
        default:
            break;
        }
    });
}

// Empties the entries of a group on each call but plans its rows only once. A repeated call leaves
// the label and combo states alone, since they are started together with the plan. Groups 6 and 7
// have no pool and are left out.
void BuildControlPool(int poolIndex) {
    const MainFrame& frame = Frame();
    QWidget* window = frame.window;
    ControlPoolView* view = PoolView(window);
    if (poolIndex < 0 || poolIndex >= kPoolGroupCount || poolIndex == 6 || poolIndex == 7)
        return;
    // Done before the view is looked at, so the entries are reset even without a view.
    EmptyPoolEntries(poolIndex);
    if (!view || view->Planned(poolIndex))
        return; // the rows live as long as the window
    ControlPool& pool = Pool(poolIndex);

    for (const ColumnLayout& layout : kColumnLayouts) {
        if (layout.group != poolIndex)
            continue;
        auto* box = Ctl<QGroupBox>(window, layout.box);
        box->resize(box->width(), layout.boxHeight);
        const int pitch = box->height() / layout.pitchDivisor + layout.pitchAdd;
        view->MakeRows(PlanColumnRows(poolIndex, box, 8, 16, pitch, layout.labelWidth));
        return;
    }

    if (poolIndex == kPoolTools) {
        auto* box = Ctl<QGroupBox>(window, "gb_tools");
        auto* button = Ctl<QWidget>(window, "btn_enable_h_bridge_test_mode");
        // The rows begin 25 pixels below the button, at its left edge, with a fixed pitch of 25.
        view->MakeRows(
            PlanColumnRows(poolIndex, box, button->x(), button->y() + button->height() + 25, 25, 180));
        return;
    }

    if (poolIndex == kPoolPwm) {
        PoolPlan plan;
        plan.group = poolIndex;
        auto* box = Ctl<QGroupBox>(window, "gb_pwm");
        plan.box = box;
        box->resize(box->width(), 25 * 10 + 16);
        const int pitch = box->height() / 11;
        StartLabelComboEntries(pool, false, false, false);
        for (int i = 0; i < pool.Size(); ++i) {
            const int column = i / 8;
            const int line = i % 8;
            PoolRowPlan row;
            row.label = QRect((200 + 380 + 40) * column + 8, line * pitch + 16, 200, kLabelHeight);
            row.combo = QRect(Right(row.label), row.label.y() - 2, 380, 25);
            plan.rows.append(row);
        }
        view->MakeRows(plan);
        return;
    }

    if (poolIndex == kPoolWaveform) {
        view->MakeRows(PlanWaveformRows(window));
        return;
    }

    if (IsCommTrimGroup(poolIndex)) {
        view->MakeRows(PlanCommTrimRows(*view, window, poolIndex));
        return;
    }

    if (poolIndex == kPoolIcInformation) {
        PoolPlan plan;
        plan.group = poolIndex;
        auto* grid = Ctl<QTableView>(window, "ic_info_grid");
        plan.box = frame.Sheet(kSheetOtp);
        const int pitch = grid->verticalHeader()->defaultSectionSize();
        // Each combo is lined up with a row of the grid to its left, using the grid's default row
        // height. No label rectangle is set, so CreateRows makes no label.
        for (int j = 0; j < pool.Size(); ++j) {
            PoolRowPlan row;
            row.combo = QRect(grid->x() + grid->width() + 8, j * pitch + grid->y() + 3, 300, 22);
            pool.Combos[j] = ControlState{};
            pool.Combos[j].DropDownList = true;
            plan.rows.append(row);
        }
        view->MakeRows(plan);
    }
}

// For callers that need real widgets: a planned group has its page built at once instead of at the
// first show. A group without a plan just gives what BuiltWidgets holds.
PoolWidgets& ControlPoolView::Widgets(int group) {
    if (group >= 0 && group < kPoolGroupCount && Planned(group))
        BuildPageNow(PageOf(Plan(group).box));
    return BuiltWidgets(group);
}

QList<QLineEdit*>& ControlPoolView::PointEdits() {
    // The point edits are made along with the waveform rows, so asking for those first makes sure
    // the list is filled.
    Widgets(kPoolWaveform);
    return pointEdits_;
}

// Climbs from the box through its parents to the first one that is a sheet of the frame. The
// sheets are compared only when the frame belongs to this view's window; otherwise the box counts
// as its own page.
QWidget* ControlPoolView::PageOf(const QWidget* box) const {
    const MainFrame& frame = Frame();
    for (QWidget* w = const_cast<QWidget*>(box); w; w = w->parentWidget()) {
        for (int i = 0; frame.window == window_ && i < kSheetCount; ++i) {
            if (frame.Sheet(i) == w)
                return w;
        }
    }
    return const_cast<QWidget*>(box); // a box on no page: made when it shows
}

void ControlPoolView::MakeRows(const PoolPlan& plan) {
    if (plan.group < 0 || plan.group >= kPoolGroupCount || !plan.box || Planned(plan.group))
        return;
    // Stored because the rows are made later: the callback carries just the group number and reads
    // the plan from here. A second plan for the same group is refused above.
    plans_[static_cast<size_t>(plan.group)] = plan;
    // A combo box costs Qt more set-up than any other control here, and the pools hold some 170 of
    // them, most on pages nobody has opened yet.
    WhenPageFirstShown(PageOf(plan.box), [this, group = plan.group] { CreateRows(Plan(group)); });
}

// Makes the widgets of a plan as children of its box. Each one is appended to its list before its
// state is shown, because PoolRowChanged and PointEditChanged reach it through that list.
void ControlPoolView::CreateRows(const PoolPlan& plan) {
    QWidget* box = plan.box;
    if (!box)
        return;
    const int group = plan.group;
    PoolWidgets& widgets = pools_[static_cast<size_t>(group)];
    for (int i = 0; i < plan.rows.size(); ++i) {
        const PoolRowPlan& row = plan.rows[i];
        // An empty label or edit rectangle means the row has no such widget. Labels and Edits are
        // later indexed by row, so a plan has to give them to all of its rows or to none.
        if (!row.label.isEmpty()) {
            auto* label = new QLabel(box);
            label->setGeometry(row.label);
            widgets.Labels.append(label);
        }
        auto* combo = new QComboBox(box);
        combo->setGeometry(row.combo);
        UsePopup(combo, plan.popup);
        widgets.Combos.append(combo);
        if (!row.edit.isEmpty()) {
            QLineEdit* edit = NewValueEdit(box, row.edit);
            if (!plan.editMenu)
                edit->setContextMenuPolicy(Qt::NoContextMenu);
            widgets.Edits.append(edit);
        }
        TrackPoolCombo(group, i, combo);
        PoolRowChanged(group, i);
    }
    for (int j = 0; j < plan.pointEdits.size(); ++j) {
        QLineEdit* edit = NewValueEdit(box, plan.pointEdits[j]);
        UsePopup(edit, plan.popup);
        // Leads mouse events of the edit to eventFilter, which runs the focus hook.
        edit->installEventFilter(this);
        pointEdits_.append(edit);
        PointEditChanged(j);
    }
    // Positions requested before the widgets existed. They come last because they replace the
    // planned ones, and because an edit is placed by the combo's width, which showing the state
    // may have changed.
    const QHash<int, RowSpot>& places = places_[static_cast<size_t>(group)];
    for (auto it = places.begin(); it != places.end(); ++it)
        PlaceBuiltRow(group, it.key(), it.value());
}

// Moves a row, or remembers the position if the row is not made yet; for the same row the latest
// request wins. A negative editGap leaves the edit where it is.
void ControlPoolView::PlaceRow(int group, int row, QPoint labelAt, int editGap) {
    if (group < 0 || group >= kPoolGroupCount)
        return;
    const RowSpot place{labelAt, editGap};
    // Combos tells whether the group is made, since each planned row gets a combo box but not
    // always a label.
    if (BuiltWidgets(group).Combos.isEmpty())
        places_[static_cast<size_t>(group)].insert(row, place);
    else
        PlaceBuiltRow(group, row, place);
}

void ControlPoolView::PlaceBuiltRow(int group, int row, const RowSpot& place) {
    const PoolWidgets& widgets = BuiltWidgets(group);
    // The label anchors the row, so a row without one is not moved.
    if (row < 0 || row >= widgets.Labels.size() || row >= widgets.Combos.size())
        return;
    QLabel* label = widgets.Labels[row];
    QComboBox* combo = widgets.Combos[row];
    label->move(place.labelAt);
    // A label at (8, 40) that is 200 wide puts the combo at (208, 38).
    combo->move(label->x() + label->width(), label->y() - 2);
    if (place.editGap >= 0 && row < widgets.Edits.size())
        widgets.Edits[row]->move(combo->x() + combo->width() + place.editGap, combo->y());
}

// Gives the label and combo rectangles of a row without building its page: the real geometry once
// the widgets exist, otherwise a forecast from plan, state and remembered position. An unknown row
// of a group not yet made gives two null rectangles.
std::pair<QRect, QRect> ControlPoolView::RowPlace(int group, int row) const {
    if (group < 0 || group >= kPoolGroupCount || row < 0)
        return {};
    const PoolWidgets& widgets = pools_[static_cast<size_t>(group)];
    if (!widgets.Combos.isEmpty()) {
        const QRect label = row < widgets.Labels.size() ? widgets.Labels[row]->geometry() : QRect();
        const QRect combo = row < widgets.Combos.size() ? widgets.Combos[row]->geometry() : QRect();
        return {label, combo};
    }
    const PoolPlan& plan = Plan(group);
    if (!Planned(group) || row >= plan.rows.size())
        return {};
    // As the made row will be: its planned rectangles, the width its state gives the combo box, and
    // the latest place the layout gave it.
    QRect label = plan.rows[row].label;
    QRect combo = plan.rows[row].combo;
    const ControlPool& pool = Pool(group);
    if (row < static_cast<int>(pool.Combos.size()) && pool.Combos[static_cast<size_t>(row)].Width > 0)
        combo.setWidth(pool.Combos[static_cast<size_t>(row)].Width);
    const auto place = places_[static_cast<size_t>(group)].constFind(row);
    // Follows PlaceBuiltRow, which moves no row without a label, and uses the same offsets; a
    // change to one has to be made in the other.
    if (place != places_[static_cast<size_t>(group)].constEnd() && !label.isNull()) {
        label.moveTopLeft(place->labelAt);
        combo.moveTopLeft(QPoint(label.x() + label.width(), label.y() - 2));
    }
    return {label, combo};
}
