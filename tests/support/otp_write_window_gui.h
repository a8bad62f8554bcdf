#pragma once

#include "going_on_dialogs.h"
#include "identification_fixture.h"

#include <QString>

// The main window's four OTP writes: Burn IC Buffer -> OTP, Write IC Info, the comm-trim burn of area 0,
// the production BURN.
enum class OtpWrite { BurnToOtp, WriteIcInfo, CommTrim, Production };

// The production memo's text.
QString ProductionMemo();
// The memo's verdict: its last line without a time stamp.
QString ProductionVerdict();

// The main window after Read IC Info on the demo chip (or the demo set loaded, for production), with the
// write's source ready and a fresh chip in the socket; Press() starts the write through its button.
struct OtpWriteWindow : IdentificationWindowFixture {
    OtpWriteWindow(Persona persona, OtpWrite write);
    void Press();
    // What the user was told: the boxes, and the production memo.
    QString Told() const;
    // The text the write tells when it went through.
    QString Success() const;
    // Whether the write told its success (for production: the memo's verdict is PASS).
    bool Succeeded() const;
    int ProgrammedPulses() const;

    OtpWrite write;
    GoingOnDialogs dialogs;
};
