#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "session_window_gui.h"
#include "tuning/real_monitor_form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

// The built program in a desktop with a window manager, keys held down by the user's hand past the repeat
// delay. A key belongs to the window that took its first press, whether or not Qt flags its repeats (on X
// it leaves the flag off when the repeated press is not yet queued as it handles the release, which a
// program and X server held to one CPU meet at every repeat): the Return held to close a refusal box sends
// the motor nothing and opens no second box; a Space held down as the burn's verdict opens leaves the
// verdict on screen. Within its window a held Tab walks the focus one control for every press the X server
// sent. After a box answered by a key, and after a duty sent from duty A, the next key acts where the user
// was. A probe loaded into the program (read only) logs what the X server sent it and where the focus went.
class SessionHeldKeysTest : public QObject {
    Q_OBJECT
private slots:
    void heldReturnClosesTheRefusalAlone_data();
    void heldReturnClosesTheRefusalAlone();
    void heldSpaceLeavesTheBurnVerdict_data();
    void heldSpaceLeavesTheBurnVerdict();
    void heldTabWalksTheFocus_data();
    void heldTabWalksTheFocus();
    void focusReturnsAfterTheAction_data();
    void focusReturnsAfterTheAction();
};

namespace {
constexpr char kRefusalTitle[] = "Stop";

// The probe's lines: "x press <keycode> <time>", "qt press <key> <autorepeat> <time>", "focus tab <class>".
class KeyProbe {
public:
    KeyProbe() : path_(dir_.filePath("keys.txt")) {}
    // The program's environment that loads the probe.
    QList<SessionOpening::IniKey> Environment(const QString& recordPath) const {
        QString asan = qEnvironmentVariable("ASAN_OPTIONS");
        // The probe is loaded before the sanitizer's runtime, which would refuse to start otherwise.
        asan += QString(asan.isEmpty() ? "" : ":") + "verify_asan_link_order=0";
        return {{QString(), "LD_PRELOAD", KESTRUM_KEY_PROBE},
                {QString(), "KESTRUM_KEY_PROBE_FILE", path_},
                {QString(), "ASAN_OPTIONS", asan},
                {QString(), "KESTRUM_EMULATOR_RECORD", recordPath}};
    }
    QStringList Lines() const {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    int Mark() const { return int(Lines().size()); }
    // The lines since a mark that start with a prefix.
    int Count(int from, const QString& prefix) const {
        const QStringList lines = Lines().mid(from);
        return int(std::count_if(lines.cbegin(), lines.cend(),
                                 [&](const QString& l) { return l.startsWith(prefix); }));
    }
    // What the X server sent and what Qt made of it since a mark, for a failure's message.
    QString Described(int from) const {
        return QString("X presses %1, releases %2; Qt presses %3 (flagged %4), releases %5 (flagged %6); "
                       "focus steps by Tab %7")
            .arg(Count(from, "x press"))
            .arg(Count(from, "x release"))
            .arg(Count(from, "qt press"))
            .arg(CountFlagged(from, "qt press"))
            .arg(Count(from, "qt release"))
            .arg(CountFlagged(from, "qt release"))
            .arg(Count(from, "focus tab"));
    }

    // The index of the first line since a mark that starts with a prefix, counted from the mark; -1 when
    // none.
    int First(int from, const QString& prefix) const {
        const QStringList lines = Lines().mid(from);
        for (int n = 0; n < lines.size(); ++n)
            if (lines[n].startsWith(prefix))
                return n;
        return -1;
    }
    // The last line since a mark that starts with a prefix.
    QString Last(int from, const QString& prefix) const {
        const QStringList lines = Lines().mid(from);
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (line->startsWith(prefix))
                return *line;
        return {};
    }

private:
    int CountFlagged(int from, const QString& prefix) const {
        int n = 0;
        for (const QString& line : Lines().mid(from))
            n += line.startsWith(prefix) && line.split(' ').value(3) == "1" ? 1 : 0;
        return n;
    }

    QTemporaryDir dir_;
    QString path_;
};

// The key, already down, held until the X server has sent the program `repeats` repeated presses since
// the mark and `until` holds, then let go; true once the program has had the release. The hand's wait is
// counted in the presses the program got, not in time.
bool HoldAndLetGo(
    RealSession& session, const KeyProbe& probe, int mark, const QString& key, int repeats,
    const std::function<bool()>& until = [] { return true; }) {
    const bool held = QTest::qWaitFor([&] { return probe.Count(mark, "x press") >= 1 + repeats && until(); },
                                      ScaledTimeout(30000));
    const bool up = session.KeyUp(key);
    const bool released = QTest::qWaitFor(
        [&] { return probe.Count(mark, "x release") >= probe.Count(mark, "x press"); }, ScaledTimeout(10000));
    return held && up && released && session.WaitIdle().isEmpty();
}

// The duty typed in full into an edit found by a click, and Enter.
bool TypeDuty(RealSession& session, const std::function<bool()>& click, const QString& duty) {
    return click() && session.Keys({"ctrl+a", "BackSpace"}) && session.Type(duty) && session.Keys({"Return"});
}
} // namespace

void SessionHeldKeysTest::heldReturnClosesTheRefusalAlone_data() {
    QTest::addColumn<bool>("lite");
    QTest::addColumn<QString>("where");
    for (const bool lite : {false, true})
        for (const char* where :
             {"Speed Monitor duty A", "Motion Control test duty", "Speed Curve input duty"})
            QTest::addRow("%s, %s", lite ? "emulator-lite" : "emulator", where) << lite << QString(where);
}

// A duty of 70 % sent, then 150 typed and Enter: the refusal box opens, and Return held down on it closes
// it on its press. Its repeats and its release come to the edit behind the box, flagged by Qt or not (the
// program and its X server on one CPU leave most unflagged): none reaches it, so the motor is sent nothing
// more and no second box opens.
void SessionHeldKeysTest::heldReturnClosesTheRefusalAlone() {
    QFETCH(bool, lite);
    QFETCH(QString, where);
    QTemporaryDir recordDir;
    QVERIFY(recordDir.isValid());
    const QString recordPath = recordDir.filePath("commands.txt");
    const KeyProbe probe;
    OPEN_SESSION_BESIDE(session, ref, {.lite = lite, .environment = probe.Environment(recordPath)});
    const QString held = HoldToOneCpu(session, true);
    QVERIFY2(held.isEmpty(), qPrintable(held));
    const auto giveBack = qScopeGuard([&session] { HoldToOneCpu(session, false); });

    std::function<bool()> clickEdit;
    QPoint at;
    if (where.startsWith("Speed Monitor")) {
        const QString opened = OpenMonitorBeside(session, ref, "edit_cmd_a_duty", at);
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        clickEdit = [&session, &at] { return session.ClickInWindowNamed("Speed Monitor", at); };
    } else {
        const int sheet = where.startsWith("Motion") ? TiStart::kSheetMotion : TiStart::kSheetSpeed;
        const QString edit = where.startsWith("Motion") ? "edit_test_mode_duty" : "edit_g_input_pwm_duty";
        QTRY_VERIFY_WITH_TIMEOUT(ref->SheetControl->isTabVisible(sheet), ScaledTimeout(30000));
        SHOW_PAGE(session, ref, sheet);
        if (sheet == TiStart::kSheetSpeed) {
            // The input duty takes entries once the curve is computed.
            const int mark = session.LogCount();
            CLICK(session, ref, "btn_spd_curve_refresh");
            QTRY_VERIFY_WITH_TIMEOUT(session.LogSeenSince(mark, "parameters calculate!"),
                                     ScaledTimeout(20000));
            QVERIFY(session.WaitIdle().isEmpty());
            QTest::mouseClick(ref->Ctl<QAbstractButton>("btn_spd_curve_refresh"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(ref->Ctl<QWidget>(edit)->isEnabled(), ScaledTimeout(20000));
        }
        const std::optional<QPoint> centre = ControlCentre(ref, edit);
        QVERIFY(centre);
        at = *centre;
        clickEdit = [&session, &at] { return session.ClickAt(at); };
    }
    QVERIFY(TypeDuty(session, clickEdit, "70"));
    // trunc(1023 * 0.7); the Speed Curve page's input duty only works out its speed.
    if (!where.startsWith("Speed Curve"))
        QTRY_VERIFY2_WITH_TIMEOUT(InputDutyCodes(recordPath).endsWith(716), "the motor takes 70 %",
                                  ScaledTimeout(20000));
    QVERIFY(session.WaitIdle().isEmpty());
    QVERIFY2(session.ShownWindowNamed(kRefusalTitle).isEmpty(), qPrintable(session.LastLog(8).join('\n')));

    const qsizetype sent = InputDutyCodes(recordPath).size();
    session.WatchShownWindows();
    QVERIFY(TypeDuty(session, clickEdit, "150"));
    const int mark = probe.Mark();
    QVERIFY2(session.KeyDownInWindowNamed(kRefusalTitle, 20000, "Return"), "the refusal box shows");
    QVERIFY2(HoldAndLetGo(session, probe, mark, "Return", 5,
                          [&] { return session.ShownWindowNamed(kRefusalTitle).isEmpty(); }),
             qPrintable("the held Return: " + probe.Described(mark)));
    QTRY_VERIFY_WITH_TIMEOUT(session.ShownWindowNamed(kRefusalTitle).isEmpty(), ScaledTimeout(10000));

    const QString keys = probe.Described(mark);
    const QList<int> after = InputDutyCodes(recordPath).mid(sent);
    QStringList codes;
    for (const int code : after)
        codes << QString("0x%1").arg(code, 0, 16);
    QVERIFY2(after.isEmpty(),
             qPrintable(QString("duty codes sent after the refusal: %1; %2").arg(codes.join(' '), keys)));
    const QStringList shown = session.WindowsShownSinceWatch();
    // The box's title may be gone before it is read: every window the program showed counts.
    QVERIFY2(shown.size() == 1, qPrintable(QString("boxes shown: %1; %2").arg(shown.join(", ")).arg(keys)));
}

void SessionHeldKeysTest::heldSpaceLeavesTheBurnVerdict_data() {
    QTest::addColumn<bool>("lite");
    QTest::newRow("emulator") << false;
    QTest::newRow("emulator-lite") << true;
}

// The burn confirmed, Space goes down while the burn runs and is held as its verdict opens: the verdict
// stays on screen until the user answers it.
void SessionHeldKeysTest::heldSpaceLeavesTheBurnVerdict() {
    QFETCH(bool, lite);
    QTemporaryDir recordDir;
    QVERIFY(recordDir.isValid());
    const KeyProbe probe;
    OPEN_SESSION_BESIDE(session, ref,
                        {.lite = lite, .environment = probe.Environment(recordDir.filePath("commands.txt"))});
    const QString held = HoldToOneCpu(session, true);
    QVERIFY2(held.isEmpty(), qPrintable(held));
    const auto giveBack = qScopeGuard([&session] { HoldToOneCpu(session, false); });

    CHOOSE(session, ref, "rdo_from_buffer");
    CHOOSE(session, ref, "rdo_to_otp");
    CLICK(session, ref, "btn_burn");
    QTRY_VERIFY2_WITH_TIMEOUT(!session.ShownWindowNamed("Question").isEmpty(),
                              qPrintable(session.LastLog(12).join('\n')), ScaledTimeout(30000));
    QVERIFY(session.WaitIdle().isEmpty());
    const int mark = probe.Mark();
    // Yes by its key, and Space down at once, while the burn has barely begun. The box is the one the
    // harness saw on screen; on a loaded machine xdotool may report a failure after its keys went, so
    // what counts is the question answered.
    const QString question = session.ShownWindowNamed("Question");
    QVERIFY2(!question.isEmpty(), "the question stays on screen until answered");
    const bool sent = RunHelperProgram("xdotool", {"windowactivate", "--sync", question, "key",
                                                   "--clearmodifiers", "alt+y", "keydown", "space"})
                          .has_value();
    QTRY_VERIFY2_WITH_TIMEOUT(
        session.ShownWindowNamed("Question").isEmpty(),
        qPrintable(QString("the question was not answered by alt+y") + (sent ? "" : "; xdotool failed")),
        ScaledTimeout(20000));
    // A verdict that came before the key went down took the key's press: the key is the box's.
    const auto verdictFirst = [&] {
        const int shown = probe.First(mark, "window shown Information");
        const int press = probe.First(mark, "qt press 32 ");
        return shown >= 0 && (press < 0 || shown < press);
    };
    // Held until the verdict has been on screen for five of the key's repeats.
    int shownAt = -1;
    const bool heldAndLetGo = HoldAndLetGo(session, probe, mark, "space", 1, [&] {
        if (shownAt < 0 && !session.ShownWindowNamed("Information").isEmpty())
            shownAt = probe.Mark();
        return (shownAt >= 0 && probe.Count(shownAt, "x press") >= 5) || verdictFirst();
    });
    if (verdictFirst()) {
        QVERIFY(session.AnswerBox("Information", 10000) || session.ShownWindowNamed("Information").isEmpty());
        QSKIP("the burn ended before the key went down");
    }
    QVERIFY2(heldAndLetGo,
             qPrintable("the held Space: " + probe.Described(mark) + "\n" + session.LastLog(8).join('\n')));
    QVERIFY2(!session.ShownWindowNamed("Information").isEmpty(),
             qPrintable("the verdict was closed by the held Space: " + probe.Described(mark)));
    QCOMPARE(
        session.WindowSizeNamed("Information"),
        MessageBoxSize(QMessageBox::Information, "Information", "Burn To OTP Complete!", QMessageBox::Ok));
    QVERIFY(session.AnswerBox("Information", 10000));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
}

void SessionHeldKeysTest::heldTabWalksTheFocus_data() {
    QTest::addColumn<bool>("lite");
    QTest::addColumn<bool>("oneCpu");
    for (const bool lite : {false, true})
        for (const bool oneCpu : {false, true})
            QTest::addRow("%s, %s", lite ? "emulator-lite" : "emulator", oneCpu ? "one CPU" : "every CPU")
                << lite << oneCpu;
}

// Tab held in the main window: each press the X server sent, the first and every repeat, flagged by Qt or
// not, moves the focus on as a single Tab does. The walk is made again from the same control by as many
// Tabs pressed one by one: the focus ends on the same control (within a table Tab walks the cells first).
void SessionHeldKeysTest::heldTabWalksTheFocus() {
    QFETCH(bool, lite);
    QFETCH(bool, oneCpu);
    QTemporaryDir recordDir;
    QVERIFY(recordDir.isValid());
    const KeyProbe probe;
    OPEN_SESSION_BESIDE(session, ref,
                        {.lite = lite, .environment = probe.Environment(recordDir.filePath("commands.txt"))});
    const QString held = HoldToOneCpu(session, oneCpu);
    QVERIFY2(held.isEmpty(), qPrintable(held));
    const auto giveBack = qScopeGuard([&session] { HoldToOneCpu(session, false); });

    CHOOSE(session, ref, "rdo_to_otp");
    QVERIFY(session.Activate());
    int mark = probe.Mark();
    QVERIFY(RunHelperProgram("xdotool", {"keydown", "Tab"}));
    QVERIFY2(HoldAndLetGo(session, probe, mark, "Tab", 12),
             qPrintable("the held Tab: " + probe.Described(mark)));
    const int presses = probe.Count(mark, "x press");
    QVERIFY(QTest::qWaitFor([&] { return probe.Count(mark, "qt release") == presses; }, ScaledTimeout(5000)));
    const QString heldWalk = probe.Described(mark);
    const QString heldEnd = probe.Last(mark, "focus tab");

    CHOOSE(session, ref, "rdo_to_otp");
    mark = probe.Mark();
    QVERIFY(session.Keys(QStringList(presses, "Tab")));
    QVERIFY(
        QTest::qWaitFor([&] { return probe.Count(mark, "qt release") == presses; }, ScaledTimeout(10000)));
    QVERIFY(session.WaitIdle().isEmpty());
    const QString oneByOne = probe.Last(mark, "focus tab");
    QVERIFY2(!oneByOne.isEmpty() && heldEnd == oneByOne,
             qPrintable(QString("held: %1, ends at %2\none by one: %3, ends at %4")
                            .arg(heldWalk, heldEnd, probe.Described(mark), oneByOne)));
}

void SessionHeldKeysTest::focusReturnsAfterTheAction_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("scale");
    for (const double scale : {1.0, 2.0}) {
        QTest::addRow("Read IC Info, scale %g", scale) << QString("Read IC Info") << scale;
        QTest::addRow("duty A, scale %g", scale) << QString("duty A") << scale;
    }
}

// Read IC Info's question answered by a key, or a duty sent from duty A by Enter: the focus is back on the
// control that started it, so that the next Space reads again and the next duty typed goes to duty A.
void SessionHeldKeysTest::focusReturnsAfterTheAction() {
    QFETCH(QString, action);
    QFETCH(double, scale);
    QTemporaryDir recordDir;
    QVERIFY(recordDir.isValid());
    const QString recordPath = recordDir.filePath("commands.txt");
    OPEN_SESSION_BESIDE(session, ref,
                        {.readIcInfo = false,
                         .scale = scale,
                         .environment = {{QString(), "KESTRUM_EMULATOR_RECORD", recordPath}}});
    // At another scale the program lays its canvas out at the design size, and scrolls.
    if (scale != 1.0)
        ref->resize(DesignWindowSize());
    QCoreApplication::processEvents();
    QVERIFY(ClickScaled(session, ref, "btn_read_ic_info", scale));
    QVERIFY2(session.WaitLog("Total Read IC time(ms)=", 60000), qPrintable(session.LastLog(12).join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
    QTest::mouseClick(ref->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ref->SheetControl->isTabVisible(TiStart::kSheetSpeed), ScaledTimeout(30000));
    if (scale != 1.0)
        ref->resize(DesignWindowSize());
    QCoreApplication::processEvents();

    if (action == "Read IC Info") {
        // The same chip again: the question whether to reload, answered Yes by its key.
        QVERIFY(ClickScaled(session, ref, "btn_read_ic_info", scale));
        const int mark = session.LogCount();
        QVERIFY2(session.AnswerBox("Question", 30000, "alt+y"), qPrintable(session.LastLog(12).join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(session.LogSeenSince(mark, "Total Read IC time(ms)="), ScaledTimeout(60000));
        QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
        // Space presses the button the user started the read with: the question comes again.
        QVERIFY(session.Keys({"space"}));
        QVERIFY2(session.AnswerBox("Question", 20000, "Return"), "Space reads again");
        QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
        return;
    }
    QPoint dutyA;
    if (scale == 1.0) {
        const QString opened = OpenMonitorBeside(session, ref, "edit_cmd_a_duty", dutyA);
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
    } else {
        // The page is wider than the window at this scale: scrolled to its right end for the monitor's
        // button. Duty A lies near the monitor's top left, in view.
        QVERIFY(ClickTabScaled(session, ref, TiStart::kSheetMotion, scale));
        ref->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
        QCoreApplication::processEvents();
        const int shift = ScrollPageToRightEnd(session, scale);
        const std::optional<QPoint> button = ControlCentre(ref, "btn_real_time_monitor");
        QVERIFY(button);
        QVERIFY2(session.ClickAt(ScaledPoint(*button - QPoint(shift, 0), scale)),
                 qPrintable(session.LastProblem()));
        QVERIFY2(!session.GrabWindowNamed("Speed Monitor", 20000).isNull(), "the monitor window opens");
        QWidget* monitor = OpenRealMonitorWindow();
        QVERIFY(monitor);
        monitor->setAttribute(Qt::WA_DontShowOnScreen);
        monitor->show();
        QCoreApplication::processEvents();
        const std::optional<QPoint> at = ControlCentre(monitor, "edit_cmd_a_duty");
        QVERIFY(at);
        dutyA = ScaledPoint(*at, scale);
    }
    QVERIFY(TypeDuty(
        session, [&] { return session.ClickInWindowNamed("Speed Monitor", dutyA); }, "70"));
    const auto lastCode = [&recordPath] {
        const QList<int> codes = InputDutyCodes(recordPath);
        return codes.isEmpty() ? -1 : codes.last();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(lastCode() == 716, "the motor takes 70 %", ScaledTimeout(20000));
    // The next duty typed with no click: it goes to duty A. trunc(1023 * 0.6)
    QVERIFY(session.Keys({"ctrl+a", "BackSpace"}) && session.Type("60") && session.Keys({"Return"}));
    QTRY_VERIFY2_WITH_TIMEOUT(lastCode() == 613, "the motor takes 60 % typed after 70 %",
                              ScaledTimeout(20000));
}

REAL_SESSION_MAIN(SessionHeldKeysTest)
#include "tst_session_held_keys.moc"
