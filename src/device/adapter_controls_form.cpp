/*
 * Builds the adapter and tester-board controls, keeps them in step with the connected hardware and
 * carries out their buttons. Device arrival and removal run a scan or an identification and pass
 * the outcome to ShowAdapterConnection, which sets the controls held in AdapterControlsPage();
 * BuildAdapterControls only returns its controls, so the caller has to store them there first.
 * Most button handlers hold a DeviceOperation while they switch, and report success only if the
 * adapter stayed the same and the steps went through. Actions belonging to other pages are reached
 * through AdapterControlHookSet().
 */
#include "device/adapter_controls_form.h"

#include "base/action_outcome_ui.h"
#include "base/action_steps.h"
#include "base/caption_text_ui.h"
#include "base/design_table_ui.h"
#include "base/device_operation.h"
#include "base/device_operation_ui.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_pump.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "config/config_state.h"
#include "device/adapter_discovery.h"
#include "device/device_events.h"
#include "device/device_state.h"
#include "device/hot_plug_monitor.h"
#include "device/register_access.h"
#include "device/tester_board.h"
#include "device/vendor_commands.h"
#include "parameters/parameters_state.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

// Verdicts are set at 32, twice the size of the other lines. The return after the switch serves a
// value that is none of the enumerators.
ProductionLogStyle StyleOfProductionLine(LogMeaning meaning) {
    switch (meaning) {
    case LogMeaning::Info:
        return {Qt::black, 16};
    case LogMeaning::Value:
        return {Qt::blue, 16};
    case LogMeaning::Problem:
        return {Qt::red, 16};
    case LogMeaning::Pass:
        return {Qt::darkGreen, 32};
    case LogMeaning::Fail:
        return {Qt::red, 32};
    }
    return {Qt::black, 16};
}

// Without a productionLogLine hook the line is dropped silently.
void AddProductionLogLine(const QString& text, LogMeaning meaning, bool newLine) {
    const ProductionLogStyle style = StyleOfProductionLine(meaning);
    if (const auto& line = AdapterControlHookSet().productionLogLine)
        line(text, style.colour, style.size, newLine);
}

// One instance for the whole program, made at the first call. Its widget pointers mean nothing
// until the built controls have been assigned to it.
AdapterControls& AdapterControlsPage() {
    static AdapterControls controls;
    return controls;
}

AdapterControlHooks& AdapterControlHookSet() {
    static AdapterControlHooks hooks;
    return hooks;
}

namespace {
// The colour of the live field only: disabled, it keeps the style's grey and so looks disabled.
void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::WindowText, colour);
    }
    widget->setPalette(palette);
}

// The parent owns the button and deletes it, so callers keep the plain pointer no longer than the
// parent lives.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    auto* button = new QPushButton(MarkFreeText(caption), parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

// The board check of the main-window handlers: a board that does not answer gets the red message.
bool TesterBoardCheck() {
    const uint8_t status = ReadTesterBoardStatus();
    if (TesterBoardAnswers(status))
        return true;
    // The text comes from the message table, so its placeholder is filled at run time by
    // FormatSlotNumber: status 5 in "Err%02d" reads "Err05".
    ShowVelmoraMessage(
        FormatSlotNumber(MessageText("btn_no_velmora_ng", "No Velmora Found(Err%02d)!"), status), Qt::red);
    return false;
}

// The production log's wording is fixed here and does not pass through the message table, unlike
// the line of TesterBoardCheck.
QString NotFoundLine(uint8_t status) {
    return QString::asprintf("No Velmora Found(Err%02d)!", status);
}

void FocusInfoWindow() {
    if (QWidget* window = Frame().window) {
        if (auto* box = Ctl<QWidget>(window, "gb_info_window"))
            box->setFocus();
    }
}

void ShowFlashTabOnly() {
    if (const auto& show = AdapterControlHookSet().showFlashTabOnly)
        show();
    else
        ReportMissingControl(Frame().window, "showFlashTabOnly", "hook");
}

// The adapter line only shows: a press hands the focus to the Flash Tool group, so it never takes the caret.
class QuadrelInfoPress : public QObject {
public:
    QuadrelInfoPress(QWidget* window, QObject* parent) : QObject(parent), window_(window) {}

protected:
    // Returning true swallows the press and the double click before the line edit sees them, even
    // when there is no gb_flash to take the focus. All other events pass on unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return QObject::eventFilter(watched, event);
        if (auto* box = FindCtl<QWidget>(window_, "gb_flash"))
            box->setFocus();
        return true;
    }

private:
    QWidget* window_;
};

// Unlike an outdated lite adapter, this one does not end the program: the Flash tab stays as the
// one to update from, and the firmware labels are emptied so that no earlier data remains.
void WarnAdapterTooOld(QWidget* window) {
    ShowFlashTabOnly();
    ShowWarning(
        MessageTexts().warning,
        QString::asprintf("Warning! Your Quadrel Version Is Too Old.\nPlease Update To Version %X or Higher!",
                          kFullAdapterMinimumVersion));
    for (const char* name :
         {"lbl_fw_info_data", "lbl_fw_size_data", "lbl_fw_date_data", "lbl_fw_checksum_data"}) {
        if (auto* label = Ctl<QLabel>(window, name))
            label->clear();
    }
}
} // namespace

AdapterStatusDot::AdapterStatusDot(QWidget* parent) : QWidget(parent) {
    setObjectName("adapter_status_dot");
}

// An unchanged colour asks for no repaint, so the dot can be set on every connection report.
void AdapterStatusDot::SetColour(const QColor& colour) {
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

void AdapterStatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour_);
    painter.setBrush(colour_);
    // A one-pixel pen draws an outline one pixel wider and higher than its rectangle, so the 21 by
    // 21 widget gives a 20 by 20 rectangle to keep the right and bottom edges from being cut off.
    painter.drawEllipse(rect().adjusted(0, 0, -1, -1));
}

// Fills only the first %d, %x or %X placeholder, with optional zero and width, and leaves the rest
// of the text alone; a text without one comes back unchanged. As the format may be a message text
// read at run time, it is matched as a pattern and never given to a printf function. For "%02d"
// and 5, the fill is "0" and the width 2, giving "05"; a number longer than the width is not cut.
QString FormatSlotNumber(const QString& format, int value) {
    static const QRegularExpression placeholder("%(0?)(\\d*)([dXx])");
    const QRegularExpressionMatch match = placeholder.match(format);
    if (!match.hasMatch())
        return format;
    const int width = match.captured(2).isEmpty() ? 0 : match.captured(2).toInt();
    const QChar fill = match.captured(1).isEmpty() ? QChar(' ') : QChar('0');
    const QString kind = match.captured(3);
    QString number = QString::number(value, kind == "d" ? 10 : 16);
    if (kind == "X")
        number = number.toUpper();
    number = number.rightJustified(width, fill);
    QString result = format;
    result.replace(match.capturedStart(), match.capturedLength(), number);
    return result;
}

// Does nothing while the message line has not been stored in AdapterControlsPage().
void ShowVelmoraMessage(const QString& text, const QColor& colour) {
    if (QLineEdit* edit = AdapterControlsPage().edit_velmora_msg) {
        SetTextColour(edit, colour);
        edit->setText(text);
    }
}

// The logo's geometry is in its parent's coordinates, so dot and adapter line sit right only when
// the logo is a direct child of the window. The dot begins 10 pixels right of the logo and is 21
// wide, which leaves 9 pixels before the line at 40.
AdapterControls BuildAdapterControls(QWidget* window, QWidget* logoWidget, QWidget* sheet) {
    auto* dot = new AdapterStatusDot(window);
    const QRect logo = logoWidget->geometry();
    dot->setGeometry(logo.x() + logo.width() + 10, logo.y() + 5, 21, 21);

    auto* info = new QLineEdit(window);
    info->setObjectName("edit_quadrel_info");
    info->setReadOnly(true);
    info->setContextMenuPolicy(Qt::NoContextMenu);
    info->setFocusPolicy(Qt::NoFocus);
    // Owned by the line it watches, so the filter goes when the line goes.
    info->installEventFilter(new QuadrelInfoPress(window, info));
    info->setGeometry(logo.x() + logo.width() + 40, logo.y() + 4, 300, 24);

    // The tester controls live on the IC OTP page, beside its information box.
    auto* power =
        MakeButton(sheet, "btn_pwr_off", MessageText("btn_power_on", "Power On"), QRect(566, 158, 75, 32));
    auto* buzzer = MakeButton(sheet, "btn_buzzer_off", "Buzzer Off", QRect(566, 125, 75, 32));
    auto* socket = MakeButton(sheet, "btn_socket_sw", "DOTP", QRect(533, 125, 32, 32));
    auto* velmora = new QLineEdit(sheet);
    velmora->setObjectName("edit_velmora_msg");
    velmora->setReadOnly(true);
    velmora->setContextMenuPolicy(Qt::NoContextMenu);
    velmora->setGeometry(651, 125, 562, 32);
    // Hidden at first: the power button, buzzer button and message line come up in
    // ShowAdapterConnection once a tester board answers.
    for (QWidget* control : std::initializer_list<QWidget*>{power, buzzer, socket, velmora})
        control->hide();

    // The values must follow the order in which AdapterControls declares its members. The lambdas
    // below copy this set of pointers, so they do not depend on the local variable after the
    // return.
    const AdapterControls controls{dot, info, power, buzzer, socket, velmora};
    QObject::connect(power, &QPushButton::clicked, window, [controls] { btn_pwr_offClick(controls); });
    QObject::connect(buzzer, &QPushButton::clicked, window, [controls] { btn_buzzer_offClick(controls); });
    QObject::connect(socket, &QPushButton::clicked, window, [controls] { btn_socket_swClick(controls); });

    DeviceEvents& events = DeviceNotifier();
    // The window, or one of its controls, is the receiver of each connection, so Qt drops the
    // connection when that object is destroyed and a later event reaches no deleted widget.
    QObject::connect(&events, &DeviceEvents::Arrival, window, &OnDeviceArrival);
    QObject::connect(&events, &DeviceEvents::RemoveComplete, window, &OnDeviceRemoveComplete);
    QObject::connect(&events, &DeviceEvents::AdapterInfo, info, &QLineEdit::setText);
    QObject::connect(&events, &DeviceEvents::VelmoraMessage, window,
                     [](const QString& text, Qt::GlobalColor colour) { ShowVelmoraMessage(text, colour); });
    QObject::connect(&events, &DeviceEvents::PowerButtonCaption, power, &QPushButton::setText);
    QObject::connect(&events, &DeviceEvents::ProductionLog, window,
                     [](const QString& text, LogMeaning meaning, bool newLine) {
                         AddProductionLogLine(text, meaning, newLine);
                     });

    new HotPlugMonitor(window);
    return controls;
}

void ConnectProductionTesterButtons(QWidget* window) {
    // Each name is looked up by itself, so a button that is not found leaves the others connected.
    const std::pair<const char*, void (*)()> buttons[] = {
        {"btn_mp_12v_on", &btn_mp_12v_onClick},
        {"btn_mp_12v_off", &btn_mp_12v_offClick},
        {"btn_mp_enable_i2c", &btn_mp_enable_i2cClick},
        {"btn_mp_buzzer_off", &btn_mp_buzzer_offClick},
    };
    for (const auto& [name, handler] : buttons) {
        if (auto* button = Ctl<QAbstractButton>(window, name))
            QObject::connect(button, &QAbstractButton::clicked, window, handler);
    }
}

// Only the value 1 counts as connected. shownConnection remembers what was last shown, so repeated
// reports of the same state refresh the controls but write no second log line.
void ShowAdapterConnection(uint8_t connected) {
    const MainFrame& frame = Frame();
    QWidget* window = frame.window;
    if (!window)
        return;
    AdapterControls& c = AdapterControlsPage();
    const bool changed = c.shownConnection != int(connected == 1);
    c.shownConnection = int(connected == 1);
    AdapterStatusDot* dot = c.adapter_status_dot;
    QWidget* power = c.btn_pwr_off;
    QWidget* buzzer = c.btn_buzzer_off;
    QLineEdit* velmora = c.edit_velmora_msg;
    QWidget* socket = c.btn_socket_sw;

    if (connected == 1) {
        // The adapter alone is not enough for the tester controls: the board is asked on every
        // connected report, and when it does not answer they stay as they are.
        if (TesterBoardAnswers(ReadTesterBoardStatus())) {
            for (QWidget* control : {power, buzzer, static_cast<QWidget*>(velmora)})
                control->show();
            socket->move(velmora->x(), power->y());
        }
        if (dot)
            dot->SetColour(Qt::green);
        // While IC information is being read, the page control is not enabled from here and the
        // window updates are not resumed.
        if (Parameters().ReadingIcInfo == 0) {
            SetEnabledOutsideOperation(frame.SheetControl, true);
            ResumeWindowUpdates(*window);
        }
        // The self-test tab is added for adapter kind 1 when the configuration has not switched it
        // off; this branch never hides it.
        if (Device().AdapterKind == 1 && Config().TabEnables[3] != 0 &&
            !frame.SheetControl->isTabVisible(kSheetSelftest))
            frame.SheetControl->setTabVisible(kSheetSelftest, true);
        if (changed)
            LogLine("Bridge board connected!");
        return;
    }

    if (dot)
        dot->SetColour(Qt::red);
    SetEnabledOutsideOperation(frame.SheetControl, false);
    if (QLineEdit* info = c.edit_quadrel_info)
        info->clear();
    if (changed)
        LogLine("Bridge board disconnected!");
    // The tester controls leave with the adapter, and the message line is emptied so that no old
    // result shows at the next connection. The socket button returns to its place beside
    // btn_option.
    power->hide();
    buzzer->hide();
    velmora->hide();
    velmora->clear();
    if (auto* option = Ctl<QWidget>(window, "btn_option"))
        socket->move(option->x() + option->width() + 1, option->y());
}

// Runs for every arrival event, so it ends at once when an adapter is already held. Otherwise the
// scan's outcome is shown first, good or bad, and only an identified adapter goes on to the
// version check.
void OnDeviceArrival() {
    LogLine("Device Found_00");
    DeviceState& dev = Device();
    if (dev.AdapterHandle)
        return;
    const Success found = ScanAdapterDrives();
    LogLine("Device Found_01");
    ShowAdapterConnection(SuccessByte(found));
    if (!IsGood(found)) {
        LogLine("False-002");
        LogLine("Not Quadrel Connected!");
        // Nothing was identified, so there is no version to check.
        return;
    }
    // An adapter of kind 1 running its boot code is accepted at any version.
    if (dev.AdapterKind == 1 && dev.AdapterBootCode == 1) {
        LogLine("BootCode Not Check Version!");
        return;
    }
    bool hex = false;
    const uint32_t version = dev.AdapterVersionText.toUInt(&hex, 16);
    // The version text is read as hexadecimal, so "1234" compares as 0x1234. A kind 1 adapter
    // whose text does not parse skips this branch and ends in the too-old warning below.
    if (hex && dev.AdapterKind == 1) {
        if (version < kLiteAdapterMinimumVersion) {
            const QString text = MessageText(
                "adapter_version_too_old", "Warning! Your Quadrel Lite Version Is Too Old.\nPlease Update To "
                                           "Version %X or Higher!");
            ShowWarning(MessageTexts().warning, FormatSlotNumber(text, kLiteAdapterMinimumVersion));
            // quit() only asks the event loop to end and returns at once, so the handler still
            // runs to its return.
            dev.TerminateRequested = true;
            QCoreApplication::quit();
        }
        return;
    }
    // A version text that is no hexadecimal number cannot be trusted to be new enough.
    if (!hex || version < kFullAdapterMinimumVersion) {
        WarnAdapterTooOld(Frame().window);
        return;
    }
    QWidget* window = Frame().window;
    if (auto* gauge = window ? FindCtl<QProgressBar>(window, "gauge_fw")
                             : nullptr) { // only where a firmware gauge is built
        // Reached only with an accepted version: the firmware gauge starts again at 0 in blue,
        // whatever an earlier run left on it.
        gauge->setValue(0);
        QPalette palette = gauge->palette();
        palette.setColor(QPalette::Highlight, Qt::blue);
        gauge->setPalette(palette);
    }
}

void OnDeviceRemoveComplete() {
    LogLine("Device Lost");
    DeviceState& dev = Device();
    // The event does not say which device went. With a handle still held the adapter is identified
    // again: if that succeeds, some other device was removed and the display stays connected.
    // Without a handle the result stays Failed.
    Success ok = Success::Failed;
    if (dev.AdapterHandle)
        ok = IdentifyAdapter();
    ShowAdapterConnection(SuccessByte(ok));
    // Comes after the display has been updated, and only when the adapter really no longer
    // identifies.
    if (!IsGood(ok))
        ForgetAdapter();
}

namespace {
// A tester button's end: true when every step went through, so that it may show what it switched (on the
// tester line or in the production log); else the failed steps are said in a sign beside the button.
bool SwitchedWhole(ActionSteps& steps, QWidget* button) {
    return EndAction(steps, {ActionTold::Sign, QString(), button});
}

// A button of the Production page, which the adapter controls do not hold.
QWidget* ProductionButton(const char* name) {
    return Frame().window ? FindCtl<QWidget>(Frame().window, name) : nullptr;
}
} // namespace

// The tester buttons check the board and then switch it: one device operation, so that an adapter removed
// or arriving between the two fails the switch rather than sending it to a board nobody checked. A click
// whose adapter changed shows no line of what it switched.
void btn_buzzer_offClick(const AdapterControls& controls) {
    ActionSteps steps;
    FocusInfoWindow();
    const DeviceOperation switching;
    if (!TesterBoardCheck())
        return;
    LogIfFailed(SetTesterBoardBuzzer(0), Step::SetTesterBoardBuzzer);
    // Leaves before SwitchedWhole, so a changed adapter gives neither the sign nor the line.
    if (AdapterChangedInOperation())
        return;
    if (QPushButton* button = controls.btn_buzzer_off; SwitchedWhole(steps, button))
        ShowVelmoraMessage(CaptionOf(button), Qt::blue);
}

namespace {
// The supply switched as the power button's caption says; false when the adapter changed meanwhile. A
// switch the board refused keeps the caption and the line of the supply it stayed at.
bool SwitchSupplyOnCaption(ActionSteps& steps, QPushButton* button) {
    // The caption names what a press will do and so doubles as the record of the supply: "Power
    // Off" is shown while the supply is on. It is changed only after the switch went through, so
    // that the next press does not go the wrong way.
    if (ShowsCaption(button, MessageText("btn_power_off", "Power Off"))) {
        LogIfFailed(SetTesterBoardPower(kSupplyOff), Step::SetTesterBoardPower);
        // Cleared even when the switch fails or the adapter changed, since it comes before both
        // checks.
        Config().ModelSignature.clear();
        if (AdapterChangedInOperation())
            return false;
        // True although the switch failed: false is kept for a changed adapter, and the caller
        // then leaves without processing messages.
        if (!SwitchedWhole(steps, button))
            return true;
        ShowVelmoraMessage(MessageText("msg_dc_power_off", "Turn Power Off!"), Qt::blue);
        SetCaption(button, MessageText("btn_power_on", "Power On"));
    } else {
        LogIfFailed(SetTesterBoardPower(kSupplyOn), Step::SetTesterBoardPower);
        if (AdapterChangedInOperation())
            return false;
        if (!SwitchedWhole(steps, button))
            return true;
        ShowVelmoraMessage(MessageText("msg_dc_12_on", "Turn DC 12V On!"), Qt::blue);
        SetCaption(button, MessageText("btn_power_off", "Power Off"));
    }
    return true;
}
} // namespace

void btn_pwr_offClick(const AdapterControls& controls) {
    ActionSteps steps;
    if (Frame().SheetControl && Frame().SheetControl->currentIndex() == kSheetOtp)
        FocusInfoWindow();
    {
        const DeviceOperation switching;
        if (!TesterBoardCheck() || !SwitchSupplyOnCaption(steps, controls.btn_pwr_off))
            return;
    }
    ProcessMessages();
}

// The button's caption selects the action: "DOTP" runs the blank check, "Socket" or a number from
// 1 to 8 moves to the next socket, and "OLT Test" writes three registers. Any other caption does
// nothing.
void btn_socket_swClick(const AdapterControls& controls) {
    QPushButton* button = controls.btn_socket_sw;
    const QString caption = button->text();
    if (caption == "DOTP") {
        // The blank check is the action itself: it opens its record and tells its end as from its own
        // button on the Initial SW Setting page.
        if (const auto& check = AdapterControlHookSet().checkOtpBlank)
            check();
        else
            ReportMissingControl(Frame().window, "checkOtpBlank", "hook");
        return;
    }
    ActionSteps steps;
    bool isNumber = false;
    const int shown = caption.toInt(&isNumber);
    // The relays and the socket switched, or the three register writes, as one device operation: an
    // adapter removed or arriving meanwhile fails the rest instead of finishing it on another board or chip.
    const DeviceOperation switching;
    if (caption == "Socket" || (isNumber && shown >= 1 && shown <= 8)) {
        // The relay call with 0 comes before the new socket is selected and the one with 1 after
        // it; keep this order. A failed step is recorded and does not stop the next.
        LogIfFailed(SuccessIf(SwitchTesterSocketRelay(0, 0)), Step::SwitchTesterSocketRelay);
        button->setEnabled(false);
        // Steps round the eight sockets: "Socket" gives 1, 3 gives 4, and 8 goes back to 1. The
        // new number is on the button before the board has been told, and stays there if a step
        // fails.
        const uint8_t socket = caption == "Socket" || shown == 8 ? 1 : static_cast<uint8_t>(shown + 1);
        button->setText(QString::number(socket));
        // The two calls report differently: SelectTesterSocket returns 0 for success,
        // SwitchTesterSocketRelay a true value.
        LogIfFailed(SuccessIf(SelectTesterSocket(8, socket) == 0), Step::SelectTesterSocket);
        LogIfFailed(SuccessIf(SwitchTesterSocketRelay(1, socket)), Step::SwitchTesterSocketRelay);
        button->setEnabled(true);
        SwitchedWhole(steps, button);
        return;
    }
    if (caption == "OLT Test") {
        const uint8_t one[2] = {1, 0};
        // The value goes low byte first: 300 is 0x012C, so the bytes are 0x2C and 0x01.
        const uint8_t threeHundred[2] = {static_cast<uint8_t>(300 & 0xFF), static_cast<uint8_t>(300 >> 8)};
        LogIfFailed(WriteRegister(RegisterField(0x8008008D, 1, 0, 0), one), Step::OltTest);
        LogIfFailed(WriteRegister(RegisterField(0x80080084, 2, 0, 9), threeHundred), Step::OltTest);
        LogIfFailed(WriteRegister(RegisterField(0x80080089, 1, 0, 0), one), Step::OltTest);
        SwitchedWhole(steps, button);
    }
}

void btn_mp_12v_onClick() {
    ActionSteps steps;
    const DeviceOperation switching;
    // The status is read here and not through TesterBoardCheck, because a missing board has to be
    // told in the production log and not on the tester message line.
    const uint8_t status = ReadTesterBoardStatus();
    if (!TesterBoardAnswers(status)) {
        AddProductionLogLine(NotFoundLine(status), LogMeaning::Problem, true);
        return;
    }
    uint8_t reply[4] = {};
    // The four reply bytes are received but not examined; only the outcome of the transfer counts.
    LogIfFailed(SendCdbDirect(TesterBoardBlock(0x06, 0x00), reply, 4, kDataIn), Step::Turn12VPowerOn);
    if (AdapterChangedInOperation() || !SwitchedWhole(steps, ProductionButton("btn_mp_12v_on")))
        return;
    AddProductionLogLine("Turn 12V Power On!", LogMeaning::Value, true);
}

void btn_mp_12v_offClick() {
    ActionSteps steps;
    const DeviceOperation switching;
    const uint8_t status = ReadTesterBoardStatus();
    if (!TesterBoardAnswers(status)) {
        AddProductionLogLine(NotFoundLine(status), LogMeaning::Problem, true);
        return;
    }
    uint8_t reply[4] = {};
    // Same command as for switching on, with 0x02 in place of 0x00 as the second value.
    LogIfFailed(SendCdbDirect(TesterBoardBlock(0x06, 0x02), reply, 4, kDataIn), Step::Turn12VPowerOff);
    if (AdapterChangedInOperation() || !SwitchedWhole(steps, ProductionButton("btn_mp_12v_off")))
        return;
    AddProductionLogLine("Turn 12V Power Off!", LogMeaning::Info, true);
}

void btn_mp_enable_i2cClick() {
    ActionSteps steps;
    {
        // The block limits the operation to the forcing itself, so the sign or log line is made
        // after it has ended. A changed adapter ends the click without either.
        const DeviceOperation forcing;
        ForceChipI2cMode();
        if (AdapterChangedInOperation())
            return;
    }
    if (SwitchedWhole(steps, ProductionButton("btn_mp_enable_i2c")))
        AddProductionLogLine("Force IC Into I2c Mode!!", LogMeaning::Info, true);
}

// Sends the buzzer command without asking for the board's status first; a refusal appears as the
// sign beside the button, and the log line is written only on success.
void btn_mp_buzzer_offClick() {
    ActionSteps steps;
    LogIfFailed(SetTesterBoardBuzzer(0), Step::SetTesterBoardBuzzer);
    if (SwitchedWhole(steps, ProductionButton("btn_mp_buzzer_off")))
        AddProductionLogLine("Buzzer Off!", LogMeaning::Info, true);
}
