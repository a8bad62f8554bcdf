/*
 * Checks the corner that PlaceBesideOrCentred returns for a table of screens, main windows and
 * frame sizes. The test runs once per row, compares the exact point, and then checks separately
 * that a frame small enough for the screen lies wholly inside it.
 */
#include "tuning/window_placement.h"

#include <QTest>

// Where the monitor window opens: beside the main window where the screen has room for it whole,
// otherwise centred on the main window, and always inside the available area as far as it fits.
class WindowPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void opensBesideOrCentredInsideTheScreen_data();
    void opensBesideOrCentredInsideTheScreen();
};

void WindowPlacementTest::opensBesideOrCentredInsideTheScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("at");
    const QRect wide(0, 0, 2560, 1400);
    QTest::newRow("room on the right")
        << wide << QRect(100, 50, 1290, 770) << QSize(930, 850) << QPoint(1390, 50);
    // The right side would end at 2490 + 930 = 3420, beyond 2560; the left starts at 1200 - 930 =
    // 270.
    QTest::newRow("room on the left only")
        << wide << QRect(1200, 50, 1290, 770) << QSize(930, 850) << QPoint(270, 50);
    QTest::newRow("beside, moved up to end above the screen's bottom")
        << QRect(0, 0, 2560, 1000) << QRect(100, 400, 1290, 500) << QSize(930, 850) << QPoint(1390, 150);
    // Centring gives x = (1290 - 930) / 2 = 180 and y = (770 - 850) / 2 = -40, which is raised to
    // 0.
    QTest::newRow("no room beside: centred on the main window")
        << QRect(0, 0, 1600, 1000) << QRect(0, 0, 1290, 770) << QSize(930, 850) << QPoint(180, 0);
    QTest::newRow("centred, kept inside the top and left edges")
        << QRect(0, 30, 1600, 970) << QRect(-20, 0, 1290, 770) << QSize(930, 850) << QPoint(160, 30);
    // Centred, y would be 460 and the frame would end at 1310, so it moves up to 1000 - 850 = 150.
    QTest::newRow("centred, kept above the bottom edge")
        << QRect(0, 0, 1600, 1000) << QRect(300, 500, 1290, 770) << QSize(930, 850) << QPoint(480, 150);
    QTest::newRow("larger than the screen: its top-left corner")
        << QRect(10, 20, 800, 600) << QRect(0, 0, 700, 500) << QSize(930, 850) << QPoint(10, 20);
}

void WindowPlacementTest::opensBesideOrCentredInsideTheScreen() {
    QFETCH(QRect, available);
    QFETCH(QRect, main);
    QFETCH(QSize, frame);
    QFETCH(QPoint, at);
    const QPoint placed = PlaceBesideOrCentred(available, main, frame);
    QCOMPARE(placed, at);
    // A frame larger than the screen can't be contained, so only its corner is checked.
    if (frame.width() <= available.width() && frame.height() <= available.height())
        QVERIFY(available.contains(QRect(placed, frame)));
}

QTEST_APPLESS_MAIN(WindowPlacementTest)
#include "tst_window_placement.moc"
