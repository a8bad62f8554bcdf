#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "tuning/real_monitor_form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// The built program in a desktop with a window manager: the monitor's duty A sends 70 %, then a typed 150
// is refused with its box. However the user closes the box (Return held down until the box has gone,
// the keypad's Enter, Space, Escape, a click on its button), nothing more reaches the motor, and duty A
// shows the 70 % the motor keeps. Return and Enter close the box on their press, and duty A acts on a
// key's release: the release must not reach the edit as a key typed there.
class SessionDutyKeysTest : public QObject {
    Q_OBJECT
private slots:
    void closingTheRefusalSendsNothing_data();
    void closingTheRefusalSendsNothing();
};

namespace {
constexpr char kBoxTitle[] = "Stop";
constexpr char kRefusal[] = "Input Format Is Invalid!(0.0~100.0)";
// The chip's input-duty register write: F7 03 00 80 08 00 12 00 00 04 00 00, the duty low byte first.
constexpr char kDutyWrite[] = " F7 03 00 80 08 00 12 00 00 04 00 00 ";

QStringList RecordedCommands(const QString& path) {
    QFile record(path);
    if (!record.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(record.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The 10-bit duty codes written to the input-duty register, in order.
QList<int> DutyCodes(const QStringList& commands) {
    QList<int> codes;
    for (const QString& line : commands) {
        if (!line.contains(kDutyWrite))
            continue;
        const int out = line.indexOf("out [");
        const QStringList bytes = line.mid(out + 5, 5).split(' ');
        if (out < 0 || bytes.size() != 2)
            return {-1};
        codes << ((bytes[1].toInt(nullptr, 16) & 0x03) << 8 | bytes[0].toInt(nullptr, 16));
    }
    return codes;
}

// The refusal box's OK button, placed in a box built here as the program builds it, with the same fonts.
QPoint OkButtonCentre(QSize& boxSize) {
    QMessageBox box(QMessageBox::Critical, kBoxTitle, kRefusal, QMessageBox::NoButton);
    QAbstractButton* ok = box.addButton(QMessageBox::Ok);
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    boxSize = box.size();
    const QPoint centre = ok->mapTo(&box, ok->rect().center());
    box.hide();
    return centre;
}

// What an edit holds, copied to the clipboard by the user's keys after the click that `focus` makes.
template <typename Click> std::optional<QString> CopiedText(RealSession& session, Click focus) {
    QClipboard* clipboard = QApplication::clipboard();
    // The selection changes hands between two X clients; a copy that did not reach this one is made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        clipboard->setText("-");
        // The sentinel's ownership reaches the X server before the program's copy, or it would follow
        // the copy and hide it.
        QGuiApplication::sync();
        if (!focus() || !session.Keys({"ctrl+a", "ctrl+c"}))
            return std::nullopt;
        if (QTest::qWaitFor([clipboard] { return clipboard->text() != "-"; }, ScaledTimeout(5000)))
            return clipboard->text();
    }
    return std::nullopt;
}

// What the program's duty A edit holds.
std::optional<QString> DutyAText(RealSession& session, const QPoint& dutyA) {
    return CopiedText(session, [&] { return session.ClickInWindowNamed("Speed Monitor", dutyA); });
}

// No message box of the program is on screen once it is idle (the monitor is a window of its own, which
// the harness's own look for boxes counts).
bool NoMessageBox(RealSession& session) {
    if (!session.WaitIdle().isEmpty())
        return false;
    for (const char* title : {"Stop", "Warning", "Error", "Information"})
        if (!session.ShownWindowNamed(title).isEmpty())
            return false;
    return true;
}

// The duty typed into duty A in full, and Enter.
bool TypeDutyA(RealSession& session, const QPoint& dutyA, const QString& duty) {
    return session.ClickInWindowNamed("Speed Monitor", dutyA) && session.Keys({"ctrl+a", "BackSpace"}) &&
           session.Type(duty) && session.Keys({"Return"});
}
// The last duty code written to the input-duty register; -1 before any.
int LastDutyCode(const QString& recordPath) {
    const QList<int> codes = DutyCodes(RecordedCommands(recordPath));
    return codes.isEmpty() ? -1 : codes.last();
}

// The Motion Control page shown and the Speed Monitor opened by the user's clicks; where duty A lies in the
// monitor, placed by the reference's own monitor, shown but never mapped. Fails the test function when not.
void OpenMonitorOnMotionPage(RealSession& session, TiStart* ref, QPoint& dutyA) {
    QTRY_VERIFY_WITH_TIMEOUT(ref->SheetControl->isTabVisible(TiStart::kSheetMotion), ScaledTimeout(30000));
    QVERIFY(session.ClickAt(SheetTabCentre(ref, TiStart::kSheetMotion)));
    ref->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
    QCoreApplication::processEvents();
    CLICK(session, ref, "btn_real_time_monitor");
    QVERIFY2(!session.GrabWindowNamed("Speed Monitor", 20000).isNull(), "the monitor window opens");
    QWidget* refMonitor = OpenRealMonitorWindow();
    QVERIFY(refMonitor);
    refMonitor->setAttribute(Qt::WA_DontShowOnScreen);
    refMonitor->show();
    QCoreApplication::processEvents();
    const std::optional<QPoint> at = ControlCentre(refMonitor, "edit_cmd_a_duty");
    QVERIFY(at);
    dutyA = *at;
}
} // namespace

void SessionDutyKeysTest::closingTheRefusalSendsNothing_data() {
    QTest::addColumn<bool>("lite");
    QTest::addColumn<QString>("close");
    for (const bool lite : {false, true})
        for (const char* close : {"Return held", "KP_Enter", "space", "Escape", "mouse"})
            QTest::addRow("%s, %s", lite ? "emulator-lite" : "emulator", close) << lite << QString(close);
}

void SessionDutyKeysTest::closingTheRefusalSendsNothing() {
    QFETCH(bool, lite);
    QFETCH(QString, close);
    QTemporaryDir recordDir;
    QVERIFY(recordDir.isValid());
    const QString recordPath = recordDir.filePath("commands.txt");
    OPEN_SESSION_BESIDE(session, ref,
                        {.lite = lite, .environment = {{QString(), "KESTRUM_EMULATOR_RECORD", recordPath}}});
    QPoint dutyA;
    OpenMonitorOnMotionPage(session, ref, dutyA);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(TypeDutyA(session, dutyA, "70"));
    // trunc(1023 * 0.7)
    const auto lastCode = [&recordPath] { return LastDutyCode(recordPath); };
    QTRY_VERIFY2_WITH_TIMEOUT(lastCode() == 716, "the motor takes 70 %", ScaledTimeout(20000));
    QVERIFY2(NoMessageBox(session), qPrintable(session.LastLog(8).join('\n')));

    const qsizetype mark = RecordedCommands(recordPath).size();
    QVERIFY(TypeDutyA(session, dutyA, "150"));
    if (close == "Return held") {
        // Down on the box, which closes at once; up only once it has gone, over the edit behind it.
        QVERIFY2(session.KeyDownInWindowNamed(kBoxTitle, 20000, "Return"), "the refusal box shows");
        const bool gone = QTest::qWaitFor([&] { return session.ShownWindowNamed(kBoxTitle).isEmpty(); },
                                          ScaledTimeout(10000));
        QVERIFY(session.KeyUp("Return"));
        QVERIFY2(gone, "Return closes the box on its press");
    } else if (close == "mouse") {
        QSize boxSize;
        const QPoint ok = OkButtonCentre(boxSize);
        QTRY_VERIFY2_WITH_TIMEOUT(!session.ShownWindowNamed(kBoxTitle).isEmpty(), "the refusal box shows",
                                  ScaledTimeout(20000));
        QCOMPARE(session.WindowSizeNamed(kBoxTitle), boxSize);
        QVERIFY2(session.ClickInWindowNamed(kBoxTitle, ok), qPrintable(session.LastProblem()));
    } else {
        QVERIFY2(session.AnswerBox(kBoxTitle, 20000, close), "the refusal box shows");
    }
    QTRY_VERIFY2_WITH_TIMEOUT(NoMessageBox(session), "the box closes", ScaledTimeout(10000));

    const QStringList after = RecordedCommands(recordPath).mid(mark);
    QVERIFY2(after.isEmpty(), qPrintable("sent after the refusal:\n" + after.join('\n')));
    QCOMPARE(DutyAText(session, dutyA), std::optional<QString>("70"));
    QVERIFY(NoMessageBox(session));
    QVERIFY(RecordedCommands(recordPath).mid(mark).isEmpty());
}

REAL_SESSION_MAIN(SessionDutyKeysTest)
#include "tst_session_duty_keys.moc"
