/*
 * Turns a waveform preset or hand-picked combo entries into the bytes that the chip's waveform
 * buffer receives. Data goes from the waveform pool's combos through a refresh, which scales the
 * points by the shrink percentage, to the point edits, and a write sends what those edits show.
 * The two steps share three marks in the tuning state: unsent, refreshed and the bytes last sent.
 * A refresh has to come before a write, because a finished write clears the first two marks. An
 * event filter adds the typing rules, the preset menu and the hint.
 */
#include "tuning/pwm_page_ui.h"

#include "base/action_outcome_ui.h"
#include "base/action_steps.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_texts.h"
#include "base/number_edit_ui.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/step_words.h"
#include "base/text_utils.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "parameters/parameters_state.h"
#include "tuning/tuning_state.h"
#include "tuning/waveform_ui.h"

#include <QAbstractButton>
#include <QAction>
#include <QChartView>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>

namespace {
constexpr const char* kHint = "Right Click For Waveform List";

void FocusWaveformGroup(const PwmPageControls& page) {
    if (page.gb_waveform)
        page.gb_waveform->setFocus();
}

// Reads the captions held in the definitions state, not the widgets, so it works without a page.
std::array<QString, kWaveformPoints> PointTexts() {
    std::array<QString, kWaveformPoints> texts;
    for (int i = 0; i < kWaveformPoints; ++i)
        texts[size_t(i)] = Definitions().PointEdits[size_t(i)].Caption;
    return texts;
}

using WaveformBytes = std::array<uint8_t, kWaveformPoints + 1>;

// Pool entry 0 holds the waveform type and entries 1 to kWaveformPoints hold the points. An empty
// pool gives -1, the same as a combo with nothing selected.
int WaveformType() {
    const ControlPool& pool = Pool(kPoolWaveform);
    return pool.Size() > 0 ? pool.Combos[0].ItemIndex : -1;
}

// What the point edits show now, as Write To Buffer would send it.
std::optional<WaveformBytes> ShownWaveform() {
    return WaveformWriteValues(WaveformType(), PointTexts());
}

// What Refresh would show from the combos and the shrink now; nothing when the shrink is no number.
std::optional<WaveformBytes> ComboWaveform(const PwmPageControls& page) {
    const ControlPool& pool = Pool(kPoolWaveform);
    // A page without a shrink edit counts as 100.0 percent.
    const QLineEdit* edit = page.edit_shrink;
    double shrink = 1.0;
    try {
        shrink = ShrinkFactor(edit ? edit->text() : QString("100.0"));
    } catch (const ConversionError&) {
        // No value compares unequal to the bytes last sent, so an unreadable shrink leaves the
        // waveform marked unsent.
        return std::nullopt;
    }
    std::array<QString, kWaveformPoints> texts;
    for (int i = 1; i <= kWaveformPoints && i < pool.Size(); ++i)
        texts[size_t(i - 1)] = QString::number(ScaledWaveformPoint(pool.Combos[size_t(i)].ItemIndex, shrink));
    return WaveformWriteValues(WaveformType(), texts);
}

// The page shows what the chip was last sent, and the combos ask for nothing else.
bool NothingNewToSend(const PwmPageControls& page) {
    const auto& sent = Tuning().WaveformSent;
    // Both comparisons are needed: the edits may still show the old points after a combo has
    // changed, and an edit may differ from what the combos would give. With nothing recorded as
    // sent, the answer is false.
    return sent && ShownWaveform() == sent && ComboWaveform(page) == sent;
}

bool OnPwmPage() {
    const QTabWidget* pages = Frame().SheetControl;
    return pages && pages->currentIndex() == kSheetPwm;
}

// The shrink edit takes typed digits and '.' only (its validator takes a paste alike), and every key
// that edits; a text with more than one '.' becomes "100.0" when it loses the focus. The group box pops the
// preset menu up on a right click and shows its hint; the buttons and the chart hide it.
class PwmPageFilter : public QObject {
public:
    // The filter belongs to its parent and merely borrows the three widgets; the menu may be null.
    PwmPageFilter(QObject* parent, QWidget* box, QLineEdit* shrink, QMenu* menu)
        : QObject(parent), box_(box), shrink_(shrink), menu_(menu) {}

    // One filter serves several widgets and tells them apart by pointer. Returning true swallows
    // the event, while false lets the widget handle it as well.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == shrink_)
            return ShrinkEvent(event);
        if (watched == box_) {
            if (event->type() == QEvent::MouseButtonRelease) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::RightButton && menu_ && !menu_->actions().isEmpty())
                    menu_->popup(QCursor::pos());
            } else if (event->type() == QEvent::ToolTip) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), kHint, box_);
                return true;
            }
            return false;
        }
        // Reached for the buttons and the chart, whose own tooltip events are swallowed here.
        if (event->type() == QEvent::ToolTip) {
            QToolTip::hideText();
            return true;
        }
        return false;
    }

private:
    bool ShrinkEvent(QEvent* event) {
        // Only typed characters are checked: the keys that edit (Enter and Backspace among them) pass.
        if (event->type() == QEvent::KeyPress)
            return TypesRefusedText(static_cast<QKeyEvent*>(event),
                                    [](QChar c) { return (c >= '0' && c <= '9') || c == '.'; });
        // "1.2.3" has two dots and is replaced, while "12.5" stays. The event is passed on so that
        // the edit still does its own focus handling.
        if (event->type() == QEvent::FocusOut && shrink_->text().count('.') > 1)
            shrink_->setText("100.0");
        return false;
    }

    QWidget* box_;
    QLineEdit* shrink_;
    QMenu* menu_;
};
} // namespace

void WaveformGroupFocus(const PwmPageControls& page) {
    FocusWaveformGroup(page);
}

void waveformClick(QAction* item, const PwmPageControls& page) {
    RunAtEdge([item, &page] {
        ControlPool& pool = Pool(kPoolWaveform);
        // The menu item must carry its table index: toInt gives 0 for an item without data, which
        // would pick the first preset.
        const int index = item ? item->data().toInt() : -1;
        const auto& table = Config().WaveformTable;
        // The pool must hold the type and all the points, so 16 points need at least 17 entries.
        // Otherwise the preset is skipped and just the refresh below runs.
        if (item && index >= 0 && index < int(table.size()) && pool.Size() > kWaveformPoints) {
            const WAVEFORM_TABLE& t = table[size_t(index)];
            ControlState& type = pool.Combos[0];
            // The type row ends up disabled, whatever its state was before.
            type.Enabled = true;
            type.Select(t.type.contains("Sin") ? 1 : 0);
            type.Enabled = false;
            // An index of -1 would become 255 in the byte, so it is stored as 0.
            pool.Attrs[0].ItemIndex = static_cast<uint8_t>(std::max(type.ItemIndex, 0));
            TouchPoolRow(kPoolWaveform, 0);
            for (int i = 1; i <= kWaveformPoints; ++i) {
                ControlState& combo = pool.Combos[size_t(i)];
                // The preset's points count from 0 but their combos from 1, because entry 0 is the
                // type.
                combo.Select(t.points[size_t(i - 1)]);
                combo.Differs = false;
                pool.Attrs[size_t(i)].ItemIndex = static_cast<uint8_t>(std::max(combo.ItemIndex, 0));
                TouchPoolRow(kPoolWaveform, i);
                Definitions().PointEdits[size_t(i - 1)].Differs = false;
                TouchPointEdit(i - 1);
            }
        }
        btn_pwm_refreshClick(page);
        // Runs after the refresh and without a preset too, and covers the type row, whose
        // difference mark the preset step leaves alone.
        for (int i = 0; i < pool.Size() && i <= kWaveformPoints; ++i) {
            pool.Combos[size_t(i)].Differs = false;
            TouchPoolRow(kPoolWaveform, i);
        }
        FocusWaveformGroup(page);
    });
}

void btn_pwm_refreshClick(const PwmPageControls& page) {
    if (RefuseOutOfRange({page.edit_shrink}))
        return;
    // A refresh that shows only what the chip was last sent leaves nothing unsent.
    if (RunFieldsAtEdge({page.edit_shrink}, [&page] { RebuildWaveformChart(page); })) {
        // With nothing new the unsent mark is 0, but the refreshed mark still lets Write To Buffer
        // send the same bytes again. A refused or failed refresh leaves both marks as they were.
        Tuning().WaveformUnsent = NothingNewToSend(page) ? 0 : 1;
        Tuning().WaveformRefreshed = 1;
    }
}

void btn_pwm_write_2_bufferClick(const PwmPageControls& page) {
    // Inside a send or a loop-mode change this joins their record.
    ActionSteps steps;
    TuningState& tuning = Tuning();
    if (Parameters().LoadingSetFile == 1) {
        tuning.WaveformUnsent = 0;
        tuning.WaveformRefreshed = 0;
        tuning.WaveformSent.reset(); // the load writes the chip itself
        return;
    }
    // Either mark is enough to go on; both are 0 after a write, until the next refresh.
    if (tuning.WaveformUnsent == 0 && tuning.WaveformRefreshed == 0) {
        ShowWarning(MessageTexts().warning,
                    MessageText("btn_pwm_wr2buf_ng_00", "Before Write To Buffer, Please Press [Refresh]!"));
        return;
    }
    if (tuning.Waveform.Empty()) {
        // Off this page the write ends silently, and the marks stay set for a later try.
        if (OnPwmPage())
            ShowWarning(
                MessageTexts().warning,
                MessageText("btn_pwm_wr2buf_ng_01", "Please Refresh To Get The Waveform Parameters."));
        return;
    }
    const ControlPool& pool = Pool(kPoolWaveform);
    const auto values = ShownWaveform();
    if (!values)
        LogLine("Waveform write refused: the type or a point edit holds no byte value");
    // Forgotten before the write starts, since a failed write leaves the chip's content unknown
    // and a later refresh must then count as unsent.
    tuning.WaveformSent.reset();
    // Without byte values nothing is sent, and the same error is shown as for a failed write.
    if (!values || !IsGood(WriteWaveform(pool, *values))) {
        ShowError(MessageTexts().stop,
                  WithWords(MessageText("btn_pwm_wr2buf_ng_02", "Write Parameters FAIL!"),
                            AfterPartText::WaveformWrite));
    } else {
        tuning.WaveformSent = values;
        if (OnPwmPage())
            EndAction(steps, {ActionTold::Sign, "Waveform Written To Buffer.", page.btn_pwm_write_2_buffer});
    }
    // Cleared after a failure as well, so another try needs a new refresh first.
    tuning.WaveformUnsent = 0;
    tuning.WaveformRefreshed = 0;
}

void ConnectPwmPage(const PwmPageControls& page) {
    // The connections end with the page's root widget, and each handler keeps its own copy of the
    // page's pointers.
    QObject* context = page.root;
    if (page.btn_pwm_refresh)
        QObject::connect(page.btn_pwm_refresh, &QAbstractButton::clicked, context,
                         [page] { btn_pwm_refreshClick(page); });
    if (page.btn_pwm_write_2_buffer)
        QObject::connect(page.btn_pwm_write_2_buffer, &QAbstractButton::clicked, context,
                         [page] { btn_pwm_write_2_bufferClick(page); });
    QGroupBox* box = page.gb_waveform;
    QLineEdit* shrink = page.edit_shrink;
    // The buttons work without these two widgets; the shrink rules, menu and hint need both.
    if (!box || !shrink)
        return;
    shrink->setText("100.0");
    SetNumberRange(shrink, {kMaxShrinkPercent, 2});
    shrink->setContextMenuPolicy(Qt::NoContextMenu);
    // Owned by the page's root, so it needs no delete.
    auto* filter = new PwmPageFilter(context, box, shrink, page.waveform_popup);
    box->installEventFilter(filter);
    shrink->installEventFilter(filter);
    for (QWidget* widget :
         {static_cast<QWidget*>(page.btn_pwm_refresh), static_cast<QWidget*>(page.btn_pwm_write_2_buffer),
          static_cast<QWidget*>(page.chart_waveform)})
        if (widget)
            widget->installEventFilter(filter);
}
