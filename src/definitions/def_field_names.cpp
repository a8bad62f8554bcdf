/*
 * Turns DEF field names and slice positions into record indexes through one flat list of names.
 * The slice sizes are summed at compile time into start offsets, so a slice and position become a
 * listing number, which RecordOfListing turns into a record index. One name is listed twice with a
 * single record, so listing numbers and record indexes part from the second listing on. Lookup by
 * name uses a hash built from the same list, so both routes give the same index.
 */
#include "definitions/def_field_names.h"

#include <QHash>

namespace {
// Names stand in DefSlice order and, inside a slice, by position, so moving one changes its record
// index. A name too many does not compile; one too few leaves a null pointer at the end.
constexpr std::array<const char*, kDefNameCount> kNames{
    // set-file information
    "aTuningCheckSumBank1", "aTuningCheckSumBank2",
    // IC information
    "aChipPartNum", "aChipVersion", "aICCode", "aEnableOTPReadProtect", "aOTPBank", "aByPassWaitI2CMode",
    "aOTPMapVersion", "FTVersion", "CPVersion", "DieXLocation", "DieYLocation", "TimeDay", "TimeHour",
    "aI2CTimeOutMode", "aEnableReLoadDefaultTable",
    // access OTP
    "aOTPContiRWMode", "aOTPAccessAddr", "aOTPWriteData", "aOTPReadData",
    // value OTP
    "vOTPBankMax", "vOTPBank1", "vOTPBank2", "vTuningOTPBankLength", "vTuningOTPStartAddr",
    "vTuningOTPBank1Offset", "vTuningOTPBank2Offset", "cOTPWriteCTL", "cOTPReadCTL", "cOTPWriteOnly",
    "cOTPDisableWriteOnly", "vOTPTotalSize", "cVerifyReadProtect",
    // speed combo
    "aMotorSpeedModeControl", "aLowDutyMode", "aHighDutyMode", "aLowDutyOffMode1", "aZeroDutyMode",
    "aFullDutyMode", "aFixModeDutyValue", "aEnableKeepSpeed", "aKeepSpeedDutyIndex1", "aKeepSpeedDutyIndex2",
    "aKeepSpeedDutyIndex3", "aKeepSpeedDutyIndex4", "aZeroDutyOutputValue", "aSpeedCurveMode",
    // speed edit
    "aSpeedUnit", "aLowSpeedDutyIndex", "aLowSpeedOffDutyIndex", "aHighSpeedDutyIndex", "aSpeedSlope1",
    "aSpeedGain1", "aSpeedZoneOffset1", "aSpeedCurveOffset1", "aSpeedSlope2", "aSpeedGain2",
    "aSpeedZoneOffset2", "aSpeedCurveOffset2", "aSpeedSlope3", "aSpeedGain3", "aSpeedZoneOffset3",
    "aSpeedCurveOffset3", "aSpeedSlope4", "aSpeedGain4", "aSpeedZoneOffset4", "aSpeedCurveOffset4",
    "aIntpolSpeedCurveDuty0", "aIntpolSpeedCurveDuty1", "aIntpolSpeedCurveDuty2", "aIntpolSpeedCurveDuty3",
    "aIntpolSpeedCurveDuty4", "aIntpolSpeedCurveDuty5", "aIntpolSpeedCurveDuty6", "aIntpolSpeedCurveDuty7",
    "aIntpolSpeedCurveDuty8",
    // speed param
    "vSpeedCurveMethod", "vSupportSpeedSlopeNumber", "vDefaultMotorPoleNum", "vInputPWMDutyResolutionBit",
    "vHDResolutionBit", "vLDResolutionBit", "vLDoffResolutionBit", "vSlopeGain",
    "vOutputPWMDutyResolutionBit", "vZoneOffsetResolutionBit", "vSpeedResolutionBit",
    "vSpeedSlopeResolutionBit", "vSpeedGainResolutionBit", "vZeroDutyOutputResolutionBit",
    "cOpenLoopSpeedControl", "cCloseLoopSpeedControl", "cSpeedUnit4RPS", "cSpeedUnit16RPS",
    // waveform param
    "vWaveformFormateMethod",
    // lead angle and monitor combos
    "aEnableAutoLeadAngle", "aAutoLeadAngleModeSelect", "aLeadAnglePolarity", "aAutoLeadAngleChangeMode",
    "aAutoLeadAngleStartSpeed", "aAutoLeadAngleStartAngle", "aAutoLeadAngleSpeedInterval", "aEQMonitorSelect",
    "aChipTempValue", "aOverCurrentFlag", "aUnderVoltageFlag", "aOverVoltageFlag", "aTSDErrorFlag",
    "aTSDAlamFlag",
    // monitor edit
    "aEQMonitorValue", "aSpeedMonitorValue", "aInputDutyCommand", "aCurrentLeadAngleValue",
    // monitor param
    "vLeadAngleStartSpeedGainFor4RPS", "vLeadAngleStartSpeedGainFor16RPS",
    "vLeadAngleIntervalSpeedGainFor4RPS", "vLeadAngleIntervalSpeedGainFor16RPS", "vInputPWMDutyResolutionBit",
    "vAutoLeadAngleMethod", "cClearErrorFlag", "cTargetSpeedMonitorSelect", "cRealSpeedMonitorSelect",
    // test mode
    "aEnableDutyTestMode", "aEnablePWMTestMode", "aEnableTSDTestMode", "aEnableHBTestMode", "aDisableI2CMode",
    // test register
    "cDisableI2CMode", "cEnableDutyTestMode", "cDisableDutyTestMode", "cDisablePWMTestMode",
    "cDisableTSDTestMode", "cDisableHBTestMode"};

// A running sum with one entry more than there are slices: sizes 2, 15 and 4 give starts 0, 2, 17
// and 21, and the last entry is the total, 134.
constexpr std::array<int, kDefSliceCount + 1> SliceStarts() {
    std::array<int, kDefSliceCount + 1> starts{};
    for (int s = 0; s < kDefSliceCount; ++s)
        starts[s + 1] = starts[s] + kDefSliceSizes[s];
    return starts;
}
constexpr std::array<int, kDefSliceCount + 1> kSliceStarts = SliceStarts();
// Ties the slice sizes to the name count; it does not count the names listed above.
static_assert(kSliceStarts[kDefSliceCount] == kDefNameCount);

// The shared name: its second listing (monitor param, position 4) maps onto its first record.
constexpr int kSharedSecondListing = kSliceStarts[kSliceMonitorParam] + 4;
// With the present sizes the second listing is 114 + 4 = 118 and the first is 77 + 3 = 80.
constexpr int kSharedFirstListing = kSliceStarts[kSliceSpeedParam] + 3;

// Listings below 118 keep their number and 118 becomes 80. Later ones move down by one to close
// the gap, so 119 gives 118 and the last, 133, gives 132.
constexpr int RecordOfListing(int listing) {
    if (listing == kSharedSecondListing)
        return kSharedFirstListing;
    return listing > kSharedSecondListing ? listing - 1 : listing;
}

const QHash<QString, int>& NameIndex() {
    // Built on the first call and kept for the rest of the run.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> map;
        for (int i = 0; i < kDefNameCount; ++i) {
            if (!map.contains(kNames[i]))
                map.insert(kNames[i], RecordOfListing(i));
        }
        return map;
    }();
    return index;
}
} // namespace

// Neither argument is checked: a position past the slice size reads a name of the next slice.
const char* DefFieldName(int slice, int position) {
    return kNames[static_cast<size_t>(kSliceStarts[slice] + position)];
}

int DefElementIndex(int slice, int position) {
    return RecordOfListing(kSliceStarts[slice] + position);
}

int DefElementIndexOf(const QString& name) {
    return NameIndex().value(name, -1);
}
