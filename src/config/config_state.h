#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Program-wide state of the configuration: INI location, option flags, language texts.
struct ConfigState {
    QString IniFilePath;
    uint8_t DebugLogEnabled = 0; // always off at start; only the options editor switches it on
    QString DebugLogFileName;    // chosen once while the INI settings are read
    std::array<uint8_t, 4> TabEnables{};
    QString StartPageName;
    QString StartPageChecksum;
    uint8_t ProductionMode = 0;
    QString ModelSignature;
    uint8_t IcChanged = 1;
};

ConfigState& Config();
void ResetConfigState();
