#include "tuning/speed_change_test.h"

#include "base/device_operation.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/stopwatch.h"
#include "base/text_utils.h"
#include "chip/speed_command.h"
#include "device/tester_board.h"
#include "tuning/bg_thread.h"
#include "tuning/duty_test_mode.h"
#include "tuning/speed_curve_points.h"

#include <cmath>
#include <optional>

namespace {

constexpr int kA = 0;
constexpr int kB = 1;

double SpeedReading(const SpeedChangeEnv& env) {
    return SpeedCommand(env.pwmMode ? 1 : 2, 0, env.scale);
}

int Trunc(double value) {
    return static_cast<int>(std::trunc(value));
}

QString Now() {
    return LogLineTimeStamp();
}

void SetBand(SpeedChangeState& s, int command, double target) {
    const double d = target * s.Criteria[size_t(command)] * 0.01;
    s.Upper[size_t(command)] = target + d;
    s.Lower[size_t(command)] = target - d;
}

// A failure at a phase end: every job stops and the next start begins with command A.
SpeedChangeStepOutcome Failed(SpeedChangeState& s, uint8_t& jobMask, const QString& warning) {
    jobMask = 0;
    s.RunningCmdB = 0;
    SpeedChangeStepOutcome out;
    out.continueTick = false;
    out.warning = warning;
    return out;
}

QString ReadBackFailText(bool pwmMode) {
    return pwmMode ? MessageText("read_back_speed_ng_01", "Read PWM Command Fail!")
                   : MessageText("read_duty_command_fail", "Read Duty Command Fail!");
}

QString SwitchPowerFailText() {
    return MessageText("switch_power_fail", "Switch Power Fail!");
}

// A failed write stops the log with its warning; the test goes on.
void AppendRpmLog(SpeedChangeState& s, const QStringList& lines) {
    for (const QString& line : lines)
        if (s.RpmLogOn && !IsGood(AppendToLogOrStop(s.RpmLogName, line)))
            s.RpmLogOn = 0;
}

// The target the log reports: the typed one, or the chip's own read again.
double LoggedTarget(const SpeedChangeState& s, int command, const SpeedChangeEnv& env) {
    return env.targetsVisible ? s.Target[size_t(command)] : SpeedCommand(3, 0, env.scale);
}

void ClearTrackingForNextPhase(SpeedChangeState& s) {
    s.MaxTimeText = "0";
}

// While command x has not run its time, or the supply is being waited for, its phase only logs and
// samples; false once the phase is over.
bool PhaseWaits(SpeedChangeState& s, int x, const SpeedChangeEnv& env) {
    const uint32_t e = StopwatchElapsed(s.TestStopwatch);
    if (int64_t(e) >= int64_t(Trunc(s.Time[x])) && !s.WaitingForPower)
        return false;
    LogLine(QString(x == kA ? "CMD_A" : "CMD_B") + ":iSpdChangeTimer" + QString::number(e));
    bool powered = int64_t(StopwatchElapsed(s.PowerStopwatch)) >= int64_t(Trunc(s.PowerDelay));
    // Command B's wait for the supply also runs its own time on top of the delay.
    if (x == kB)
        powered = powered &&
                  int64_t(StopwatchElapsed(s.TestStopwatch)) >= int64_t(Trunc(s.Time[kB] + s.PowerDelay));
    if (powered)
        s.WaitingForPower = 0;
    if (s.RpmLogOn) {
        const double reading = SpeedReading(env);
        // A sample of another adapter's chip is not this run's: the next step ends the run.
        if (!s.Adapter.Changed())
            TrackSpeedChangeSample(s, x, reading, StopwatchElapsed(s.TestStopwatch), Now());
    }
    return true;
}

// Command x's phase ends: its lines go to the RPM log and the other command's duty starts the other
// phase. A duty that could not be sent ends the test: its outcome is given back.
std::optional<SpeedChangeStepOutcome> StartOtherPhase(SpeedChangeState& s, int x, const SpeedChangeEnv& env,
                                                      uint8_t& jobMask, bool evaluated) {
    const int other = x == kA ? kB : kA;
    // Another adapter's chip gets no duty of this run, and its target is not logged as this run's.
    const auto adapterChanged = [&]() -> std::optional<SpeedChangeStepOutcome> {
        if (!s.Adapter.Changed())
            return std::nullopt;
        SpeedChangeStepOutcome failed = Failed(s, jobMask, ReadBackFailText(env.pwmMode));
        failed.evaluated = evaluated;
        return failed;
    };
    if (s.RpmLogOn) {
        const double target = LoggedTarget(s, x, env);
        if (auto failed = adapterChanged())
            return failed;
        AppendRpmLog(
            s, SpeedChangePhaseLines(s, x, s.CyclesLeft, target, StopwatchElapsed(s.TestStopwatch), Now()));
        ClearTrackingForNextPhase(s);
        if (x == kA)
            s.NeedHeader = 1;
    }
    if (auto failed = adapterChanged())
        return failed;
    if (!SendTestDuty(s.Duty[size_t(other)], env.pwmMode)) {
        SpeedChangeStepOutcome failed = Failed(s, jobMask, TestDutyFailMessage(env.pwmMode));
        failed.evaluated = evaluated;
        return failed;
    }
    StopwatchStart(s.TestStopwatch);
    s.RunningCmdB = other == kB ? 1 : 0;
    if (env.powerSwitch)
        s.PowerSwitchDue = 1;
    s.ReachLogged = 0;
    s.ReachLine.clear();
    return std::nullopt;
}

// The duty test mode (once per program run) and the supply for command A's phase. Empty when both went
// through; else the words the user reads: a chip outside its duty test mode, or a supply that did not come
// on, would leave the phase measuring a motor that does not run at the duty.
QString SwitchOnForCommandA(SpeedChangeState& s, const SpeedChangeEnv& env) {
    if (s.EnableDutyTestOnce != 1 && !s.PowerSwitchDue)
        return {};
    // The duty test mode and the supply reach one chip, as at the test's start. Kept: the step runs from
    // the ticker, and greying the windows at a tick would take the focus from the user's edit.
    const DeviceOperation switching(LinkChange::EndsOperation, OperationControls::Kept);
    if (s.EnableDutyTestOnce == 1) {
        if (env.dutyModeCaption)
            if (const QString failed = SwitchToDutyTestMode(); !failed.isEmpty())
                return failed;
        s.EnableDutyTestOnce = 0;
    }
    if (s.PowerSwitchDue) {
        if (!IsGood(SetTesterBoardPower(kSupplyOn)))
            return SwitchPowerFailText();
        s.PowerSwitchDue = 0;
        s.WaitingForPower = 1;
        StopwatchStart(s.PowerStopwatch);
        LogLine("Start Command A" + QString::number(StopwatchElapsed(s.PowerStopwatch)));
    }
    return {};
}

SpeedChangeStepOutcome StepCommandA(SpeedChangeState& s, const SpeedChangeEnv& env, uint8_t& jobMask) {
    if (s.NeedHeader) {
        s.StartTimeText = Now();
        s.ReachLine.clear();
        s.NeedHeader = 0;
        LogLine(QString::asprintf("bNeedCommandHeader=%d, sCmdStartTime=%s", 0, qPrintable(s.StartTimeText)));
    }
    if (env.powerSwitch) {
        if (const QString failed = SwitchOnForCommandA(s, env); !failed.isEmpty())
            return Failed(s, jobMask, failed);
    } else {
        s.PowerDelay = 0;
        s.WaitingForPower = 0;
    }
    if (PhaseWaits(s, kA, env))
        return {};

    // The phase's end reads the chip, then sends the other command's duty: one operation, so that an
    // adapter removed or arriving between two of its commands fails the rest, and no duty of this run
    // reaches another chip.
    const DeviceOperation ending(LinkChange::EndsOperation, OperationControls::Kept);
    SpeedChangeStepOutcome out;
    const QString failure = EvaluateSpeedChange(s, kA, env);
    if (!failure.isEmpty())
        return Failed(s, jobMask, failure);
    out.evaluated = true;
    LogLine("Command_B");
    if (auto failed = StartOtherPhase(s, kA, env, jobMask, out.evaluated))
        return *failed;
    out.sentDuty = s.Duty[kB];
    s.BEvaluationPending = 1;
    return out;
}

SpeedChangeStepOutcome StepCommandB(SpeedChangeState& s, const SpeedChangeEnv& env, uint8_t& jobMask) {
    if (s.NeedHeader) {
        s.StartTimeText = Now();
        s.ReachLine.clear();
        s.NeedHeader = 0;
    }
    if (!env.powerSwitch)
        s.PowerDelay = 0;
    if (PhaseWaits(s, kB, env))
        return {};

    // The phase's end reads the chip, switches the supply and sends command A's duty as one operation, as
    // command A's does.
    const DeviceOperation ending(LinkChange::EndsOperation, OperationControls::Kept);
    SpeedChangeStepOutcome out;
    LogLine("Enter===>>");
    if (s.BEvaluationPending) {
        const QString failure = EvaluateSpeedChange(s, kB, env);
        s.BEvaluationPending = 0;
        if (!failure.isEmpty())
            return Failed(s, jobMask, failure);
        out.evaluated = true;
    }
    LogLine("Send_Command_A");
    if (s.CyclesLeft == 1) {
        if (StopSpeedChangeMotor(env.pwmMode))
            out.sentDuty = 0.0;
        jobMask = 0;
        s.RunningCmdB = 0;
        out.finished = true;
        return out;
    }
    if (env.powerSwitch && s.PowerSwitchDue) {
        if (!IsGood(SetTesterBoardPower(kSupplyOff))) {
            SpeedChangeStepOutcome failed = Failed(s, jobMask, SwitchPowerFailText());
            failed.evaluated = out.evaluated;
            return failed;
        }
        LogLine("Switch Power And ==>>bWaitSleepTime = true ");
        s.PowerSwitchDue = 0;
        s.WaitingForPower = 1;
        StopwatchStart(s.PowerStopwatch);
    }
    if (s.WaitingForPower) {
        if (int64_t(StopwatchElapsed(s.PowerStopwatch)) < int64_t(Trunc(s.PowerDelay))) {
            LogLine("Wait CMD B Power");
            return out;
        }
        s.WaitingForPower = 0;
    }
    if (auto failed = StartOtherPhase(s, kB, env, jobMask, out.evaluated))
        return *failed;
    out.sentDuty = s.Duty[kA];
    s.NeedHeader = 1;
    if (s.CyclesLeft > 0)
        --s.CyclesLeft;
    return out;
}

} // namespace

bool SpeedChangeParamsValid(const SpeedChangeTexts& texts, bool targetsVisible) {
    for (int x : {kA, kB}) {
        const size_t i = size_t(x);
        if (texts.duty[i].isEmpty() || texts.criteria[i].isEmpty() || texts.time[i].isEmpty())
            return false;
        if (targetsVisible && texts.target[i].isEmpty())
            return false;
    }
    return !texts.cycles.isEmpty();
}

void StoreSpeedChangeParams(SpeedChangeState& s, const SpeedChangeTexts& texts, bool targetsVisible) {
    s.RunningCmdB = 0;
    for (int x : {kA, kB}) {
        const size_t i = size_t(x);
        s.Duty[i] = StrToFloat(texts.duty[i]);
        s.Criteria[i] = StrToFloat(texts.criteria[i]);
        s.Time[i] = StrToFloat(texts.time[i]);
    }
    s.CyclesLeft = StrToInt(texts.cycles);
    // The delay edit is not obligatory: left empty it means no delay.
    s.PowerDelay = texts.powerDelay.isEmpty() ? 0.0 : StrToFloat(texts.powerDelay);
    for (int x : {kA, kB}) {
        const size_t i = size_t(x);
        if (targetsVisible) {
            s.Target[i] = StrToFloat(texts.target[i]);
            SetBand(s, x, s.Target[i]);
        } else {
            s.Target[i] = 0;
            s.Upper[i] = 0;
            s.Lower[i] = 0;
        }
        s.Pass[i] = 0;
        s.Fail[i] = 0;
    }
    s.ReachLogged = 0;
    s.MaxTimeText = "0";
    s.MinTimeText = "0";
    s.MaxSpeed = 0;
    s.MinSpeed = 0;
    s.MsAtMax = 0;
    s.MsAtMin = 0;
}

bool SpeedChangeBlockedBy(uint8_t jobMask) {
    return jobMask != 0 && !(jobMask & JobBit::SpeedChange) && jobMask != JobBit::Sampling;
}

bool StopSpeedChangeMotor(bool pwmMode) {
    const bool sent = SendTestDuty(0, pwmMode);
    LogIfFailed(SuccessIf(sent), Step::SendTestDuty);
    return sent;
}

QStringList SpeedChangeLogHeader(bool rpm, const QString& groupCaption, const QString& dutyModeText,
                                 bool powerSwitch, const QString& timeA, const QString& timeB, int cycles) {
    QString item = QString(rpm ? "ITEM:RPM " : "ITEM:EQ ") + groupCaption + "," + dutyModeText;
    if (powerSwitch)
        item += ",Power ON/OFF";
    QString times = "TIME(CMD_A/CMD_B)ms:" + timeA + "/" + timeB + ",Test Cycle:" + QString::number(cycles);
    if (rpm)
        times += "\n";
    return {item, times};
}

void BeginSpeedChangeRun(SpeedChangeState& s) {
    for (int x : {kA, kB})
        s.Readback[size_t(x)].clear();
    s.PowerSwitchDue = 1;
    s.NeedHeader = 1;
    StartJob(JobBit::SpeedChange);
    StopwatchStart(s.TestStopwatch);
    LogLine("NEED LOGCOMMAND HEADER");
}

QString SpeedChangePassFailText(const SpeedChangeState& s, int command) {
    return QString::asprintf("%d/%d", s.Pass[size_t(command)], s.Fail[size_t(command)]);
}

QString SpeedChangeReadbackText(double reading, double target, double criteria) {
    return QString::asprintf("%d/%d(+-%d)", Trunc(reading), Trunc(target), Trunc(target * 0.01 * criteria));
}

void TrackSpeedChangeSample(SpeedChangeState& s, int command, double reading, uint32_t ms,
                            const QString& now) {
    const auto speed = static_cast<int32_t>(std::floor(reading + 0.5));
    const size_t i = size_t(command);
    if (s.Lower[i] <= speed && speed <= s.Upper[i] && s.ReachLogged == 0) {
        s.ReachLine = QString::asprintf("Reach Criteria Time=%s, Speed=%d(RPM), Elapse Time=%d(ms)",
                                        qPrintable(now), speed, int(ms));
        s.ReachLogged = 1;
    }
    if (s.MaxTimeText == "0") {
        s.MaxTimeText = s.MinTimeText = now;
        s.MaxSpeed = s.MinSpeed = speed;
        s.MsAtMax = s.MsAtMin = ms;
    } else if (speed > s.MaxSpeed) {
        s.MaxSpeed = speed;
        s.MaxTimeText = now;
        s.MsAtMax = ms;
    } else if (speed < s.MinSpeed) {
        s.MinSpeed = speed;
        s.MinTimeText = now;
        s.MsAtMin = ms;
    }
}

QString EvaluateSpeedChange(SpeedChangeState& s, int command, const SpeedChangeEnv& env) {
    const size_t i = size_t(command);
    const bool pwm = env.pwmMode;
    const double r = SpeedReading(env);
    double target = s.Target[i];
    if (!env.targetsVisible) {
        target = SpeedCommand(3, 0, env.scale);
        if (!pwm)
            SetBand(s, command, target);
    }
    if (r == -1 || (!pwm && target == -1) || s.Adapter.Changed())
        return ReadBackFailText(pwm);
    s.Reading = r;
    s.Readback[i] = SpeedChangeReadbackText(r, target, s.Criteria[i]);
    if (r > s.Upper[i] || r < s.Lower[i])
        ++s.Fail[i];
    else
        ++s.Pass[i];
    return {};
}

QStringList SpeedChangePhaseLines(const SpeedChangeState& s, int command, int cyclesLeft, double target,
                                  uint32_t elapsedMs, const QString& now) {
    const size_t i = size_t(command);
    const char* name = command == kA ? "A" : "B";
    QStringList lines;
    lines << QString::asprintf(
        "Cycle=%d,\tCmd%s Start Time=%s,\tCurrent(RPM:%d),Target(RPM:%d),Criteria(RPM:%d~%d)", cyclesLeft,
        name, qPrintable(s.StartTimeText), Trunc(s.Reading), Trunc(target), Trunc(s.Lower[i]),
        Trunc(s.Upper[i]));
    if (!s.ReachLine.isEmpty())
        lines << s.ReachLine;
    lines << QString::asprintf("Max Time=%s,\tMax RPM=%d,\tElapse Time=%d(ms)", qPrintable(s.MaxTimeText),
                               s.MaxSpeed, int(s.MsAtMax));
    lines << QString::asprintf("Min Time=%s,\tMin RPM=%d,\tElapse Time=%d(ms)", qPrintable(s.MinTimeText),
                               s.MinSpeed, int(s.MsAtMin));
    lines << QString::asprintf("End Time=%s,\tMax RPM=%d,\tElapse Time=%d(ms)", qPrintable(now),
                               Trunc(s.Reading), int(elapsedMs));
    lines << QString::asprintf("Command %s,\tPASS/FAIL=%s\n", name,
                               qPrintable(SpeedChangePassFailText(s, command)));
    return lines;
}

SpeedChangeStepOutcome RunSpeedChangeStep(SpeedChangeState& s, const SpeedChangeEnv& env, uint8_t& jobMask) {
    // Nothing of another adapter's chip continues the run: no sample, no count, no duty.
    if (s.Adapter.Changed())
        return Failed(s, jobMask, ReadBackFailText(env.pwmMode));
    return s.RunningCmdB ? StepCommandB(s, env, jobMask) : StepCommandA(s, env, jobMask);
}
