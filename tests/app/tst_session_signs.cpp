#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "session_window_gui.h"
#include "sign_pictures_gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <utility>

// The built program in a desktop with a window manager, driven by mouse and keys: every action that ends
// without a box shows its sign beside its control, and the sign is still on screen a second after the
// action ended, whatever the action did last (parked the focus, closed its menu or file dialog, ended its
// device operation), on the full and the Lite adapter. The sign is a part of its window: another
// program's window opened over it covers it, it goes with the window while the window is dragged by its
// title bar, and it stays right below its control when the window is resized by a corner. The sign on
// screen is read from the screen's picture, against the sign the same code shows for the same text here.
class SessionSignsTest : public QObject {
    Q_OBJECT
private slots:
    void everySignStaysASecondAfterItsAction_data();
    void everySignStaysASecondAfterItsAction();
    void anotherProgramsWindowCoversTheSign();
    void theSignGoesAlongWhenItsWindowIsDragged();
    void theSignStaysBelowItsControlWhenTheWindowIsResized_data();
    void theSignStaysBelowItsControlWhenTheWindowIsResized();
};

namespace {
QByteArray RegisterPageFile() {
    QByteArray bytes = "[Session]\r\n";
    for (int r = 0; r < 4; ++r)
        bytes += QString("   R%1,8008_00%2,1[7:0]h\r\n").arg(r).arg(0x40 + r, 2, 16, QChar('0')).toLatin1();
    return bytes;
}

// A duty scan's log as the scan panel writes it: duty 10 % to 100 % in steps of 5, 40 rpm a percent.
QByteArray ScanLog() {
    QStringList lines{"ITEM: Scan Speed Test",
                      "Interval Time = 1500(ms)",
                      "Loop Mode = Open Loop",
                      "Pole Number = 1",
                      "LD = 20",
                      "LD Off = 15",
                      "HD = 100",
                      ", INDuty,  OUTRPM, OUTDuty, TarOUTDuty"};
    for (int duty = 10; duty <= 100; duty += 5)
        lines << QString::asprintf(",%06.2f%%, %07d, %06.2f%%, %06.2f%%", double(duty), duty * 40,
                                   double(duty), double(duty));
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += ("12:00:00.000\t" + line + "\r\n").toLatin1();
    return bytes;
}

QString At(const QPoint& point) {
    return QString("(%1, %2)").arg(point.x()).arg(point.y());
}

// The sign goes by itself four seconds after it came: a look later than three seconds after its log line
// may find it gone by itself, and that try tells nothing either way.
constexpr int kSureLifeMs = 3000;

// The action (the user's steps, from the one its sign tells of back to what that step needs), then its
// sign's log line (the sign goes up with it), then a second, then the screen must show the sign this
// process draws for the same text. The text is the whole log line from `prefix` on, as the program wrote
// it. A look that came too late on a loaded machine to tell anything runs the action again.
void CheckSignHolds(RealSession& session, TiStart* ref, const std::function<void()>& action,
                    const QString& anchor, const QString& prefix, const QString& shot) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const int mark = session.LogCount();
        action();
        if (QTest::currentTestFailed())
            return;
        QString text;
        QElapsedTimer waited;
        waited.start();
        while (text.isEmpty() && waited.elapsed() <= ScaledTimeout(60000)) {
            for (const QString& line : session.LogSince(mark)) {
                if (line.contains(prefix))
                    text = line.mid(line.indexOf(prefix));
            }
            if (text.isEmpty())
                QTest::qWait(20);
        }
        QVERIFY2(!text.isEmpty(),
                 qPrintable(shot + ": no \"" + prefix + "\" logged\n" + session.LastLog(12).join('\n')));
        QElapsedTimer since;
        since.start();
        // The second counts from the log line, not from the look at the screen: this is no wait for a
        // state.
        QTest::qWait(std::max<int>(0, 1000 - int(since.elapsed())));
        const QList<ShownSign> signs = session.ShownSigns();
        const qint64 lookedAt = since.elapsed();
        const QImage expected = SignPicture(ref, anchor, text);
        QVERIFY2(!expected.isNull(), qPrintable(shot + ": the sign is not drawn here"));
        const QList<ShownSign> showing = SignsShowing(signs, expected);
        if (showing.isEmpty() && lookedAt > kSureLifeMs)
            continue;
        QVERIFY2(!showing.isEmpty(),
                 qPrintable(QString("%1: \"%2\" is not on screen a second after it was logged; "
                                    "shown: %3")
                                .arg(shot, text, DescribedSigns(signs))));
        QVERIFY(RealSession::SaveShot(showing.first().picture, shot + ".png"));
        QVERIFY(RealSession::SaveShot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                      shot + "_screen.png"));
        return;
    }
    QFAIL(qPrintable(shot + ": every try looked too late to find the sign before it went by itself"));
}

// A page shown by its tab, in the program and in the reference; once the program's window shows it.
void ShowPage(RealSession& session, TiStart* ref, int sheet) {
    QVERIFY2(ref->SheetControl->isTabVisible(sheet), "the page's tab shows");
    if (ref->SheetControl->currentIndex() == sheet)
        return;
    const QImage before = session.Grab();
    SHOW_PAGE(session, ref, sheet);
    QVERIFY2(PictureChanges(session, before, 0.05, 30000), "the page did not show");
}

// The number of Tab presses that take the focus from one control of the reference to the next ones on
// to another, as the keyboard goes: past hidden, disabled and click-only controls, and past the radio
// buttons of a group but its checked one.
int TabsBetween(TiStart* ref, const QString& from, const QString& to) {
    QWidget* goal = ref->Ctl<QWidget>(to);
    QWidget* at = ref->Ctl<QWidget>(from);
    for (int n = 1, steps = 0; steps < 2000; ++steps) {
        at = at->nextInFocusChain();
        if (at == goal)
            return n;
        if ((at->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !at->isVisibleTo(ref) || !at->isEnabled())
            continue;
        if (auto* radio = qobject_cast<QRadioButton*>(at);
            radio && radio->autoExclusive() && !radio->isChecked())
            continue;
        ++n;
    }
    return -1;
}

// The page menu opened on a page's tab, its item chosen by the keys (Down steps onto the first).
void PageMenuItem(RealSession& session, TiStart* ref, int sheet, int item) {
    QVERIFY2(session.RightClickAt(SheetTabCentre(ref, sheet)), qPrintable(session.LastProblem()));
    QStringList keys;
    for (int n = 0; n < item; ++n)
        keys << "Down";
    QVERIFY(session.Keys(keys << "Return"));
}
} // namespace

namespace {
constexpr char kImportTitle[] = "Load the speed curve import file";

// A click on a button whose action asks for a file, and the file given in the dialog it opens.
void ClickAndAnswerFile(RealSession& session, TiStart* ref, const char* button, const QString& dialog,
                        const QString& path) {
    CLICK(session, ref, button);
    QVERIFY2(session.AnswerFileDialog(dialog, 30000, path), qPrintable(session.LastLog(12).join('\n')));
}

// The actions whose signs a row looks at: each row opens a session of its own, so that no row runs
// long on a loaded machine.
enum class SignActions { BurnAndCompare, SettingFile, SpeedCurve, WaveformAndPageMenu, RegisterAccess };

// Equal copies: the IC Buffer burned into the OTP, then the two compared, by mouse and by key.
void BurnAndCompareSigns(RealSession& session, TiStart* ref, const QString& tag) {
    CHOOSE(session, ref, "rdo_from_buffer");
    CHOOSE(session, ref, "rdo_to_otp");
    CLICK(session, ref, "btn_burn");
    QVERIFY2(session.AnswerBox("Question", 30000, "alt+y"), qPrintable(session.LastLog(12).join('\n')));
    QVERIFY2(session.AnswerBox("Information", 90000), qPrintable(session.LastLog(12).join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(30000));
    CheckSignHolds(
        session, ref, [&] { CLICK(session, ref, "btn_compare"); }, "btn_compare", "Compare Complete",
        tag + "compare_by_mouse");
    if (QTest::currentTestFailed())
        return;
    // By key: the checked target's radio takes the focus from a click that changes nothing, Tab goes on
    // to the button, Space presses it.
    for (const char* radio : {"rdo_from_buffer", "rdo_to_otp"})
        ref->Ctl<QAbstractButton>(radio)->setChecked(true);
    const int tabs = TabsBetween(ref, "rdo_to_otp", "btn_compare");
    QVERIFY2(tabs > 0, "Tab reaches Compare from the target radios");
    QStringList keys;
    for (int n = 0; n < tabs; ++n)
        keys << "Tab";
    CheckSignHolds(
        session, ref,
        [&] {
            CHOOSE(session, ref, "rdo_to_otp");
            QVERIFY(session.Keys(keys + QStringList{"space"}));
        },
        "btn_compare", "Compare Complete", tag + "compare_by_key");
}

// The IC Buffer saved through the save dialog and loaded back through the open one.
void SettingFileSigns(RealSession& session, TiStart* ref, const QString& tag) {
    const QString setFile = session.HomePath() + "signs.Set";
    CHOOSE(session, ref, "rdo_from_buffer");
    CHOOSE(session, ref, "rdo_to_file");
    ClickAndAnswerFile(session, ref, "btn_burn", "Save File", setFile);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(session.AnswerBox("Information", 30000), qPrintable(session.LastLog(12).join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(30000));
    CheckSignHolds(
        session, ref,
        [&] { ClickAndAnswerFile(session, ref, "btn_from_setting_file", "Load Setting File", setFile); },
        "btn_from_setting_file", "Setting File Loaded", tag + "setting_file_load");
}

// The Speed Curve page: Wr Param To Buffer, the scan log imported onto the chart, and the curve fitted to
// the scan log.
void SpeedCurveSigns(RealSession& session, TiStart* ref, const QString& tag) {
    ShowPage(session, ref, TiStart::kSheetSpeed);
    if (QTest::currentTestFailed())
        return;
    CheckSignHolds(
        session, ref,
        [&] {
            // Each write wants the parameters calculated before it.
            const int mark = session.LogCount();
            CLICK(session, ref, "btn_spd_curve_refresh");
            QTRY_VERIFY_WITH_TIMEOUT(session.LogSeenSince(mark, "parameters calculate!"),
                                     ScaledTimeout(60000));
            CLICK(session, ref, "btn_spd_curve_wr2buf");
        },
        "btn_spd_curve_wr2buf", "Speed Curve Written To Buffer.", tag + "wr_param_to_buffer");
    if (QTest::currentTestFailed())
        return;
    const QString scanLog = session.HomePath() + "scan.txt";
    CheckSignHolds(
        session, ref, [&] { ClickAndAnswerFile(session, ref, "btn_g_import", kImportTitle, scanLog); },
        "btn_g_import", "Import Complete", tag + "import");
    if (QTest::currentTestFailed())
        return;
    // The targets in use, typed as a user types them: inside the scan's 400 to 4000 rpm.
    int targets = 0;
    for (int n = 1; n <= 5; ++n) {
        const QString name = QString("edit_target_rpm%1").arg(n);
        auto* edit = ref->Ctl<QLineEdit>(name);
        if (!edit->isVisibleTo(ref))
            break;
        CLICK(session, ref, qPrintable(name));
        QVERIFY(session.Keys({"ctrl+a", "BackSpace"}));
        QVERIFY(session.Type(QString::number(500 * (n + 1))));
        ++targets;
    }
    QVERIFY2(targets >= 2, "the fitting has its targets");
    CheckSignHolds(
        session, ref, [&] { ClickAndAnswerFile(session, ref, "btn_curve_fitting", kImportTitle, scanLog); },
        "btn_curve_fitting", "Curve Fitting Complete", tag + "curve_fitting");
}

// The Output PWM page's Write To Buffer after its Refresh; the page menu's Send To Buffer and Send All To
// Buffer there, and its Refresh Status on the Protection page.
void WaveformAndPageMenuSigns(RealSession& session, TiStart* ref, const QString& tag) {
    ShowPage(session, ref, TiStart::kSheetPwm);
    if (QTest::currentTestFailed())
        return;
    CheckSignHolds(
        session, ref,
        [&] {
            // Each write wants the waveform refreshed before it.
            CLICK(session, ref, "btn_pwm_refresh");
            CLICK(session, ref, "btn_pwm_write_2_buffer");
        },
        "btn_pwm_write_2_buffer", "Waveform Written To Buffer.", tag + "waveform_write");
    if (QTest::currentTestFailed())
        return;
    CheckSignHolds(
        session, ref, [&] { PageMenuItem(session, ref, TiStart::kSheetPwm, 2); }, "SheetControl",
        "Page Sent To Buffer.", tag + "send_to_buffer");
    if (QTest::currentTestFailed())
        return;
    CheckSignHolds(
        session, ref, [&] { PageMenuItem(session, ref, TiStart::kSheetPwm, 3); }, "SheetControl",
        "All Pages Sent To Buffer.", tag + "send_all_to_buffer");
    if (QTest::currentTestFailed())
        return;
    ShowPage(session, ref, TiStart::kSheetProtection);
    if (QTest::currentTestFailed())
        return;
    CheckSignHolds(
        session, ref, [&] { PageMenuItem(session, ref, TiStart::kSheetProtection, 1); }, "SheetControl",
        "Status Refreshed From The Chip.", tag + "refresh_status");
}

// The Register Access page's WR All, where the adapter shows the page.
void RegisterAccessSigns(RealSession& session, TiStart* ref, const QString& tag) {
    if (!ref->SheetControl->isTabVisible(TiStart::kSheetRegister))
        QSKIP("the adapter shows no Register Access page");
    ShowPage(session, ref, TiStart::kSheetRegister);
    if (QTest::currentTestFailed())
        return;
    CLICK(session, ref, "btn_read_all");
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(30000));
    CheckSignHolds(
        session, ref, [&] { CLICK(session, ref, "btn_write_all"); }, "btn_write_all", "Write All Rows",
        tag + "write_all");
}
} // namespace

void SessionSignsTest::everySignStaysASecondAfterItsAction_data() {
    QTest::addColumn<bool>("lite");
    QTest::addColumn<int>("actions");
    const QList<std::pair<const char*, SignActions>> groups{
        {"burn and compare", SignActions::BurnAndCompare},
        {"setting file", SignActions::SettingFile},
        {"speed curve", SignActions::SpeedCurve},
        {"waveform and page menu", SignActions::WaveformAndPageMenu},
        {"register access", SignActions::RegisterAccess}};
    for (const bool lite : {false, true}) {
        for (const auto& [name, actions] : groups)
            QTest::addRow("%s, %s", lite ? "lite" : "full", name) << lite << int(actions);
    }
}

void SessionSignsTest::everySignStaysASecondAfterItsAction() {
    QFETCH(bool, lite);
    QFETCH(int, actions);
    const QString tag = QString("session_signs_%1_").arg(lite ? "lite" : "full");
    OPEN_SESSION_BESIDE(session, ref,
                        {.lite = lite,
                         .ini = {{"SHEET", "TAB_REGISTER_ACCESS_ENABLE", "1"}},
                         .files = {{"DEF_PG.TXT", RegisterPageFile()}, {"scan.txt", ScanLog()}}});
    switch (SignActions(actions)) {
    case SignActions::BurnAndCompare:
        BurnAndCompareSigns(session, ref, tag);
        break;
    case SignActions::SettingFile:
        SettingFileSigns(session, ref, tag);
        break;
    case SignActions::SpeedCurve:
        SpeedCurveSigns(session, ref, tag);
        break;
    case SignActions::WaveformAndPageMenu:
        WaveformAndPageMenuSigns(session, ref, tag);
        break;
    case SignActions::RegisterAccess:
        RegisterAccessSigns(session, ref, tag);
        break;
    }
}

namespace {
// The page menu's Send To Buffer on the Output PWM page, its sign below the page tabs: the age of the
// sign, running from its log line, and the sign as the screen shows it then (none seen: an empty list).
QList<ShownSign> SendToBufferSign(RealSession& session, TiStart* ref, const QImage& expected,
                                  QElapsedTimer& age) {
    const QString text = "Page Sent To Buffer.";
    const int mark = session.LogCount();
    PageMenuItem(session, ref, TiStart::kSheetPwm, 2);
    if (QTest::currentTestFailed())
        return {};
    if (!QTest::qWaitFor([&] { return session.LogSeenSince(mark, text); }, ScaledTimeout(30000))) {
        QTest::qFail(qPrintable("no \"" + text + "\" logged\n" + session.LastLog(12).join('\n')), __FILE__,
                     __LINE__);
        return {};
    }
    age.start();
    if (const QString busy = session.WaitIdle(); !busy.isEmpty()) {
        QTest::qFail(qPrintable("after the page menu: " + busy), __FILE__, __LINE__);
        return {};
    }
    return SignsShowing(session.ShownSigns(), expected);
}

// The main window in the middle of the screen, so that it has room to grow and go on every side.
QString CentreMainWindow(RealSession& session) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect window = session.WindowRect();
    const QPoint topLeft((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
    if (!session.MoveMainWindow(topLeft))
        return "the main window was not moved to the middle of the screen: " + session.LastProblem();
    return {};
}
} // namespace

// Another program's window opened over the program where the sign stands covers the sign: the screen
// shows that window there, as over any other part of the program's window.
void SessionSignsTest::anotherProgramsWindowCoversTheSign() {
    OPEN_SESSION_BESIDE(session, ref, {});
    ShowPage(session, ref, TiStart::kSheetPwm);
    const QImage expected = SignPicture(ref, "SheetControl", "Page Sent To Buffer.");
    QVERIFY(!expected.isNull());
    constexpr QRgb kOther = 0x2060c0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QElapsedTimer age;
        const QList<ShownSign> before = SendToBufferSign(session, ref, expected, age);
        if (QTest::currentTestFailed())
            return;
        if (before.isEmpty() && age.elapsed() > kSureLifeMs)
            continue;
        QVERIFY2(before.size() == 1,
                 qPrintable("the sign is not on screen: " + DescribedSigns(session.ShownSigns())));
        const QRect place = before.first().rect;

        const ForeignWindow other(place.adjusted(-40, -30, 40, 30), kOther);
        QVERIFY2(other.Failed().isEmpty(), qPrintable("the other program's window: " + other.Failed()));
        const QImage seen = QGuiApplication::primaryScreen()
                                ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        const QList<ShownSign> signs = session.ShownSigns();
        // A look after the sign may have gone by itself tells nothing: the window would cover nothing.
        if (age.elapsed() > kSureLifeMs)
            continue;
        QImage covered(place.size(), QImage::Format_RGB32);
        covered.fill(kOther | 0xff000000u);
        if (DifferingShare(seen, covered) != 0.0) {
            QVERIFY(RealSession::SaveShot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                          "session_signs_over_another_window_screen.png"));
            QFAIL(
                qPrintable(QString("another program's window opened over the sign at %1: %2 % of the sign's "
                                   "place still shows the program; seen: %3")
                               .arg(At(place.topLeft()))
                               .arg(DifferingShare(seen, covered) * 100, 0, 'f', 1)
                               .arg(DescribedSigns(signs))));
        }
        QVERIFY2(SignsShowing(signs, expected).isEmpty(), qPrintable(DescribedSigns(signs)));
        return;
    }
    QFAIL("every try looked too late to find the sign before it went by itself");
}

// The main window dragged by its title bar with the pointer while the sign stands: with the button still
// held at the end of the way the sign is where the window is, beside its control, not alone at its old
// place; after the drop it stands there too.
void SessionSignsTest::theSignGoesAlongWhenItsWindowIsDragged() {
    OPEN_SESSION_BESIDE(session, ref, {});
    ShowPage(session, ref, TiStart::kSheetPwm);
    const QImage expected = SignPicture(ref, "SheetControl", "Page Sent To Buffer.");
    QVERIFY(!expected.isNull());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QElapsedTimer age;
        const QList<ShownSign> before = SendToBufferSign(session, ref, expected, age);
        if (QTest::currentTestFailed())
            return;
        if (before.isEmpty() && age.elapsed() > kSureLifeMs)
            continue;
        QVERIFY2(before.size() == 1,
                 qPrintable("the sign is not on screen: " + DescribedSigns(session.ShownSigns())));
        const QRect was = before.first().rect;

        // Towards the wider room on either axis, so that the window and the sign stay on the screen.
        const QRect window = session.WindowRect();
        const QPoint by(window.center().x() < screen.center().x() ? 160 : -160,
                        window.center().y() < screen.center().y() ? 120 : -120);
        QList<ShownSign> held;
        QPoint heldMoved;
        qint64 heldAt = -1;
        const std::optional<QPoint> moved = session.DragMainWindowByTitle(by, [&](const QPoint& soFar) {
            held = session.ShownSigns();
            heldMoved = soFar;
            heldAt = age.elapsed();
        });
        QVERIFY2(moved, qPrintable(session.LastProblem()));
        const QList<ShownSign> after = session.ShownSigns();
        const qint64 lookedAt = age.elapsed();
        QVERIFY2(heldAt >= 0, "the screen was not looked at while the button was held");
        if (heldAt > kSureLifeMs)
            continue;
        QVERIFY2(!heldMoved.isNull(), "the window did not move while the button was held");
        for (const ShownSign& sign : held)
            QVERIFY2(sign.rect != was,
                     qPrintable(QString("with the button held, the window moved by %1 and the "
                                        "sign stays at %2")
                                    .arg(At(heldMoved), At(was.topLeft()))));
        const QList<ShownSign> heldThere = SignsShowing(held, expected);
        QVERIFY2(heldThere.size() == 1 && heldThere.first().rect == was.translated(heldMoved),
                 qPrintable(
                     QString("with the button held, the window moved by %1: the sign is not at %2; seen: %3")
                         .arg(At(heldMoved), At(was.topLeft() + heldMoved), DescribedSigns(held))));

        if (after.isEmpty() && lookedAt > kSureLifeMs)
            continue;
        const QList<ShownSign> there = SignsShowing(after, expected);
        QVERIFY2(
            there.size() == 1 && there.first().rect == was.translated(*moved),
            qPrintable(
                QString("the window moved by %1: the sign is not at %2, moved from %3 as its window; "
                        "seen: %4")
                    .arg(At(*moved), At(was.topLeft() + *moved), At(was.topLeft()), DescribedSigns(after))));
        QVERIFY(RealSession::SaveShot(there.first().picture, "session_signs_dragged.png"));
        QVERIFY(RealSession::SaveShot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                      "session_signs_dragged_screen.png"));
        return;
    }
    QFAIL("every try looked too late to find the sign before it went by itself");
}

void SessionSignsTest::theSignStaysBelowItsControlWhenTheWindowIsResized_data() {
    QTest::addColumn<Qt::Corner>("corner");
    QTest::newRow("top-left") << Qt::TopLeftCorner;
    QTest::newRow("top-right") << Qt::TopRightCorner;
    QTest::newRow("bottom-left") << Qt::BottomLeftCorner;
    QTest::newRow("bottom-right") << Qt::BottomRightCorner;
}

namespace {
// Where the sign of the Output PWM page's Write To Buffer belongs on the screen when the program's
// client area lies at `window`: right below the button, as the reference of that size lays it out.
QPoint BelowWriteToBuffer(TiStart* ref, const QRect& window) {
    ref->resize(window.size());
    QCoreApplication::processEvents();
    auto* control = ref->Ctl<QWidget>("btn_pwm_write_2_buffer");
    return window.topLeft() + control->mapTo(ref, QPoint(0, control->height()));
}
} // namespace

// The main window resized by a corner of its frame with the pointer while the sign of the Output PWM
// page's Write To Buffer stands, enlarged and then made small again: with the button still held at the
// end of the way and after it came up, the sign stands right below the button at the button's new place.
void SessionSignsTest::theSignStaysBelowItsControlWhenTheWindowIsResized() {
    QFETCH(Qt::Corner, corner);
    const QString tag = "session_signs_resized_" + QString(QTest::currentDataTag()).replace('-', '_');
    OPEN_SESSION_BESIDE(session, ref, {});
    ShowPage(session, ref, TiStart::kSheetPwm);
    const QString centred = CentreMainWindow(session);
    QVERIFY2(centred.isEmpty(), qPrintable(centred));
    const QString text = "Waveform Written To Buffer.";
    const QImage expected = SignPicture(ref, "btn_pwm_write_2_buffer", text);
    QVERIFY(!expected.isNull());
    const bool left = corner == Qt::TopLeftCorner || corner == Qt::BottomLeftCorner;
    const bool top = corner == Qt::TopLeftCorner || corner == Qt::TopRightCorner;
    // Outwards by this much, then back.
    const QPoint outwards(left ? -120 : 120, top ? -80 : 80);
    const auto check = [&](const QList<ShownSign>& signs, const QRect& window, const QString& when) {
        const QPoint below = BelowWriteToBuffer(ref, window);
        const QList<ShownSign> there = SignsShowing(signs, expected);
        return there.size() == 1 && there.first().rect.topLeft() == below
                   ? QString()
                   : QString("%1, the window at %2 %3 x %4: the sign is not right below its control at %5; "
                             "seen: %6")
                         .arg(when, At(window.topLeft()))
                         .arg(window.width())
                         .arg(window.height())
                         .arg(At(below), DescribedSigns(signs));
    };
    for (const QPoint& by : {outwards, -outwards}) {
        const QString way = QString("resized by %1 at its %2 corner").arg(At(by), QTest::currentDataTag());
        bool looked = false;
        for (int attempt = 1; attempt <= 3 && !looked; ++attempt) {
            const QSize was = session.WindowRect().size();
            // The clicks are placed by the reference at the size the try before left the window.
            ref->resize(was);
            QCoreApplication::processEvents();
            // Each write wants the waveform refreshed before it.
            CLICK(session, ref, "btn_pwm_refresh");
            const int mark = session.LogCount();
            CLICK(session, ref, "btn_pwm_write_2_buffer");
            QVERIFY2(QTest::qWaitFor([&] { return session.LogSeenSince(mark, text); }, ScaledTimeout(30000)),
                     qPrintable("no \"" + text + "\" logged\n" + session.LastLog(12).join('\n')));
            QElapsedTimer age;
            age.start();
            QList<ShownSign> held;
            QRect heldWindow;
            qint64 heldAt = -1;
            const std::optional<QRect> resized =
                session.ResizeMainWindowByCorner(corner, by, [&](const QRect& window) {
                    held = session.ShownSigns();
                    heldWindow = window;
                    heldAt = age.elapsed();
                });
            QVERIFY2(resized, qPrintable(session.LastProblem()));
            const QList<ShownSign> after = session.ShownSigns();
            const qint64 lookedAt = age.elapsed();
            QVERIFY2(resized->size() != was, "the window kept its size");
            QVERIFY2(heldAt >= 0, "the screen was not looked at while the button was held");
            // Looked at too late, the next try starts from the size this one left.
            if (heldAt > kSureLifeMs || (after.isEmpty() && lookedAt > kSureLifeMs))
                continue;
            looked = true;
            const QString whileHeld = check(held, heldWindow, way + ", the button held");
            QVERIFY2(whileHeld.isEmpty(), qPrintable(whileHeld));
            const QString dropped = check(after, *resized, way);
            QVERIFY2(dropped.isEmpty(), qPrintable(dropped));
            QVERIFY(RealSession::SaveShot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                          tag + (by == outwards ? "_enlarged.png" : "_made_small.png")));
        }
        QVERIFY2(looked, "every try looked too late to find the sign before it went by itself");
    }
}

REAL_SESSION_MAIN(SessionSignsTest)
#include "tst_session_signs.moc"
