#include "app/main_window_form.h"
#include "base/main_frame_ui.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "session_window_gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cstdlib>

// The built program in a desktop with a window manager, driven by mouse: after Read IC Info the IC
// information grid has more rows than the IC OTP page shows at the window's design size. The mouse wheel
// turned over the grid scrolls the page (and, at a display scale of 1.5 and 2, the window's canvas) down
// to the grid's end, so that its last row (the REG XML release) shows whole, on the full and the Lite
// adapter.
class SessionIcInfoRowsTest : public QObject {
    Q_OBJECT
private slots:
    void wheelBringsTheLastRowIntoView_data();
    void wheelBringsTheLastRowIntoView();
};

namespace {
bool ValueGrey(const QColor& c) {
    return std::abs(c.red() - 0x80) <= 2 && std::abs(c.green() - 0x80) <= 2 && std::abs(c.blue() - 0x80) <= 2;
}

// The runs of the live value cells' grey down one column of pixels: one per row of the grid that shows,
// each as its first pixel and its length.
QList<QPair<int, int>> GreyRuns(const QImage& picture, int x) {
    QList<QPair<int, int>> runs;
    int start = -1;
    for (int y = 0; y <= picture.height(); ++y) {
        const bool grey = y < picture.height() && ValueGrey(picture.pixelColor(x, y));
        if (grey && start < 0)
            start = y;
        if (!grey && start >= 0) {
            runs.append({start, y - start});
            start = -1;
        }
    }
    return runs;
}

QString Describe(const QList<QPair<int, int>>& runs) {
    QStringList parts;
    for (const auto& [start, length] : runs)
        parts << QString("%1+%2").arg(start).arg(length);
    return parts.join(' ');
}
} // namespace

void SessionIcInfoRowsTest::wheelBringsTheLastRowIntoView_data() {
    QTest::addColumn<bool>("lite");
    QTest::addColumn<double>("scale");
    QTest::newRow("full 1") << false << 1.0;
    QTest::newRow("lite 1") << true << 1.0;
    QTest::newRow("full 1.5") << false << 1.5;
    QTest::newRow("lite 2") << true << 2.0;
}

void SessionIcInfoRowsTest::wheelBringsTheLastRowIntoView() {
    QFETCH(bool, lite);
    QFETCH(double, scale);
    const QString tag = QString("session_ic_info_rows_%1_%2").arg(lite ? "lite" : "full").arg(scale * 10);
    OPEN_SESSION_BESIDE(session, ref, {.lite = lite, .readIcInfo = scale == 1.0, .scale = scale});
    if (scale != 1.0) {
        // The reference lays out its canvas as the program does: the design size, scrolled in the program.
        ref->resize(DesignWindowSize());
        QCoreApplication::processEvents();
        QVERIFY(ClickScaled(session, ref, "btn_read_ic_info", scale));
        QVERIFY2(session.WaitLog("Total Read IC time(ms)=", 60000),
                 qPrintable(session.LastLog(12).join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
        QTest::mouseClick(ref->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(ref->SheetControl->isTabVisible(TiStart::kSheetSpeed), ScaledTimeout(30000));
        ref->resize(DesignWindowSize());
        QCoreApplication::processEvents();
    }
    auto* grid = ref->Ctl<QTableView>("ic_info_grid");
    QVERIFY(grid);
    // The rows reach below the page at the design size.
    const QWidget* page = ref->SheetControl->currentWidget();
    const int gridBottom = grid->mapTo(ref, QPoint(0, grid->height())).y();
    const int pageBottom = page->mapTo(ref, QPoint(0, page->height())).y();
    QVERIFY2(gridBottom > pageBottom,
             qPrintable(QString("grid to %1, page to %2").arg(gridBottom).arg(pageBottom)));

    // The wheel over the grid's first row, until the picture stops changing.
    const QPoint overGrid = grid->mapTo(ref, QPoint(grid->width() / 2, grid->rowHeight(0) / 2));
    for (int turn = 0; turn < 6; ++turn) {
        const QImage shown = session.Grab();
        QVERIFY2(session.WheelAt(ScaledPoint(overGrid, scale), 5), qPrintable(session.LastProblem()));
        if (!PictureChanges(session, shown, 0.005, 3000))
            break;
    }
    const QImage end = session.Grab();
    QVERIFY(RealSession::SaveShot(end, tag + ".png"));

    // Down the value column, right of the values' texts: the last grey run is a whole row, as long as the
    // one above it, with the page below it.
    const int column = grid->viewport()->x() + grid->columnViewportPosition(1) + grid->columnWidth(1) - 20;
    const int x = int(grid->mapTo(ref, QPoint(column, 0)).x() * scale);
    const QList<QPair<int, int>> runs = GreyRuns(end, x);
    QVERIFY2(runs.size() >= 3, qPrintable(Describe(runs)));
    const int last = runs.last().second;
    const int above = runs[runs.size() - 2].second;
    QVERIFY2(std::abs(last - above) <= 1, qPrintable("the last row is cut: " + Describe(runs)));
}

REAL_SESSION_MAIN(SessionIcInfoRowsTest)
#include "tst_session_ic_info_rows.moc"
