#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QThread>

// The built program in a desktop with a window manager, driven by mouse and keys: the "In Process"
// popup shows its prompt while the work it announces blocks the program (a Lite burn, Read IC Info)
// and carries no window-manager buttons; the monitor window opens inside the screen, beside the main
// window where there is room for it, else centred on it. While no work runs the popup never comes on
// screen: the pointer passing over buttons and a page switch put no window over the main one.
class SessionMessagesTest : public QObject {
    Q_OBJECT
private slots:
    void inProcessPopupShowsItsPromptWhileItsWorkRuns();
    void monitorOpensInsideTheScreenBesideOrOnTheMainWindow();
    void inProcessPopupStaysOffScreenWhileNoWorkRuns();
};

namespace {
std::optional<QString> Run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(ScaledTimeout(10000)) || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// A visible window of the program (not of this test, whose reference forms share the screen) whose
// title matches; empty when there is none now.
QString ProgramWindowMatching(const QString& pattern) {
    const std::optional<QString> ids = Run("xdotool", {"search", "--onlyvisible", "--name", pattern});
    if (!ids)
        return {};
    static const QRegularExpression pid("= (\\d+)");
    for (const QString& id : ids->split('\n', Qt::SkipEmptyParts)) {
        const std::optional<QString> owner = Run("xprop", {"-id", id.trimmed(), "_NET_WM_PID"});
        const QRegularExpressionMatch m = owner ? pid.match(*owner) : QRegularExpressionMatch();
        if (m.hasMatch() && m.captured(1).toLongLong() != QCoreApplication::applicationPid())
            return id.trimmed();
    }
    return {};
}

QString ProgramWindowNamed(const QString& title) {
    return ProgramWindowMatching("^" + QRegularExpression::escape(title) + "$");
}

QString WaitProgramWindowNamed(const QString& title, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() <= ScaledTimeout(ms)) {
        const QString id = ProgramWindowNamed(title);
        if (!id.isEmpty())
            return id;
        QTest::qWait(20);
    }
    return {};
}

// The client area in screen coordinates.
// The client area where the X server has it. xdotool's geometry adds the client's offset inside its
// frame once more, so it reads a window a title bar lower than it is.
QRect ClientRect(const QString& id) {
    const std::optional<QString> text = Run("xwininfo", {"-id", id});
    QHash<QString, int> v;
    for (const QString& line : text.value_or(QString()).split('\n')) {
        const QString key = line.section(':', 0, 0).trimmed();
        bool number = false;
        const int value = line.section(':', 1).trimmed().toInt(&number);
        if (number)
            v[key] = value;
    }
    return QRect(v.value("Absolute upper-left X"), v.value("Absolute upper-left Y"), v.value("Width"),
                 v.value("Height"));
}

// The window manager's frame around the client area: left, right, top, bottom.
QList<int> FrameExtents(const QString& id) {
    const std::optional<QString> text = Run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"});
    QList<int> extents;
    static const QRegularExpression number("\\d+");
    if (text && text->contains('='))
        for (const QRegularExpressionMatch& m : number.globalMatch(text->section('=', 1)))
            extents << m.captured().toInt();
    return extents;
}

QRect FrameRect(const QString& id) {
    const QRect client = ClientRect(id);
    const QList<int> e = FrameExtents(id);
    if (e.size() != 4)
        return client;
    return client.adjusted(-e[0], -e[2], e[1], e[3]);
}

QImage GrabId(const QString& id) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(WId(id.toULongLong()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Pixels of text: far darker than the popup's grey, inside its one-pixel edge.
int DarkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            dark += qGray(image.pixel(x, y)) < 90 ? 1 : 0;
    return dark;
}

// What the popup showed while it was up, grabbed as often as the X server answers from its first
// appearance until it went: the first picture that shows a prompt, and the dark pixels of every picture.
struct PopupWatch {
    QString id;
    QList<int> extents;
    QList<int> dark;
    QImage prompted;
};

// The popup is looked for by this process itself, not by helper programs: its prompt blinks (shown for
// half a second, then blank for half a second), and a short operation's popup found only after its
// first half second, as helper programs started per look on a loaded machine found it, showed no prompt
// for the rest of its time.
PopupWatch WatchPopup(RealSession& session, const QString& title, int ms) {
    PopupWatch watch;
    QElapsedTimer waited;
    waited.start();
    while ((watch.id = session.ShownWindowNamed(title)).isEmpty() && waited.elapsed() <= ScaledTimeout(ms))
        QThread::msleep(2);
    if (watch.id.isEmpty())
        return watch;
    QElapsedTimer shown;
    shown.start();
    for (int n = 0; shown.elapsed() < ScaledTimeout(20000); ++n) {
        const QImage picture = GrabId(watch.id);
        if (picture.isNull())
            break;
        watch.dark << DarkPixels(picture);
        if (watch.prompted.isNull() && watch.dark.last() > 20)
            watch.prompted = picture;
        if (n == 0)
            watch.extents = FrameExtents(watch.id);
        if (session.ShownWindowNamed(title).isEmpty())
            break;
    }
    return watch;
}

QString Describe(const PopupWatch& watch) {
    QStringList dark;
    for (int d : watch.dark)
        dark << QString::number(d);
    return QString("%1 pictures, dark pixels %2").arg(watch.dark.size()).arg(dark.join(' '));
}
} // namespace

void SessionMessagesTest::inProcessPopupShowsItsPromptWhileItsWorkRuns() {
    OPEN_SESSION_BESIDE(session, ref, {.lite = true, .readIcInfo = false});

    // Read IC Info: the popup is up for the whole read, its prompt painted.
    CLICK(session, ref, "btn_read_ic_info");
    const PopupWatch reading = WatchPopup(session, "In Progess", 30000);
    QVERIFY2(!reading.id.isEmpty(), qPrintable(session.LastLog(12).join('\n')));
    QVERIFY2(!reading.prompted.isNull(), qPrintable(Describe(reading)));
    QVERIFY(RealSession::SaveShot(reading.prompted, "session_in_process_read_ic_info.png"));
    // No frame of the window manager's: no title bar, so no minimise, maximise or close button.
    QCOMPARE(reading.extents, QList<int>({0, 0, 0, 0}));
    QVERIFY(session.WaitLog("Total Read IC time(ms)=", 60000));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
    // The reference reads too, so that it shows the pages the program shows.
    QTest::mouseClick(ref->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ref->SheetControl->isTabVisible(TiStart::kSheetSpeed), ScaledTimeout(30000));
    ref->resize(session.WindowRect().size());
    QCoreApplication::processEvents();

    // The Lite burn blocks the program for under a second: the prompt is on screen before it starts.
    CHOOSE(session, ref, "rdo_from_buffer");
    CHOOSE(session, ref, "rdo_to_otp");
    CLICK(session, ref, "btn_burn");
    QVERIFY2(session.AnswerBox("Question", 30000, "alt+y"), qPrintable(session.LastLog(12).join('\n')));
    const PopupWatch burning = WatchPopup(session, "In Progess", 30000);
    QVERIFY2(!burning.id.isEmpty(), qPrintable(session.LastLog(12).join('\n')));
    QVERIFY2(!burning.prompted.isNull(), qPrintable(Describe(burning)));
    QVERIFY(RealSession::SaveShot(burning.prompted, "session_in_process_lite_burn.png"));
    QCOMPARE(burning.extents, QList<int>({0, 0, 0, 0}));
    QVERIFY2(session.AnswerBox("Information", 60000), qPrintable(session.LastLog(12).join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
}

void SessionMessagesTest::monitorOpensInsideTheScreenBesideOrOnTheMainWindow() {
    OPEN_SESSION_BESIDE(session, ref, {});
    QTRY_VERIFY_WITH_TIMEOUT(ref->SheetControl->isTabVisible(TiStart::kSheetMotion), ScaledTimeout(30000));
    SHOW_PAGE(session, ref, TiStart::kSheetMotion);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString mainId = ProgramWindowMatching("^Kestrum Test Program");
    QVERIFY(!mainId.isEmpty());

    // Twice: where the main window leaves no room beside it, and once it was moved aside to make room.
    for (const bool aside : {false, true}) {
        if (aside) {
            QVERIFY(Run("xdotool", {"windowmove", "--sync", mainId, "-800", "0"}));
            QTRY_VERIFY_WITH_TIMEOUT(FrameRect(mainId).x() < -700, ScaledTimeout(10000));
            QVERIFY(session.Activate());
        }
        const QRect main = FrameRect(mainId);
        CLICK(session, ref, "btn_real_time_monitor");
        const QString monitorId = WaitProgramWindowNamed("Speed Monitor", 20000);
        QVERIFY2(!monitorId.isEmpty(), "the monitor window opens");
        QTRY_VERIFY_WITH_TIMEOUT(FrameExtents(monitorId).size() == 4, ScaledTimeout(10000));
        // The frame extents are answered before the window manager takes the window on; measured before
        // it has placed and framed the window, the monitor stood where the program mapped it, without
        // its frame.
        const QString settled = session.WaitIdle();
        QVERIFY2(settled.isEmpty(), qPrintable(settled));
        QVERIFY(!GrabId(monitorId).isNull());
        const QRect monitor = FrameRect(monitorId);
        qInfo() << "screen" << screen << "main window" << main << "monitor" << monitor << "extents"
                << FrameExtents(monitorId);
        QVERIFY2(screen.contains(monitor), "the monitor lies inside the available screen area");
        const bool roomBeside = main.right() + monitor.width() <= screen.right() ||
                                main.left() - monitor.width() >= screen.left();
        if (roomBeside) {
            QVERIFY2(!monitor.intersects(main), "beside the main window, not over it");
            // Its frame where the program put it: flush with the main window, its title bar on the screen.
            QCOMPARE(monitor.topLeft(), QPoint(main.right() + 1, std::max(main.top(), screen.top())));
            QVERIFY(RealSession::SaveShot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                          "session_monitor_beside_main_window.png"));
        } else {
            QVERIFY2((monitor.center() - main.center()).manhattanLength() <= 4 ||
                         monitor.top() == screen.top() || monitor.bottom() == screen.bottom(),
                     "centred on the main window as far as the screen allows");
            QVERIFY(RealSession::SaveShot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                          "session_monitor_centred_on_main_window.png"));
        }
        QVERIFY(aside == roomBeside);
        // Closed as a user closes it, so that the next click opens it anew.
        QVERIFY(Run("xdotool", {"windowactivate", "--sync", monitorId}));
        QVERIFY(Run("xdotool", {"key", "--clearmodifiers", "alt+F4"}));
        QTRY_VERIFY_WITH_TIMEOUT(ProgramWindowNamed("Speed Monitor").isEmpty(), ScaledTimeout(10000));
    }
}

void SessionMessagesTest::inProcessPopupStaysOffScreenWhileNoWorkRuns() {
    OPEN_SESSION_BESIDE(session, ref, {});

    // After Read IC Info each repaint of the main window (the page switch here repaints it all) shows
    // and hides the popup for its show's own steps. Put on the screen, it lay over the middle of the main
    // window until the window manager had caught up, and a click meant for a control under it went to
    // the popup.
    session.WatchShownWindows();
    for (const char* name : {"btn_burn", "btn_compare", "btn_read_ic_info", "btn_from_setting_file"}) {
        const std::optional<QPoint> at = ControlCentre(ref, name);
        QVERIFY2(at, name);
        QVERIFY2(session.HoverAt(*at), qPrintable(QString(name) + ": " + session.LastProblem()));
    }
    SHOW_PAGE(session, ref, TiStart::kSheetSpeed);
    const QStringList shown = session.WindowsShownSinceWatch();
    QVERIFY2(shown.isEmpty(), qPrintable("windows put on screen: " + shown.join(", ")));
}

REAL_SESSION_MAIN(SessionMessagesTest)
#include "tst_session_messages.moc"
