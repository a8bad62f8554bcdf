#include "parameters/otp_page_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "base/dialog_service.h"
#include "base/message_pump.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/stopwatch.h"
#include "chip/chip_state.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/ap_buffer.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "parameters/chip_copies.h"
#include "parameters/ic_info.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"
#include "tuning/bg_thread.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>

#include <array>
#include <vector>

namespace {
// Data cells centred, cells of a compared pair that differ in red; a selected cell never shows red.
class OtpGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.row() == 0 || index.column() >= 1)
            option->displayAlignment = Qt::AlignCenter;
        const bool selected = option->state.testFlag(QStyle::State_Selected);
        if (!selected &&
            CellDiffers(*Definitions().otp_grid, Parameters().CompareType, index.column(), index.row()))
            option->palette.setColor(QPalette::Text, Qt::red);
    }
};

// Captions on white, values in white on grey, both from the cell's top left.
class IcInfoGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool value = index.column() == 1;
        painter->fillRect(option.rect, value ? QColor(0x80, 0x80, 0x80) : QColor(Qt::white));
        painter->setPen(value ? Qt::white : Qt::black);
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          index.data(Qt::DisplayRole).toString());
    }
};

// The display fields never keep the caret and the IC information grid never keeps the focus.
class OtpPageFocusFilter : public QObject {
public:
    explicit OtpPageFocusFilter(TiStart* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QString name = watched->objectName();
        if (event->type() == QEvent::MouseButtonPress &&
            (name == "tntedit_setting_file_name" || name == "edit_velmora_msg")) {
            if (QWidget* box = window_->FindCtl<QWidget>("gb_info_window"))
                box->setFocus();
            return true;
        }
        if (event->type() == QEvent::FocusIn && name == "ic_info_grid")
            window_->Sheet(TiStart::kSheetOtp)->setFocus();
        return false;
    }

private:
    TiStart* window_;
};

struct RadioCode {
    const char* name;
    TransferCode code;
};
constexpr std::array<RadioCode, 4> kSourceRadios{{{"rdo_from_file", kTransferFile},
                                                  {"rdo_from_buffer", kTransferBuffer},
                                                  {"rdo_from_otp", kTransferOtp},
                                                  {"rdo_from_quadrel", kTransferQuadrel}}};
constexpr std::array<RadioCode, 4> kTargetRadios{{{"rdo_to_file", kTransferFile},
                                                  {"rdo_to_buffer", kTransferBuffer},
                                                  {"rdo_to_otp", kTransferOtp},
                                                  {"rdo_to_quadrel", kTransferQuadrel}}};

TiStart* Window() {
    return Forms().iStart;
}

uint8_t CheckedOf(const std::array<RadioCode, 4>& radios) {
    for (const RadioCode& radio : radios) {
        if (auto* button = Window()->Ctl<QRadioButton>(radio.name); button->isChecked())
            return radio.code;
    }
    return kTransferNone;
}

void CheckTarget(TransferCode code) {
    for (const RadioCode& radio : kTargetRadios) {
        if (radio.code == code)
            Window()->Ctl<QRadioButton>(radio.name)->setChecked(true);
    }
}

void RadioClicked(bool isTarget, TransferCode code) {
    const uint8_t other = isTarget ? CheckedOf(kSourceRadios) : CheckedOf(kTargetRadios);
    if (const auto moved = TargetAfterRadioClick(isTarget, code, static_cast<TransferCode>(other)))
        CheckTarget(*moved);
}

void SetEdit(const char* name, const QString& text) {
    Window()->Ctl<QLineEdit>(name)->setText(text);
}

void FocusLoadBox() {
    if (QWidget* box = Window()->FindCtl<QWidget>("gb_load_parameters"))
        box->setFocus();
}

void RepaintGrid() {
    if (QWidget* grid = Window()->FindCtl<QWidget>("otp_grid"))
        grid->update();
}

QString Slot(const char* key, const char* builtIn) {
    return MessageText(key, builtIn);
}

bool IcInfoViewEmpty() {
    return Chip().ic_info_grid->Cell(1, 2).trimmed().isEmpty();
}

void Warn(const QString& text) {
    ShowWarning(MessageTexts().warning, text);
}

void Inform(const QString& text) {
    ShowInformation(MessageTexts().information, text);
}
} // namespace

uint8_t ReportReadProtected(uint8_t kind) {
    const ReadProtectVerdict verdict = CheckReadProtected(kind);
    if (!verdict.warning.isEmpty())
        Warn(verdict.warning);
    return verdict.refuse ? 1 : 0;
}

namespace IcOtpPage {
uint8_t CheckedSource() {
    return CheckedOf(kSourceRadios);
}

uint8_t CheckedTarget() {
    return CheckedOf(kTargetRadios);
}

void btn_clearClick() {
    ClearImageCells(*Definitions().otp_grid);
    for (const char* name :
         {"tntedit_setting_file_name", "edit_file_cs", "edit_buffer_cs", "edit_otp_cs", "edit_quadrel_cs"})
        SetEdit(name, QString());
    Parameters().CompareType = 0;
    RepaintGrid();
    TiStart* window = Window();
    // Moving the focus fails quietly on a page that is not showing; the clearing stands.
    if (window->SheetControl->currentIndex() == TiStart::kSheetOtp && window->SheetControl->isEnabled())
        FocusLoadBox();
}

void btn_from_ic_bufferClick() {
    if (ReportReadProtected(0) == 1)
        return;
    const ScopeUndo focus([] { FocusLoadBox(); });
    if (IcInfoViewEmpty()) {
        Warn(Slot("btn_from_ic_buffer", "Press [Read IC Info] For More Data, Please!"));
        return;
    }
    Parameters().CompareType = 0;
    const bool quiet = Parameters().QuietLoadFlag == 1;
    RunAtEdge([quiet] {
        const CopyLoad load = ReadBufferToGrid(*Definitions().otp_grid, ApGrid());
        RepaintGrid();
        if (!IsGood(load.result)) {
            Warn(load.message);
            return;
        }
        SetEdit("edit_buffer_cs", load.checksum);
        QString classText;
        const ColumnClass cls = ClassifyColumn(*Definitions().otp_grid, kOtpColBuffer);
        if (cls == kColumnAllFF)
            classText = Slot("btn_from_ic_buffer_all_ff", "All Buffer Data Is Empty(0xFF)!");
        else if (cls == kColumnAllZero)
            classText = Slot("btn_from_ic_buffer_all_00", "All Buffer Data Is 0x00!");
        if (!classText.isEmpty())
            SetEdit("edit_buffer_cs", QString());
        if (quiet)
            return;
        if (!classText.isEmpty())
            Warn(classText);
        else
            Inform(Slot("btn_from_ic_buffer_load_ok", "Load Data From IC Buffer Complete!"));
    });
}

void btn_ic_otpClick() {
    if (ReportReadProtected(0) == 1)
        return;
    const ScopeUndo focus([] { FocusLoadBox(); });
    if (IcInfoViewEmpty()) {
        Warn(Slot("btn_from_ic_buffer", "Press [Read IC Info] For More Data, Please!"));
        return;
    }
    if (Device().ApBufferMode == 1) {
        Warn("Not Support This Function Under AP Buffer Mode!");
        return;
    }
    Parameters().CompareType = 0;
    const bool quiet = Parameters().QuietLoadFlag == 1;
    const int entry = FindIcInfoEntry(Element("aOTPBank"));
    if (entry < 0) {
        if (!quiet)
            Warn(Slot("btn_from_ic_otp", "Read From IC OTP, Read IC Index NG!"));
        return;
    }
    RunAtEdge([quiet, entry] {
        LogLine("Start===");
        const CopyLoad load = ReadOtpToGrid(*Definitions().otp_grid,
                                            Pool(kPoolIcInformation).Combos[static_cast<size_t>(entry)]);
        LogLine("End===");
        RepaintGrid();
        if (!IsGood(load.result)) {
            if (!quiet)
                Warn(load.message);
            return;
        }
        SetEdit("edit_otp_cs", load.checksum);
        QuietWait();
        QString classText;
        {
            const BusyFlag reading(Parameters().ReadingOtp);
            StopwatchStart(Base().TransStopwatch);
            const ColumnClass cls = ClassifyColumn(*Definitions().otp_grid, kOtpColOtp);
            if (cls == kColumnAllFF)
                classText = Slot("btn_from_ic_otp_all_ff", "All OTP Data Is Empty(0xFF)!");
            else if (cls == kColumnAllZero)
                classText = Slot("btn_from_ic_otp_all_00", "All OTP Data Is 0x00!");
            if (!classText.isEmpty()) {
                SetEdit("edit_otp_cs", QString());
            } else {
                PumpMessages();
                PumpMessages();
            }
        }
        if (quiet)
            return;
        if (!classText.isEmpty())
            Warn(classText);
        else
            Inform(Slot("btn_load_data_from_otp_ok", "Load Data From IC OTP Complete!"));
    });
}

void btn_quadrelClick() {
    const ScopeUndo focus([] { FocusLoadBox(); });
    if (IcInfoViewEmpty()) {
        Warn(Slot("btn_from_ic_buffer", "Press [Read IC Info] For More Data, Please!"));
        return;
    }
    Parameters().CompareType = 0;
    FocusLoadBox();
    std::vector<uint8_t> table(kFullSettingImageSize, 0);
    if (!IsGood(AccessAdapterSettingImage(kAccessRead, table.data()))) {
        Warn(Slot("btn_load_data_from_adapter_fail", "Access Quadrel NG! Process Terminated."));
        return;
    }
    RunAtEdge([&table] {
        // The Lite adapter stores only the first 512 bytes of the table.
        const size_t stored = Device().AdapterKind == 1 ? kLiteSettingImageSize : kFullSettingImageSize;
        SetEdit("edit_quadrel_cs",
                ShowAdapterTable(*Definitions().otp_grid, std::span<const uint8_t>(table.data(), stored)));
        RepaintGrid();
        Inform(Slot("btn_load_data_from_adapter_ok", "Load Data From Quadrel Complete!"));
    });
}
} // namespace IcOtpPage

void ConnectOtpPage(TiStart* window) {
    if (auto* grid = window->FindCtl<QTableView>("otp_grid"))
        grid->setItemDelegate(new OtpGridDelegate(grid));
    if (auto* grid = window->FindCtl<QTableView>("ic_info_grid"))
        grid->setItemDelegate(new IcInfoGridDelegate(grid));
    // The handlers park the focus on these boxes; a group box without a focus policy would pass it on
    // to its first child.
    for (const char* name : {"gb_load_parameters", "gb_info_window"}) {
        if (QWidget* box = window->FindCtl<QWidget>(name))
            box->setFocusPolicy(Qt::ClickFocus);
    }
    auto* focus = new OtpPageFocusFilter(window);
    for (const char* name : {"tntedit_setting_file_name", "edit_velmora_msg", "ic_info_grid"}) {
        if (QWidget* widget = window->FindCtl<QWidget>(name))
            widget->installEventFilter(focus);
    }
    const std::pair<const char*, void (*)()> buttons[] = {
        {"btn_clear", IcOtpPage::btn_clearClick},
        {"btn_from_ic_buffer", IcOtpPage::btn_from_ic_bufferClick},
        {"btn_ic_otp", IcOtpPage::btn_ic_otpClick},
        {"btn_quadrel", IcOtpPage::btn_quadrelClick}};
    for (const auto& [name, handler] : buttons)
        QObject::connect(window->Ctl<QAbstractButton>(name), &QAbstractButton::clicked, window, handler);
    for (const RadioCode& radio : kSourceRadios) {
        const TransferCode code = radio.code;
        QObject::connect(window->Ctl<QRadioButton>(radio.name), &QAbstractButton::clicked, window,
                         [code] { RadioClicked(false, code); });
    }
    for (const RadioCode& radio : kTargetRadios) {
        const TransferCode code = radio.code;
        QObject::connect(window->Ctl<QRadioButton>(radio.name), &QAbstractButton::clicked, window,
                         [code] { RadioClicked(true, code); });
    }
}
