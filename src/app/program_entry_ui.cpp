#include "app/program_entry_ui.h"

#include "app/app_state.h"
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/program_signals_ui.h"
#include "app/qt_dialog_service_form.h"
#include "app/secondary_forms_ui.h"
#include "base/device_operation_ui.h"
#include "base/key_guard_ui.h"
#include "base/main_frame_ui.h"
#include "base/trans_form.h"
#include "config/options_editor_form.h"
#include "device/ap_buffer_form.h"
#include "tuning/bg_thread.h"
#include "tuning/real_monitor_form.h"
#include "tuning/tuning_state.h"

#include <QApplication>
#include <QFont>
#include <QLockFile>
#include <QMessageBox>

#include <exception>
#include <utility>

namespace {
// Chosen by measuring the design tables' texts against the room their controls give: its widths are
// those of the original 8-point UI font, where DejaVu Sans, the system's default, is a fifth wider.
constexpr char kProgramFontFamily[] = "Carlito";
constexpr int kProgramFontPixels = 11;
} // namespace

namespace {
TiAPBuffer* apBufferViewer = nullptr;
bool apBufferBuiltOnDemand = false;

TiAPBuffer* BuiltApBufferViewer() {
    return apBufferViewer;
}

TiAPBuffer* OpenApBufferViewer() {
    // Its show handler lists the models and fills its grid from the state every time it opens.
    if (!apBufferViewer && apBufferBuiltOnDemand)
        apBufferViewer = new TiAPBuffer;
    return apBufferViewer;
}

TiRealMonitor* BuiltRealMonitor() {
    return RealMonitorWindow();
}
} // namespace

FormSet::FormSet()
    : iAPBuffer(BuiltApBufferViewer, OpenApBufferViewer), ini_options(OptionsEditor, OpenOptionsEditor),
      iRealMonitor(BuiltRealMonitor, OpenRealMonitorWindow) {}

FormSet& Forms() {
    static FormSet forms;
    return forms;
}

bool CreateForms() {
    ConnectDeviceOperationLock();
    // Before any control is polished: a combo box polished earlier would keep taking the focus by wheel.
    PassWheelOverUnfocusedChoices();
    // The key that closes a box must not act on the control the focus goes back to.
    KeepKeysWithTheirPress();
    FormSet& f = Forms();
    f.iStart = new TiStart;
    // The AP buffer viewer, the options editor, the monitor and the "In Process" popup are built when they
    // are first opened.
    apBufferBuiltOnDemand = true;
    SetOptionsEditorBuiltOnDemand(true);
    SetProgressPopup(new TiProgress);
    SetRealMonitorBuiltOnDemand(true);
    TransPopupHookSet().shown = [] {
        if (Tuning().JobMask == 0)
            StartJob(JobBit::PromptBlink);
    };
    SetTransPopupBuiltOnDemand(true);
    f.iSelectPage = new TiSelectPage;
    f.iAdrInfo = new TiAdrInfo;
    return f.iStart->ShowMainForm;
}

void DestroyForms() {
    // Each form is forgotten before it goes, so that nothing its teardown reaches finds it half gone.
    FormSet& f = Forms();
    delete std::exchange(f.iAdrInfo, nullptr);
    delete std::exchange(f.iSelectPage, nullptr);
    SetTransPopupBuiltOnDemand(false);
    TiTrans* trans = BuiltTransPopup();
    SetTransPopup(nullptr);
    delete trans;
    TransPopupHookSet() = {};
    SetRealMonitorBuiltOnDemand(false);
    delete std::exchange(RealMonitorWindow(), nullptr);
    TiProgress* progress = ProgressPopup();
    SetProgressPopup(nullptr);
    delete progress;
    SetOptionsEditorBuiltOnDemand(false);
    Tini_options* editor = OptionsEditor();
    SetOptionsEditor(nullptr);
    delete editor;
    apBufferBuiltOnDemand = false;
    delete std::exchange(apBufferViewer, nullptr);
    delete std::exchange(f.iStart, nullptr);
    DisconnectDeviceOperationLock();
    if (App().InstanceMutex) {
        App().InstanceMutex->unlock();
        App().InstanceMutex.reset();
    }
}

void SetProgramFonts() {
    QFont::insertSubstitution("Cambria", "Caladea");
    QFont font(kProgramFontFamily);
    font.setPixelSize(kProgramFontPixels);
    QApplication::setFont(font);
}

int WinMain(int argc, char** argv) {
    QApplication app(argc, argv);
    SetProgramFonts();
    QApplication::setApplicationName("Zorvex GUI");
    QtDialogService dialogs;
    SetDialogService(&dialogs);
    ProgramSignals* endSignals = InstallProgramSignals();
    int exitCode = 0;
    try {
        if (CreateForms()) {
            Forms().iStart->show();
            exitCode = RunProgramLoop(endSignals);
        } else {
            exitCode = App().StartExitCode;
        }
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QString(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QString(), QString());
    }
    DestroyForms();
    // A signal that ended a box of a refused start ends the program as it does anywhere else.
    if (const int signal = EndingSignal(endSignals))
        exitCode = SignalExitCode(signal);
    RemoveProgramSignals(endSignals);
    SetDialogService(nullptr);
    return exitCode;
}
