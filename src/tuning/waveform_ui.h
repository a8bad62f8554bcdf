#pragma once

#include "tuning/tuning_controls_ui.h"

class QChartView;
class QLineSeries;
class QString;

// Rescales the point edits from the waveform pool by edit_shrink (not while a setting file is applied),
// lays the waveform out and shows it on chart_waveform. A shrink that is no number throws ConversionError
// after the chart was cleared.
void RebuildWaveformChart(const PwmPageControls& page);
// Puts Tuning().Waveform on chart_waveform: one replace() per series. Nothing without a chart.
void ShowWaveformChart(QChartView* view);
// A series of chart_waveform by object name: "Series6" (purple bars), "Series6Grey", "Series7" (markers).
QLineSeries* WaveformChartSeries(QChartView* view, const QString& objectName);
