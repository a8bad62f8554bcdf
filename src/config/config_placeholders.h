#pragma once

#include <QString>

#include <cstdint>

// Configuration services whose real bodies are not in the program yet; each does nothing.
void EnsureIniFile(const QString& iniPath);
void ReadIniSettings(const QString& iniPath);
uint16_t FileChecksum16(const QString& path);
uint8_t LoadLanguageXml(const QString& path);
