/*
 * Puts the speed chart model on a Qt chart. ShowSpeedChart first makes sure that the series, the
 * arrow layer and the right axis exist, then copies ranges, titles, points, colours and arrows
 * from the shared model. No pointers are kept between calls: series and the right axis are found
 * again by object name, and the arrow layer by its type among the chart's child items. Lines are
 * ordinary Qt series, while arrows are painted by one graphics item that maps its points through a
 * line series' axes.
 */
#include "tuning/speed_chart_ui.h"

#include "base/design_table_ui.h"
#include "tuning/tuning_state.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsItem>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <cmath>

namespace {
QColor ColourOf(uint32_t bgr) {
    // Red sits in the lowest byte, the reverse of Qt's 0xRRGGBB: 0x4080FF gives red 255, green
    // 128, blue 64.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QString SeriesName(uint8_t series) {
    return QString("Series%1").arg(series);
}

// The arrow series, drawn over the plot area in the axes' units; a line series cannot leave gaps
// between arrows that do not meet.
class ArrowLayer : public QGraphicsItem {
public:
    // The chart becomes the parent item and so owns the layer; the reference series only supplies
    // the axes for mapping points.
    ArrowLayer(QChart* chart, QAbstractSeries* reference)
        : QGraphicsItem(chart), chart_(chart), reference_(reference) {
        setZValue(10);
    }

    QRectF boundingRect() const override { return chart_->plotArea(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->save();
        // An arrow end beyond the axis range maps outside the plot area and would otherwise be
        // painted over the labels.
        painter->setClipRect(chart_->plotArea());
        for (const auto& list : arrows)
            for (const ChartArrow& arrow : list)
                Draw(painter, arrow);
        painter->restore();
    }

    void Changed() {
        // The bounding rectangle follows the plot area, so the scene has to hear of a geometry
        // change as well as a repaint.
        prepareGeometryChange();
        update();
    }

    std::array<std::vector<ChartArrow>, 13> arrows;

private:
    void Draw(QPainter* painter, const ChartArrow& arrow) const {
        // Mapping through the reference series ties the arrows to the bottom and left axes, not to
        // the right one.
        const QPointF from = chart_->mapToPosition(arrow.from, reference_);
        const QPointF to = chart_->mapToPosition(arrow.to, reference_);
        painter->setPen(QPen(ColourOf(arrow.colour), 1.5));
        painter->drawLine(from, to);
        const QPointF d = to - from;
        const double length = std::hypot(d.x(), d.y());
        // A shaft under one pixel has no usable direction, and at zero length the division below
        // would fail; it gets no head.
        if (length < 1.0)
            return;
        const QPointF unit = d / length;
        const QPointF normal(-unit.y(), unit.x());
        // The head is as wide as it is long and takes at most half the shaft: a 10 pixel arrow
        // gets a 5 pixel head, one of 16 or more gets 8.
        const double head = std::min(8.0, length / 2);
        QPolygonF tip;
        tip << to << to - unit * head + normal * head / 2 << to - unit * head - normal * head / 2;
        painter->setBrush(ColourOf(arrow.colour));
        painter->drawPolygon(tip);
    }

    QChart* chart_;
    QAbstractSeries* reference_;
};

// Gives null when there is no axis of that orientation or the first is of another type. For the
// vertical axes it finds the left one because the right axis is added later.
template <class T> T* FirstAxis(QChart* chart, Qt::Orientation orientation) {
    const auto axes = chart->axes(orientation);
    return axes.isEmpty() ? nullptr : qobject_cast<T*>(axes.first());
}

ArrowLayer* Arrows(QChart* chart) {
    for (QGraphicsItem* item : chart->childItems())
        if (auto* layer = dynamic_cast<ArrowLayer*>(item))
            return layer;
    return nullptr;
}

// The chart's series, made once: the design's placeholder series gives way to the named ones.
void EnsureSeries(QChart* chart) {
    // Series1's name marks a chart that is already set up; without this return each refresh would
    // build a second set and another layer.
    for (QAbstractSeries* s : chart->series())
        if (s->name() == SeriesName(kRealSpeedCurve))
            return;
    for (QAbstractSeries* s : chart->series()) {
        // Removing a series hands its ownership back to the caller, hence the delete. The loop
        // runs over a copy of the list, so removal does not disturb it.
        chart->removeSeries(s);
        delete s;
    }
    auto* bottom = FirstAxis<QValueAxis>(chart, Qt::Horizontal);
    auto* left = FirstAxis<QValueAxis>(chart, Qt::Vertical);
    QAbstractSeries* reference = nullptr;
    for (uint8_t number : kSpeedSeries) {
        if (IsArrowSeries(number))
            continue;
        auto* series = new QLineSeries;
        series->setName(SeriesName(number));
        series->setObjectName(SeriesName(number));
        // A series must belong to the chart before an axis can be attached to it.
        chart->addSeries(series);
        if (bottom)
            series->attachAxis(bottom);
        if (left)
            series->attachAxis(left);
        if (!reference)
            reference = series;
    }
    auto* layer = new ArrowLayer(chart, reference);
    // With the chart as context the connection ends when the chart goes, and the chart also owns
    // the layer that the lambda captures.
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [layer] { layer->Changed(); });
}

constexpr const char* kRightAxisName = "right_axis";

QValueAxis* RightAxis(QChart* chart) {
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical))
        if (axis->objectName() == kRightAxisName)
            return qobject_cast<QValueAxis*>(axis);
    return nullptr;
}

// The scan and import lines on an axis of their own at the right, hidden until a line uses it.
void EnsureImportSeries(QChart* chart) {
    // The named axis doubles as the mark that the import series have been made.
    if (RightAxis(chart))
        return;
    auto* right = new QValueAxis;
    right->setObjectName(kRightAxisName);
    right->setVisible(false);
    SetRoundTicks(right);
    chart->addAxis(right, Qt::AlignRight);
    auto* bottom = FirstAxis<QValueAxis>(chart, Qt::Horizontal);
    for (uint8_t number : kScanImportSeries) {
        auto* series = new QLineSeries;
        // The shown name differs from the object name, so lookups have to use the object name:
        // "Scan Import 0" is found as Series8.
        series->setName(QString("Scan Import %1").arg(number - kScanImport0));
        series->setObjectName(SeriesName(number));
        series->setColor(ColourOf(number == kScanImport0 ? kChartGreen : kChartBrown));
        chart->addSeries(series);
        if (bottom)
            series->attachAxis(bottom);
        series->attachAxis(right);
    }
}
} // namespace

QLineSeries* SpeedChartSeries(QChartView* view, uint8_t series) {
    if (!view)
        return nullptr;
    for (QAbstractSeries* s : ChartOf(view)->series())
        if (s->objectName() == SeriesName(series))
            return qobject_cast<QLineSeries*>(s);
    return nullptr;
}

std::vector<ChartArrow> SpeedChartArrows(QChartView* view, uint8_t series) {
    ArrowLayer* layer = view ? Arrows(ChartOf(view)) : nullptr;
    if (!layer || series >= layer->arrows.size())
        return {};
    return layer->arrows[series];
}

void ShowSpeedChart(QChartView* view) {
    if (!view)
        return;
    QChart* chart = ChartOf(view);
    chart->setAnimationOptions(QChart::NoAnimation);
    // This order matters on the first call: EnsureSeries deletes every series it finds, so the
    // import lines must come after it.
    EnsureSeries(chart);
    EnsureImportSeries(chart);
    const SpeedChartModel& model = Tuning().SpeedChart;
    if (auto* bottom = FirstAxis<QValueAxis>(chart, Qt::Horizontal)) {
        bottom->setRange(model.bottom.min, model.bottom.max);
        bottom->setTitleText(model.bottom.title);
    }
    if (auto* left = FirstAxis<QValueAxis>(chart, Qt::Vertical)) {
        left->setRange(model.left.min, model.left.max);
        left->setTitleText(model.left.title);
    }
    for (uint8_t number : kSpeedSeries) {
        if (IsArrowSeries(number))
            continue;
        QLineSeries* series = SpeedChartSeries(view, number);
        if (!series)
            continue;
        const auto& points = model.points[number];
        series->replace(QList<QPointF>(points.begin(), points.end()));
        // Series4 is drawn black whatever colour the model holds for it.
        series->setColor(ColourOf(number == kAsicSpeedCurve ? 0 : model.colours[number]));
    }
    if (QValueAxis* right = RightAxis(chart)) {
        right->setRange(model.right.min, model.right.max);
        right->setTitleText(model.right.title);
        right->setVisible(model.rightShown);
    }
    // Only the points are refreshed here; these lines keep the colours they got when made.
    for (uint8_t number : kScanImportSeries)
        if (QLineSeries* series = SpeedChartSeries(view, number)) {
            const auto& points = model.points[number];
            series->replace(QList<QPointF>(points.begin(), points.end()));
        }
    if (ArrowLayer* layer = Arrows(chart)) {
        // The whole array is copied, so a series whose list is now empty loses its old arrows too.
        layer->arrows = model.arrows;
        layer->Changed();
    }
    view->update();
}
