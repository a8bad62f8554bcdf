#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

void ShowProductionPage();
void ProductionLogLine(uint8_t on, const QString& text, const QColor& colour, int size, uint8_t newLine);

// Change handlers of the parameter-page pool combo boxes; the row is the combo box's Tag.
void GroupParamChange(int poolGroup, int tag);
void CommTrimParamSelect(int tag);
