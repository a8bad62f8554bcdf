/*
 * Connects the option reading to the real main window. A private class looks up the window's
 * controls by name at the moment one has to change, and the start-up function runs the reading
 * under RunAtEdge, so an error ends the reading but not the program. The duty switch is set
 * afterwards from whatever flag the settings then hold.
 */
#include "config/option_flags_ui.h"

#include "base/base_state.h"
#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "config/option_flags.h"
#include "device/device_state.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QSignalBlocker>

namespace {
class MainWindowOptionControls final : public OptionFlagControls {
public:
    explicit MainWindowOptionControls(QWidget* window) : window_(window) {}

    void ApplyLcmDisplay(uint8_t lcmFlag) override {
        // The LCM display and the tester target exist only on layouts that build them.
        for (const char* name : {"memo_lcm_display", "memo_mp_lcm_display"}) {
            // Calling clear by its name works for each widget class that has such a slot, so the
            // memo's exact type does not matter.
            if (QWidget* memo = FindOptional<QWidget>(name))
                QMetaObject::invokeMethod(memo, "clear");
        }
        QString settingFile;
        if (QWidget* edit = Find<QWidget>("tntedit_setting_file_name"))
            settingFile = edit->property("text").toString();
        // An empty name and the literal "None" both mean that there is no setting file; the
        // controls then stay hidden even with the flag at 1.
        const bool noFile = settingFile.isEmpty() || settingFile == "None";
        for (const char* name : {"lbl_lcm_display", "memo_lcm_display", "cb_lcm_display"}) {
            if (QWidget* w = FindOptional<QWidget>(name))
                w->setVisible(!noFile && lcmFlag == 1);
        }
    }

    void RemoveApBufferCheckEntry() override {
        auto* menu = Find<QMenu>("sheet_popup");
        auto* entry = Find<QAction>("APBufferCheck1");
        // The count makes a second call do nothing: after the removal three actions are left.
        if (menu && entry && menu->actions().size() == 4)
            menu->removeAction(entry);
    }

    void SetTesterTargetVisible(bool visible) override {
        if (QWidget* radio = FindOptional<QWidget>("rdo_to_tester"))
            radio->setVisible(visible);
    }

    void SetUseLastFolderChecked(bool checked) override {
        if (auto* box = Find<QAbstractButton>("chkbox_use_last_dir")) {
            const QSignalBlocker quiet(box); // reading the key must not write it back
            box->setChecked(checked);
        }
    }

private:
    // A null window makes both lookups return null, so the methods above change nothing without a
    // main window.
    template <class T> T* Find(const char* name) const { return window_ ? Ctl<T>(window_, name) : nullptr; }
    template <class T> T* FindOptional(const char* name) const {
        return window_ ? FindCtl<T>(window_, name) : nullptr;
    }
    QWidget* window_;
};
} // namespace

void ReadIniSettings(const QString& iniPath) {
    MainWindowOptionControls controls(Frame().window);
    RunAtEdge([&] {
        QStringList ini = LoadIniText(iniPath);
        BaseState& base = Base();
        // The targets are references into the shared state, so values stored before an error
        // remain.
        ReadIniSettingsFrom(ini, controls, {Device().AdapterKind, base.ExeFolder},
                            {Config(), base.DebugLogEnabled, base.DebugLogFileName});
    });
    // The Duty/PWM switch drives the adapter's own PWM output: offered only where the INI allows it.
    if (QWidget* window = Frame().window) {
        if (QWidget* dutyMode = FindCtl<QWidget>(window, "btn_duty_mode"))
            dutyMode->setVisible(Config().PwmSupport == 1);
    }
}
