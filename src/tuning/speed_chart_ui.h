#pragma once

#include "tuning/speed_chart.h"

#include <cstdint>
#include <vector>

class TiStart;
class QLineSeries;

// Puts the speed chart model (Tuning().SpeedChart) on chart_g_speed_curve: each line series replaced in
// one batch, the arrows redrawn, the axes set to their fixed ranges.
void ShowSpeedChart(TiStart* window);
// The line series of a number (1, 4, 5, 11) on the window's speed chart; nothing for an arrow series.
QLineSeries* SpeedChartSeries(TiStart* window, uint8_t series);
// The arrows that the chart draws for an arrow series (2, 3, 10, 12).
std::vector<ChartArrow> SpeedChartArrows(TiStart* window, uint8_t series);
