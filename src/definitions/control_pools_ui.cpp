#include "definitions/control_pools_ui.h"

#include "base/design_table_ui.h"
#include "base/main_frame_ui.h"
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
constexpr const char* kItemsRevision = "itemsRevision";
// Set on a combo box whose state asks for a typed entry while it is not on screen: it gets its line
// edit when it is first shown.
constexpr const char* kEditableOnShow = "editableOnShow";

// The line edit of an editable combo box brings a completer and a popup list with it, the dearest
// part of a combo box to build; a pool combo box on a page nobody has opened yet does without them
// until it is shown. Readers of the state (StateOfWidget) count a waiting combo box as editable.
class EditableOnShow : public QObject {
public:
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
        combo->setProperty(kEditableOnShow, false);
        if (combo->isEditable())
            return;
        combo->setEditable(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == combo_ && event->type() == QEvent::Show && combo_->property(kEditableOnShow).toBool())
            MakeEditable(combo_);
        return false;
    }

private:
    QComboBox* combo_;
};

void ShowEditable(QComboBox* combo, bool editable) {
    if (!editable) {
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

int Right(const QWidget* w) {
    return w->x() + w->width();
}

int Bottom(const QWidget* w) {
    return w->y() + w->height();
}

QComboBox* NewRowCombo(QWidget* box, int left, int top, int width, int height) {
    auto* combo = new QComboBox(box);
    combo->setGeometry(left, top, width, height);
    return combo;
}

constexpr int kLabelHeight = 17;

QLabel* NewRowLabel(QWidget* box, int left, int top, int width, int height = kLabelHeight) {
    auto* label = new QLabel(box);
    label->setGeometry(left, top, width, height);
    return label;
}

void UsePopup(QWidget* widget, QMenu* popup) {
    if (!popup)
        return;
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(widget, &QWidget::customContextMenuRequested, popup,
                     [widget, popup](const QPoint& at) { popup->popup(widget->mapToGlobal(at)); });
}

// A read-only value edit of the pools: grey, bold, out of the tab order.
QLineEdit* NewValueEdit(QWidget* box, int left, int top, int width) {
    auto* edit = new QLineEdit(box);
    edit->setGeometry(left, top, width, 22);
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

void BuildWaveformRows(ControlPoolView& view, QWidget* window) {
    const int group = kPoolWaveform;
    ControlPool& pool = Pool(group);
    PoolWidgets& widgets = view.Widgets(group);
    auto* box = Ctl<QGroupBox>(window, "gb_waveform");
    auto* popup = Ctl<QMenu>(window, "waveform_popup");
    box->resize(box->width(), 22 * 17 + 16);
    const int pitch = box->height() / 18 + 2;
    for (int i = 0; i < pool.Size(); ++i) {
        QLabel* label = NewRowLabel(box, 8, i * pitch + 16, 200, 22);
        QComboBox* combo = NewRowCombo(box, Right(label), label->y() - 2, 150, 22);
        UsePopup(combo, popup);
        pool.Labels[i] = ControlState{};
        pool.Labels[i].Visible = true;
        pool.Combos[i] = ControlState{};
        pool.Combos[i].Visible = true;
        pool.Combos[i].DropDownList = true;
        widgets.Labels.append(label);
        widgets.Combos.append(combo);
        view.TrackPoolCombo(group, i, combo);
        view.PoolRowChanged(group, i);
    }
    QWidget* row0 = widgets.Combos.first();
    auto* shrinkLabel = Ctl<QWidget>(window, "lbl_shrink");
    auto* shrinkEdit = Ctl<QWidget>(window, "edit_shrink");
    auto* shrinkUnit = Ctl<QWidget>(window, "lbl_shrink_unit");
    shrinkLabel->move(Right(row0) + 40, row0->y());
    shrinkEdit->move(Right(shrinkLabel) + 10, shrinkLabel->y() - 2);
    shrinkUnit->move(Right(shrinkEdit) + 5, shrinkLabel->y());
    for (int j = 0; j < kWaveformPointEdits; ++j) {
        QLineEdit* edit = NewValueEdit(box, shrinkLabel->x(), widgets.Combos[j + 1]->y(), 110);
        UsePopup(edit, popup);
        edit->installEventFilter(&view);
        Definitions().PointEdits[static_cast<size_t>(j)] = ControlState{};
        Definitions().PointEdits[static_cast<size_t>(j)].Visible = true;
        view.PointEdits().append(edit);
        view.PointEditChanged(j);
    }
}

void BuildCommTrimRows(ControlPoolView& view, QWidget* window, int group) {
    ControlPool& pool = Pool(group);
    PoolWidgets& widgets = view.Widgets(group);
    auto* box = Ctl<QGroupBox>(window, "gb_comm_trim");
    // The first row's combo and Burn button clear the frame's top line under the group's title.
    int top = 24;
    if (group > kPoolComm0Trim) {
        const QList<QLabel*>& previous = view.Widgets(group - 1).Labels;
        if (!previous.isEmpty())
            top = Bottom(previous.last()) + 25;
    }
    const int trim = group - kPoolComm0Trim;
    auto* button = Ctl<QWidget>(window, QString("btn_comm%1_trim").arg(trim));
    for (int i = 0; i < pool.Size(); ++i) {
        QLabel* label = NewRowLabel(box, 8, i * 25 + top, 250);
        QComboBox* combo = NewRowCombo(box, Right(label), label->y() - 2, 320, 22);
        QLineEdit* edit = NewValueEdit(box, Right(combo) + 2 * 10 + button->width(), combo->y(), 80);
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        pool.Labels[i] = ControlState{};
        pool.Labels[i].Visible = true;
        pool.Combos[i] = ControlState{};
        pool.Combos[i].Visible = true;
        pool.Combos[i].DropDownList = true;
        pool.Edits[i] = ControlState{};
        pool.Edits[i].Visible = true;
        widgets.Labels.append(label);
        widgets.Combos.append(combo);
        widgets.Edits.append(edit);
        view.TrackPoolCombo(group, i, combo);
        view.PoolRowChanged(group, i);
    }
    QWidget* row0 = widgets.Combos.first();
    button->move(Right(row0) + 10, row0->y() - 2);
}

// Rows of the column layout: combo right of its label, two pixels higher, reaching to 25 pixels short
// of the box's right edge.
void BuildColumnRows(ControlPoolView& view, int group, QWidget* box, int left, int top, int pitch,
                     int labelWidth) {
    ControlPool& pool = Pool(group);
    PoolWidgets& widgets = view.Widgets(group);
    for (int i = 0; i < pool.Size(); ++i) {
        QLabel* label = NewRowLabel(box, left, i * pitch + top, labelWidth);
        const int comboLeft = label->x() + label->width();
        QComboBox* combo = NewRowCombo(box, comboLeft, label->y() - 2, box->width() - comboLeft - 25, 22);
        pool.Labels[i] = ControlState{};
        pool.Combos[i] = ControlState{};
        pool.Combos[i].DropDownList = true;
        widgets.Labels.append(label);
        widgets.Combos.append(combo);
        view.TrackPoolCombo(group, i, combo);
        view.PoolRowChanged(group, i);
    }
}
// Red for a value that moved away from its reference, black otherwise.
// Only the active and inactive colour groups take it: a disabled control keeps the disabled colour of
// its style, so that it looks disabled whatever it marks.
void ShowDiffers(QWidget* widget, bool differs) {
    const QColor colour = differs ? QColor(Qt::red) : QColor(Qt::black);
    QPalette palette = widget->palette();
    if (palette.color(QPalette::Active, QPalette::Text) == colour &&
        palette.color(QPalette::Active, QPalette::ButtonText) == colour)
        return;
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

ControlPoolView::ControlPoolView(QWidget* window) : QObject(window), window_(window) {
    setObjectName("control_pool_view");
    Definitions().Observer = this;
}

ControlPoolView::~ControlPoolView() {
    if (Definitions().Observer == this)
        Definitions().Observer = nullptr;
}

ControlPoolView* PoolView(const QObject* window) {
    return window ? window->findChild<ControlPoolView*>("control_pool_view", Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ShowLabelState(QLabel* label, const ControlState& state) {
    label->setText(state.Caption);
    label->setEnabled(state.Enabled);
    label->setVisible(state.Visible);
}

void ShowComboState(QComboBox* combo, const ControlState& state) {
    const QSignalBlocker blocker(combo);
    if (combo->property(kItemsRevision).toUInt() != state.ItemsRevision ||
        combo->count() != state.Items.size()) {
        combo->clear();
        combo->addItems(state.Items);
        combo->setProperty(kItemsRevision, state.ItemsRevision);
    }
    ShowEditable(combo, !state.DropDownList);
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

ControlState StateOfWidget(QWidget* widget) {
    ControlState state;
    // The widget's own settings: a page control disabled for an operation must not pass into the model.
    state.Visible = !widget->isHidden();
    state.Enabled = !widget->testAttribute(Qt::WA_ForceDisabled);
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

void ControlPoolView::PoolRowChanged(int group, int row) {
    if (group < 0 || group >= kPoolGroupCount)
        return;
    ControlPool& pool = Pool(group);
    PoolWidgets& widgets = Widgets(group);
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

bool ControlPoolView::eventFilter(QObject* watched, QEvent* event) {
    const bool mouse =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
    if (mouse && pointEdits_.contains(qobject_cast<QLineEdit*>(watched)))
        RunHook(ControlPoolHookSet().waveformGroupFocus, "waveformGroupFocus");
    return QObject::eventFilter(watched, event);
}

void ControlPoolView::TrackFixedCombo(QComboBox* combo) {
    connect(combo, &QComboBox::activated, this,
            [combo](int index) { FixedControl(combo->objectName()).ItemIndex = index; });
}

void ControlPoolView::TrackPoolCombo(int group, int row, QComboBox* combo) {
    connect(combo, &QComboBox::activated, this, [group, row](int index) {
        ControlPool& pool = Pool(group);
        if (row >= static_cast<int>(pool.Combos.size()))
            return;
        ControlState& state = pool.Combos[static_cast<size_t>(row)];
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

void BuildControlPool(int poolIndex) {
    const MainFrame& frame = Frame();
    QWidget* window = frame.window;
    ControlPoolView* view = PoolView(window);
    if (poolIndex < 0 || poolIndex >= kPoolGroupCount || poolIndex == 6 || poolIndex == 7)
        return;
    EmptyPoolEntries(poolIndex);
    if (!view)
        return;
    ControlPool& pool = Pool(poolIndex);
    PoolWidgets& widgets = view->Widgets(poolIndex);
    if (!widgets.Combos.isEmpty())
        return; // the rows live as long as the window

    for (const ColumnLayout& layout : kColumnLayouts) {
        if (layout.group != poolIndex)
            continue;
        auto* box = Ctl<QGroupBox>(window, layout.box);
        box->resize(box->width(), layout.boxHeight);
        const int pitch = box->height() / layout.pitchDivisor + layout.pitchAdd;
        BuildColumnRows(*view, poolIndex, box, 8, 16, pitch, layout.labelWidth);
        return;
    }

    if (poolIndex == kPoolTools) {
        auto* box = Ctl<QGroupBox>(window, "gb_tools");
        auto* button = Ctl<QWidget>(window, "btn_enable_h_bridge_test_mode");
        BuildColumnRows(*view, poolIndex, box, button->x(), Bottom(button) + 25, 25, 180);
        return;
    }

    if (poolIndex == kPoolPwm) {
        auto* box = Ctl<QGroupBox>(window, "gb_pwm");
        box->resize(box->width(), 25 * 10 + 16);
        const int pitch = box->height() / 11;
        for (int i = 0; i < pool.Size(); ++i) {
            const int column = i / 8;
            const int line = i % 8;
            QLabel* label = NewRowLabel(box, (200 + 380 + 40) * column + 8, line * pitch + 16, 200);
            QComboBox* combo = NewRowCombo(box, Right(label), label->y() - 2, 380, 25);
            pool.Labels[i] = ControlState{};
            pool.Labels[i].Enabled = false;
            pool.Combos[i] = ControlState{};
            pool.Combos[i].Enabled = false;
            widgets.Labels.append(label);
            widgets.Combos.append(combo);
            view->TrackPoolCombo(poolIndex, i, combo);
            view->PoolRowChanged(poolIndex, i);
        }
        return;
    }

    if (poolIndex == kPoolWaveform) {
        BuildWaveformRows(*view, window);
        return;
    }

    if (IsCommTrimGroup(poolIndex)) {
        BuildCommTrimRows(*view, window, poolIndex);
        return;
    }

    if (poolIndex == kPoolIcInformation) {
        auto* grid = Ctl<QTableView>(window, "ic_info_grid");
        QWidget* sheet = frame.Sheet(kSheetOtp);
        const int pitch = grid->verticalHeader()->defaultSectionSize();
        for (int j = 0; j < pool.Size(); ++j) {
            QComboBox* combo = NewRowCombo(sheet, Right(grid) + 8, j * pitch + grid->y() + 3, 300, 22);
            pool.Combos[j] = ControlState{};
            pool.Combos[j].DropDownList = true;
            widgets.Combos.append(combo);
            view->TrackPoolCombo(poolIndex, j, combo);
            view->PoolRowChanged(poolIndex, j);
        }
    }
}
