#pragma once

#include "base/status.h"

#include <QString>

#include <array>
#include <cstdint>

// The edits of the "Lead Angle" group that Calculate fills and Send reads, with their red marks.
enum LeadAngleEdit : uint8_t {
    kLeadStartSpeed = 0,
    kLeadStartAngle,
    kLeadSpeedInterval,
    kLeadPolarity,
    kLeadChangeMode,
    kLeadMaxAngle,
    kLeadMinAngle,
    kLeadEditCount,
};

struct LeadAngleEdits {
    std::array<QString, kLeadEditCount> text;
    std::array<bool, kLeadEditCount> red{};
};

// The operating points typed by the user.
struct LeadAnglePoints {
    QString maxSpeed, maxAngle, minSpeed, minAngle;
};

// What Calculate reads besides the points: the speed unit, pole numbers, gains and the chip's method.
struct LeadAngleConstants {
    double rpsc = 0.0;      // zone 0's nRPSC: 4.0 for the 4-RPS unit, else the 16-RPS unit
    QString poleText;       // the pole number shown on the Speed Curve page
    double defaultPole = 0; // vDefaultMotorPoleNum
    double startGain4 = 0;  // vLeadAngleStartSpeedGainFor4RPS
    double startGain16 = 0; // vLeadAngleStartSpeedGainFor16RPS
    double intervalGain4 = 0;
    double intervalGain16 = 0;
    double method = 0;       // vAutoLeadAngleMethod
    int modeIndex = 0;       // item index of cb_aAutoLeadAngleModeSelect
    double outputBits = 0;   // vOutputPWMDutyResolutionBit
    int startSpeedItems = 0; // item counts of the combos the results are checked against
    int startAngleItems = 0;
    int intervalItems = 0;
};

// Why Calculate stopped; Done when every result passed.
enum class LeadAngleStop : uint8_t {
    Done,
    NeedValues,
    SpeedInvalid,
    StartSpeedLarge,
    FormatIncorrect,
    AngleInvalid,
    MinSpeedTooSmall,
    IntervalLarge,
    StartAngleLarge,
};

struct LeadAngleOutcome {
    LeadAngleStop stop = LeadAngleStop::Done;
    int value = 0; // the range messages' calculated value and maximum
    int maximum = 0;
    QString logLine; // a line for the program log, empty for none
};

// Step 2 of Calculate: all four points are present (a speed of exactly "0" counts as missing).
bool LeadAnglePointsPresent(const LeadAnglePoints& points);

// Calculate after the presence and speed-curve checks: fills the result edits of `edits` as far as it
// gets and marks the failing one red. A speed or pole text that is no number raises the conversion
// error, leaving the edits filled so far. A zero default pole number ends with FormatIncorrect.
LeadAngleOutcome CalculateLeadAngle(const LeadAnglePoints& points, const LeadAngleConstants& k,
                                    LeadAngleEdits& edits);

// The value an edit's text stands for in a range check and a Send write: rounded when not negative,
// the magnitude of the truncated value when negative. Raises the conversion error for no number.
int LeadAngleFieldValue(const QString& text);
// The value of a text that Send writes as rounded (start speed, polarity, change mode).
int LeadAngleRoundedValue(const QString& text);

// The message of a stop, from its language slot or the built-in text.
QString LeadAngleStopMessage(const LeadAngleOutcome& outcome);

// Send's refusal before any write: "Press [Calculate] First!" or "Calculated Result Is Invalid!";
// empty when Send may write.
QString LeadAngleSendRefusal(const LeadAngleEdits& edits);

struct LeadAngleSendResult {
    bool done = false;
    QString failMessage; // the failed step's message, empty when done
};

// Writes the results into the chip fields in Send's order, stopping at the first failed write, and
// moves each written combo (red when the value moved it). The polarity step runs only while its edit
// is shown; the change-mode step only while its row is shown and its edit holds a value, since the
// edit stays empty under method 0. Raises the conversion error for a result that is no number.
LeadAngleSendResult SendLeadAngle(const LeadAngleEdits& edits, bool polarityShown, bool changeModeShown);

// The item each motion combo last agreed with the chip on, by combo position.
using MotionComboReferences = std::array<uint8_t, 50>;

// Writes a lead-angle or monitor combo's item index into its field (position 0..7 of the motion
// combos). Success: black, the index becomes the reference. Failure: back on the reference.
ScsiStatus WriteMotionCombo(int position, int itemIndex, MotionComboReferences& references);
