#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "session_window_gui.h"
#include "test_slice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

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
    void monitorFitsTheScreenAndScrolls_data();
    void monitorFitsTheScreenAndScrolls();
    void progressBoxFitsTheScreen_data();
    void progressBoxFitsTheScreen();
    void wheelOverAChoiceScrollsThePage_data();
    void wheelOverAChoiceScrollsThePage();
};

namespace {
constexpr QSize kScreen(1600, 1000);

// The command blocks the emulated adapter has recorded, one a line, but the tester board's status that
// the program asks for on its own every few seconds.
int RecordedCommands(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        count += !line.isEmpty() && !line.contains("TesterStatus") ? 1 : 0;
    return count;
}

// The first shown and enabled combo box of a page, from its top left.
QWidget* FirstCombo(QWidget* page) {
    QWidget* first = nullptr;
    for (QComboBox* combo : page->findChildren<QComboBox*>()) {
        if (!combo->isVisibleTo(page) || !combo->isEnabled())
            continue;
        const QPoint at = combo->mapTo(page, QPoint(0, 0));
        if (!first || at.y() < first->mapTo(page, QPoint(0, 0)).y() ||
            (at.y() == first->mapTo(page, QPoint(0, 0)).y() && at.x() < first->mapTo(page, QPoint(0, 0)).x()))
            first = combo;
    }
    return first;
}

// Read IC Info, by its button, in the program and then in the reference (which lays its canvas out at
// the design size, as the program does before scrolling), then the page of the sheet the read brings up,
// through its tab in both. Says which step failed.
QString ReadIcInfoAndOpenPage(RealSession& session, TiStart* ref, int sheet, double scale) {
    ref->resize(DesignWindowSize());
    QCoreApplication::processEvents();
    if (!ClickScaled(session, ref, "btn_read_ic_info", scale))
        return "Read IC Info not clicked";
    if (!session.WaitLog("Total Read IC time(ms)=", 60000))
        return "no read logged: " + session.LastLog(12).join('\n');
    if (!QTest::qWaitFor([&] { return session.NoBoxShown(); }, ScaledTimeout(15000)))
        return "a box stays after the read";
    QTest::mouseClick(ref->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return ref->SheetControl->isTabVisible(sheet); }, ScaledTimeout(30000)))
        return "the reference did not bring the page up";
    ref->resize(DesignWindowSize());
    QCoreApplication::processEvents();
    const QImage before = session.Grab();
    if (!ClickTabScaled(session, ref, sheet, scale))
        return "the tab was not clicked";
    if (!PictureChanges(session, before, 0.02, 10000))
        return "the page did not show";
    ref->SheetControl->setCurrentIndex(sheet);
    QCoreApplication::processEvents();
    return QString();
}
} // namespace

void SessionWindowScaleTest::readIcInfoAndPageWalk_data() {
    QTest::addColumn<bool>("lite");
    QTest::addColumn<double>("scale");
    // The walk over the pages in two halves, a session each, so that no row runs long on a loaded machine.
    QTest::addColumn<bool>("lastPages");
    QTest::addColumn<int>("sliceRow");
    for (const bool lite : {false, true}) {
        for (const double scale : {1.5, 2.0}) {
            for (const bool lastPages : {false, true})
                QTest::addRow("%s %g, %s pages", lite ? "lite" : "full", scale, lastPages ? "last" : "first")
                    << lite << scale << lastPages << NextSliceRow();
        }
    }
}

void SessionWindowScaleTest::readIcInfoAndPageWalk() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    QFETCH(bool, lite);
    QFETCH(double, scale);
    QFETCH(bool, lastPages);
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

    // Every page the read shows, through its tab: the row's half of them.
    QList<int> pages;
    for (int sheet = 0; sheet < TiStart::kSheetCount; ++sheet) {
        if (ref->SheetControl->isTabVisible(sheet) && sheet != ref->SheetControl->currentIndex())
            pages << sheet;
    }
    QVERIFY(pages.size() >= 4);
    const qsizetype half = pages.size() / 2;
    for (const int sheet : lastPages ? pages.mid(half) : pages.mid(0, half)) {
        const QImage before = session.Grab();
        QVERIFY(ClickTabScaled(session, ref, sheet, scale));
        QVERIFY2(PictureChanges(session, before, 0.02, 30000), qPrintable(tag));
        ref->SheetControl->setCurrentIndex(sheet);
        QCoreApplication::processEvents();
        CHECK_CURRENT(session, QString("%1_page_%2").arg(tag).arg(sheet));
        QVERIFY(session.NoBoxShown());
    }
    if (!lastPages)
        return;

    // The pages scroll: a click into the scroll bar along the window's bottom edge, just left of its
    // right arrow (past the handle), brings the right part of the page into view.
    const QImage unscrolled = session.Grab();
    const QPoint trough(window.width() - int(40 * scale), window.height() - int(6 * scale));
    QVERIFY(session.ClickAt(trough));
    QVERIFY2(PictureChanges(session, unscrolled, 0.05, 10000), "the page scrolls");
    QVERIFY(RealSession::SaveShot(session.Grab(), tag + "_scrolled.png"));
}

void SessionWindowScaleTest::monitorFitsTheScreenAndScrolls_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("sliceRow");
    QTest::newRow("1.25") << 1.25 << NextSliceRow();
    QTest::newRow("2") << 2.0 << NextSliceRow();
}

// The monitor's controls need 920 x 820 logical pixels: more than the screen holds at these scales. The
// window with its title bar stays on the screen, and its controls scroll.
void SessionWindowScaleTest::monitorFitsTheScreenAndScrolls() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    QFETCH(double, scale);
    const QString tag = QString("session_window_scale_monitor_%1").arg(scale * 100);
    OPEN_SESSION_BESIDE(session, ref, {.readIcInfo = false, .scale = scale});
    const QString reached = ReadIcInfoAndOpenPage(session, ref, TiStart::kSheetMotion, scale);
    QVERIFY2(reached.isEmpty(), qPrintable(reached));
    // Where the page is wider than the window, it is scrolled to its right end first, by clicks into the
    // trough of the bottom scroll bar until the picture stops changing.
    const QSize client = session.WindowRect().size();
    const int bar = ref->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize design = DesignWindowSize();
    const bool down = client.height() / scale < design.height();
    const int view = int(client.width() / scale) - (down ? bar : 0);
    const int shift = std::max(0, design.width() - view);
    for (int click = 0; shift > 0 && click < 10; ++click) {
        const QImage shown = session.Grab();
        QVERIFY(session.ClickAt({client.width() - int(40 * scale), client.height() - int(6 * scale)}));
        if (!PictureChanges(session, shown, 0.01, 2000))
            break;
    }
    const std::optional<QPoint> button = ControlCentre(ref, "btn_real_time_monitor");
    QVERIFY(button);
    QVERIFY2(session.ClickAt(ScaledPoint(*button - QPoint(shift, 0), scale)),
             qPrintable(session.LastProblem()));
    const QImage opened = session.GrabWindowNamed("Speed Monitor", 20000);
    QVERIFY2(!opened.isNull(), "the monitor window opens");

    // The client area and a title bar fit the screen (the frame's exact size is the window manager's).
    const QSize monitor = session.WindowSizeNamed("Speed Monitor");
    const QString size = QString("monitor %1x%2").arg(monitor.width()).arg(monitor.height());
    QVERIFY2(monitor.width() <= kScreen.width() && monitor.height() <= kScreen.height() - 20,
             qPrintable(size));
    QVERIFY(RealSession::SaveShot(opened, tag + ".png"));

    // A click into the scroll bar along the window's right edge, below its handle, brings the lower part
    // of the controls into view.
    const QPoint trough(monitor.width() - int(6 * scale), monitor.height() - int(40 * scale));
    QVERIFY(session.ClickInWindowNamed("Speed Monitor", trough));
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return DifferingShare(opened, session.GrabWindowNamed("Speed Monitor", 5000)) > 0.02; },
            ScaledTimeout(10000)),
        "the monitor's controls scroll");
    QVERIFY(RealSession::SaveShot(session.GrabWindowNamed("Speed Monitor", 5000), tag + "_scrolled.png"));
}

void SessionWindowScaleTest::progressBoxFitsTheScreen_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("sliceRow");
    QTest::newRow("1") << 1.0 << NextSliceRow();
    QTest::newRow("2") << 2.0 << NextSliceRow();
}

// The progress box of the OTP blank check is 854 logical pixels wide: wider than the screen at a scale of
// 2. The box with its title bar lies on the screen, and its OK button closes it once the check has run.
void SessionWindowScaleTest::progressBoxFitsTheScreen() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    QFETCH(double, scale);
    const QString tag = QString("session_window_scale_progress_%1").arg(scale * 100);
    OPEN_SESSION_BESIDE(session, ref,
                        {.readIcInfo = false,
                         .scale = scale,
                         .ini = {{"SHEET", "TAB_INITIAL_PARAMETER_SETTING_ENABLE", "1"}}});
    const QString reached = ReadIcInfoAndOpenPage(session, ref, TiStart::kSheetInitParam, scale);
    QVERIFY2(reached.isEmpty(), qPrintable(reached));
    QVERIFY(ClickScaled(session, ref, "btn_check_otp_blank", scale));
    QVERIFY(session.AnswerFileDialog("Save OTP Check Result!", 20000, session.HomePath() + "blank.txt"));
    const QString title = "OTP Status Check!";
    QVERIFY2(!session.GrabWindowNamed(title, 30000).isNull(), "the progress box shows");
    // The check has run to its end when its report is written.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(session.HomePath() + "blank.txt"), ScaledTimeout(60000));
    const QImage box = session.GrabWindowNamed(title, 10000);
    QVERIFY(RealSession::SaveShot(box, tag + ".png"));

    const QRect shown = session.WindowRectNamed(title);
    const QString where =
        QString("box at %1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height());
    QVERIFY2(shown.left() >= 0 && shown.top() >= 20 && shown.right() < kScreen.width() &&
                 shown.bottom() < kScreen.height(),
             qPrintable(where));
    // OK, centred, 120 logical pixels down and 25 high.
    QVERIFY2(session.ClickInWindowNamed(title, {shown.width() / 2, int(132 * scale)}),
             qPrintable(session.LastProblem()));
    QTRY_VERIFY2_WITH_TIMEOUT(session.ShownWindowNamed(title).isEmpty(), "OK closes the box",
                              ScaledTimeout(20000));
}

void SessionWindowScaleTest::wheelOverAChoiceScrollsThePage_data() {
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("sliceRow");
    QTest::newRow("Protection, its first combo box")
        << int(TiStart::kSheetProtection) << QString() << NextSliceRow();
    QTest::newRow("Motion Control, the duty track bar")
        << int(TiStart::kSheetMotion) << QString("trackbar_duty") << NextSliceRow();
}

// At a display scale of 2 the pages scroll, and the wheel is how a user scrolls them. Turned over a combo
// box or the duty track bar that the user has not clicked (the page's first combo box has the focus the
// page gave it), it scrolls the page and sends nothing to the chip; it does not step the combo's items
// or the duty, each sent to the chip as a pick would be.
void SessionWindowScaleTest::wheelOverAChoiceScrollsThePage() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    QFETCH(int, sheet);
    QFETCH(QString, control);
    const double scale = 2.0;
    QTemporaryDir records;
    QVERIFY(records.isValid());
    const QString recordPath = records.filePath("commands.txt");
    // The program takes its environment from this process when the session starts it.
    qputenv("KESTRUM_EMULATOR_RECORD", QFile::encodeName(recordPath));
    const struct RecordUnset {
        ~RecordUnset() { qunsetenv("KESTRUM_EMULATOR_RECORD"); }
    } recordUnset;
    OPEN_SESSION_BESIDE(session, ref, {.readIcInfo = false, .scale = scale});
    const QString reached = ReadIcInfoAndOpenPage(session, ref, sheet, scale);
    QVERIFY2(reached.isEmpty(), qPrintable(reached));
    QWidget* page = ref->Sheet(sheet);
    QWidget* choice =
        control.isEmpty() ? FirstCombo(page) : ref->Ctl<QSlider>(control.toLatin1().constData());
    QVERIFY(choice);
    QVERIFY(choice->isVisibleTo(page) && choice->isEnabled());
    const QPoint centre = choice->mapTo(ref, choice->rect().center());

    // A control right of the view is brought into it: the page scrolled to its right end by clicks into
    // the bottom scroll bar's trough.
    const QSize client = session.WindowRect().size();
    const int bar = ref->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize design = DesignWindowSize();
    const int view = int(client.width() / scale) - bar;
    const int shift = centre.x() < view - 20 ? 0 : std::max(0, design.width() - view);
    for (int click = 0; shift > 0 && click < 10; ++click) {
        const QImage shown = session.Grab();
        QVERIFY(session.ClickAt({client.width() - int(40 * scale), client.height() - int(6 * scale)}));
        if (!PictureChanges(session, shown, 0.01, 2000))
            break;
    }
    QVERIFY2(session.WaitIdle().isEmpty(), qPrintable(session.LastProblem()));
    const int sent = RecordedCommands(recordPath);
    QVERIFY2(sent > 0, "the emulated adapter records the commands");
    const QImage before = session.Grab();
    QVERIFY2(session.WheelAt(ScaledPoint(centre - QPoint(shift, 0), scale), 3),
             qPrintable(session.LastProblem()));
    QVERIFY2(PictureChanges(session, before, 0.05, 10000), "the page scrolls under the wheel");
    QVERIFY2(session.WaitIdle().isEmpty(), qPrintable(session.LastProblem()));
    QCOMPARE(RecordedCommands(recordPath), sent);
    QVERIFY(session.NoBoxShown());
}

REAL_SESSION_MAIN(SessionWindowScaleTest)
#include "tst_session_window_scale.moc"
