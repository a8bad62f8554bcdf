#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

void ShowProductionPage();
void ProductionLogLine(uint8_t on, const QString& text, const QColor& colour, int size, uint8_t newLine);
