#pragma once

#include "definitions/element_records.h"
#include "device/register_access.h"

// Element records as the demo model's DEF fills them (filled by hand until the DEF loader does).
inline void SetElement(const char* name, uint32_t offset, uint8_t width, uint8_t msb, uint8_t lsb,
                       float value = 0, uint8_t attrClass = 3) {
    REG_STRU& record = Element(name);
    record = RegisterField(kChipRegisterBase + offset, width, lsb, msb);
    record.value = value;
    record.attrClass = attrClass;
    record.name = name;
}

inline void FillDemoElements() {
    InitializeElements();
    SetElement("cOTPReadCTL", 0x00, 1, 1, 0, 1);
    SetElement("cOTPWriteCTL", 0x00, 1, 1, 0, 2);
    SetElement("aOTPAccessAddr", 0x01, 1, 7, 0);
    SetElement("aOTPWriteData", 0x02, 1, 7, 0);
    SetElement("aOTPReadData", 0x03, 1, 7, 0);
    SetElement("cOTPWriteOnly", 0x04, 1, 7, 0, 0);
    SetElement("cOTPDisableWriteOnly", 0x05, 1, 7, 7, 1);
    SetElement("cVerifyReadProtect", 0x06, 1, 7, 0);
    SetElement("aChipVersion", 0x08, 1, 3, 0);
    SetElement("aChipPartNum", 0x0A, 2, 15, 0);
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
    SetElement("cDisableI2CMode", 0x10, 1, 7, 7, 1);
    SetElement("aInputDutyCommand", 0x12, 2, 9, 0);
    SetElement("cRealSpeedMonitorSelect", 0x14, 1, 1, 0, 0);
    SetElement("cTargetSpeedMonitorSelect", 0x14, 1, 1, 0, 1);
    SetElement("aSpeedMonitorValue", 0x16, 2, 15, 0);
    SetElement("aEQMonitorSelect", 0x18, 1, 1, 0);
    SetElement("aEQMonitorValue", 0x19, 1, 7, 0);
    SetElement("vDefaultMotorPoleNum", 0, 1, 0, 0, 4);
    Element("vDefaultMotorPoleNum").address = 0;
    SetElement("vSpeedCurveMethod", 0, 1, 0, 0, 1);
    Element("vSpeedCurveMethod").address = 0;
    SetElement("vInputPWMDutyResolutionBit", 0, 1, 0, 0, 10);
    Element("vInputPWMDutyResolutionBit").address = 0;
}
