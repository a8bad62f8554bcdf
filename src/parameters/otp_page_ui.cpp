/*
 * Fills and compares the copies of the parameter image shown on the OTP page. ConnectOtpPage
 * attaches the delegates, the focus filter and the click handlers to controls that BindOtpControls
 * has looked up, so binding comes first. A load handler passes its checks, reads one copy into its
 * column of Parameters().otp_grid, shows the checksum and ends with a message. The handlers share
 * CompareType, which they reset to 0 and the grid delegate reads while painting, and the two chip
 * loads also obey QuietLoadFlag.
 */
#include "parameters/otp_page_ui.h"

#include "base/action_outcome_ui.h"
#include "base/action_steps.h"
#include "base/base_state.h"
#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_pump.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/stopwatch.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>

#include <array>
#include <vector>

namespace {
// Data cells centred, cells of a compared pair that differ in red; a selected cell never shows red.
class OtpGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call fills the option from the model first; the alignment and colour set after it
    // would otherwise be overwritten.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Row 0 is centred in full, captions included; below it column 0 keeps the default
        // alignment, so the burn table's specs are not centred.
        if (index.row() == 0 || index.column() >= 1)
            option->displayAlignment = Qt::AlignCenter;
        const bool selected = option->state.testFlag(QStyle::State_Selected);
        // CellDiffers takes the column before the row, the reverse of Qt's usual order for a model
        // index.
        if (!selected &&
            CellDiffers(*Parameters().otp_grid, Parameters().CompareType, index.column(), index.row()))
            option->palette.setColor(QPalette::Text, Qt::red);
    }
};

// Captions on white, values in white on grey, both from the cell's top left. While the grid is disabled
// (an operation runs) both columns take the style's disabled colours, as the controls around them do.
class IcInfoGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the whole cell without calling the base class, so no selection highlight or focus
    // frame appears.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool value = index.column() == 1;
        if (option.state.testFlag(QStyle::State_Enabled)) {
            painter->fillRect(option.rect, value ? QColor(0x80, 0x80, 0x80) : QColor(Qt::white));
            painter->setPen(value ? Qt::white : Qt::black);
        } else {
            painter->fillRect(option.rect, option.palette.color(QPalette::Disabled,
                                                                value ? QPalette::Window : QPalette::Base));
            painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
        }
        // Only the left edge moves, by 2 pixels: a cell that starts at x = 10 gets its text at x =
        // 12, while the right edge still limits it.
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          index.data(Qt::DisplayRole).toString());
    }
};

// The display fields never keep the caret and the IC information grid never keeps the focus.
class OtpPageFocusFilter : public QObject {
public:
    OtpPageFocusFilter(const OtpControls& c, QObject* parent) : QObject(parent), c_(c) {}

protected:
    // Tells the watched widgets apart by object name, so the names here must match those
    // BindOtpControls looks up.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QString name = watched->objectName();
        if (event->type() == QEvent::MouseButtonPress &&
            (name == "tntedit_setting_file_name" || name == "edit_velmora_msg")) {
            if (QWidget* box = c_.gb_info_window)
                box->setFocus();
            // True swallows the press, so the field never sees the click; this holds even when
            // there is no gb_info_window to take the focus.
            return true;
        }
        // The focus is passed on to the sheet, but the event itself still reaches the grid because
        // the filter returns false.
        if (event->type() == QEvent::FocusIn && name == "ic_info_grid")
            c_.sheet_otp->setFocus();
        return false;
    }

private:
    // A copy of the pointers, so the struct given to the constructor need not outlive the filter.
    const OtpControls c_;
};

// Pairs a radio with its code through a pointer to member, so the constant tables below work for
// whichever OtpControls they are applied to.
struct RadioCode {
    QRadioButton* OtpControls::*radio;
    TransferCode code;
};
constexpr std::array<RadioCode, 4> kSourceRadios{{{&OtpControls::rdo_from_file, kTransferFile},
                                                  {&OtpControls::rdo_from_buffer, kTransferBuffer},
                                                  {&OtpControls::rdo_from_otp, kTransferOtp},
                                                  {&OtpControls::rdo_from_quadrel, kTransferQuadrel}}};
constexpr std::array<RadioCode, 4> kTargetRadios{{{&OtpControls::rdo_to_file, kTransferFile},
                                                  {&OtpControls::rdo_to_buffer, kTransferBuffer},
                                                  {&OtpControls::rdo_to_otp, kTransferOtp},
                                                  {&OtpControls::rdo_to_quadrel, kTransferQuadrel}}};

// Gives the code of the first checked radio in table order, or kTransferNone when the panel has
// none checked.
uint8_t CheckedOf(const OtpControls& c, const std::array<RadioCode, 4>& radios) {
    for (const RadioCode& radio : radios) {
        if ((c.*radio.radio)->isChecked())
            return radio.code;
    }
    return kTransferNone;
}

// A code that is not in the table changes nothing. setChecked does not emit clicked, so moving the
// target here does not lead back into RadioClicked.
void CheckTarget(const OtpControls& c, TransferCode code) {
    for (const RadioCode& radio : kTargetRadios) {
        if (radio.code == code)
            (c.*radio.radio)->setChecked(true);
    }
}

// Hands the clicked code and the other panel's current code to TargetAfterRadioClick. Whichever
// panel was clicked, only the target radio can be moved in answer; an empty result leaves both
// panels as they are.
void RadioClicked(const OtpControls& c, bool isTarget, TransferCode code) {
    const uint8_t other = isTarget ? CheckedOf(c, kSourceRadios) : CheckedOf(c, kTargetRadios);
    if (const auto moved = TargetAfterRadioClick(isTarget, code, static_cast<TransferCode>(other)))
        CheckTarget(c, *moved);
}

void FocusLoadBox(const OtpControls& c) {
    if (QWidget* box = c.gb_load_parameters)
        box->setFocus();
}

void RepaintGrid(const OtpControls& c) {
    if (QWidget* grid = c.otp_grid)
        grid->update();
}

QString Slot(const char* key, const char* builtIn) {
    return MessageText(key, builtIn);
}

// One value cell stands for the whole IC information: if Cell(1, 2) is empty or only spaces, the
// load handlers ask for [Read IC Info] first.
bool IcInfoViewEmpty() {
    return Chip().ic_info_grid->Cell(1, 2).trimmed().isEmpty();
}

void Warn(const QString& text) {
    ShowWarning(MessageTexts().warning, text);
}

// The warning a loaded copy gives when it holds no data (all 0xFF, all 0x00); empty when it holds some.
struct BlankCopyTexts {
    const char* allFfKey;
    const char* allFf;
    const char* allZeroKey;
    const char* allZero;
};
// Classifies the column as it stands in the grid, so it has to run after the load has written its
// cells.
QString BlankCopyText(int column, const BlankCopyTexts& texts) {
    const ColumnClass cls = ClassifyColumn(*Parameters().otp_grid, column);
    if (cls == kColumnAllFF)
        return Slot(texts.allFfKey, texts.allFf);
    if (cls == kColumnAllZero)
        return Slot(texts.allZeroKey, texts.allZero);
    return QString();
}

// The end of a load: the blank-copy warning or the completion box, neither while loads are quiet (a burn
// to the Quadrel presses them and tells their steps at its own end).
void ShowLoadEnd(ActionSteps& steps, bool quiet, const QString& blankText, const QString& completeText) {
    if (quiet)
        return;
    if (!blankText.isEmpty())
        Warn(WithUntoldSteps(blankText, steps));
    // After a blank-copy warning the action ends with an empty text, so the user is not also told
    // that the load completed.
    EndAction(steps, ActionEnd{ActionTold::Box, blankText.isEmpty() ? completeText : QString()});
}
} // namespace

// The two parts of the verdict are handled apart: a text is shown whenever there is one, but only
// refuse decides the result. A warning alone therefore lets the operation go on.
uint8_t ReportReadProtected(uint8_t kind) {
    const ReadProtectVerdict verdict =
        CheckReadProtected(kind, ReadProtectStateOf(Parameters(), Device(), Config()));
    if (!verdict.warning.isEmpty())
        Warn(verdict.warning);
    return verdict.refuse ? 1 : 0;
}

// Controls fetched with FindCtl are those the struct marks optional, and users must test them for
// null. Those fetched with Ctl are used without a test, so a control moved from one group to the
// other needs its uses checked too.
OtpControls BindOtpControls(QWidget* root) {
    OtpControls c;
    c.SheetControl = Ctl<QTabWidget>(root, "SheetControl");
    c.sheet_otp = Ctl<QWidget>(root, "sheet_otp");
    c.otp_grid = FindCtl<QTableView>(root, "otp_grid");
    c.ic_info_grid = FindCtl<QTableView>(root, "ic_info_grid");
    c.gb_load_parameters = FindCtl<QWidget>(root, "gb_load_parameters");
    c.gb_info_window = FindCtl<QWidget>(root, "gb_info_window");
    c.tntedit_setting_file_name = Ctl<QLineEdit>(root, "tntedit_setting_file_name");
    c.edit_file_cs = Ctl<QLineEdit>(root, "edit_file_cs");
    c.edit_buffer_cs = Ctl<QLineEdit>(root, "edit_buffer_cs");
    c.edit_otp_cs = Ctl<QLineEdit>(root, "edit_otp_cs");
    c.edit_quadrel_cs = Ctl<QLineEdit>(root, "edit_quadrel_cs");
    c.edit_velmora_msg = FindCtl<QWidget>(root, "edit_velmora_msg");
    c.lbl_checksum = FindCtl<QLabel>(root, "lbl_checksum");
    c.btn_clear = Ctl<QAbstractButton>(root, "btn_clear");
    c.btn_from_ic_buffer = Ctl<QAbstractButton>(root, "btn_from_ic_buffer");
    c.btn_ic_otp = Ctl<QAbstractButton>(root, "btn_ic_otp");
    c.btn_quadrel = Ctl<QAbstractButton>(root, "btn_quadrel");
    c.btn_write_ic_info = Ctl<QAbstractButton>(root, "btn_write_ic_info");
    c.btn_burn = FindCtl<QPushButton>(root, "btn_burn");
    c.rdo_from_file = Ctl<QRadioButton>(root, "rdo_from_file");
    c.rdo_from_buffer = Ctl<QRadioButton>(root, "rdo_from_buffer");
    c.rdo_from_otp = Ctl<QRadioButton>(root, "rdo_from_otp");
    c.rdo_from_quadrel = Ctl<QRadioButton>(root, "rdo_from_quadrel");
    c.rdo_to_file = Ctl<QRadioButton>(root, "rdo_to_file");
    c.rdo_to_buffer = Ctl<QRadioButton>(root, "rdo_to_buffer");
    c.rdo_to_otp = Ctl<QRadioButton>(root, "rdo_to_otp");
    c.rdo_to_quadrel = Ctl<QRadioButton>(root, "rdo_to_quadrel");
    return c;
}

// Returned by reference so that the window can store its bound controls here. Until then each
// pointer is null.
OtpControls& OtpPage() {
    static OtpControls page;
    return page;
}

namespace IcOtpPage {
uint8_t CheckedSource(const OtpControls& c) {
    return CheckedOf(c, kSourceRadios);
}

uint8_t CheckedTarget(const OtpControls& c) {
    return CheckedOf(c, kTargetRadios);
}

// Reads the radios of OtpPage() without a null test, so the page must be bound before this call;
// the same goes for the other two overloads without arguments.
uint8_t CheckedSource() {
    return CheckedSource(OtpPage());
}

uint8_t CheckedTarget() {
    return CheckedTarget(OtpPage());
}

void btn_clearClick() {
    btn_clearClick(OtpPage());
}

// Empties the image cells, the file name and the four checksum fields together, so no checksum
// stays beside a column that no longer holds its data.
void btn_clearClick(const OtpControls& c) {
    ClearImageCells(*Parameters().otp_grid);
    for (QLineEdit* edit :
         {c.tntedit_setting_file_name, c.edit_file_cs, c.edit_buffer_cs, c.edit_otp_cs, c.edit_quadrel_cs})
        edit->setText(QString());
    // The comparison chosen earlier no longer fits the cells, so it is dropped before the repaint.
    Parameters().CompareType = 0;
    RepaintGrid(c);
    // Moving the focus fails quietly on a page that is not showing; the clearing stands.
    if (c.SheetControl->currentIndex() == kSheetOtp && c.SheetControl->isEnabled())
        FocusLoadBox(c);
}

// The read-protect check comes before the focus guard, so a refused press leaves the focus alone.
// After the guard, each way out ends on the load box.
void btn_from_ic_bufferClick(const OtpControls& c) {
    ActionSteps steps;
    if (ReportReadProtected(0) == 1)
        return;
    const ScopeUndo focus([&c] { FocusLoadBox(c); });
    if (IcInfoViewEmpty()) {
        Warn(Slot("btn_from_ic_buffer", "Press [Read IC Info] For More Data, Please!"));
        return;
    }
    // Reset only once the checks have passed: a press that stops earlier keeps the comparison on
    // the screen.
    Parameters().CompareType = 0;
    const bool quiet = Parameters().QuietLoadFlag == 1;
    // The lambda holds c and steps by reference, so it has to finish before this handler returns.
    RunAtEdge([&c, &steps, quiet] {
        const CopyLoad load =
            ReadBufferToGrid(CopyReadLinkOf(Device(), Config()), *Parameters().otp_grid, ApGrid());
        // Comes before the result is tested, so the grid is refreshed after a failed read too.
        RepaintGrid(c);
        if (!IsGood(load.result)) {
            Warn(load.message);
            return;
        }
        c.edit_buffer_cs->setText(load.checksum);
        const QString blank =
            BlankCopyText(kOtpColBuffer, {"btn_from_ic_buffer_all_ff", "All Buffer Data Is Empty(0xFF)!",
                                          "btn_from_ic_buffer_all_00", "All Buffer Data Is 0x00!"});
        // The checksum was set a moment ago and is taken back for a blank copy: with all cells
        // 0xFF the field ends empty and the warning replaces the completion text.
        if (!blank.isEmpty())
            c.edit_buffer_cs->setText(QString());
        ShowLoadEnd(steps, quiet, blank,
                    Slot("btn_from_ic_buffer_load_ok", "Load Data From IC Buffer Complete!"));
    });
}

// Follows the order of the buffer load, with two more conditions: it refuses AP Buffer mode, and
// it needs the aOTPBank entry of the IC information.
void btn_ic_otpClick(const OtpControls& c) {
    ActionSteps steps;
    if (ReportReadProtected(0) == 1)
        return;
    const ScopeUndo focus([&c] { FocusLoadBox(c); });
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
    // The index picks a combo from the pool below. A negative one has to stop here, since the cast
    // to size_t would turn -1 into the largest index there is.
    const int entry = FindIcInfoEntry(Element("aOTPBank"));
    if (entry < 0) {
        if (!quiet)
            Warn(Slot("btn_from_ic_otp", "Read From IC OTP, Read IC Index NG!"));
        return;
    }
    RunAtEdge([&c, &steps, quiet, entry] {
        LogLine("Start===");
        const CopyLoad load = ReadOtpToGrid(CopyReadLinkOf(Device(), Config()), *Parameters().otp_grid,
                                            Pool(kPoolIcInformation).Combos[static_cast<size_t>(entry)]);
        LogLine("End===");
        RepaintGrid(c);
        // A quiet load gives up without a word; otherwise the message of the read is shown. Either
        // way the checksum field is not written.
        if (!IsGood(load.result)) {
            if (!quiet)
                Warn(load.message);
            return;
        }
        c.edit_otp_cs->setText(load.checksum);
        QuietWait();
        QString blank;
        {
            // The inner block ends the flag before ShowLoadEnd, so this guard no longer holds
            // ReadingOtp while a message box is open. blank is declared outside because the end of
            // the load needs it.
            const BusyFlag reading(Parameters().ReadingOtp);
            StopwatchStart(Base().TransStopwatch);
            blank = BlankCopyText(kOtpColOtp, {"btn_from_ic_otp_all_ff", "All OTP Data Is Empty(0xFF)!",
                                               "btn_from_ic_otp_all_00", "All OTP Data Is 0x00!"});
            if (!blank.isEmpty()) {
                c.edit_otp_cs->setText(QString());
            } else {
                // Pending events are handled while ReadingOtp is still raised, so a handler that
                // runs now can see that the OTP load is not over.
                PumpMessages();
                PumpMessages();
            }
        }
        ShowLoadEnd(steps, quiet, blank,
                    Slot("btn_load_data_from_otp_ok", "Load Data From IC OTP Complete!"));
    });
}

// Reads the adapter's table instead of the chip, and asks neither ReportReadProtected nor
// QuietLoadFlag, so its messages show in every case.
void btn_quadrelClick(const OtpControls& c) {
    ActionSteps steps;
    const ScopeUndo focus([&c] { FocusLoadBox(c); });
    if (IcInfoViewEmpty()) {
        Warn(Slot("btn_from_ic_buffer", "Press [Read IC Info] For More Data, Please!"));
        return;
    }
    Parameters().CompareType = 0;
    // Moves the focus before the adapter is accessed; the guard above does it again on the way
    // out, after any message box.
    FocusLoadBox(c);
    // Sized for the full table whichever adapter is present, since the access call is given only a
    // pointer and no length.
    std::vector<uint8_t> table(kFullSettingImageSize, 0);
    // The read finishes before the grid is touched, so a failure leaves the Quadrel column and its
    // checksum as they were.
    if (!IsGood(AccessAdapterSettingImage(kAccessRead, table.data()))) {
        Warn(Slot("btn_load_data_from_adapter_fail", "Access Quadrel NG! Process Terminated."));
        return;
    }
    RunAtEdge([&c, &steps, &table] {
        // The Lite adapter stores only the first 512 bytes of the table.
        const size_t stored = Device().AdapterKind == 1 ? kLiteSettingImageSize : kFullSettingImageSize;
        // The span ends at the stored bytes: with AdapterKind 1, ShowAdapterTable gets table[0] to
        // table[511] and nothing of the rest.
        c.edit_quadrel_cs->setText(
            ShowAdapterTable(*Parameters().otp_grid, std::span<const uint8_t>(table.data(), stored)));
        RepaintGrid(c);
        EndAction(steps, ActionEnd{ActionTold::Box, Slot("btn_load_data_from_adapter_ok",
                                                         "Load Data From Quadrel Complete!")});
    });
}
} // namespace IcOtpPage

// Call it once for each set of controls: connections to lambdas are not merged, so a second call
// would make one click run its handler twice.
void ConnectOtpPage(const OtpControls& c) {
    // The view does not own its model; Parameters() keeps it alive. If otp_grid is replaced by
    // another object, the view has to be given the new one.
    if (QTableView* grid = c.otp_grid) {
        // The grid shows this folder's model from the start: the captions the page layout writes
        // through the grid land in it.
        grid->setModel(Parameters().otp_grid.get());
        // setItemDelegate takes no ownership, so the grid is made the delegate's parent and
        // deletes it.
        grid->setItemDelegate(new OtpGridDelegate(grid));
    }
    if (QTableView* grid = c.ic_info_grid)
        grid->setItemDelegate(new IcInfoGridDelegate(grid));
    // The handlers park the focus on these boxes; a group box without a focus policy would pass it on
    // to its first child.
    for (QWidget* box : {c.gb_load_parameters, c.gb_info_window}) {
        if (box)
            box->setFocusPolicy(Qt::ClickFocus);
    }
    // One filter serves all three widgets and is deleted with the sheet, its parent.
    auto* focus = new OtpPageFocusFilter(c, c.sheet_otp);
    for (QWidget* widget : {static_cast<QWidget*>(c.tntedit_setting_file_name), c.edit_velmora_msg,
                            static_cast<QWidget*>(c.ic_info_grid)}) {
        if (widget)
            widget->installEventFilter(focus);
    }
    // The function pointer type picks the overload that takes the controls; btn_clearClick also
    // exists without arguments.
    const std::pair<QAbstractButton*, void (*)(const OtpControls&)> buttons[] = {
        {c.btn_clear, IcOtpPage::btn_clearClick},
        {c.btn_from_ic_buffer, IcOtpPage::btn_from_ic_bufferClick},
        {c.btn_ic_otp, IcOtpPage::btn_ic_otpClick},
        {c.btn_quadrel, IcOtpPage::btn_quadrelClick}};
    // Each connection keeps its own copy of the controls, so c may go away after this call. The
    // handler is copied into h, as a structured binding cannot be captured directly before C++20.
    for (const auto& [button, handler] : buttons)
        QObject::connect(button, &QAbstractButton::clicked, button, [c, h = handler] { h(c); });
    for (const RadioCode& radio : kSourceRadios) {
        const TransferCode code = radio.code;
        // Bound to clicked and not toggled, so only a user's click runs the rule, not a setChecked
        // from CheckTarget.
        QObject::connect(c.*radio.radio, &QAbstractButton::clicked, c.*radio.radio,
                         [c, code] { RadioClicked(c, false, code); });
    }
    for (const RadioCode& radio : kTargetRadios) {
        const TransferCode code = radio.code;
        QObject::connect(c.*radio.radio, &QAbstractButton::clicked, c.*radio.radio,
                         [c, code] { RadioClicked(c, true, code); });
    }
}
