#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "session_window_gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>
#include <QTest>

// The built program at a display scale of 1.5 and 2 on a 1600 x 1000 screen, on the full and the Lite
// adapter: the window lies on the screen (at those scales the design size does not fit, so it takes the
// screen's area and its pages scroll), Read IC Info ends with the program alive and its window painted
// as it stands, and every page the read brings up shows its current state. A screenshot per scale and
// adapter after Read IC Info goes into build/screenshots/.
class SessionWindowScaleTest : public QObject {
    Q_OBJECT
private slots:
    void readIcInfoAndPageWalk_data();
    void readIcInfoAndPageWalk();
};

namespace {
constexpr QSize kScreen(1600, 1000);
} // namespace

void SessionWindowScaleTest::readIcInfoAndPageWalk_data() {
    QTest::addColumn<bool>("lite");
    QTest::addColumn<double>("scale");
    QTest::newRow("full 1.5") << false << 1.5;
    QTest::newRow("full 2") << false << 2.0;
    QTest::newRow("lite 1.5") << true << 1.5;
    QTest::newRow("lite 2") << true << 2.0;
}

void SessionWindowScaleTest::readIcInfoAndPageWalk() {
    QFETCH(bool, lite);
    QFETCH(double, scale);
    const QString tag = QString("session_window_scale_%1_%2").arg(lite ? "lite" : "full").arg(scale * 10);

    OPEN_SESSION_BESIDE(session, ref, {.lite = lite, .readIcInfo = false, .scale = scale});

    // The window with its title bar fits the screen, and it takes most of it. (The position xdotool
    // reports of a window the window manager framed is off by the frame; its size is right.)
    const QRect window = session.WindowRect();
    const QString size = QString("window %1x%2").arg(window.width()).arg(window.height());
    QVERIFY2(window.width() <= kScreen.width() && window.height() <= kScreen.height() - 10, qPrintable(size));
    QVERIFY2(window.width() > kScreen.width() * 9 / 10 && window.height() > kScreen.height() * 8 / 10,
             qPrintable(size));
    // The reference lays out its canvas as the program does: the design size, scrolled in the program.
    ref->resize(DesignWindowSize());
    QCoreApplication::processEvents();
    QVERIFY(session.NoBoxShown());

    QVERIFY(ClickScaled(session, ref, "btn_read_ic_info", scale));
    QVERIFY2(session.WaitLog("Total Read IC time(ms)=", 60000), qPrintable(session.LastLog(12).join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
    // Alive and painted as it stands: a program that died in a repaint leaves no window to repaint.
    CHECK_CURRENT(session, tag + "_read_ic_info");
    QVERIFY(RealSession::SaveShot(session.Grab(), tag + ".png"));
    QVERIFY2(session.LogCount() > 0 && session.LastLog(1).first() != "Bridge board connected!",
             "the connection is logged once, not with every paint");

    QTest::mouseClick(ref->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ref->SheetControl->isTabVisible(TiStart::kSheetSpeed), ScaledTimeout(30000));
    ref->resize(DesignWindowSize());
    QCoreApplication::processEvents();

    // Every page the read shows, through its tab.
    int pages = 0;
    for (int sheet = 0; sheet < TiStart::kSheetCount; ++sheet) {
        if (!ref->SheetControl->isTabVisible(sheet) || sheet == ref->SheetControl->currentIndex())
            continue;
        const QImage before = session.Grab();
        QVERIFY(ClickTabScaled(session, ref, sheet, scale));
        QVERIFY2(PictureChanges(session, before, 0.02, 10000), qPrintable(tag));
        ref->SheetControl->setCurrentIndex(sheet);
        QCoreApplication::processEvents();
        CHECK_CURRENT(session, QString("%1_page_%2").arg(tag).arg(sheet));
        QVERIFY(session.NoBoxShown());
        ++pages;
    }
    QVERIFY(pages >= 4);

    // The pages scroll: a click into the scroll bar along the window's bottom edge, just left of its
    // right arrow (past the handle), brings the right part of the page into view.
    const QImage unscrolled = session.Grab();
    const QPoint trough(window.width() - int(40 * scale), window.height() - int(6 * scale));
    QVERIFY(session.ClickAt(trough));
    QVERIFY2(PictureChanges(session, unscrolled, 0.05, 10000), "the page scrolls");
    QVERIFY(RealSession::SaveShot(session.Grab(), tag + "_scrolled.png"));
}

REAL_SESSION_MAIN(SessionWindowScaleTest)
#include "tst_session_window_scale.moc"
