#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/main_frame_ui.h"
#include "definitions/definitions_state.h"
#include "identification_fixture.h"
#include "parameters/parameters_state.h"

#include <QAbstractButton>
#include <QTest>

// The main window maximised or put into full screen (as the window manager does at the user's asking)
// keeps that state before the first Read IC Info, through it and after it; the read lays the pages out for
// the area the window has, and the window restored by the user comes back to the size it had, its pages
// laid out for it. Run at the display scales the tests use: where the design size does not fit the screen
// the window starts maximised, its pages at the design size, scrolled.
class MainWindowStateTest : public QObject {
    Q_OBJECT
private slots:
    void userStateOutlastsReadIcInfo_data();
    void userStateOutlastsReadIcInfo();
    void pagesFollowTheStateBeforeRead_data();
    void pagesFollowTheStateBeforeRead();
};

namespace {
// The page control laid out for the window's area: the canvas is the window's area, or the design size
// where the window is smaller, and the page control reaches to 35 pixels short of its right edge.
QString PagesLaidOutFor(TiStart* w) {
    const QSize area = w->size().expandedTo(DesignWindowSize());
    QStringList wrong;
    if (Frame().PageArea() != area)
        wrong
            << QString("page area %1 x %2").arg(Frame().PageArea().width()).arg(Frame().PageArea().height());
    if (w->SheetControl->width() != area.width() - 35)
        wrong << QString("page control %1 wide").arg(w->SheetControl->width());
    const int bottom = w->SheetControl->y() + w->SheetControl->height();
    if (bottom > area.height() || bottom < area.height() - 10)
        wrong << QString("page control's bottom at %1").arg(bottom);
    if (Definitions().ArrangedWidth != area.width() || Definitions().ArrangedHeight != area.height())
        wrong << QString("arranged for %1 x %2")
                     .arg(Definitions().ArrangedWidth)
                     .arg(Definitions().ArrangedHeight);
    if (!wrong.isEmpty())
        wrong.prepend(QString("window %1 x %2:").arg(w->width()).arg(w->height()));
    return wrong.join(' ');
}
} // namespace

void MainWindowStateTest::userStateOutlastsReadIcInfo_data() {
    QTest::addColumn<int>("state");
    QTest::newRow("maximised") << int(Qt::WindowMaximized);
    QTest::newRow("full screen") << int(Qt::WindowFullScreen);
}

void MainWindowStateTest::userStateOutlastsReadIcInfo() {
    QFETCH(int, state);
    const Qt::WindowState userState = Qt::WindowState(state);
    IdentificationWindowFixture fixture;
    fixture.dialogs->AllowUnscriptedMessages(true);
    fixture.emulator->Motor().Settings().instant = true;
    TiStart* w = Forms().iStart;
    const bool fits = DesignSizeFits(w);
    // Where the design size does not fit, the program maximised the window itself.
    const Qt::WindowStates earlierState = w->windowState();
    QCOMPARE(earlierState, fits ? Qt::WindowNoState : Qt::WindowMaximized);
    const QSize earlier = w->size();
    if (fits)
        QCOMPARE(earlier, DesignWindowSize());
    if (earlierState == userState)
        QSKIP("the window starts in that state on this screen");

    w->setWindowState(userState);
    QTRY_COMPARE(w->windowState(), userState);
    QTRY_VERIFY(w->size() != earlier);
    const QSize whole = w->size();
    QCoreApplication::processEvents();
    QCOMPARE(w->windowState(), userState);
    QCOMPARE(w->size(), whole);
    QCOMPARE(int(Parameters().IcInfoReadOnce), 0);

    auto* read = w->Ctl<QAbstractButton>("btn_read_ic_info");
    QTest::mouseClick(read, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w->SheetControl->isTabVisible(TiStart::kSheetSpeed), ScaledTimeout(30000));
    QTRY_VERIFY(read->isEnabled());
    QCOMPARE(w->windowState(), userState);
    QCOMPARE(w->size(), whole);
    QString pages = PagesLaidOutFor(w);
    QVERIFY2(pages.isEmpty(), qPrintable(pages));

    w->setWindowState(earlierState);
    QTRY_COMPARE(w->windowState(), earlierState);
    QTRY_COMPARE(w->size(), earlier);
    pages = PagesLaidOutFor(w);
    QVERIFY2(pages.isEmpty(), qPrintable(pages));
}

void MainWindowStateTest::pagesFollowTheStateBeforeRead_data() {
    userStateOutlastsReadIcInfo_data();
}

// Before any Read IC Info, a window maximised or put into full screen has its pages laid out for its area,
// and once restored, for the design size again: the page control does not stand at the design's size in
// the corner of a larger window, nor reach past a smaller one.
void MainWindowStateTest::pagesFollowTheStateBeforeRead() {
    QFETCH(int, state);
    const Qt::WindowState userState = Qt::WindowState(state);
    IdentificationWindowFixture fixture;
    TiStart* w = Forms().iStart;
    const Qt::WindowStates earlierState = w->windowState();
    const QSize earlier = w->size();
    if (earlierState == userState)
        QSKIP("the window starts in that state on this screen");
    w->setWindowState(userState);
    QTRY_COMPARE(w->windowState(), userState);
    QTRY_VERIFY(w->size() != earlier);
    QCoreApplication::processEvents();
    QCOMPARE(int(Parameters().IcInfoReadOnce), 0);
    if (w->size().expandedTo(DesignWindowSize()) == DesignWindowSize())
        QSKIP("the screen is smaller than the design size: the pages keep it and scroll");
    QString pages = PagesLaidOutFor(w);
    QVERIFY2(pages.isEmpty(), qPrintable(pages));

    w->setWindowState(earlierState);
    QTRY_COMPARE(w->windowState(), earlierState);
    QTRY_COMPARE(w->size(), earlier);
    pages = PagesLaidOutFor(w);
    QVERIFY2(pages.isEmpty(), qPrintable(pages));
}

QTEST_MAIN(MainWindowStateTest)
#include "tst_main_window_state.moc"
