#pragma once

#include "chip/speed_command.h"
#include "tuning/job_adapter.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// The speed-change test of the monitor window: the motor is stepped between two input duties, held for
// a set time each, and at the end of each phase its speed is read back and compared with a tolerance
// band. Index 0 of each pair is command A, index 1 command B.
struct SpeedChangeState {
    std::array<double, 2> Duty{};     // %
    std::array<double, 2> Target{};   // rpm; 0 while the target rows are hidden
    std::array<double, 2> Criteria{}; // % of the target
    std::array<double, 2> Time{};     // ms
    std::array<double, 2> Upper{};    // rpm
    std::array<double, 2> Lower{};    // rpm
    double PowerDelay = 0;            // ms
    uint32_t TestStopwatch = 0;       // restarted when a phase begins
    uint32_t PowerStopwatch = 0;      // times the supply switching
    std::array<int32_t, 2> Pass{};
    std::array<int32_t, 2> Fail{};
    std::array<QString, 2> Readback; // what the read-back edits show
    uint8_t RpmLogOn = 0;
    uint8_t EqLogOn = 0; // the EQ log gets its header only
    QString RpmLogName;
    QString EqLogName;
    uint8_t ReachLogged = 0;
    uint8_t NeedHeader = 0;
    QString MaxTimeText = "0"; // "0": nothing tracked in this phase yet
    QString MinTimeText = "0";
    int32_t MaxSpeed = 0;
    int32_t MinSpeed = 0;
    uint32_t MsAtMax = 0;
    uint32_t MsAtMin = 0;
    double Reading = 0; // the reading of the last evaluation, which the phase's log lines report
    // Kept from one run to the next: the duty test mode is switched on once per program run.
    uint8_t EnableDutyTestOnce = 1;
    uint8_t PowerSwitchDue = 1;
    uint8_t WaitingForPower = 0;
    uint8_t BEvaluationPending = 0;
    QString StartTimeText; // when the running phase began
    QString ReachLine;     // composed when the speed first enters the band in a phase
    // The command running and the cycles left, which the caption blink shows.
    uint8_t RunningCmdB = 0;
    int CyclesLeft = 0;
    // The adapter the run started on: once another one is open, the next step fails as a failed read-back.
    JobAdapter Adapter;
};

// What the test takes from its window on each start and step.
struct SpeedChangeEnv {
    bool targetsVisible = true;   // the target rows are shown (else the chip's target speed is used)
    bool powerSwitch = false;     // the power switch box is checked
    bool dutyModeCaption = false; // the main window's duty-mode button shows "Duty Mode"
    bool pwmMode = false;         // duties go out as the adapter's PWM output, speeds come from its counter
    SpeedScale scale;             // what the speed readings scale by
};

// The texts of the group's edits.
struct SpeedChangeTexts {
    std::array<QString, 2> duty, target, criteria, time;
    QString cycles;
    QString powerDelay;
};

// Every obligatory edit is filled; the targets count only while their rows are shown.
bool SpeedChangeParamsValid(const SpeedChangeTexts& texts, bool targetsVisible);
// Takes the run's parameters and clears its counts and tracking. Throws ConversionError on a text that
// is no number; an empty delay is taken as no delay.
void StoreSpeedChangeParams(SpeedChangeState& s, const SpeedChangeTexts& texts, bool targetsVisible);
// Another job than sampling holds the job mask, so that the test may not start.
bool SpeedChangeBlockedBy(uint8_t jobMask);

// Duty 0 by the same path; a failure is logged, the stop goes on. Whether the motor took it.
bool StopSpeedChangeMotor(bool pwmMode);

// The two header lines of the RPM (rpm true) or EQ test log.
QStringList SpeedChangeLogHeader(bool rpm, const QString& groupCaption, const QString& dutyModeText,
                                 bool powerSwitch, const QString& timeA, const QString& timeB, int cycles);
// Marks the run started (the counts were cleared with the parameters): read-backs empty, header due,
// job bit set.
void BeginSpeedChangeRun(SpeedChangeState& s);

// "%d/%d" of a command's pass and fail counts.
QString SpeedChangePassFailText(const SpeedChangeState& s, int command);
// The read-back text of an evaluation: reading, target and tolerance in whole rpm.
QString SpeedChangeReadbackText(double reading, double target, double criteria);

// One sample of the running phase against the active command's band; composes the reach line on the
// first sample inside it and tracks the highest and lowest speed.
void TrackSpeedChangeSample(SpeedChangeState& s, int command, double reading, uint32_t ms,
                            const QString& now);

// The evaluation of a command at its phase end: counts, read-back text, stored reading. Returns the
// warning text when a reading failed, else an empty text.
QString EvaluateSpeedChange(SpeedChangeState& s, int command, const SpeedChangeEnv& env);

// The six lines (five without a reach line) of a phase's end in the RPM test log.
QStringList SpeedChangePhaseLines(const SpeedChangeState& s, int command, int cyclesLeft, double target,
                                  uint32_t elapsedMs, const QString& now);

struct SpeedChangeStepOutcome {
    bool continueTick = true;       // false ends the whole tick (a failure)
    bool evaluated = false;         // the read-back and pass/fail texts changed
    bool finished = false;          // the last cycle ended: the button shows "Execute" again
    QString warning;                // a warning to show; the job mask is already 0
    std::optional<double> sentDuty; // the duty the motor took in this pass, if one was sent
};

// One pass of the running test. A failure or the last cycle's end clears jobMask: every job stops.
SpeedChangeStepOutcome RunSpeedChangeStep(SpeedChangeState& s, const SpeedChangeEnv& env, uint8_t& jobMask);
