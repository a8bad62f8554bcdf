/*
 * Rebuilds the waveform chart from the pool's combo boxes, the shrink text and the point edits. A
 * rebuild clears the shared drawing in Tuning(), rescales the edits' captions, reads those
 * captions back as points, stores the new layout and then shows it. Showing is a separate step
 * that only reads the stored drawing, so it can be repeated without a new calculation. The chart's
 * three line series are created on the first showing and refilled afterwards.
 */
#include "tuning/waveform_ui.h"

#include "base/design_table_ui.h"
#include "base/text_utils.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "parameters/parameters_state.h"
#include "tuning/tuning_state.h"

#include <QChart>
#include <QChartView>
#include <QLineEdit>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

namespace {
struct SeriesLook {
    const char* objectName;
    const char* caption;
    QRgb colour;
    double width;
};
// Bars are thick, markers thin; purple 0x800080 and grey 0x808080.
constexpr SeriesLook kLooks[] = {{"Series6", "PWMAndWaveform", 0x800080, 3.0},
                                 {"Series6Grey", "PWMAndWaveform", 0x808080, 3.0},
                                 {"Series7", "Average", 0x808080, 1.0}};

// Null when the chart has no axis in that direction or its first one is of another type; callers
// then leave the axis alone.
template <class T> T* FirstAxis(QChart* chart, Qt::Orientation orientation) {
    const auto axes = chart->axes(orientation);
    return axes.isEmpty() ? nullptr : qobject_cast<T*>(axes.first());
}

// The chart's series, made once: the design's placeholder series gives way to the waveform's.
void EnsureSeries(QChart* chart) {
    // The first look's object name doubles as the sign that the set-up has been done.
    for (QAbstractSeries* s : chart->series())
        if (s->objectName() == kLooks[0].objectName)
            return;
    for (QAbstractSeries* s : chart->series()) {
        // removeSeries hands ownership back to the caller, hence the delete.
        chart->removeSeries(s);
        delete s;
    }
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* bottom = FirstAxis<QValueAxis>(chart, Qt::Horizontal);
    auto* left = FirstAxis<QValueAxis>(chart, Qt::Vertical);
    if (bottom) {
        bottom->setRange(-1, 179);
        bottom->setTitleText("Angle(deg)");
    }
    if (left) {
        left->setRange(0, 280);
        left->setTitleText("Value");
    }
    for (const SeriesLook& look : kLooks) {
        auto* series = new QLineSeries;
        series->setObjectName(look.objectName);
        series->setName(look.caption);
        series->setPen(QPen(QColor(look.colour), look.width));
        // The series must belong to the chart before an axis can be attached to it.
        chart->addSeries(series);
        if (bottom)
            series->attachAxis(bottom);
        if (left)
            series->attachAxis(left);
    }
}

// Bars as one comb along the axis: up to each value and back down, so one series holds them all.
QList<QPointF> Comb(const std::vector<WaveformBar>& bars) {
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(bars.size() * 3));
    // A bar of 50 at 90 degrees gives (90,0), (90,50), (90,0); the line to the next bar then runs
    // along the axis.
    for (const WaveformBar& bar : bars)
        points << QPointF(bar.angle, 0) << QPointF(bar.angle, bar.value) << QPointF(bar.angle, 0);
    return points;
}

QString ShrinkText(const QLineEdit* edit) {
    return edit ? edit->text() : QString("100.0");
}
} // namespace

void RebuildWaveformChart(const PwmPageControls& page) {
    // A reference to the shared state: clearing it and assigning to it below change what
    // ShowWaveformChart draws.
    WaveformDrawing& drawing = Tuning().Waveform;
    drawing.Clear();
    double shrink = 1.0;
    try {
        shrink = ShrinkFactor(ShrinkText(page.edit_shrink));
    } catch (const ConversionError&) {
        // The drawing is already empty, so this wipes the old bars before the caller gets the
        // error.
        ShowWaveformChart(page.chart_waveform);
        throw;
    }
    ControlPool& pool = Pool(kPoolWaveform);
    auto& edits = Definitions().PointEdits;
    if (Parameters().LoadingSetFile != 1) {
        for (int i = 1; i <= kWaveformPoints && i < pool.Size(); ++i) {
            // Scaling starts from the combo's index, not from the edit's caption, so repeated
            // rebuilds do not add up: index 200 at 50 percent gives 100 each time. Combo i belongs
            // to edit i - 1, as combo 0 holds the type.
            const int item = pool.Combos[size_t(i)].ItemIndex;
            edits[size_t(i - 1)].Caption = QString::number(ScaledWaveformPoint(item, shrink));
            TouchPointEdit(i - 1);
        }
    }
    std::array<QString, kWaveformPoints> texts;
    for (int i = 0; i < kWaveformPoints; ++i)
        texts[size_t(i)] = edits[size_t(i)].Caption;
    const int type = pool.Size() > 0 ? pool.Combos[0].ItemIndex : 0;
    const double method = WaveformFormateMethodDefault();
    // The last argument is true just when LayoutWaveform picks the expanded layout; there, one
    // unreadable text also zeroes the points after it.
    drawing = LayoutWaveform(type, method, ReadWaveformPoints(texts, type != 1 && method != 1));
    ShowWaveformChart(page.chart_waveform);
}

void ShowWaveformChart(QChartView* view) {
    if (!view)
        return;
    QChart* chart = ChartOf(view);
    // Must come before the lookups below, whose results are used without a null check.
    EnsureSeries(chart);
    const WaveformDrawing& drawing = Tuning().Waveform;
    WaveformChartSeries(view, "Series6")->replace(Comb(drawing.purple));
    WaveformChartSeries(view, "Series6Grey")->replace(Comb(drawing.grey));
    WaveformChartSeries(view, "Series7")->replace(Comb(drawing.markers));
    if (auto* left = FirstAxis<QValueAxis>(chart, Qt::Vertical))
        left->setMin(0);
    view->update();
}

// Also null when no series has the name or the one found is not a line series.
QLineSeries* WaveformChartSeries(QChartView* view, const QString& objectName) {
    if (!view)
        return nullptr;
    for (QAbstractSeries* s : ChartOf(view)->series())
        if (s->objectName() == objectName)
            return qobject_cast<QLineSeries*>(s);
    return nullptr;
}
