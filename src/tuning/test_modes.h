#pragma once

#include <QString>

#include <cstdint>

// What Enter in the test-duty edit asks for.
struct TestDutyEntry {
    enum Kind : uint8_t {
        Ignore,      // empty, or not digits with at most one '.'
        NoNumber,    // digits with at most one '.' that are no number: a '.' alone
        TooManyDots, // refused with "Only Accept 1 Dot."
        OutOfRange,  // above 100: refused with the range message; the duty itself is never sent
        Send,        // track bar to trackPosition, then the duty sent in full
    };
    Kind kind = Ignore;
    double duty = 0.0;
    int trackPosition = 0;
};

// Parses the test-duty edit's text on Enter. A duty above 100 is refused, so that no out-of-range duty
// reaches the motor; so is a run of digits too long for any number, which can only be above 100.
TestDutyEntry ParseTestDutyEntry(const QString& text);

// Sends a test input duty in percent: the adapter's PWM output (tenths of a percent) in PWM mode,
// else the chip's duty register. False when the command failed.
bool SendTestDuty(double duty, bool pwmMode);
// The warning of a failed test-duty command.
QString TestDutyFailMessage(bool pwmMode);

// Leaves PWM mode on the tester board's side: forgets the identified model (clears modelSignature), and
// when a board answers switches its supply so that the chip starts over. Returns the text that tells
// the user what to do.
QString LeavePwmMode(QString& modelSignature);
