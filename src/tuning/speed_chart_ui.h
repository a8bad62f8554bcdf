#pragma once

#include "tuning/speed_chart.h"

#include <cstdint>
#include <vector>

class QChartView;
class QLineSeries;

// Puts the speed chart model (Tuning().SpeedChart) on chart_g_speed_curve: each line series replaced in
// one batch, the arrows redrawn, the axes set to their fixed ranges. Nothing without a chart.
void ShowSpeedChart(QChartView* view);
// The line series of a number (1, 4, 5, 11) on the speed chart; nothing for an arrow series.
QLineSeries* SpeedChartSeries(QChartView* view, uint8_t series);
// The arrows that the chart draws for an arrow series (2, 3, 10, 12).
std::vector<ChartArrow> SpeedChartArrows(QChartView* view, uint8_t series);
