#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "session_window_gui.h"

#include <QAbstractButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

// The built program's main window maximised (a double click on its title bar) or put into full screen by
// the user, before any Read IC Info: the window stays so while the program is idle and after Read IC
// Info, and its pages fill it before the read as after it, and once the user restores it, it comes back to
// the size it had with its pages laid out for that size. At a display scale where the design size does not
// fit the screen, the window the program maximised itself goes into full screen and back to maximised alike.
class SessionMaximisedTest : public QObject {
    Q_OBJECT
private slots:
    void userStateOutlastsReadIcInfo_data();
    void userStateOutlastsReadIcInfo();
    void titleDoubleClickBeforeRead_data();
    void titleDoubleClickBeforeRead();
};

namespace {
enum class Way { Title, FullScreen };

// How a picture's rows or columns cross an edge of the page control: the share of the lines across the
// edge that show something other than the window's bare background within a strip just inside the edge,
// and the share of those that show the bare background alone in a strip just outside it.
struct EdgeShares {
    double inside = 0;
    double outside = 0;
};

// Along the page control's right edge (vertical) or bottom edge; the background is the window's, taken
// right of the page control, where nothing lies.
EdgeShares EdgeOf(const QImage& shot, const QRect& pages, bool right) {
    const QRgb bare = shot.pixel(shot.width() - 3, pages.center().y());
    EdgeShares shares;
    int lines = 0;
    const int from = right ? pages.top() + 30 : pages.left() + 30;
    const int to = right ? pages.bottom() - 10 : pages.right() - 30;
    const int edge = right ? pages.right() : pages.bottom();
    const int limit = (right ? shot.width() : shot.height()) - 1;
    const auto pixel = [&](int line, int across) {
        return right ? shot.pixel(across, line) : shot.pixel(line, across);
    };
    for (int line = from; line <= to; ++line, ++lines) {
        bool marked = false;
        for (int across = std::max(0, edge - 3); across <= std::min(edge, limit); ++across)
            marked = marked || pixel(line, across) != bare;
        bool bareOutside = true;
        for (int across = edge + 2; across <= std::min(edge + 4, limit); ++across)
            bareOutside = bareOutside && pixel(line, across) == bare;
        shares.inside += marked ? 1 : 0;
        shares.outside += bareOutside ? 1 : 0;
    }
    if (lines > 0) {
        shares.inside /= lines;
        shares.outside /= lines;
    }
    return shares;
}

// Whether the program's picture shows the page control where the reference, laid out at the same size,
// has it: its frame runs along the right and bottom edges and nothing of it lies past them. Empty when it
// does, else what differs.
QString PagesShownAt(const QImage& shot, TiStart* ref) {
    QTabWidget* tabs = ref->SheetControl;
    const QRect pages(tabs->mapTo(ref, QPoint(0, 0)), tabs->size());
    if (shot.size() != ref->size())
        return QString("the picture is %1 x %2, the reference %3 x %4")
            .arg(shot.width())
            .arg(shot.height())
            .arg(ref->width())
            .arg(ref->height());
    QStringList wrong;
    for (const bool right : {true, false}) {
        const EdgeShares shares = EdgeOf(shot, pages, right);
        if (shares.inside < 0.9 || shares.outside < 0.9)
            wrong << QString("%1 edge at %2: %3 of the lines marked inside, %4 bare outside")
                         .arg(right ? "right" : "bottom")
                         .arg(right ? pages.right() : pages.bottom())
                         .arg(shares.inside)
                         .arg(shares.outside);
    }
    return wrong.join("; ");
}

// The state the user put the window into, as the window manager holds it.
bool InUserState(RealSession& session, Way way) {
    return way == Way::Title ? session.MainWindowMaximised() : session.MainWindowFullScreen();
}

// The window in the user's state and covering the screen's area for windows; the reason when not.
QString CoversTheScreen(RealSession& session, Way way) {
    if (!InUserState(session, way))
        return way == Way::Title ? "the window is not maximised" : "the window is not full screen";
    const QRect frame = session.MainWindowFrame();
    const QRect area = session.WorkArea();
    if (frame != area)
        return QString("the window with its frame lies at %1,%2 %3x%4, the screen's area at %5,%6 %7x%8")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(area.x())
            .arg(area.y())
            .arg(area.width())
            .arg(area.height());
    return {};
}
} // namespace

void SessionMaximisedTest::userStateOutlastsReadIcInfo_data() {
    QTest::addColumn<int>("way");
    QTest::addColumn<double>("scale");
    QTest::newRow("maximised by the title bar") << int(Way::Title) << 1.0;
    QTest::newRow("full screen") << int(Way::FullScreen) << 1.0;
    QTest::newRow("full screen at scale 2") << int(Way::FullScreen) << 2.0;
}

void SessionMaximisedTest::userStateOutlastsReadIcInfo() {
    QFETCH(int, way);
    QFETCH(double, scale);
    const Way how = Way(way);
    const QString tag =
        QString("session_maximised_%1_%2").arg(how == Way::Title ? "title" : "full_screen").arg(scale * 10);
    OPEN_SESSION_BESIDE(session, ref, {.readIcInfo = false, .scale = scale});
    const QSize earlier = session.MainWindowSize();
    const bool earlierMaximised = session.MainWindowMaximised();
    // At scale 1 the design size fits: the window starts at it. At 2 it does not, and the program gave
    // the window the screen's area, maximised.
    QCOMPARE(earlierMaximised, scale != 1.0);

    if (how == Way::Title)
        QVERIFY2(session.DoubleClickTitle(), qPrintable(session.LastProblem()));
    else
        QVERIFY2(session.SetMainWindowFullScreen(true), qPrintable(session.LastProblem()));
    QString covers = CoversTheScreen(session, how);
    QVERIFY2(covers.isEmpty(), qPrintable(covers));
    const QSize whole = session.MainWindowSize();
    // Still so once the program has had a second to undo it, idle again.
    QTest::qWait(1000);
    QVERIFY2(session.WaitIdle().isEmpty(), "the program stays busy");
    covers = CoversTheScreen(session, how);
    QVERIFY2(covers.isEmpty(), qPrintable(covers));
    QCOMPARE(session.MainWindowSize(), whole);
    // The pages fill it already, as they will after the read.
    const QString filled = PagesFillTheWindow(session, ref, scale, tag + "_before_read.png");
    QVERIFY2(filled.isEmpty(), qPrintable(filled));

    // Read IC Info. Before it the pages keep the design's layout, where the reference has its button.
    ref->resize(DesignWindowSize());
    QCoreApplication::processEvents();
    QVERIFY(ClickScaled(session, ref, "btn_read_ic_info", scale));
    QVERIFY2(session.WaitLog("Total Read IC time(ms)=", 60000), qPrintable(session.LastLog(12).join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
    covers = CoversTheScreen(session, how);
    QVERIFY2(covers.isEmpty(), qPrintable(covers));
    QCOMPARE(session.MainWindowSize(), whole);

    // The reference read as well and sized as the program's window lays its pages out as the program's.
    QTest::mouseClick(ref->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ref->SheetControl->isTabVisible(TiStart::kSheetSpeed), ScaledTimeout(30000));
    // At scale 2 the screen is smaller than the design size: the pages keep the design's layout and
    // scroll, as the scale test sees.
    if (scale == 1.0) {
        ref->resize(whole);
        QCoreApplication::processEvents();
        QCOMPARE(ref->size(), whole);
        const QImage shot = session.Grab();
        QVERIFY(RealSession::SaveShot(shot, tag + ".png"));
        const QString pages = PagesShownAt(shot, ref);
        QVERIFY2(pages.isEmpty(), qPrintable("maximised: " + pages));
    }

    // Restored by the user: the size and state it had before, the pages laid out for it.
    if (how == Way::Title)
        QVERIFY2(session.DoubleClickTitle(), qPrintable(session.LastProblem()));
    else
        QVERIFY2(session.SetMainWindowFullScreen(false), qPrintable(session.LastProblem()));
    QVERIFY2(session.WaitIdle().isEmpty(), "the program stays busy");
    QCOMPARE(session.MainWindowSize(), earlier);
    QCOMPARE(session.MainWindowMaximised(), earlierMaximised);
    QVERIFY(!session.MainWindowFullScreen());
    if (scale == 1.0) {
        ref->resize(earlier);
        QCoreApplication::processEvents();
        const QImage shot = session.Grab();
        QVERIFY(RealSession::SaveShot(shot, tag + "_restored.png"));
        const QString pages = PagesShownAt(shot, ref);
        QVERIFY2(pages.isEmpty(), qPrintable("restored: " + pages));
    }
}

void SessionMaximisedTest::titleDoubleClickBeforeRead_data() {
    QTest::addColumn<double>("scale");
    QTest::newRow("scale 1") << 1.0;
    QTest::newRow("scale 2") << 2.0;
}

// Before any Read IC Info, a double click on the title bar maximises the window and the next restores it,
// and the state holds once the program has had a second to undo it. At scale 1 the window opens at the
// design size; at 2, where the design size does not fit the screen, it opens maximised, and the user
// restores it first. Maximised, the pages fill the window: no block of the design's size in its top-left
// corner with the bare background beside it until the read.
void SessionMaximisedTest::titleDoubleClickBeforeRead() {
    QFETCH(double, scale);
    OPEN_SESSION_BESIDE(session, ref, {.readIcInfo = false, .scale = scale});
    const bool opensMaximised = session.MainWindowMaximised();
    QCOMPARE(opensMaximised, scale != 1.0);
    const QString tag = QString("session_maximised_title_before_read_%1").arg(scale * 10);
    for (int click = 1; click <= 2; ++click) {
        QVERIFY2(session.DoubleClickTitle(),
                 qPrintable(QString("click %1: %2").arg(click).arg(session.LastProblem())));
        const bool maximised = opensMaximised != (click == 1);
        QTest::qWait(1000);
        QVERIFY2(session.WaitIdle().isEmpty(), "the program stays busy");
        QVERIFY2(session.MainWindowMaximised() == maximised,
                 qPrintable(QString("after click %1 the window is %2maximised")
                                .arg(click)
                                .arg(session.MainWindowMaximised() ? "" : "not ")));
        QVERIFY(!session.MainWindowFullScreen());
        if (!maximised)
            continue;
        const QString covers = CoversTheScreen(session, Way::Title);
        QVERIFY2(covers.isEmpty(), qPrintable(covers));
        const QString pages =
            PagesFillTheWindow(session, ref, scale, QString("%1_%2.png").arg(tag).arg(click));
        QVERIFY2(pages.isEmpty(), qPrintable(pages));
    }
}

REAL_SESSION_MAIN(SessionMaximisedTest)
#include "tst_session_maximised.moc"
