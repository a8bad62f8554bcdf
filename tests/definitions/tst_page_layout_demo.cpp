/*
 * Loads the demo model's REG and DEF files into one window, lays it out at its minimum size and
 * compares each page with the pool records behind it. The session is built once and shared by all
 * data rows, so the page test only switches tabs and reads. Expected positions are worked out from
 * each record's address and attrClass, not from fixed lists, and so follow the demo files when
 * they change. After the row checks, every page is searched for overlapping controls and saved as
 * a picture.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "definitions/combo_fill.h"
#include "definitions/control_pools.h"
#include "definitions/control_pools_ui.h"
#include "definitions/def_xml.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/page_layout_ui.h"
#include "definitions/reg_xml.h"
#include "parameters/parameters_state.h"
#include "session_gui.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <optional>

// The demo model's pages at the smallest window size: every row its DEF shows and no other, stacked
// without gaps, and no two shown controls of one parent on top of each other.
namespace {
TiStart* Window() {
    return Forms().iStart;
}

// Containers whose children the program places; other widgets' children are their own parts.
bool IsContainer(const QWidget* w) {
    // The exact class name is compared because a cast would also accept derived classes: QLabel,
    // for one, is a QFrame.
    const QByteArray kind = w->metaObject()->className();
    return kind == "QWidget" || kind == "QGroupBox" || kind == "QFrame";
}

// Combo boxes 25 pixels high at a 24-pixel row pitch share one pixel line by design; anything more is
// an overlap.
bool Overlap(const QRect& a, const QRect& b) {
    return a.adjusted(0, 0, -1, -1).intersects(b.adjusted(0, 0, -1, -1));
}

QString Text(const QRect& r) {
    return QString("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Geometry is relative to the parent, so only siblings are compared, each pair once, before going
// down into the shown containers.
void CollectOverlaps(QWidget* parent, QStringList& found) {
    QList<QWidget*> shown;
    for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Child windows use screen coordinates and cannot be compared with siblings. Empty sizes
        // are skipped because a pool without shown rows is collapsed to height 0.
        if (child->isWindow() || child->isHidden() || child->width() <= 0 || child->height() <= 0)
            continue;
        shown << child;
    }
    for (int i = 0; i < shown.size(); ++i) {
        for (int j = i + 1; j < shown.size(); ++j) {
            if (Overlap(shown[i]->geometry(), shown[j]->geometry())) {
                found << QString("%1: %2 %3 / %4 %5")
                             .arg(parent->objectName(), shown[i]->objectName(), Text(shown[i]->geometry()),
                                  shown[j]->objectName(), Text(shown[j]->geometry()));
            }
        }
    }
    for (QWidget* child : shown) {
        if (IsContainer(child))
            CollectOverlaps(child, found);
    }
}

struct PageSpec {
    int sheet;
    QList<int> columnPools; // single-column pools of the page
};
} // namespace

class PageLayoutDemoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pages_data();
    void pages();

private:
    std::optional<GuiSession> session_;
};

void PageLayoutDemoTest::initTestCase() {
    session_.emplace(SessionOptions{.adapter = false, .demoHome = true});

    const QDir xml(session_->Home().File("XML"));
    const QStringList defs = xml.entryList({"*_DEF.xml"});
    const QStringList regs = xml.entryList({"*_REG.xml"});
    // The loads below use index 0, and a failed QCOMPARE returns from the function before they are
    // reached.
    QCOMPARE(defs.size(), 1);
    QCOMPARE(regs.size(), 1);
    InitializeElements();
    HideControlPools();
    ClearComboPools();
    QCOMPARE(LoadRegXml(xml.filePath(regs[0])), Success::Done);
    QCOMPARE(LoadDefXml(xml.filePath(defs[0]), 1), Success::Done);
    Definitions().GroupRefreshMask = kAllComboFillBits;
    FillAllDefCombos();

    // What Read IC Info does once the model is known.
    for (int i = 0; i <= TiStart::kSheetInitParam; ++i)
        Window()->SheetControl->setTabVisible(i, true);
    LayoutPage(kLayoutPageSetUp);
    Parameters().IcInfoReadOnce = 1;
    Window()->resize(TiStart::kMinWidth, TiStart::kMinHeight);
    // The remembered width is set one pixel off, 1279 for a window of 1280, so that the next call
    // does the full arrangement even if the resize already did it. It has to follow the resize,
    // which may store the size itself.
    Definitions().ArrangedHeight = Window()->height();
    Definitions().ArrangedWidth = Window()->width() - 1;
    LayoutPage(kLayoutFormGeometry);
    LayoutPage(kLayoutSpeedCurveRows);
}

void PageLayoutDemoTest::cleanupTestCase() {
    session_.reset();
}

void PageLayoutDemoTest::pages_data() {
    QTest::addColumn<int>("sheet");
    // Left empty for pages without single-column pools; the PWM and init-parameter sheets have
    // their own checks in pages().
    QTest::addColumn<QList<int>>("columnPools");
    QTest::newRow("sheet_otp") << int(TiStart::kSheetOtp) << QList<int>{};
    QTest::newRow("sheet_speed") << int(TiStart::kSheetSpeed) << QList<int>{};
    QTest::newRow("sheet_pwm") << int(TiStart::kSheetPwm) << QList<int>{};
    QTest::newRow("sheet_motion") << int(TiStart::kSheetMotion)
                                  << QList<int>{kPoolPi, kPoolHall, kPoolFgPwmPin, kPoolSoftStart};
    QTest::newRow("sheet_protection") << int(TiStart::kSheetProtection)
                                      << QList<int>{kPoolCurrentProtect, kPoolTsdProtect, kPoolLockControl,
                                                    kPoolVoltageProtect, kPoolOthersMode};
    QTest::newRow("sheet_init_param") << int(TiStart::kSheetInitParam) << QList<int>{};
}

void PageLayoutDemoTest::pages() {
    QFETCH(int, sheet);
    QFETCH(QList<int>, columnPools);
    QCOMPARE(Window()->size(), QSize(TiStart::kMinWidth, TiStart::kMinHeight));
    Window()->SheetControl->setCurrentIndex(sheet);
    QWidget* page = Window()->Sheet(sheet);
    // Waits with the event loop running, since the tab switch may need events before the page is
    // visible.
    QTRY_VERIFY(page->isVisible());

    // The rows each pool shows are the rows its DEF shows, stacked from the top without gaps.
    ControlPoolView* view = PoolView(Window());
    int shownRows = 0;
    for (int group : columnPools) {
        const ControlPool& pool = Pool(group);
        int k = 0;
        for (int i = 0; i < pool.Size(); ++i) {
            const COMBO_ATTR& entry = pool.Attrs[size_t(i)];
            // The condition for a shown row: an address other than 0 and a class above 1.
            const bool defShows = entry.address != 0 && entry.attrClass > 1;
            QLabel* label = view->Widgets(group).Labels[i];
            QCOMPARE(label->isVisibleTo(page), defShows);
            if (!defShows)
                continue;
            // i counts all entries and k only the shown ones. If entry 1 is hidden, entry 2 has k
            // = 1 and sits at y = 16 + 24 = 40.
            QCOMPARE(label->pos(), QPoint(8, 16 + 24 * k));
            ++k;
        }
        shownRows += k;
        const int height = view->Widgets(group).Labels.first()->parentWidget()->height();
        // This pool keeps one row's height of 24 even with no rows, while the others collapse to
        // 0. Three shown rows give 96 in both cases.
        if (group == kPoolVoltageProtect)
            QCOMPARE(height, (k + 1) * 24);
        else
            QCOMPARE(height, k == 0 ? 0 : (k + 1) * 24);
    }

    // The demo model gives every page of pools some shown rows, so the checks above are not empty.
    QVERIFY(columnPools.isEmpty() || shownRows > 0);

    // PWM rows: eight to a column, hidden rows taking no place.
    if (sheet == TiStart::kSheetPwm) {
        const ControlPool& pool = Pool(kPoolPwm);
        int shown = 0;
        for (int i = 0; i < pool.Size(); ++i)
            shown += pool.Attrs[size_t(i)].address != 0 && pool.Attrs[size_t(i)].attrClass > 1 ? 1 : 0;
        // The shown rows are counted first because the column length depends on them. With 10
        // shown, k = 9 lands in column 1, row 1, at (628, 40); with 5, all stay in column 0. With
        // none shown, the modulo below is never reached.
        const int perColumn = std::min(shown, 8);
        int k = 0;
        for (int i = 0; i < pool.Size(); ++i) {
            const COMBO_ATTR& entry = pool.Attrs[size_t(i)];
            QLabel* label = view->Widgets(kPoolPwm).Labels[i];
            const bool defShows = entry.address != 0 && entry.attrClass > 1;
            QCOMPARE(label->isVisibleTo(page), defShows);
            if (!defShows)
                continue;
            const int column = k < perColumn ? 0 : 1;
            QCOMPARE(label->pos(), QPoint(8 + 620 * column, 16 + 24 * (k % perColumn)));
            ++k;
        }
    }
    // Tools and comm-trim entries are shown by their class.
    if (sheet == TiStart::kSheetInitParam) {
        for (int group : {int(kPoolTools), int(kPoolComm0Trim), int(kPoolComm1Trim), int(kPoolComm2Trim),
                          int(kPoolComm3Trim)}) {
            const ControlPool& pool = Pool(group);
            for (int i = 0; i < pool.Size(); ++i) {
                const COMBO_ATTR& entry = pool.Attrs[size_t(i)];
                // Entries without an address are left out here, so nothing is asserted about their
                // labels.
                if (entry.address == 0)
                    continue;
                QCOMPARE(view->Widgets(group).Labels[i]->isVisibleTo(page), entry.attrClass > 1);
            }
        }
    }

    // All overlaps are collected before the check, so one failure lists every pair on the page.
    QStringList overlaps;
    CollectOverlaps(page, overlaps);
    QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join('\n')));

    // Reached only when the checks above pass, as each failing one returns early; a failed page
    // leaves no new picture.
    const QString shot = QString(KESTRUM_BINARY_DIR) + "/page_layout_" + page->objectName() + ".png";
    QVERIFY(page->grab().save(shot));
}

QTEST_MAIN(PageLayoutDemoTest)
#include "tst_page_layout_demo.moc"
