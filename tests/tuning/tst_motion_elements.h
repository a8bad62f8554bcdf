/*
 * Fills the shared element records by name with the registers and bit ranges that the motion
 * page's tests rely on. Call it once the window has started, because start-up empties the records.
 */
#pragma once

#include "demo_elements.h"

// The demo model's lead-angle, flag and monitor records, beside the ones every demo session has.
inline void FillMotionElements() {
    SetElement("aEnableAutoLeadAngle", 0x1A, 1, 0, 0);
    SetElement("aAutoLeadAngleModeSelect", 0x1A, 1, 1, 1);
    SetElement("aLeadAnglePolarity", 0x1A, 1, 2, 2);
    SetElement("aAutoLeadAngleChangeMode", 0x1A, 1, 3, 3);
    // Start speed and start angle share 0x1B: bits 3 to 0 and bits 7 to 4, so neither range may
    // grow into the other.
    SetElement("aAutoLeadAngleStartSpeed", 0x1B, 1, 3, 0);
    SetElement("aAutoLeadAngleStartAngle", 0x1B, 1, 7, 4);
    SetElement("aAutoLeadAngleSpeedInterval", 0x1C, 1, 3, 0);
    SetElement("cClearErrorFlag", 0x0C, 1, 0, 0, 1);
    SetElement("aOverCurrentFlag", 0x0D, 1, 0, 0);
    SetElement("aUnderVoltageFlag", 0x0D, 1, 1, 1);
    SetElement("aOverVoltageFlag", 0x0D, 1, 2, 2);
    SetElement("aTSDErrorFlag", 0x0D, 1, 3, 3);
    SetElement("aTSDAlamFlag", 0x0D, 1, 4, 4);
    SetElement("aChipTempValue", 0x0E, 1, 2, 0);
    SetElement("aCurrentLeadAngleValue", 0x0F, 1, 7, 0);
    SetElement("vAutoLeadAngleMethod", 0, 1, 0, 0, 0);
    Element("vAutoLeadAngleMethod").address = 0;
}
