#pragma once

#include <QString>

#include <cstdint>

// Configuration services whose real bodies are not in the program yet; each does nothing.
uint8_t LoadLanguageXml(const QString& path);
