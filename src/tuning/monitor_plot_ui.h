#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStaticText>
#include <QWidget>

class QChart;
class QGraphicsView;
class QLineSeries;
class QValueAxis;
class MonitorPlot;

// While the monitor samples, the plot is painted on this opaque widget over the whole chart view, on a
// picture of the rest of the chart kept from the last time the chart itself changed: every redraw
// repainted the plot through the view, which drew each of the chart's items, its background and the
// view's own under the plot again, twice as much work as the plot itself. It takes no input: clicks go
// to the chart under it.
class MonitorPlotSurface : public QWidget {
public:
    MonitorPlotSurface(MonitorPlot* plot, QGraphicsView* view);
    // Takes the picture of the chart without the plot, at the view's size and the screen's pixel ratio.
    void TakeBackdrop();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MonitorPlot* plot_;
    QGraphicsView* view_;
    QImage backdrop_;
    // Inside the plot area the picture is often one colour: that part is filled, not copied, when it is.
    QRect plain_;
    QColor plainColour_;
};

// Draws one monitor chart's samples, its grid and its bottom axis's ticks and labels over the chart's
// plot area, in place of the chart's own items for them. The chart's line item strokes the whole path
// again on every change and its axis lays out new label documents on every step of the range, which at
// ten redraws a second of a scrolling window of 600 samples costs several per cent of a core; this item
// keeps the chart's look (theme colours and fonts, round ticks from zero) and only paints.
// The series is not on the chart: it holds the points and the colour this item draws.
class MonitorPlot : public QGraphicsItem {
public:
    MonitorPlot(QChart* chart, QValueAxis* xAxis, QValueAxis* yAxis, const QLineSeries* series);

    // The bottom axis's range for the next paint; the left axis is the chart's own.
    void ShowRange(double xMin, double xMax);
    // The series's points or the left axis's range changed: the whole plot and its labels are painted anew.
    void Refresh();
    // The series's points changed: where only points were added behind the last one drawn and neither
    // axis moved, only the strip from that point on is painted anew; otherwise as Refresh.
    void SamplesChanged();
    // The chart's own items (background, title, the left axis, the bottom axis's title, the cursors)
    // keep their pictures between paints and are drawn again only when they change: this item repaints
    // the plot ten times a second, and each repaint drew the text and background under it anew. Items
    // the chart makes later (labels of a new left range) are taken in by the next call.
    void CacheChartItems();
    // While sampling (live), the plot is painted on a surface over the chart view, and the chart itself
    // only when it changes; otherwise it is this item, under the cursors that a stopped chart shows.
    void SetLive(bool live);
    bool Live() const { return surface_ && surface_->isVisible(); }
    QRectF PlotArea() const { return plot_; }
    // The grid, the bottom axis's ticks and labels and the samples, in this item's coordinates: the
    // item's paint, and the surface's.
    void PaintPlot(QPainter* painter);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void FollowPlotArea();
    void UpdatePlot(const QRectF& area);
    const QStaticText& Label(qint64 value);

    QChart* chart_;
    QValueAxis* x_;
    QValueAxis* y_;
    const QLineSeries* series_;
    QRectF plot_;
    double xMin_ = 0;
    double xMax_ = 600;
    QFont font_;
    double labelHeight_ = 0; // of font_: the scene asks for the bounding rectangle many times a paint
    QColor labelColour_;
    QHash<qint64, QStaticText> labels_;
    // What the last SamplesChanged or Refresh asked to paint: the axes and the series's ends.
    struct Drawn {
        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        qsizetype count = 0;
        QPointF first, last;
    } drawn_;
    QGraphicsView* view_ = nullptr;
    QPointer<MonitorPlotSurface> surface_;
    QMetaObject::Connection sceneChanged_;
};
