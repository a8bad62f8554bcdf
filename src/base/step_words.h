#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <utility>

// A step of an action that can fail and let the action go on. Each is logged by its own name
// (StepLogName) and told to the user in words of its own (FailedStepWords); both are switches over every
// step without a default, so a step added without its words does not build.
enum class Step : uint8_t {
    DisableWriteOnly,
    DisableWriteOnlyAlways,
    SendHiddenVisibleDefaults, // number: the fixed-value group, 255 (or none) for every group
    SendNormalDefaults,
    WriteReadIcInfoDefaults,
    ReadBuffer,
    ReadIcBuffer,
    WriteIcBuffer,
    ReadGroupFromChip,
    ReadGroup, // number: the group's sync number
    SpeedCurveWrite,
    WriteCurveField, // field: one of the speed curve's own fields
    WriteLeadAngle,  // field: one of the lead angle fields
    WriteField,      // field: any other field
    ReadCurveRegister,
    ReadCurveOtp,
    ReadCurveOtpByte,
    WriteSetFileDefaults,
    SetTesterBoardPower,
    TurnDc7V5On,
    TurnDc12VOn,
    ForceIcIntoI2cMode,
    Turn12VPowerOn,
    Turn12VPowerOff,
    SupplyOffCommand,
    SetTesterBoardBuzzer,
    OltTest,
    ReadIcInfo,
    ReadIcInfoAfterModeChange,
    ReadIcInfoAfterBurn,
    ReadSetTable,
    ClearSetTable,
    ResetResultTable, // number: the table's half, 0 or 1
    ReadRegister,
    WriteRegister,
    WritePageDefaults,
    AdapterLink,
    InitAdapterLink,
    LoadRegXml,
    LoadDefXml,
    WritePiGroupToBuffer,
    WriteCurrentProtectGroupToBuffer,
    WriteFeedbackModeDefaults,
    PrepareTesterBoard,
    LoadRegisterPages,
    SaveAllRegisterPages,
    EnableDutyTestMode,
    SendSpeedStep,
    SendTestDuty,
    SetOtpMode, // number: the OTP mode
    OtpContinuousModeOff,
    ReadPartNumber,
    ReadIcCode,
    TesterStatusRead,
    ReadTesterBoardStatus,
    SelectTesterSocket,
    SwitchTesterSocketRelay,
    BuzzerRelayOn,
    SetInterface,
    SetMotorId,
};
// How many steps there are: a test walks every one.
inline constexpr int kStepCount = int(Step::SetMotorId) + 1;

// A step that failed, carried as it is from where it failed to the words the user reads.
struct FailedStep {
    FailedStep(Step s) : step(s) {} // NOLINT: a plain step is written as its value
    FailedStep(Step s, int n) : step(s), number(n) {}
    // A field's step: the register field (for the log), its caption as its page shows it, and the caption
    // of the page group it belongs to.
    FailedStep(Step s, QString fieldName, QString fieldCaption, QString groupCaption = {})
        : step(s), field(std::move(fieldName)), caption(std::move(fieldCaption)),
          group(std::move(groupCaption)) {}

    Step step;
    int number = -1;
    QString field;
    QString caption;
    QString group;

    bool operator==(const FailedStep&) const = default;
};

// The step as its log line names it ("DisableWriteOnly", "Read group 8", "Write aSpeedSlope2").
QString StepLogName(const FailedStep& step);
// The log line of a failed step: "<name> Fail", or the line the step has always been logged with.
QString StepFailLogLine(const FailedStep& step);

// The words a user reads for one failed step: what failed, what it leaves (the chip, its buffer, the OTP,
// a file) and what to do, the group or field named by its caption. Every wording is a message text slot,
// so a language file can give its own.
QString FailedStepWords(const FailedStep& step);

// The words for the failed steps of one action: one sentence per kind of step, the same sentence said
// once; several fields or groups that failed in one kind of step are named in that one sentence (the
// page group, where the fields have one). One sentence a line.
QString FailedStepsWords(const QList<FailedStep>& steps);

// A fixed failure text that says what failed but not what it leaves or what to do: the
// program's sentence that goes after it.
enum class AfterPartText : uint8_t {
    CurveWrite,           // "Write Parameters FAIL!" of the speed curve
    WaveformWrite,        // "Write Parameters FAIL!" of the PWM page
    GroupSend,            // "Send PI Parameters, Fail!" and the other groups of a page's send
    RegisterWrite,        // "Write Register Fail!"
    AdapterTableBurn,     // "Burn To Quadrel Fail!"
    BufferReadBeforeBurn, // "Read Buffer NG!" of Burn To Buffer
};
// The fixed text as it is, with the program's sentence on the line after it.
QString WithWords(const QString& partText, AfterPartText after);

// One wording: its language key and its built-in English text. Texts with "%s" take the group's or
// field's name.
struct StepWording {
    const char* key;
    const char* english;
};

// Every wording and every group name the words use, for the language table.
const QList<StepWording>& StepWordings();
