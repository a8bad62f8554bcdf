#include "identification_fixture.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "chip/model_identification_ui.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/transport.h"
#include "parameters/read_ic_info_session.h"

#include <QTest>

IdentificationFixture::IdentificationFixture(Persona persona, FixtureWindow window) {
    home = std::make_unique<TestHome>(true);
    nodes = std::make_unique<QTemporaryDir>();
    Device().NodeFolder = nodes->path();
    Device().DelayScale = 0.0;
    dialogs = std::make_unique<ScriptedDialogs>();
    emulator = std::make_shared<QuadrelEmulator>(persona);
    emulator->InsertChip();
    qputenv("KESTRUM_ADAPTER", "emulator");
    InstallEmulatorOpener(emulator);
    if (window == FixtureWindow::Shown && CreateForms()) {
        Forms().iStart->show();
        if (!QTest::qWaitForWindowExposed(Forms().iStart))
            qWarning("IdentificationFixture: the main window was not exposed");
    } else if (window == FixtureWindow::None) {
        // What the main window's creation would set up for the identification: folders and the adapter.
        Base().ExeFolder = home->Path();
        Config().IniFilePath = home->File("Zorvex.ini");
        Device().AdapterKind = 2;
        if (ScanAdapterDrives() != 1)
            qWarning("IdentificationFixture: the emulated adapter was not found");
    }
}

IdentificationFixture::~IdentificationFixture() {
    DestroyForms();
    SetEmulatorOpener(nullptr);
    qunsetenv("KESTRUM_ADAPTER");
    dialogs.reset();
    emulator.reset();
    home.reset();
}

uint8_t IdentificationFixture::Identify() {
    ReadingIcInfoScope session;
    return IdentifyModel();
}

IdentificationResult IdentificationFixture::IdentifyCore() {
    ReadingIcInfoScope session;
    return RunModelIdentification(ProgramIdentificationHooks());
}

void IdentificationFixture::SetIniKey(const QString& section, const QString& key, const QString& value) {
    QStringList text = LoadIniText(Config().IniFilePath);
    IniLookup(text, 1, section, key, value);
    SaveIniText(Config().IniFilePath, text);
}

QString IdentificationFixture::IniKey(const QString& section, const QString& key) {
    QStringList text = LoadIniText(Config().IniFilePath);
    return IniLookup(text, 0, section, key, QString());
}
