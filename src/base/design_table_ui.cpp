#include "base/design_table_ui.h"

#include "base/caption_text_ui.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QChildEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QValueAxis>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
// One line series over a bottom and a left value axis, without a legend: what every design chart starts
// with before its form gives it its own series and ranges.
void FillChart(QChart* chart) {
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    auto* series = new QLineSeries;
    chart->addSeries(series);
    auto* axisX = new QValueAxis;
    auto* axisY = new QValueAxis;
    axisX->setRange(0, 100);
    axisY->setRange(0, 255);
    SetRoundTicks(axisX);
    SetRoundTicks(axisY);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
}

QChartView* MakeChart(QWidget* parent, const DesignStyle& style) {
    QChartView* view = nullptr;
    if (style.chartsOnFirstShow) {
        view = new QChartView(parent); // with an empty chart of its own
        WhenPageFirstShown(view, [view] { FillChart(view->chart()); });
    } else {
        auto* chart = new QChart;
        FillChart(chart);
        view = new QChartView(chart, parent);
    }
    view->setRenderHint(QPainter::Antialiasing, false);
    return view;
}

QWidget* Make(const DesignRow& d, const DesignStyle& style, QWidget* parent) {
    const QString caption = QString::fromUtf8(d.caption);
    switch (d.kind) {
    case DesignKind::Label:
        return new QLabel(CaptionShown(caption), parent);
    case DesignKind::Button:
        return new QPushButton(MarkFreeText(caption), parent);
    case DesignKind::Edit: {
        auto* edit = new QLineEdit(caption, parent);
        if (!style.contextMenus)
            edit->setContextMenuPolicy(Qt::NoContextMenu);
        edit->setReadOnly(d.readOnly);
        return edit;
    }
    case DesignKind::Combo: {
        auto* combo = new QComboBox(parent);
        if (!style.contextMenus)
            combo->setContextMenuPolicy(Qt::NoContextMenu);
        return combo;
    }
    case DesignKind::Check:
        return new QCheckBox(MarkFreeText(caption), parent);
    case DesignKind::Radio:
        return new QRadioButton(MarkFreeText(caption), parent);
    case DesignKind::Group:
        return new QGroupBox(MarkFreeText(caption), parent);
    case DesignKind::Grid: {
        auto* grid = new QTableWidget(parent);
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->hide();
        if (!style.gridScrollBars)
            grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return grid;
    }
    case DesignKind::Chart:
        return MakeChart(parent, style);
    case DesignKind::Panel: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::StyledPanel);
        return frame;
    }
    case DesignKind::Memo: {
        auto* memo = new QTextEdit(parent);
        memo->setReadOnly(true);
        return memo;
    }
    case DesignKind::Tree: {
        auto* tree = new QTreeWidget(parent);
        tree->setHeaderHidden(true);
        return tree;
    }
    case DesignKind::List:
        return new QListWidget(parent);
    case DesignKind::Slider: {
        auto* slider = new QSlider(Qt::Horizontal, parent);
        slider->setRange(0, 100);
        return slider;
    }
    }
    Q_UNREACHABLE();
}
} // namespace

double RoundTickStep(double span) {
    if (!(span > 0) || !std::isfinite(span))
        return 1;
    const double raw = span / 6;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    const double factor = norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10;
    return factor * magnitude;
}

void SetRoundTicks(QValueAxis* axis) {
    // Whole steps get whole labels; a step below one gets the decimals it needs.
    const auto follow = [axis](qreal min, qreal max) {
        // A range with no width or no finite ends (a failed calculation) keeps the fixed ticks.
        const double span = max - min;
        const bool round = std::isfinite(min) && std::isfinite(max) && span > 0;
        axis->setTickType(round ? QValueAxis::TicksDynamic : QValueAxis::TicksFixed);
        if (!round)
            return;
        const double step = RoundTickStep(span);
        axis->setTickInterval(step);
        const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
        // The axis lays the whole chart out again on every new format, even an equal one: a scrolling
        // axis would pay that on every step.
        const QString format = QString("%.%1f").arg(decimals);
        if (axis->labelFormat() != format)
            axis->setLabelFormat(format);
    };
    axis->setTickAnchor(0);
    follow(axis->min(), axis->max());
    // The ends' own signals come before the chart redraws for the new range, so it never lays out
    // the old step over a much wider range.
    const auto refollow = [axis, follow] { follow(axis->min(), axis->max()); };
    QObject::connect(axis, &QValueAxis::minChanged, axis, refollow);
    QObject::connect(axis, &QValueAxis::maxChanged, axis, refollow);
}

void ReportMissingControl(const QObject* root, const QString& name, const char* type) {
    qCritical().noquote() << kMissingControlPrefix + name << "(" + QString::fromLatin1(type) + " under"
                          << (root ? root->objectName() : QString()) + ")";
}

void ReportMissingHook(const char* name) {
    qCritical().noquote() << kMissingControlPrefix + QString::fromLatin1(name) << "(hook not filled)";
}

namespace {
// The most names an index has held: a walk of a big tree reserves room for them once instead of growing
// the table step by step.
qsizetype largestIndex = 0;
} // namespace

NamedObjectIndex::NamedObjectIndex(const QObject* root, Scope scope) : scope_(scope) {
    if (!root)
        return;
    index_.reserve(largestIndex);
    AddChildrenOf(root);
    largestIndex = std::max(largestIndex, index_.size());
}

QWidget* NamedObjectIndex::FindWidget(const char* name) const {
    QObject* object = index_.value(QString::fromUtf8(name));
    return object && object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
}

void NamedObjectIndex::Add(QObject* object) {
    // One look-up: a name not held yet gets an empty slot, which only the first object of it fills.
    QObject*& slot = index_[object->objectName()];
    if (!slot)
        slot = object;
}

void NamedObjectIndex::AddChildrenOf(const QObject* parent) {
    const QObjectList& children = parent->children();
    for (QObject* child : children)
        if ((scope_ == Scope::Objects || child->isWidgetType()) && !child->objectName().isEmpty())
            Add(child);
    // A widget's parent is a widget: no widget lies under any other object.
    for (QObject* child : children)
        if (scope_ == Scope::Objects || child->isWidgetType())
            AddChildrenOf(child);
}

// Notes each widget that any object of the program's thread gains as a child, and forgets the index
// when one loses a child (it may be gone).
class ControlLookupCache::TreeWatch : public QObject {
public:
    explicit TreeWatch(ControlLookupCache* cache) : cache_(cache) {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (cache_->index_) {
            QObject* child =
                event->type() == QEvent::ChildAdded ? static_cast<QChildEvent*>(event)->child() : nullptr;
            if (child && child->isWidgetType())
                cache_->added_.append(child);
            else if (event->type() == QEvent::ChildRemoved)
                cache_->Forget();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ControlLookupCache* cache_;
};

namespace {
ControlLookupCache* activeLookupCache = nullptr;
// Objects looked through at one look-up before the index is built again instead.
constexpr int kAddedLimit = 64;

bool TreeCarries(const QObject* widget, const QString& name, int& seen) {
    ++seen;
    if (widget->objectName() == name)
        return true;
    for (const QObject* child : widget->children())
        if (child->isWidgetType() && TreeCarries(child, name, seen))
            return true;
    return false;
}
} // namespace

ControlLookupCache::ControlLookupCache(const QObject* root)
    : root_(root), outer_(activeLookupCache), watch_(new TreeWatch(this)) {
    activeLookupCache = this;
}

ControlLookupCache::~ControlLookupCache() {
    activeLookupCache = outer_;
    delete watch_;
    Forget();
}

void ControlLookupCache::Forget() {
    delete index_;
    index_ = nullptr;
    added_.clear();
}

bool ControlLookupCache::AddedCarry(const QString& name, int& seen) const {
    for (const QPointer<QObject>& object : added_)
        if (object && TreeCarries(object, name, seen))
            return true;
    return false;
}

QWidget* ControlLookupCache::Lookup(const QObject* root, const QString& name) {
    // Only the innermost cache answers, and only for its own root.
    ControlLookupCache* cache = activeLookupCache;
    if (!cache || !root || root != cache->root_ || name.isEmpty())
        return nullptr;
    int seen = 0;
    if (cache->index_ && cache->AddedCarry(name, seen))
        return nullptr; // where it stands against the indexed one is for findChild to tell
    if (!cache->index_ || seen > kAddedLimit) {
        cache->Forget();
        cache->index_ = new NamedObjectIndex(root, NamedObjectIndex::Scope::Widgets);
    }
    QObject* known = cache->index_->Find(name);
    return known && known->objectName() == name ? static_cast<QWidget*>(known) : nullptr;
}

namespace {
// A table looks up two names per row: one walk of the tree instead of two per row.
using ControlIndex = NamedObjectIndex;

void PlaceRow(QWidget* root, const DesignRow& d, const DesignStyle& style, ControlIndex& index) {
    QWidget* parent = root;
    if (*d.parent) {
        parent = index.FindWidget(d.parent);
        if (!parent) {
            ReportMissingControl(root, QString::fromUtf8(d.parent), QWidget::staticMetaObject.className());
            return;
        }
    }
    // An unnamed row is a caption of its own; looking up "" would find any control.
    if (QWidget* existing = *d.name ? index.FindWidget(d.name) : nullptr) {
        if (!d.adopt)
            return;
        if (existing->parentWidget() != parent) {
            const bool hidden = existing->isHidden();
            existing->setParent(parent);
            existing->setHidden(hidden);
        }
        existing->setGeometry(d.x, d.y, d.w, d.h);
        return;
    }
    QWidget* w = Make(d, style, parent);
    w->setObjectName(d.name);
    w->setGeometry(d.x, d.y, d.w, d.h);
    if (d.hidden)
        w->hide();
    if (*d.name)
        index.Add(w);
}
} // namespace

void PlaceDesignRow(QWidget* root, const DesignRow& row, const DesignStyle& style) {
    ControlIndex index(root);
    PlaceRow(root, row, style, index);
}

void BuildDesign(QWidget* root, std::span<const DesignRow> rows, const DesignStyle& style) {
    ControlIndex index(root);
    for (const DesignRow& row : rows)
        PlaceRow(root, row, style, index);
}

namespace {
constexpr const char* kFirstShowWork = "first_show_work";
bool pageWorkAtOnce = false;

class FirstShowWork : public QObject {
public:
    explicit FirstShowWork(QWidget* page) : QObject(page), page_(page) {
        setObjectName(kFirstShowWork);
        page->installEventFilter(this);
    }

    static FirstShowWork* Of(const QWidget* page) {
        return page ? page->findChild<FirstShowWork*>(kFirstShowWork, Qt::FindDirectChildrenOnly) : nullptr;
    }

    void Add(std::function<void()> work) { work_.push_back(std::move(work)); }

    // Runs everything once; the object goes with it, so that work asked for meanwhile runs at once.
    void Run() {
        page_->removeEventFilter(this);
        setParent(nullptr);
        const std::unique_ptr<FirstShowWork> gone(this);
        for (const std::function<void()>& work : work_)
            work();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == page_ && event->type() == QEvent::Show) {
            Run();
            return false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* page_;
    std::vector<std::function<void()>> work_;
};
} // namespace

void WhenPageFirstShown(QWidget* page, std::function<void()> work) {
    if (!page || !work)
        return;
    FirstShowWork* waiting = FirstShowWork::Of(page);
    if (!waiting && (page->isVisible() || pageWorkAtOnce)) {
        work();
        return;
    }
    if (!waiting)
        waiting = new FirstShowWork(page);
    waiting->Add(std::move(work));
}

void BuildPageNow(QWidget* page) {
    if (FirstShowWork* waiting = FirstShowWork::Of(page))
        waiting->Run();
}

QChart* ChartOf(QChartView* view) {
    if (!view)
        return nullptr;
    BuildPageNow(view);
    return view->chart();
}

bool PageWaitsForShow(const QWidget* page) {
    return FirstShowWork::Of(page) != nullptr;
}

void SetPageWorkAtOnce(bool atOnce) {
    pageWorkAtOnce = atOnce;
}
