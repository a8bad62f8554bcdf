#pragma once

class TiStart;
class QLineSeries;
class QString;

// Rescales the point edits from the waveform pool by edit_shrink (not while a setting file is applied),
// lays the waveform out and shows it on chart_waveform. A shrink that is no number throws ConversionError
// after the chart was cleared.
void RebuildWaveformChart();
// Puts Tuning().Waveform on the window's chart_waveform: one replace() per series.
void ShowWaveformChart(TiStart* window);
// A series of chart_waveform by object name: "Series6" (purple bars), "Series6Grey", "Series7" (markers).
QLineSeries* WaveformChartSeries(TiStart* window, const QString& objectName);
