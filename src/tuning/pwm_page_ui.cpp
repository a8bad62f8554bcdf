#include "tuning/pwm_page_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "parameters/parameters_state.h"
#include "tuning/tuning_state.h"
#include "tuning/waveform_ui.h"

#include <QAbstractButton>
#include <QAction>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolTip>

namespace {
constexpr const char* kHint = "Right Click For Waveform List";

void FocusWaveformGroup() {
    if (TiStart* window = Forms().iStart) {
        if (auto* box = window->FindCtl<QWidget>("gb_waveform"))
            box->setFocus();
    }
}

std::array<QString, kWaveformPoints> PointTexts() {
    std::array<QString, kWaveformPoints> texts;
    for (int i = 0; i < kWaveformPoints; ++i)
        texts[size_t(i)] = Definitions().PointEdits[size_t(i)].Caption;
    return texts;
}

using WaveformBytes = std::array<uint8_t, kWaveformPoints + 1>;

int WaveformType() {
    const ControlPool& pool = Pool(kPoolWaveform);
    return pool.Size() > 0 ? pool.Combos[0].ItemIndex : -1;
}

// What the point edits show now, as Write To Buffer would send it.
std::optional<WaveformBytes> ShownWaveform() {
    return WaveformWriteValues(WaveformType(), PointTexts());
}

// What Refresh would show from the combos and the shrink now; nothing when the shrink is no number.
std::optional<WaveformBytes> ComboWaveform() {
    const ControlPool& pool = Pool(kPoolWaveform);
    TiStart* window = Forms().iStart;
    auto* edit = window ? window->FindCtl<QLineEdit>("edit_shrink") : nullptr;
    double shrink = 1.0;
    try {
        shrink = ShrinkFactor(edit ? edit->text() : QString("100.0"));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
    std::array<QString, kWaveformPoints> texts;
    for (int i = 1; i <= kWaveformPoints && i < pool.Size(); ++i)
        texts[size_t(i - 1)] = QString::number(ScaledWaveformPoint(pool.Combos[size_t(i)].ItemIndex, shrink));
    return WaveformWriteValues(WaveformType(), texts);
}

// The page shows what the chip was last sent, and the combos ask for nothing else.
bool NothingNewToSend() {
    const auto& sent = Tuning().WaveformSent;
    return sent && ShownWaveform() == sent && ComboWaveform() == sent;
}

bool OnPwmPage() {
    TiStart* window = Forms().iStart;
    return window && window->SheetControl && window->SheetControl->currentIndex() == TiStart::kSheetPwm;
}

// The shrink edit takes digits, '.', Enter and Backspace only; a text with more than one '.' becomes
// "100.0" when it loses the focus. The group box pops the preset menu up on a right click and shows its
// hint; the buttons and the chart hide it.
class PwmPageFilter : public QObject {
public:
    PwmPageFilter(TiStart* window, QWidget* box, QLineEdit* shrink)
        : QObject(window), window_(window), box_(box), shrink_(shrink) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == shrink_)
            return ShrinkEvent(event);
        if (watched == box_) {
            if (event->type() == QEvent::MouseButtonRelease) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                auto* menu = window_->FindCtl<QMenu>("waveform_popup");
                if (mouse->button() == Qt::RightButton && menu && !menu->actions().isEmpty())
                    menu->popup(QCursor::pos());
            } else if (event->type() == QEvent::ToolTip) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), kHint, box_);
                return true;
            }
            return false;
        }
        if (event->type() == QEvent::ToolTip) {
            QToolTip::hideText();
            return true;
        }
        return false;
    }

private:
    bool ShrinkEvent(QEvent* event) {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (text.isEmpty())
                return false;
            const QChar c = text.at(0);
            const bool kept = c.isDigit() || c == '.' || c == '\r' || c == '\b';
            return !kept;
        }
        if (event->type() == QEvent::FocusOut && shrink_->text().count('.') > 1)
            shrink_->setText("100.0");
        return false;
    }

    TiStart* window_;
    QWidget* box_;
    QLineEdit* shrink_;
};
} // namespace

void WaveformGroupFocus() {
    FocusWaveformGroup();
}

void waveformClick(QAction* item) {
    RunAtEdge([item] {
        ControlPool& pool = Pool(kPoolWaveform);
        const int index = item ? item->data().toInt() : -1;
        const auto& table = Config().WaveformTable;
        if (item && index >= 0 && index < int(table.size()) && pool.Size() > kWaveformPoints) {
            const WAVEFORM_TABLE& t = table[size_t(index)];
            ControlState& type = pool.Combos[0];
            type.Enabled = true;
            type.Select(t.type.contains("Sin") ? 1 : 0);
            type.Enabled = false;
            pool.Attrs[0].ItemIndex = static_cast<uint8_t>(std::max(type.ItemIndex, 0));
            TouchPoolRow(kPoolWaveform, 0);
            for (int i = 1; i <= kWaveformPoints; ++i) {
                ControlState& combo = pool.Combos[size_t(i)];
                combo.Select(t.points[size_t(i - 1)]);
                combo.Differs = false;
                pool.Attrs[size_t(i)].ItemIndex = static_cast<uint8_t>(std::max(combo.ItemIndex, 0));
                TouchPoolRow(kPoolWaveform, i);
                Definitions().PointEdits[size_t(i - 1)].Differs = false;
                TouchPointEdit(i - 1);
            }
        }
        btn_pwm_refreshClick();
        for (int i = 0; i < pool.Size() && i <= kWaveformPoints; ++i) {
            pool.Combos[size_t(i)].Differs = false;
            TouchPoolRow(kPoolWaveform, i);
        }
        FocusWaveformGroup();
    });
}

void btn_pwm_refreshClick() {
    // A refresh that shows only what the chip was last sent leaves nothing unsent.
    if (RunAtEdge(RebuildWaveformChart)) {
        Tuning().WaveformUnsent = NothingNewToSend() ? 0 : 1;
        Tuning().WaveformRefreshed = 1;
    }
}

void btn_pwm_write_2_bufferClick() {
    TuningState& tuning = Tuning();
    if (Parameters().LoadingSetFile == 1) {
        tuning.WaveformUnsent = 0;
        tuning.WaveformRefreshed = 0;
        tuning.WaveformSent.reset(); // the load writes the chip itself
        return;
    }
    if (tuning.WaveformUnsent == 0 && tuning.WaveformRefreshed == 0) {
        ShowWarning(MessageTexts().warning,
                    MessageText("btn_pwm_wr2buf_ng_00", "Before Write To Buffer, Please Press [Refresh]!"));
        return;
    }
    if (tuning.Waveform.Empty()) {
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
    tuning.WaveformSent.reset();
    if (!values || !IsGood(WriteWaveform(pool, *values)))
        ShowError(MessageTexts().stop, MessageText("btn_pwm_wr2buf_ng_02", "Write Parameters FAIL!"));
    else
        tuning.WaveformSent = values;
    tuning.WaveformUnsent = 0;
    tuning.WaveformRefreshed = 0;
}

void ConnectPwmPage(TiStart* window) {
    for (const char* name : {"btn_pwm_refresh", "btn_pwm_write_2_buffer"}) {
        if (auto* button = window->FindCtl<QAbstractButton>(name)) {
            const bool refresh = QByteArray(name) == "btn_pwm_refresh";
            QObject::connect(button, &QAbstractButton::clicked, window,
                             [refresh] { refresh ? btn_pwm_refreshClick() : btn_pwm_write_2_bufferClick(); });
        }
    }
    auto* box = window->FindCtl<QGroupBox>("gb_waveform");
    auto* shrink = window->FindCtl<QLineEdit>("edit_shrink");
    if (!box || !shrink)
        return;
    shrink->setText("100.0");
    shrink->setContextMenuPolicy(Qt::NoContextMenu);
    auto* filter = new PwmPageFilter(window, box, shrink);
    box->installEventFilter(filter);
    shrink->installEventFilter(filter);
    for (const char* name : {"btn_pwm_refresh", "btn_pwm_write_2_buffer", "chart_waveform"})
        if (auto* widget = window->FindCtl<QWidget>(name))
            widget->installEventFilter(filter);
}
