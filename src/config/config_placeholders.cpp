#include "config/config_placeholders.h"

void EnsureIniFile(const QString&) {}

void ReadIniSettings(const QString&) {}

uint16_t FileChecksum16(const QString&)
{
    return 0;
}

uint8_t LoadLanguageXml(const QString&)
{
    return 0;
}
