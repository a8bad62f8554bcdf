/*
 * Sets up the program's global state so that the model identification can run without a window.
 * The public constructor delegates to the protected one, which only starts the emulated session,
 * and then sets the paths and scans the drives; a derived fixture that uses the protected one
 * skips those steps. The identification reads and changes the shared state, and the engine's
 * window is a set of callbacks around it.
 */
#include "identification_fixture.h"

#include "app/identification_hooks.h"
#include "base/base_state.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "definitions/definitions_state.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "parameters/read_ic_info_session.h"

#include <QTest>

namespace {
SessionOptions DemoSession(Persona persona) {
    SessionOptions options;
    options.persona = persona;
    options.demoHome = true;
    // The burns, Write IC Info and the production burn must switch the board to 7.5 V themselves.
    options.strictOtpSupply = true;
    return options;
}
} // namespace

// The base session is built before these members, so the pointers are valid here; the session
// keeps the ownership.
IdentificationFixture::IdentificationFixture(Persona persona, WithWindow)
    : EmulatedSession(DemoSession(persona)), home(&Home()), dialogs(&Dialogs()), emulator(&Emulator()) {}

IdentificationFixture::IdentificationFixture(Persona persona) : IdentificationFixture(persona, WithWindow{}) {
    // What the main window's creation would set up for the identification: folders and the adapter.
    Base().ExeFolder = home->Path();
    Config().IniFilePath = home->File("Zorvex.ini");
    Device().AdapterKind = 2;
    if (static_cast<int>(ScanAdapterDrives()) != 1)
        QTest::qFail("the emulated adapter was not found", __FILE__, __LINE__);
}

IdentificationResult IdentificationFixture::IdentifyCore() {
    // Lives until the result has been computed, so the whole identification runs inside the marked
    // session.
    ReadingIcInfoScope session;
    return RunModelIdentification(IdentificationSettingsOf(Config(), Device(), Chip(), Base()),
                                  IdentificationStateOf(Config(), Chip(), Definitions()),
                                  ProgramIdentificationHooks());
}

ReadIcInfoWindow IdentificationFixture::EngineWindow() {
    ReadIcInfoWindow w;
    // Holds a pointer to this fixture, so the returned window must not be used after the fixture
    // is gone.
    w.identifyModel = [this](bool) { return IdentifyCore().state; };
    w.productionPageActive = [] { return false; };
    w.checksumCaption = [] { return QString("CheckSum"); };
    w.waveformRatio = [] { return 100.0; };
    w.defaultsHooks = [] { return NormalDefaultsHooks{}; };
    return w;
}

void IdentificationFixture::SetIniKey(const QString& section, const QString& key, const QString& value) {
    QStringList text = LoadIniText(Config().IniFilePath);
    // This changes only the text in memory; the file gets the new value with the save below.
    IniLookup(text, 1, section, key, value);
    SaveIniText(Config().IniFilePath, text);
}

QString IdentificationFixture::IniKey(const QString& section, const QString& key) {
    // Read anew on each call, so a key written to the file in the meantime is seen.
    QStringList text = LoadIniText(Config().IniFilePath);
    return IniLookup(text, 0, section, key, QString());
}
