#pragma once

#include "scripted_dialogs.h"
#include "test_home.h"

#include "chip/model_identification.h"
#include "emulator/quadrel_emulator.h"

#include <QTemporaryDir>

#include <memory>

// Whether the fixture builds and shows the main window: the identification core runs without it.
enum class FixtureWindow { Shown, None };

// The demo home folder, the emulated full Quadrel with the demo chip as the first drive candidate,
// and (unless asked not to) the main window shown: what Read IC Info, burning and production start from.
class IdentificationFixture {
public:
    explicit IdentificationFixture(Persona persona = Persona::Full,
                                   FixtureWindow window = FixtureWindow::Shown);
    explicit IdentificationFixture(FixtureWindow window) : IdentificationFixture(Persona::Full, window) {}
    ~IdentificationFixture();

    // Runs the model identification as Read IC Info does (ReadingIcInfo set while it runs).
    uint8_t Identify();
    // The same without the main window: the core alone, with the program's hooks.
    IdentificationResult IdentifyCore();
    // Rewrites one key of the home folder's INI file.
    void SetIniKey(const QString& section, const QString& key, const QString& value);
    QString IniKey(const QString& section, const QString& key);

    std::unique_ptr<TestHome> home;
    std::unique_ptr<QTemporaryDir> nodes;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::shared_ptr<QuadrelEmulator> emulator;
};
