/*
 * Fixed answers without device access: the status read gives 0xFF, the power switch 2.
 */
#include "device/device_placeholders.h"

void ScanAdapterDrives() {}

uint8_t ReadTesterBoardStatus()
{
    return 0xFF;
}

uint8_t SetTesterBoardPower(uint8_t)
{
    return 2;
}
