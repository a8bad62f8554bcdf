#pragma once

#include "emulated_session.h"

#include "chip/model_identification.h"
#include "parameters/read_ic_info_flow.h"

// The demo home folder and the emulated full Quadrel with the demo chip as the first drive candidate,
// with the folders and the drive scan that the main window's creation would give the identification:
// the identification core runs on this without any window.
class IdentificationFixture : public EmulatedSession {
public:
    explicit IdentificationFixture(Persona persona = Persona::Full);

    // The identification core alone, as Read IC Info runs it (its session marked meanwhile), with the
    // program's hooks.
    IdentificationResult IdentifyCore();
    // Read IC Info's window as the engine sees it without one: the model identified by IdentifyCore, no
    // production page, the checksum row's caption, a waveform ratio of 100 and no defaults hooks.
    ReadIcInfoWindow EngineWindow();
    // Rewrites one key of the home folder's INI file.
    void SetIniKey(const QString& section, const QString& key, const QString& value);
    QString IniKey(const QString& section, const QString& key);

    TestHome* home;
    ScriptedDialogs* dialogs;
    QuadrelEmulator* emulator;

protected:
    struct WithWindow {};
    IdentificationFixture(Persona persona, WithWindow);
};

// The same with the main window created and shown: what Read IC Info, burning and production start from.
class IdentificationWindowFixture : public IdentificationFixture {
public:
    explicit IdentificationWindowFixture(Persona persona = Persona::Full);
    ~IdentificationWindowFixture();

    // Runs the model identification as Read IC Info does, through the window's entry.
    uint8_t Identify();
};
