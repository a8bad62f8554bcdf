#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "session_window_gui.h"
#include "tools/register_dialogs_ui.h"
#include "tools/tools_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cstdlib>
#include <functional>

// The built program in a desktop with a window manager, driven by mouse and keys:
// - a register page file loaded on the Register Access page leaves no job behind, so the Speed Curve
//   page's scan starts afterwards instead of being refused as "another request";
// - the controls a running duty scan disables are drawn in the disabled colour, not in the black of a
//   live field, and come back black when the scan is stopped;
// - closing the main window while the monitor window is open ends the program, the monitor with it;
// - closing it while a write to the chip runs waits for the write, then runs the close's own steps: the
//   tester supply goes off after the write's last command;
// - closing it during a burn lets the burn run to its end and report, with no box in its middle;
// - while Read IC Info asks its question, the page control it disabled draws its tab captions grey, the
//   active tab's blue included, and they come back black and blue at the read's end;
// - at that moment the IC information grid's values and the tester message are drawn disabled too, not
//   in the grey of their live cells and the blue of the live message; the grid's grey comes back at the
//   read's end.
class SessionWindowJobsTest : public QObject {
    Q_OBJECT
private slots:
    void pageFileLoadThenScan();
    void closingWithTheMonitorOpenEndsTheProgram();
    void closingDuringAWriteWaitsForIt();
    void closingDuringABurnLetsItEnd();
    void operationGreysTheTabCaptions();
    void operationGreysTheInformationGridAndTesterMessage();
};

namespace {
QByteArray PageFile(const QString& page) {
    QByteArray bytes = "[" + page.toLatin1() + "]\r\n";
    for (int r = 0; r < 4; ++r)
        bytes += QString("   R%1,8008_00%2,1[7:0]h\r\n").arg(r).arg(0x40 + r, 2, 16, QChar('0')).toLatin1();
    return bytes;
}

// A page chosen by its tab in the program and in the reference.
void ShowSheet(RealSession& session, TiStart* ref, int sheet) {
    QVERIFY(ref->SheetControl->isTabVisible(sheet));
    const QImage before = session.Grab();
    SHOW_PAGE(session, ref, sheet);
    QVERIFY(PictureChanges(session, before, 0.05, 10000));
}

// How many pixels of a control's area in a picture of the window are (nearly) black: the text of a live
// field. A disabled one draws its text grey.
int BlackPixels(const QImage& picture, TiStart* ref, const QString& name) {
    auto* control = ref->findChild<QWidget*>(name);
    if (!control)
        return -1;
    const QRect area(control->mapTo(ref, QPoint(0, 0)), control->size());
    int black = 0;
    for (int y = area.top() + 2; y < area.bottom() - 1; ++y) {
        for (int x = area.left() + 2; x < area.right() - 1; ++x) {
            const QColor c = picture.pixelColor(x, y);
            black += c.red() < 40 && c.green() < 40 && c.blue() < 40 ? 1 : 0;
        }
    }
    return black;
}

// How many pixels of a tab's caption in a picture of the window are drawn as live text: nearly black, or
// the blue of the active tab. A disabled tab bar draws its captions grey.
int LiveCaptionPixels(const QImage& picture, TiStart* ref, int sheet) {
    QTabBar* bar = ref->SheetControl->tabBar();
    const QRect area(bar->mapTo(ref, bar->tabRect(sheet).topLeft()), bar->tabRect(sheet).size());
    int live = 0;
    for (int y = area.top() + 3; y < area.bottom() - 2; ++y) {
        for (int x = area.left() + 3; x < area.right() - 2; ++x) {
            const QColor c = picture.pixelColor(x, y);
            const bool black = c.red() < 60 && c.green() < 60 && c.blue() < 60;
            const bool blue = c.blue() > 180 && c.red() < 90 && c.green() < 90;
            live += black || blue ? 1 : 0;
        }
    }
    return live;
}

// The shown tabs whose captions are drawn live (or not) in a picture; empty when none is.
QStringList TabsDrawn(const QImage& picture, TiStart* ref, bool live) {
    QStringList tabs;
    for (int sheet = 0; sheet < TiStart::kSheetCount; ++sheet) {
        if (ref->SheetControl->isTabVisible(sheet) && (LiveCaptionPixels(picture, ref, sheet) > 0) == live)
            tabs << ref->SheetControl->tabText(sheet);
    }
    return tabs;
}

// How many pixels of a part of a control (in its own coordinates), as far as the page control shows it,
// are of a colour.
int PixelsOf(const QImage& picture, TiStart* ref, QWidget* control, const QRect& part,
             const std::function<bool(const QColor&)>& counts) {
    QWidget* pages = ref->SheetControl->currentWidget();
    const QRect shown(pages->mapTo(ref, QPoint(0, 0)), pages->size());
    const QRect area = QRect(control->mapTo(ref, part.topLeft()), part.size()).intersected(shown);
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            found += counts(picture.pixelColor(x, y)) ? 1 : 0;
    }
    return found;
}

// The grey of the IC information grid's live value cells, in their lower half (a box asking in the middle
// of the window lies over the upper rows), and the blue of the live tester message.
int LiveValueGrey(const QImage& picture, TiStart* ref) {
    auto* grid = ref->Ctl<QTableView>("ic_info_grid");
    const int left = grid->viewport()->x() + grid->columnViewportPosition(1);
    const QRect lower(left, grid->height() / 2, grid->columnWidth(1), grid->height() / 2 - 2);
    return PixelsOf(picture, ref, grid, lower, [](const QColor& c) {
        return std::abs(c.red() - 0x80) <= 2 && std::abs(c.green() - 0x80) <= 2 &&
               std::abs(c.blue() - 0x80) <= 2;
    });
}
int LiveMessageBlue(const QImage& picture, TiStart* ref) {
    QWidget* message = ref->Ctl<QWidget>("edit_velmora_msg");
    return PixelsOf(picture, ref, message, message->rect().adjusted(2, 2, -2, -2),
                    [](const QColor& c) { return c.blue() > 180 && c.red() < 90 && c.green() < 90; });
}

// The controls the duty scan disables on the Speed Curve page.
const QStringList kScanDisabled{
    "edit_point1_val0",         "edit_point1_val1",        "edit_point2_val0",
    "edit_point2_val1",         "edit_aLowSpeedDutyIndex", "edit_aLowSpeedOffDutyIndex",
    "edit_aHighSpeedDutyIndex", "cb_aLowDutyMode",         "cb_aHighDutyMode"};
} // namespace

void SessionWindowJobsTest::pageFileLoadThenScan() {
    OPEN_SESSION_BESIDE(session, ref,
                        {.ini = {{"SHEET", "TAB_REGISTER_ACCESS_ENABLE", "1"}},
                         .files = {{"pages.txt", PageFile("Loaded")}}});

    // Register Access: Load, the Mode Select form's OK, the page file.
    ShowSheet(session, ref, TiStart::kSheetRegister);
    QWidget* mode = Forms().iSelectPage;
    RegisterDialogs::BuildSelectPageForm(mode);
    Tools().PageDialogMode = 2;
    RegisterDialogs::SelectPageFormShow(mode);
    mode->setAttribute(Qt::WA_DontShowOnScreen);
    mode->show();
    QCoreApplication::processEvents();
    const std::optional<QPoint> confirm = ControlCentre(mode, "btn_page_confirm");
    mode->hide();
    QVERIFY(confirm);
    CLICK(session, ref, "btn_register_load");
    QVERIFY(!session.GrabWindowNamed("Mode Select", 10000).isNull());
    QVERIFY(session.ClickInWindowNamed("Mode Select", *confirm));
    QVERIFY(session.AnswerFileDialog("Open File", 10000, session.HomePath() + "pages.txt"));
    const QImage loaded = session.Grab();
    QTRY_VERIFY2_WITH_TIMEOUT(session.NoBoxShown(), "the page file loads without a box",
                              ScaledTimeout(10000));
    CHECK_CURRENT(session, "session_window_jobs_1_page_file");

    // Speed Curve: the scan starts, it is not refused as another request.
    ShowSheet(session, ref, TiStart::kSheetSpeed);
    const QImage live = session.Grab();
    for (const QString& name : kScanDisabled)
        QVERIFY2(BlackPixels(live, ref, name) > 0, qPrintable(name + " is drawn live before the scan"));
    const int mark = session.LogCount();
    CLICK(session, ref, "btn_g_scan");
    session.SetJobRunning(true);
    // What the user sees of the click: the scan's controls disabled as it starts, or a box refusing it.
    const auto drawnLive = [&](const QImage& picture) {
        QStringList live;
        for (const QString& name : kScanDisabled) {
            if (BlackPixels(picture, ref, name) != 0)
                live << name;
        }
        return live;
    };
    QImage scanning;
    const bool shown = QTest::qWaitFor(
        [&] {
            scanning = session.Grab();
            return drawnLive(scanning).isEmpty() || !session.NoBoxShown();
        },
        ScaledTimeout(30000));
    QVERIFY2(session.NoBoxShown(), "no \"Another Request Is Running\" box");
    Q_UNUSED(shown); // the picture tells below what the wait came to
    // While it runs, the controls it disabled look disabled.
    QVERIFY(RealSession::SaveShot(scanning, "session_window_jobs_2_duty_scan.png"));
    QVERIFY2(drawnLive(scanning).isEmpty(),
             qPrintable("drawn as live fields while the scan runs: " + drawnLive(scanning).join(", ")));
    // Its first step ends after the interval's speed readings, each a tick of the job's timer: slower on a
    // loaded machine, by far within this time.
    QTRY_VERIFY2_WITH_TIMEOUT(session.LogSeenSince(mark, "dNextSpeed="),
                              qPrintable(session.LastLog(8).join('\n')), ScaledTimeout(120000));

    // Stopped, they are live again.
    CLICK(session, ref, "btn_g_scan");
    session.SetJobRunning(false);
    QVERIFY2(QTest::qWaitFor([&] { return BlackPixels(session.Grab(), ref, "edit_aLowSpeedDutyIndex") > 0; },
                             ScaledTimeout(20000)),
             "the scan's controls come back");
    QVERIFY(session.NoBoxShown());
    Q_UNUSED(loaded);
}

void SessionWindowJobsTest::closingWithTheMonitorOpenEndsTheProgram() {
    OPEN_SESSION_BESIDE(session, ref, {});

    ShowSheet(session, ref, TiStart::kSheetMotion);
    CLICK(session, ref, "btn_real_time_monitor");
    QVERIFY2(!session.GrabWindowNamed("Speed Monitor", 20000).isNull(), "the monitor window opens");
    const std::optional<qint64> pid = ProgramPid();
    QVERIFY(pid);

    // The main window's close button, as the window manager offers it: Alt+F4 on the active window.
    QVERIFY(session.Activate());
    QVERIFY(session.Keys({"alt+F4"}));
    QTRY_VERIFY2_WITH_TIMEOUT(ProcessEnded(*pid), "the program ends with its main window",
                              ScaledTimeout(20000));
    QVERIFY2(session.WindowSizeNamed("Speed Monitor").isEmpty(), "the monitor window went with it");
}

void SessionWindowJobsTest::closingDuringAWriteWaitsForIt() {
    if (!DesktopMissing().isEmpty())
        QSKIP(qPrintable(DesktopMissing()));
    GuiSession referenceSession({.demoHome = true}, WindowStart::ByTest);
    QVERIFY(CreateForms());
    TiStart* ref = HiddenReferenceWindow();
    RealSession session;
    // The harness hands the program this process's environment.
    const QString recordPath = session.HomePath() + "commands.txt";
    qputenv("KESTRUM_EMULATOR_RECORD", QFile::encodeName(recordPath));
    const QString failed = StartBeside(session, ref);
    qunsetenv("KESTRUM_EMULATOR_RECORD");
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString read = ReadIcInfoBeside(session, ref);
    QVERIFY2(read.isEmpty(), qPrintable(read));

    // Wr Param To Buffer keeps its popup up for two seconds after the write, the write still running.
    ShowSheet(session, ref, TiStart::kSheetSpeed);
    CLICK(session, ref, "btn_spd_curve_refresh");
    QVERIFY2(session.NoBoxShown(), qPrintable(session.LastLog(8).join('\n')));
    const std::optional<qint64> pid = ProgramPid();
    QVERIFY(pid);
    const int mark = session.LogCount();
    CLICK(session, ref, "btn_spd_curve_wr2buf");
    // On a loaded machine the popup's few seconds can pass before the window manager has put it on
    // screen: the write's end, logged after the popup has gone, says so.
    QTRY_VERIFY2_WITH_TIMEOUT(!session.ShownWindowNamed("In Progess").isEmpty() ||
                                  session.LogSeenSince(mark, "Speed Curve Written To Buffer."),
                              "the write's popup shows", ScaledTimeout(10000));
    if (session.LogSeenSince(mark, "Speed Curve Written To Buffer."))
        QSKIP("the write ended before its popup was seen on screen");
    // The window manager's close of the main window, sent at once: the harness's keys wait for the
    // program to be idle, which it is not until the write ends.
    QVERIFY(RunHelperProgram("xdotool", {"search", "--onlyvisible", "--name", "^Kestrum Test Program",
                                         "windowactivate", "--sync", "key", "alt+F4"}));
    QTRY_VERIFY2_WITH_TIMEOUT(ProcessEnded(*pid), qPrintable(session.LastLog(8).join('\n')),
                              ScaledTimeout(20000));

    QFile record(recordPath);
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QStringList commands = QString::fromUtf8(record.readAll()).split('\n', Qt::SkipEmptyParts);
    QVERIFY(!commands.isEmpty());
    QVERIFY2(commands.last().contains(" F8 0F 00 06 82 "),
             qPrintable("the last command is not the supply off: " + commands.last()));
    const QStringList log = session.LogSince(mark);
    QVERIFY2(!log.contains("Command Refused, Operation In Process"), qPrintable(log.join('\n')));
    QVERIFY2(log.contains("Close Waits For The Operation In Process"), qPrintable(log.join('\n')));
}

void SessionWindowJobsTest::closingDuringABurnLetsItEnd() {
    OPEN_SESSION_BESIDE(session, ref, {.lite = true});
    const std::optional<qint64> pid = ProgramPid();
    QVERIFY(pid);

    // IC Buffer -> IC OTP on the Lite adapter, whose pauses make the burn pump events between the bytes.
    CHOOSE(session, ref, "rdo_from_buffer");
    CHOOSE(session, ref, "rdo_to_otp");
    CLICK(session, ref, "btn_burn");
    QVERIFY2(!session.GrabWindowNamed("Question", 30000).isNull(), qPrintable(session.LastLog(8).join('\n')));
    const int mark = session.LogCount();
    QVERIFY(session.AnswerBox("Question", 10000, "alt+y"));
    QTRY_VERIFY2_WITH_TIMEOUT(!session.ShownWindowNamed("In Progess").isEmpty() ||
                                  session.LogSeenSince(mark, "Burn To OTP Complete!"),
                              "the burn's popup shows", ScaledTimeout(10000));
    // The window manager's close of the main window, sent at once, as in the write above.
    QVERIFY(RunHelperProgram("xdotool", {"search", "--onlyvisible", "--name", "^Kestrum Test Program",
                                         "windowactivate", "--sync", "key", "alt+F4"}));

    // The burn goes on to its own result box; no box stops it half way.
    const QImage result = session.GrabWindowNamed("Information", 60000);
    QVERIFY2(!result.isNull(), qPrintable(session.LastLog(8).join('\n')));
    QVERIFY2(session.ShownWindowNamed("Warning").isEmpty(), qPrintable(session.LastLog(8).join('\n')));
    const QStringList log = session.LogSince(mark);
    if (!log.contains("Close Waits For The Operation In Process"))
        QSKIP("the close came after the burn had ended");
    QVERIFY(session.AnswerBox("Information", 10000));
    QTRY_VERIFY2_WITH_TIMEOUT(ProcessEnded(*pid), qPrintable(session.LastLog(8).join('\n')),
                              ScaledTimeout(20000));
}

void SessionWindowJobsTest::operationGreysTheTabCaptions() {
    OPEN_SESSION_BESIDE(session, ref, {});
    QVERIFY(ref->SheetControl->isTabVisible(TiStart::kSheetSpeed));
    const QStringList dim = TabsDrawn(session.Grab(), ref, false);
    QVERIFY2(dim.isEmpty(), qPrintable("drawn grey before the read: " + dim.join(", ")));

    // A second read of the same chip asks whether to reload the defaults, with the page control disabled.
    CLICK(session, ref, "btn_read_ic_info");
    QTRY_VERIFY2_WITH_TIMEOUT(!session.ShownWindowNamed("Question").isEmpty(), "the read asks",
                              ScaledTimeout(30000));
    const QImage asking = session.Grab();
    QVERIFY(RealSession::SaveShot(asking, "session_window_jobs_tabs_during_read.png"));
    const QStringList live = TabsDrawn(asking, ref, true);
    QVERIFY2(live.isEmpty(), qPrintable("drawn live while the read runs: " + live.join(", ")));

    // No: the read ends, and the captions are live again.
    QVERIFY(session.AnswerBox("Question", 10000, "Return"));
    QTRY_VERIFY2_WITH_TIMEOUT(session.NoBoxShown(), "the read ends without a box", ScaledTimeout(30000));
    QVERIFY2(QTest::qWaitFor([&] { return TabsDrawn(session.Grab(), ref, false).isEmpty(); },
                             ScaledTimeout(20000)),
             qPrintable("drawn grey after the read: " + TabsDrawn(session.Grab(), ref, false).join(", ")));
}

void SessionWindowJobsTest::operationGreysTheInformationGridAndTesterMessage() {
    OPEN_SESSION_BESIDE(session, ref, {});
    // Live: the values in white on grey, the tester board's message in blue.
    const QImage read = session.Grab();
    QVERIFY2(LiveValueGrey(read, ref) > 0, "the values are drawn on grey after the read");
    QVERIFY2(LiveMessageBlue(read, ref) > 0, "the tester message is drawn blue after the read");

    // A second read of the same chip asks whether to reload the defaults, with the page control disabled.
    CLICK(session, ref, "btn_read_ic_info");
    QTRY_VERIFY2_WITH_TIMEOUT(!session.ShownWindowNamed("Question").isEmpty(), "the read asks",
                              ScaledTimeout(30000));
    const QImage asking = session.Grab();
    QVERIFY(RealSession::SaveShot(asking, "session_window_jobs_grid_during_read.png"));
    QCOMPARE(LiveValueGrey(asking, ref), 0);
    QCOMPARE(LiveMessageBlue(asking, ref), 0);

    // No: the read ends (its message field emptied), and the values are drawn live again.
    QVERIFY(session.AnswerBox("Question", 10000, "Return"));
    QTRY_VERIFY2_WITH_TIMEOUT(session.NoBoxShown(), "the read ends without a box", ScaledTimeout(30000));
    QVERIFY2(QTest::qWaitFor([&] { return LiveValueGrey(session.Grab(), ref) > 0; }, ScaledTimeout(20000)),
             "the values are drawn on grey after the read");
}

REAL_SESSION_MAIN(SessionWindowJobsTest)
#include "tst_session_window_jobs.moc"
