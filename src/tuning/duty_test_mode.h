#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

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
// Switches the chip to its duty test mode. Empty when it went through; else the words the user reads.
QString SwitchToDutyTestMode();
// Sends a test duty, switching the chip to its duty test mode first when asked (never in PWM mode), as
// one operation. Empty when the motor took the duty; else the words the user reads. A failed switch sends
// no duty: outside its test mode the chip does not run at the duty, and it would be shown as taken.
QString SendDutyInTestMode(double duty, bool switchMode, bool pwmMode);

// What sent the motor a test duty: the controls that show it, and the jobs that write the same register.
// TestModeSwitch: switching the duty test mode on writes the input duty 0.
enum class TestDutySender : uint8_t {
    PageEdit,
    PageTrackBar,
    MonitorDutyA,
    SpeedChangeTest,
    DutyScan,
    TestModeSwitch
};

// The test duty the motor took last, whichever control or job sent it. Every control that shows the test
// duty follows changed(); the sender is passed along so that a control is not given back what it sent.
class TestDutyOwner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // None before the first duty the motor took.
    std::optional<double> Value() const { return duty_; }
    // A duty the chip (or the adapter's PWM output) took; never called for a send that failed.
    void Set(double duty, TestDutySender sender);
    // Back to none, telling no control: for a program state put back to its start.
    void Forget() { duty_.reset(); }

signals:
    void changed(double duty, TestDutySender sender);

private:
    std::optional<double> duty_;
};

// A duty as the test-duty controls show it: its shortest decimal form ("30", "37.5").
QString TestDutyText(double duty);

// Leaves PWM mode on the tester board's side: forgets the identified model (clears modelSignature), and
// when a board answers switches its supply so that the chip starts over. Returns the text that tells
// the user what to do.
QString LeavePwmMode(QString& modelSignature);
