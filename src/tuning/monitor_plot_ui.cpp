#include "tuning/monitor_plot_ui.h"

#include "base/design_table_ui.h"

#include <QChart>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineSeries>
#include <QPaintEvent>
#include <QPainter>
#include <QValueAxis>

#include <cmath>
#include <utility>
#include <vector>

namespace {
// The chart's own bottom axis: ticks reach this far below the plot, the labels start under them.
constexpr double kTickLength = 4;
// Room either side of the plot for the labels at its ends.
constexpr double kLabelOverhang = 25;
// Labels of a few windows of samples are kept; older ones go.
constexpr int kLabelCacheSize = 64;

// The raster engine hands a fill or copy of more than about a hundred screen lines to its thread pool
// in slices; for the plot's narrow grid lines and its strips that costs more in thread wake-ups than
// the pixels (a third of a redraw). Bands of at most 64 screen lines stay on the painting thread.
int BandHeight(const QPainter* painter) {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    return std::max(1, int(64 / std::max<qreal>(ratio, 1.0)));
}

void FillInBands(QPainter* painter, const QRectF& area, const QColor& colour) {
    const int band = BandHeight(painter);
    for (double top = area.top(); top < area.bottom(); top += band)
        painter->fillRect(QRectF(area.left(), top, area.width(), std::min<double>(band, area.bottom() - top)),
                          colour);
}

void CopyInBands(QPainter* painter, const QRect& area, const QImage& picture) {
    const qreal ratio = picture.devicePixelRatio();
    const int band = BandHeight(painter);
    for (int top = area.top(); top <= area.bottom(); top += band) {
        const QRect slice(area.left(), top, area.width(), std::min(band, area.bottom() + 1 - top));
        painter->drawImage(
            slice, picture,
            QRectF(slice.x() * ratio, slice.y() * ratio, slice.width() * ratio, slice.height() * ratio));
    }
}

// The axis's label font with every property set, so that the painter does not fill the unset ones from
// the view's own font as it does with the theme's.
QFont SettledFont(const QFont& font) {
    QFont settled(font.family());
    if (font.pixelSize() > 0)
        settled.setPixelSize(font.pixelSize());
    else
        settled.setPointSizeF(font.pointSizeF());
    settled.setWeight(font.weight());
    settled.setItalic(font.italic());
    return settled;
}
} // namespace

MonitorPlot::MonitorPlot(QChart* chart, QValueAxis* xAxis, QValueAxis* yAxis, const QLineSeries* series)
    : QGraphicsItem(chart), chart_(chart), x_(xAxis), y_(yAxis), series_(series) {
    // The chart stacks its items as background -1, plot area 0, shades 1, grid 2, axes 3, series 4:
    // above its grid and axes, below its line series, so that the cursors stay on top of the samples.
    setZValue(3.5);
    // The chart draws the bottom axis's title, the left axis's line, ticks and labels, and takes the
    // bottom axis's range while sampling stops; the grid and the bottom axis's labels are this item's.
    // The chart's own bottom labels stay, unseen: without them it gives their room to the title, which
    // it then cuts to "...", under this item's labels.
    labelColour_ = x_->labelsBrush().color();
    x_->setLabelsBrush(Qt::transparent);
    x_->setGridLineVisible(false);
    x_->setLineVisible(false);
    y_->setGridLineVisible(false);
    FollowPlotArea();
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] { FollowPlotArea(); });
    font_ = SettledFont(x_->labelsFont());
    labelHeight_ = QFontMetricsF(font_).height();
    QObject::connect(x_, &QValueAxis::labelsFontChanged, chart, [this] {
        prepareGeometryChange();
        font_ = SettledFont(x_->labelsFont());
        labelHeight_ = QFontMetricsF(font_).height();
        labels_.clear();
    });
    QObject::connect(y_, &QValueAxis::rangeChanged, chart, [this] { Refresh(); });
    if (chart->scene())
        view_ = chart->scene()->views().value(0);
}

MonitorPlotSurface::MonitorPlotSurface(MonitorPlot* plot, QGraphicsView* view)
    : QWidget(view->viewport()), plot_(plot), view_(view) {
    setObjectName("monitor_plot_surface");
    // Opaque: the view under it is not painted for the plot's changes; no input: clicks reach the chart.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void MonitorPlotSurface::TakeBackdrop() {
    QWidget* viewport = view_->viewport();
    if (geometry() != viewport->rect())
        setGeometry(viewport->rect());
    const qreal ratio = viewport->devicePixelRatioF();
    // Opaque pixels, so that a repaint copies them where pixels with alpha were blended.
    QImage picture(viewport->size() * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    // The view paints the chart as on screen; without its children, this surface among them.
    viewport->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    backdrop_ = std::move(picture);

    // The plot area two pixels inside its edges (the left axis's line stands on one), in this widget's
    // pixels; one colour when every screen pixel under it, and one more around it, has that colour.
    plain_ = plot_->deviceTransform(view_->viewportTransform())
                 .mapRect(plot_->PlotArea())
                 .toAlignedRect()
                 .adjusted(2, 2, -2, -2);
    plainColour_ = QColor();
    const QRect device =
        QRect(QPoint(int(std::floor(plain_.left() * ratio)) - 1, int(std::floor(plain_.top() * ratio)) - 1),
              QPoint(int(std::ceil((plain_.right() + 1) * ratio)),
                     int(std::ceil((plain_.bottom() + 1) * ratio)))) &
        backdrop_.rect();
    if (plain_.isEmpty() || device.isEmpty())
        return;
    const QRgb first = backdrop_.pixel(device.topLeft());
    for (int y = device.top(); y <= device.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(backdrop_.constScanLine(y));
        for (int x = device.left(); x <= device.right(); ++x)
            if (line[x] != first)
                return;
    }
    plainColour_ = QColor::fromRgb(first);
}

void MonitorPlotSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    QRegion copied = event->region();
    if (plainColour_.isValid()) {
        for (const QRect& r : event->region() & plain_)
            FillInBands(&painter, r, plainColour_);
        copied -= plain_;
    }
    for (const QRect& r : copied)
        CopyInBands(&painter, r, backdrop_);
    painter.setRenderHints(view_->renderHints());
    painter.setTransform(plot_->deviceTransform(view_->viewportTransform()));
    plot_->PaintPlot(&painter);
}

void MonitorPlot::SetLive(bool live) {
    if (!view_ || live == Live())
        return;
    if (!live) {
        QObject::disconnect(sceneChanged_);
        surface_->hide();
        setVisible(true);
        return;
    }
    if (!surface_)
        surface_ = new MonitorPlotSurface(this, view_);
    setVisible(false);
    surface_->TakeBackdrop();
    // A change of the chart itself (a new left range and its labels, a new size) is taken into the
    // picture once the scene has made it; the plot's own changes are the surface's and do not reach
    // the scene while it is live.
    sceneChanged_ = QObject::connect(chart_->scene(), &QGraphicsScene::changed, surface_, [this] {
        if (!Live())
            return;
        surface_->TakeBackdrop();
        surface_->update();
    });
    surface_->raise();
    surface_->show();
}

void MonitorPlot::UpdatePlot(const QRectF& area) {
    if (Live())
        surface_->update(deviceTransform(view_->viewportTransform()).mapRect(area).toAlignedRect());
    else
        update(area);
}

void MonitorPlot::FollowPlotArea() {
    prepareGeometryChange();
    plot_ = chart_->plotArea();
}

void MonitorPlot::ShowRange(double xMin, double xMax) {
    if (xMin == xMin_ && xMax == xMax_)
        return;
    xMin_ = xMin;
    xMax_ = xMax;
    Refresh();
}

void MonitorPlot::SamplesChanged() {
    const QList<QPointF> points = series_->points();
    Drawn now{
        xMin_, xMax_, y_->min(), y_->max(), points.size(), points.value(0), points.value(points.size() - 1)};
    const Drawn before = drawn_;
    drawn_ = now;
    const bool appended = now.xMin == before.xMin && now.xMax == before.xMax && now.yMin == before.yMin &&
                          now.yMax == before.yMax && before.count >= 2 && now.count > before.count &&
                          now.first == before.first && points[before.count - 1] == before.last;
    if (!appended || !(xMax_ > xMin_)) {
        Refresh();
        return;
    }
    // From the last point drawn to the newest, a pixel more either side for the line's two-pixel weight.
    const double xScale = plot_.width() / (xMax_ - xMin_);
    const double from = plot_.left() + (before.last.x() - xMin_) * xScale;
    const double to = plot_.left() + (now.last.x() - xMin_) * xScale;
    UpdatePlot(QRectF(QPointF(std::floor(std::min(from, to)) - 2, plot_.top() - 1),
                      QPointF(std::ceil(std::max(from, to)) + 2, plot_.bottom() + 1)));
}

void MonitorPlot::CacheChartItems() {
    const QList<QGraphicsItem*> top = chart_->childItems();
    std::vector<QGraphicsItem*> items(top.begin(), top.end());
    while (!items.empty()) {
        QGraphicsItem* item = items.back();
        items.pop_back();
        if (item == this)
            continue;
        if (item->cacheMode() != QGraphicsItem::DeviceCoordinateCache)
            item->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
        const QList<QGraphicsItem*> children = item->childItems();
        items.insert(items.end(), children.begin(), children.end());
    }
}

void MonitorPlot::Refresh() {
    const QList<QPointF> points = series_->points();
    drawn_ = {
        xMin_, xMax_, y_->min(), y_->max(), points.size(), points.value(0), points.value(points.size() - 1)};
    // The plot and the label strip under it, not the corner beside it: the chart's left-axis labels
    // there need no repainting.
    const QRectF all = boundingRect();
    UpdatePlot(plot_.adjusted(0, -1, 1, 1));
    UpdatePlot(QRectF(all.left(), plot_.bottom(), all.width(), all.bottom() - plot_.bottom()));
}

QRectF MonitorPlot::boundingRect() const {
    const double labelHeight = labelHeight_;
    return plot_.adjusted(-kLabelOverhang, -1, kLabelOverhang, kTickLength + labelHeight + 1);
}

const QStaticText& MonitorPlot::Label(qint64 value) {
    auto it = labels_.find(value);
    if (it == labels_.end()) {
        if (labels_.size() >= kLabelCacheSize)
            labels_.clear();
        QStaticText text(QString::number(value));
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), font_);
        it = labels_.insert(value, text);
    }
    return *it;
}

void MonitorPlot::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    PaintPlot(painter);
}

void MonitorPlot::PaintPlot(QPainter* painter) {
    const double span = xMax_ - xMin_;
    const double yMin = y_->min();
    const double ySpan = y_->max() - yMin;
    if (!(span > 0) || !(ySpan > 0) || plot_.isEmpty())
        return;
    const double xScale = plot_.width() / span;
    const double yScale = plot_.height() / ySpan;
    const auto px = [this, xScale](double x) { return plot_.left() + (x - xMin_) * xScale; };
    const auto py = [this, yMin, yScale](double y) { return plot_.bottom() - (y - yMin) * yScale; };

    // Grid lines and ticks at round steps from zero, as the chart's own axes have them; straight lines
    // one pixel wide are filled as rectangles, which costs the raster engine least.
    const QColor grid = x_->gridLinePen().color();
    const QColor line = x_->linePen().color();
    const double top = std::round(plot_.top());
    const double bottom = std::round(plot_.bottom());
    const double left = std::round(plot_.left());
    const double width = std::round(plot_.right()) - left;
    const double yStep = RoundTickStep(ySpan);
    for (double tick = std::ceil(yMin / yStep) * yStep; tick <= y_->max() + yStep * 1e-9; tick += yStep)
        painter->fillRect(QRectF(left, std::round(py(tick)), width, 1), grid);
    const double xStep = RoundTickStep(span);
    const double labelTop = bottom + kTickLength;
    painter->setFont(font_);
    painter->setPen(labelColour_);
    for (double tick = std::ceil(xMin_ / xStep) * xStep; tick <= xMax_ + xStep * 1e-9; tick += xStep) {
        const double x = std::round(px(tick));
        FillInBands(painter, QRectF(x, top, 1, bottom - top), grid);
        painter->fillRect(QRectF(x, bottom, 1, kTickLength), line);
        const QStaticText& label = Label(std::llround(tick));
        painter->drawStaticText(QPointF(std::round(x - label.size().width() / 2), labelTop), label);
    }
    painter->fillRect(QRectF(left, bottom, width + 1, 1), line);

    // The samples: one pixel wide lines take the raster engine's fast path; two of them, a pixel apart,
    // give the weight of the chart's two-pixel series pen.
    const QList<QPointF> points = series_->points();
    if (points.size() < 2)
        return;
    QPolygonF polyline(points.size());
    for (qsizetype i = 0; i < points.size(); ++i)
        polyline[i] = QPointF(px(points[i].x()), py(points[i].y()));
    painter->save();
    painter->setClipRect(plot_);
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(series_->color(), 1);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->drawPolyline(polyline);
    painter->translate(0, 1);
    painter->drawPolyline(polyline);
    painter->restore();
}
