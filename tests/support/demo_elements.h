/*
 * Fills the global element records with the register fields and constants of a demo chip, so code
 * that looks fields up by name can run against it. Both fill functions write through SetElement,
 * which places a field at an offset from kChipRegisterBase. FillDemoElements initializes the table
 * first; SetSpeedCurveElements only adds to it or overwrites entries, so it belongs after that
 * call.
 */
#pragma once

#include "definitions/element_records.h"
#include "device/register_access.h"

#include <QString>

#include <utility>

// Element records as the demo model's DEF fills them (filled by hand until the DEF loader does).
inline void SetElement(const char* name, uint32_t offset, uint8_t width, uint8_t msb, uint8_t lsb,
                       float value = 0, uint8_t attrClass = 3) {
    REG_STRU& record = Element(name);
    // This replaces the whole record, so value, class and name have to be assigned after it.
    // RegisterField takes lsb before msb, the reverse of this function's own order.
    record = RegisterField(kChipRegisterBase + offset, width, lsb, msb);
    record.value = value;
    record.attrClass = attrClass;
    record.name = name;
}

inline void FillDemoElements() {
    InitializeElements();
    // Several records may name the same bits with different values: here bits 1..0 of offset 0x00
    // hold 1 for read and 2 for write.
    SetElement("cOTPReadCTL", 0x00, 1, 1, 0, 1);
    SetElement("cOTPWriteCTL", 0x00, 1, 1, 0, 2);
    // The one entry here with an explicit class: value 0, attrClass 1. The others take the default
    // class 3.
    SetElement("aOTPContiRWMode", 0x00, 1, 7, 7, 0, 1);
    SetElement("aOTPAccessAddr", 0x01, 1, 7, 0);
    SetElement("aOTPWriteData", 0x02, 1, 7, 0);
    SetElement("aOTPReadData", 0x03, 1, 7, 0);
    SetElement("cOTPWriteOnly", 0x04, 1, 7, 0, 0);
    SetElement("cOTPDisableWriteOnly", 0x05, 1, 7, 7, 1);
    SetElement("cVerifyReadProtect", 0x06, 1, 7, 0);
    SetElement("aChipVersion", 0x08, 1, 3, 0);
    // Width 2 makes the field span offsets 0x0A and 0x0B, bits 15..0.
    SetElement("aChipPartNum", 0x0A, 2, 15, 0);
    // The base is added here as well, so this record has the same address as aOTPAccessAddr;
    // whoever uses it must know that the offset counts OTP bytes.
    SetElement("aICCode", 0x01, 1, 3, 0);               // OTP byte 0x01
    SetElement("aEnableOTPReadProtect", 0x02, 1, 7, 7); // OTP byte 0x02
    SetElement("aEnableDutyTestMode", 0x10, 1, 0, 0);
    SetElement("aEnablePWMTestMode", 0x10, 1, 1, 1);
    SetElement("aEnableTSDTestMode", 0x10, 1, 2, 2);
    SetElement("aEnableHBTestMode", 0x10, 1, 3, 3);
    SetElement("cEnableDutyTestMode", 0x10, 1, 0, 0, 1);
    SetElement("cDisableDutyTestMode", 0x10, 1, 0, 0, 0);
    SetElement("cDisablePWMTestMode", 0x10, 1, 1, 1, 0);
    SetElement("cDisableTSDTestMode", 0x10, 1, 2, 2, 0);
    SetElement("cDisableHBTestMode", 0x10, 1, 3, 3, 0);
    // Unlike the four disable records above, which hold 0, this one holds 1 in its bit.
    SetElement("cDisableI2CMode", 0x10, 1, 7, 7, 1);
    // Bits 9..0 give a range of 0..1023, in step with the 10 in vInputPWMDutyResolutionBit below.
    SetElement("aInputDutyCommand", 0x12, 2, 9, 0);
    SetElement("cRealSpeedMonitorSelect", 0x14, 1, 1, 0, 0);
    SetElement("cTargetSpeedMonitorSelect", 0x14, 1, 1, 0, 1);
    SetElement("aSpeedMonitorValue", 0x16, 2, 15, 0);
    SetElement("aEQMonitorSelect", 0x18, 1, 1, 0);
    SetElement("aEQMonitorValue", 0x19, 1, 7, 0);
    SetElement("vOTPTotalSize", 0, 1, 0, 0, 128);
    // SetElement leaves kChipRegisterBase + 0 as the address; a constant has no register, so the
    // address is put back to 0. The constants below repeat the pattern.
    Element("vOTPTotalSize").address = 0;
    SetElement("vDefaultMotorPoleNum", 0, 1, 0, 0, 4);
    Element("vDefaultMotorPoleNum").address = 0;
    SetElement("vSpeedCurveMethod", 0, 1, 0, 0, 1);
    Element("vSpeedCurveMethod").address = 0;
    SetElement("vInputPWMDutyResolutionBit", 0, 1, 0, 0, 10);
    Element("vInputPWMDutyResolutionBit").address = 0;
}

// The speed-curve fields of the emulator's demo chip and the curve constants; hdBits above 8 makes
// the HD register keep only the low byte of the index.
inline void SetSpeedCurveElements(float hdBits = 8) {
    SetElement("aMotorSpeedModeControl", 0x40, 1, 0, 0);
    SetElement("aSpeedUnit", 0x40, 1, 1, 1);
    SetElement("aLowSpeedDutyIndex", 0x41, 1, 7, 0);
    SetElement("aLowSpeedOffDutyIndex", 0x42, 1, 7, 0);
    SetElement("aHighSpeedDutyIndex", 0x43, 1, 7, 0);
    SetElement("aLowDutyMode", 0x44, 1, 0, 0);
    SetElement("aHighDutyMode", 0x44, 1, 1, 1);
    SetElement("aLowDutyOffMode1", 0x44, 1, 2, 2);
    SetElement("aZeroDutyMode", 0x44, 1, 3, 3);
    SetElement("aFullDutyMode", 0x44, 1, 4, 4);
    SetElement("aZeroDutyOutputValue", 0x45, 1, 7, 0);
    // Each zone takes four bytes, slope then gain: zone 1 at 0x46 and 0x48, zone 4 at 0x52 and
    // 0x54. The last gain ends at 0x55, so the zone offsets fill 0x56..0x59 and the curve offsets
    // 0x5A..0x5D without overlap.
    for (int n = 1; n <= 4; ++n) {
        SetElement(qPrintable(QString("aSpeedSlope%1").arg(n)), 0x46 + 4 * (n - 1), 2, 15, 0);
        SetElement(qPrintable(QString("aSpeedGain%1").arg(n)), 0x48 + 4 * (n - 1), 2, 15, 0);
        SetElement(qPrintable(QString("aSpeedZoneOffset%1").arg(n)), 0x56 + (n - 1), 1, 7, 0);
        SetElement(qPrintable(QString("aSpeedCurveOffset%1").arg(n)), 0x5A + (n - 1), 1, 1, 0);
    }
    // Nine points, 0 to 8, follow directly at 0x5E..0x66.
    for (int k = 0; k <= 8; ++k)
        SetElement(qPrintable(QString("aIntpolSpeedCurveDuty%1").arg(k)), 0x5E + k, 1, 7, 0);
    const std::pair<const char*, float> constants[] = {{"vSpeedCurveMethod", 1},
                                                       {"vSupportSpeedSlopeNumber", 4},
                                                       {"vLDResolutionBit", 8},
                                                       {"vLDoffResolutionBit", 8},
                                                       {"vHDResolutionBit", hdBits},
                                                       {"vZeroDutyOutputResolutionBit", 8},
                                                       {"cOpenLoopSpeedControl", 0},
                                                       {"cCloseLoopSpeedControl", 1},
                                                       {"cSpeedUnit4RPS", 0},
                                                       {"cSpeedUnit16RPS", 1},
                                                       {"vInputPWMDutyResolutionBit", 10},
                                                       {"vOutputPWMDutyResolutionBit", 9},
                                                       {"vZoneOffsetResolutionBit", 8},
                                                       {"vSpeedSlopeResolutionBit", 16},
                                                       {"vSpeedGainResolutionBit", 16},
                                                       {"vSlopeGain", 1},
                                                       {"vDefaultMotorPoleNum", 4}};
    // Only the value changes, so a constant already set by FillDemoElements keeps its address 0,
    // class and name.
    for (const auto& [name, value] : constants)
        Element(name).value = value;
}
