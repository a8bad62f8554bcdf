#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "chip/chip_state.h"
#include "definitions/control_pools.h"
#include "definitions/control_pools_ui.h"
#include "parameters/parameters_state.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

// The IC OTP page after Read IC Info, clicked in the program's own window: the information grid shows
// exactly its filled rows, each whole and with no scroll bar beside them, and every shown combo box of
// the IC information pool lies on the row of its field, the last rows' as much as the first; the mouse
// wheel over the grid does not scroll the grid's rows away from their combo boxes.
class IcInfoRowsTest : public QObject {
    Q_OBJECT
private slots:
    void combosLieOnTheirRows();
    void gridShowsItsCellsWholeWithoutScrollBars();
};

namespace {
// Why the information grid does not show all its shown rows' cells whole with no scroll bar; empty when
// it does.
QString GridCutOrScrolled(QTableView* grid) {
    const QString size = QString(" (grid %1 x %2, row %3, viewport %4 x %5)")
                             .arg(grid->width())
                             .arg(grid->height())
                             .arg(grid->rowHeight(0))
                             .arg(grid->viewport()->width())
                             .arg(grid->viewport()->height());
    if (grid->verticalScrollBar()->isVisible())
        return "a vertical scroll bar" + size;
    if (grid->horizontalScrollBar()->isVisible())
        return "a horizontal scroll bar" + size;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        if (grid->isRowHidden(row))
            continue;
        for (int column = 0; column < 2; ++column) {
            const QRect cell = grid->visualRect(grid->model()->index(row, column));
            if (!grid->viewport()->rect().contains(cell))
                return QString("row %1 column %2 is cut").arg(row).arg(column) + size;
        }
    }
    return {};
}
} // namespace

void IcInfoRowsTest::combosLieOnTheirRows() {
    GuiSession session({.demoHome = true});
    TiStart* window = Forms().iStart;
    QTest::mouseClick(window->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->SheetControl->isTabVisible(TiStart::kSheetSpeed), ScaledTimeout(30000));
    QCoreApplication::processEvents();

    auto* grid = window->Ctl<QTableView>("ic_info_grid");
    QVERIFY(grid);
    const int rows = Chip().ic_info_grid->RowCount() - 1;
    QVERIFY2(rows >= 14, qPrintable(QString::number(rows)));

    const QList<QComboBox*>& combos = PoolView(window)->Widgets(kPoolIcInformation).Combos;
    int shown = 0;
    for (int entry = 0; entry < combos.size() && entry < 16; ++entry) {
        const int row = Parameters().IcInfoComboRows[static_cast<size_t>(entry)];
        if (row < 0 || !combos[entry]->isVisibleTo(grid->parentWidget()))
            continue;
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        const QRect onPage(grid->viewport()->mapTo(grid->parentWidget(), cell.topLeft()), cell.size());
        const QRect combo = combos[entry]->geometry();
        const QString where = QString("entry %1 (row %2, \"%3\"): combo %4..%5, row %6..%7")
                                  .arg(entry)
                                  .arg(row)
                                  .arg(grid->model()->index(row, 0).data().toString())
                                  .arg(combo.top())
                                  .arg(combo.bottom())
                                  .arg(onPage.top())
                                  .arg(onPage.bottom());
        QVERIFY2(combo.top() >= onPage.top() && combo.bottom() <= onPage.bottom(), qPrintable(where));
        ++shown;
    }
    QVERIFY2(shown >= 10, qPrintable(QString::number(shown)));

    QVERIFY(!grid->verticalScrollBar()->isVisible());
    for (int row = 0; row < rows; ++row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        QVERIFY2(grid->viewport()->rect().contains(cell), qPrintable(QString("row %1 is cut").arg(row)));
    }

    // The wheel turned down over the grid leaves its rows under their combo boxes (in a real session it
    // scrolls the page instead).
    const QRect firstRow = grid->visualRect(grid->model()->index(0, 1));
    const QPoint at = firstRow.center();
    QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    QCOMPARE(grid->verticalScrollBar()->value(), 0);
    QCOMPARE(grid->visualRect(grid->model()->index(0, 1)), firstRow);
}

// The grid as the window first shows it (its 14 empty rows) and after Read IC Info: no scroll bar, every
// cell whole. Its ctest entries run it at display scales 1, 1.5 and 2 too.
void IcInfoRowsTest::gridShowsItsCellsWholeWithoutScrollBars() {
    GuiSession session({.demoHome = true});
    TiStart* window = Forms().iStart;
    window->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
    QCoreApplication::processEvents();
    auto* grid = window->Ctl<QTableView>("ic_info_grid");
    QVERIFY(grid);
    QVERIFY(grid->isVisible());
    QCOMPARE(grid->model()->rowCount(), 14);
    QString cut = GridCutOrScrolled(grid);
    QVERIFY2(cut.isEmpty(), qPrintable("before Read IC Info: " + cut));

    QTest::mouseClick(window->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->SheetControl->isTabVisible(TiStart::kSheetSpeed), ScaledTimeout(30000));
    window->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
    QCoreApplication::processEvents();
    cut = GridCutOrScrolled(grid);
    QVERIFY2(cut.isEmpty(), qPrintable("after Read IC Info: " + cut));
}

QTEST_MAIN(IcInfoRowsTest)
#include "tst_ic_info_rows.moc"
