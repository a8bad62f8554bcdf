#include "app/main_window_form.h"

#include "app/app_state.h"
#include "app/definitions_wiring_ui.h"
#include "app/low_wiring_ui.h"
#include "app/page_switching_ui.h"
#include "app/parameters_wiring_ui.h"
#include "app/program_signals_ui.h"
#include "app/session_flags.h"
#include "app/tools_wiring_ui.h"
#include "app/tuning_wiring_ui.h"
#include "base/base_state.h"
#include "base/caption_text_ui.h"
#include "base/design_table_ui.h"
#include "base/device_operation.h"
#include "base/dialog_service.h"
#include "base/message_pump.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "base/trans_form.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "config/language_ui.h"
#include "config/option_flags_ui.h"
#include "definitions/control_pools_ui.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/page_layout_ui.h"
#include "definitions/tab_sets_ui.h"
#include "device/adapter_controls_form.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "parameters/ic_info_grid_ui.h"
#include "parameters/parameters_state.h"
#include "parameters/production_page_ui.h"
#include "tools/register_access_page_ui.h"
#include "tools/tools_state.h"
#include "tuning/bg_thread.h"
#include "tuning/job_tick_ui.h"
#include "tuning/tuning_state.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>

namespace {
constexpr uint32_t kFullAdapterMinimum = 0xB00D;
constexpr uint32_t kLiteAdapterMinimum = 0xC001;
constexpr const char* kApplicationTitle = "Zorvex GUI";

struct SheetSpec {
    const char* name;
    const char* caption;
};
constexpr std::array<SheetSpec, TiStart::kSheetCount> kSheets{{
    {"sheet_otp", "IC OTP"},
    {"sheet_speed", "Speed Curve"},
    {"sheet_pwm", "Output PWM and Waveform"},
    {"sheet_motion", "Motion Control"},
    {"sheet_protection", "Protection"},
    {"sheet_init_param", "Initial SW Setting"},
    {"sheet_product", "Production"},
    {"sheet_flash", "Flash Tool"},
    {"sheet_register", "Register Access"},
    {"sheet_selftest", "Self Test"},
}};
} // namespace

QString MainWindowCaption() {
    return QString("Kestrum Test Program Version 3.01 ") + __DATE__ + " " + __TIME__;
}

QString InstanceLockPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + "/" + kApplicationTitle + ".lock";
}

TiStart::TiStart(QWidget* parent) : QWidget(parent) {
    setObjectName("iStart");
    const ControlLookupCache lookups(this); // the wiring looks hundreds of controls up by name
    scroller = new CanvasScrollArea(this, "main_scroller");
    canvas = new QWidget;
    canvas->setObjectName("main_canvas");
    canvas->resize(DesignWindowSize());
    scroller->setWidget(canvas);
    canvas->installEventFilter(this);
    img_logo = new QLabel(canvas);
    img_logo->setObjectName("img_logo");
    img_logo->setGeometry(8, 8, 200, 60);
    SheetControl = new QTabWidget(canvas);
    SheetControl->setObjectName("SheetControl");
    for (int i = 0; i < kSheetCount; ++i) {
        auto* sheet = new QWidget;
        sheet->setObjectName(kSheets[static_cast<size_t>(i)].name);
        QWidget* page = sheet;
        // The IC OTP page scrolls down to the information grid's last row where the window is too low.
        if (i == kSheetOtp)
            page = otpScroller = new PageScrollArea(sheet, "sheet_otp_scroller");
        SheetControl->addTab(page, MarkFreeText(kSheets[static_cast<size_t>(i)].caption));
        sheets[static_cast<size_t>(i)] = sheet;
        // The start shows the IC OTP tab alone (ShowOtpTabOnly). The tab bar measures every tab shown
        // at each change of a tab, so tabs shown until then would be measured again and again.
        if (i != kSheetOtp)
            SheetControl->setTabVisible(i, false);
    }
    // The start shows the IC OTP page first (ShowOtpTabOnly); a window shown on the design's Speed Curve
    // page would lay that page out and polish its controls for a view nobody gets.
    SheetControl->setCurrentIndex(kSheetOtp);
    pc_register = new QTabWidget(sheets[kSheetRegister]);
    pc_register->setObjectName("pc_register");
    Frame() = MainFrame{this, SheetControl, sheets, pc_register, img_logo, canvas};
    WireDeviceForms(this);
    WireDefinitionsForms(this);
    ConnectProductionTesterButtons(this);
    ConnectPageSwitching(this);
    WireParametersForms(this);
    WireTuningForms(this);
    WireToolsForms(this);
    WireConfigForms(this);
    WireChipForms(this);
    otpScroller->Follow(FindCtl<QWidget>("ic_info_grid"));
    // What the wiring built on the window itself scrolls with the rest; windows of their own stay.
    MoveChildrenToCanvas(this, scroller, canvas);
    FormCreate();
}

TiStart::~TiStart() {
    DisconnectPageSwitching(this);
    UnwireLowForms();
    if (Frame().window == this)
        Frame() = MainFrame{};
    UnwireTuningForms();
}

void TiStart::FormCreate() {
    QCoreApplication::setApplicationName(kApplicationTitle);

    auto lock = std::make_shared<QLockFile>(InstanceLockPath());
    lock->setStaleLockTime(0); // only a lock whose process is gone is stale
    const bool acquired = lock->tryLock(0);
    ProcessMessages();
    if (!acquired) {
        ShowError(MessageTexts().error,
                  MessageText("ap_run_twice", "Found Another Zorvex AP Is Running, Program Terminate!"));
        ShowMainForm = false;
    } else {
        App().InstanceMutex = lock;
    }

    setWindowTitle(MainWindowCaption());
    // The design's minimum, where the screen holds it; a smaller screen gets a window of its available
    // area whose pages scroll.
    setMinimumSize(SmallestWindowSize(this));
    OpenAtDesignSize(this);
    Parameters().IcInfoReadOnce = 0;

    Device().AdapterKind = 2;
    // Without an adapter the window starts all the same, showing none; a plug-in finds it later.
    if (!IsGood(ScanAdapterDrives()))
        Device().AdapterKind = 2;

    Definitions().FeedbackModeReload = 0;
    InitializeElements();
    ResetSessionFlags();

    Config().ModelSignature.clear();
    Config().IcChanged = 1;

    QString home = qEnvironmentVariable("KESTRUM_HOME");
    if (home.isEmpty())
        home = QCoreApplication::applicationDirPath();
    Base().ExeFolder = QDir(home).absolutePath() + "/";
    Config().IniFilePath = Base().ExeFolder + "Zorvex.ini";
    // Something at the INI path that is no INI file (a pipe, a device) was named in a box: no start on it.
    if (!IsGood(EnsureIniFile(Config().IniFilePath))) {
        ShowMainForm = false;
        App().StartExitCode = kIniRefusedExitCode;
    }

    SetUpIcInfoGrid();

    // Not every layout has the checksum edits.
    for (const char* name : {"edit_file_cs", "edit_buffer_cs", "edit_otp_cs", "edit_quadrel_cs"}) {
        if (auto* edit = FindCtl<QWidget>(name))
            edit->setProperty("alignment", int(Qt::AlignCenter));
    }
}

void TiStart::FormShow() {
    const ControlLookupCache lookups(this);
    MakeUIDefaultLanguage();
    for (int pool = 0; pool <= 18; ++pool)
        BuildControlPool(pool);
    LayoutPage(kLayoutPageSetUp);

    Definitions().FeedbackModeReload = 0;
    InitializeElements();
    ResetSessionFlags();
    ShowOtpTabOnly();

    auto* thread = new BGThread(true, this);
    thread->SetTick(JobTick);
    Tuning().Thread = thread;
    Tuning().JobMask = 0;

    App().LastPageIndex = SheetControl->currentIndex();
    HighlightActiveTab();

    Parameters().LoadingSetFile = 0;
    Parameters().ReadingOtp = 0;
    Tuning().WritingSpeedCurve = 0;
    Config().StartPageName.clear();
    Config().StartPageChecksum.clear();

    ReadIniSettings(Config().IniFilePath);

    if (Config().ProductionMode == 1) {
        ShowProductionPage();
        if (auto* button = Ctl<QWidget>("btn_mp_load_set"))
            button->setFocus();
    }

    Tools().RegisterColumnWidths = {20, 270, 70, 150, 305};

    // A page file missing or refused leaves one empty page.
    const QString pageFile = Base().ExeFolder + "DEF_PG.TXT";
    LogIfFailed(OpenStartRegisterPages(FileIsReadable(pageFile) ? pageFile : QString()),
                Step::LoadRegisterPages);

    const std::array<std::pair<const char*, const char*>, 5> registerCaptions{{
        {"btn_read_all", "RD\nAll"},
        {"btn_read_select", "RD\nSel"},
        {"btn_write_all", "WR\nAll"},
        {"btn_write_select", "WR\nSel"},
        {"spdbtn_read_back", "RD\nBack"},
    }};
    // The register page has these buttons only once its own form builds them.
    for (const auto& [name, caption] : registerCaptions) {
        if (auto* button = FindCtl<QAbstractButton>(name))
            SetCaption(button, caption);
    }

    Tuning().AsicPoints.fill(0);
    Tuning().ZoneStepTable.fill(0.0);
    MessageTexts().keyed.clear();

    LanguageFileGate();
    AdapterFirmwareCheck();
}

void TiStart::LanguageFileGate() {
    const ConfigState& cfg = Config();
    if (cfg.StartPageName.isEmpty() || cfg.StartPageChecksum.isEmpty())
        return;
    const QString path = Base().ExeFolder + "XML/" + cfg.StartPageName;
    const QString computed = QString::asprintf("0x%04X", FileChecksum16(path));
    LogLine(QString("Start Page: %1, %2, %3").arg(cfg.StartPageName, cfg.StartPageChecksum, computed));
    if (cfg.StartPageChecksum == computed) {
        if (!IsGood(LoadLanguageXml(path)))
            LogLine("Load Start Page Xml Fail!");
    } else {
        LogLine("Start Page Xml Checksum Fail!");
    }
}

void TiStart::AdapterFirmwareCheck() {
    const DeviceState& dev = Device();
    if (!dev.AdapterVersionText.isEmpty()) {
        bool tooOld = false;
        QString message;
        bool hex = false;
        const uint32_t version = dev.AdapterVersionText.toUInt(&hex, 16);
        if (dev.AdapterKind == 1 && hex) {
            if (dev.AdapterBootCode == 0 && version < kLiteAdapterMinimum) {
                tooOld = true;
                message = MessageText("adapter_version_too_old",
                                      "Warning! Your Quadrel Lite Version Is Too Old.\nPlease Update To "
                                      "Version %X or Higher!");
                message = QString::asprintf(message.toLatin1().constData(), kLiteAdapterMinimum);
            }
        } else if (!hex || version < kFullAdapterMinimum) {
            // A revision that is no hexadecimal number cannot be trusted to be new enough either.
            tooOld = true;
            message = QString::asprintf(
                "Warning! Your Quadrel Version Is Too Old.\nPlease Update To Version %X or Higher!",
                kFullAdapterMinimum);
        }
        if (tooOld) {
            ShowWarning(MessageTexts().warning, message);
            for (const char* name :
                 {"lbl_fw_info_data", "lbl_fw_size_data", "lbl_fw_date_data", "lbl_fw_checksum_data"}) {
                if (auto* label = Ctl<QLabel>(name))
                    label->clear();
            }
            ShowFlashTabOnly();
            return;
        }
    }
    if (dev.AdapterBootCode == 1) {
        LogLine("Now Under BootCode");
        ShowFlashTabOnly();
    }
}

void TiStart::FormPaint() {
    // A paint served between two commands of a running operation (a Lite burn pumps between bytes)
    // sends no tester-board command of its own: the transport would refuse it. The first paint after
    // the operation brings the dot and the supply controls up to date.
    if (!Device().AdapterHandle)
        ShowAdapterConnection(0);
    else if (Parameters().ReadingIcInfo == 0 && !InsideOperationEvents())
        ShowAdapterConnection(1);

    if (Parameters().IcInfoReadOnce == 1 && Tuning().JobMask == 0) {
        if (TiTrans* popup = TransPopup()) {
            // Shown for its show's own steps, never on the screen: mapped, it stood over the middle of the
            // main window until the window manager caught up with the hide, and took the clicks meant for
            // the controls under it. Every hover and page switch repaints, so every click risked it.
            const bool offScreen = popup->testAttribute(Qt::WA_DontShowOnScreen);
            popup->setAttribute(Qt::WA_DontShowOnScreen, true);
            popup->show();
            popup->hide();
            popup->setAttribute(Qt::WA_DontShowOnScreen, offScreen);
        }
        // Showing the popup started the prompt blink; it ends before any message is served, or a click
        // served meanwhile (the release of the press whose repaint asked for this run) would find the
        // blink running and be refused as another request. The event loop this runs from serves the
        // pending messages next.
        Tuning().JobMask = 0;
    }
}

void TiStart::QueueFormPaint() {
    // Any number of paints before it runs ask for one run.
    if (formPaintQueued_)
        return;
    formPaintQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            formPaintQueued_ = false;
            // A window frozen by a running operation has not painted since; the paint that ends the
            // freeze asks again.
            if (!updatesEnabled())
                return;
            FormPaint();
        },
        Qt::QueuedConnection);
}

void TiStart::FormResize() {
    if (Parameters().IcInfoReadOnce == 1) {
        LayoutPage(kLayoutFormGeometry);
        LayoutPage(kLayoutSpeedCurveRows);
    } else {
        // Until then the pages keep the design's layout: the window goes back to the design size, unless
        // the user maximised it or put it into full screen.
        RestoreDesignSize(this);
        // A window kept larger than the design (maximised, full screen) has its pages laid out for its
        // area as after the read, and again for the design size once it is back at it: the page control
        // stood at the design's size in its top-left corner until the read.
        const QSize area = Frame().PageArea();
        const QSize arranged(Definitions().ArrangedWidth, Definitions().ArrangedHeight);
        if (area != (arranged.isEmpty() ? DesignWindowSize() : arranged)) {
            LayoutPage(kLayoutFormGeometry);
            LayoutPage(kLayoutSpeedCurveRows);
        }
    }
}

void TiStart::SizeCanvas() {
    SizeScrolledCanvas(this, scroller, canvas, DesignWindowSize());
}

void TiStart::FormClose() {
    if (App().InstanceMutex) {
        App().InstanceMutex->unlock();
        App().InstanceMutex.reset();
    }
    {
        // The supply switched off is the board's that answered, as one operation: an adapter removed or
        // arriving between the two refuses the switch rather than reach an adapter that was not asked,
        // and a click pumped between them (the Lite adapter's pause) starts nothing. The controls stay
        // enabled and the click is dropped, so that no control's commands are refused with a box that
        // would hold the close.
        const DeviceOperation closing(LinkChange::EndsOperation, OperationControls::Kept);
        if (TesterBoardAnswers(ReadTesterBoardStatus()))
            LogIfFailed(SetTesterBoardPower(kSupplyOff), Step::SetTesterBoardPower);
    }
    const QString pageFile = Base().ExeFolder + "DEF_PG.TXT";
    if (QFile::exists(pageFile))
        QFile::remove(pageFile);
    // One whole-file write of every page, so that a failure leaves no half file.
    if (SheetControl->currentWidget() == sheets[kSheetRegister]) {
        BuildPageNow(sheets[kSheetRegister]);
        LogIfFailed(SaveAllRegisterPages(pc_register, pageFile), Step::SaveAllRegisterPages);
    }
}

void TiStart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!FormShown) {
        FormShown = true;
        FormShow();
    }
}

void TiStart::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QueueFormPaint();
}

bool TiStart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == canvas && event->type() == QEvent::Paint)
        QueueFormPaint();
    return QWidget::eventFilter(watched, event);
}

void TiStart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    SizeCanvas();
    FormResize();
}

void TiStart::closeEvent(QCloseEvent* event) {
    // Closing now would switch the tester supply off and release the instance lock under a running burn
    // or update, which goes on from the pumped events: the chip or the adapter would be left half written.
    // A box here would hold the burn at the byte it reached until answered, so the close only waits.
    if (CloseWaitsForOperation(this)) {
        event->ignore();
        return;
    }
    // The program ends with its main window: the other windows close first with their own steps (the
    // monitor stops sampling before the tester supply goes off), and the event loop ends even though
    // one of them was on screen.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible())
            window->close();
    }
    FormClose();
    event->accept();
    QCoreApplication::quit();
}
