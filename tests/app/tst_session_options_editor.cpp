#include "app/main_window_form.h"
#include "config/options_editor_form.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "session_window_gui.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <optional>

// The built program on a 1600 x 1000 screen at display scales 1, 1.5 and 2: the options editor opened as
// a user opens it (Ctrl+Alt with a key on Clear All shows the options button, then the password) lies on
// the screen with its title bar, its controls scroll where the screen is smaller than the editor, and its
// Close button, scrolled into view, closes it.
class SessionOptionsEditorTest : public QObject {
    Q_OBJECT
private slots:
    void editorFitsTheScreenAndCloses_data();
    void editorFitsTheScreenAndCloses();
};

namespace {
constexpr QSize kScreen(1600, 1000);
const QString kTitle = "Initialize Kestrum Parameters";
const QString kPassword = "kestrum-demo";

// Clicks into the trough of one of the editor's scroll bars, near its far end, until the picture stops
// changing: the controls are then scrolled to that end.
void ScrollToEnd(RealSession& session, const QPoint& trough) {
    for (int click = 0; click < 12; ++click) {
        const QImage shown = session.GrabWindowNamed(kTitle, 5000);
        QVERIFY(session.ClickInWindowNamed(kTitle, trough));
        const bool moved = QTest::qWaitFor(
            [&] { return DifferingShare(shown, session.GrabWindowNamed(kTitle, 5000)) > 0.005; },
            ScaledTimeout(2000));
        if (!moved)
            return;
    }
}
} // namespace

void SessionOptionsEditorTest::editorFitsTheScreenAndCloses_data() {
    QTest::addColumn<double>("scale");
    QTest::newRow("1") << 1.0;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
}

void SessionOptionsEditorTest::editorFitsTheScreenAndCloses() {
    QFETCH(double, scale);
    const QString tag = QString("session_options_editor_%1").arg(scale * 100);
    OPEN_SESSION_BESIDE(session, ref, {.readIcInfo = false, .scale = scale});
    ref->resize(DesignWindowSize());
    QCoreApplication::processEvents();

    // The gesture: Clear All held down by the mouse (which gives it the focus) takes Ctrl+Alt+A, and the
    // pointer leaves it before the button comes up, so that it does not clear. The reference follows.
    const std::optional<QPoint> clear = ControlCentre(ref, "btn_clear");
    QVERIFY(clear);
    QVERIFY2(session.HoverAt(ScaledPoint(*clear, scale)), qPrintable(session.LastProblem()));
    QVERIFY(RunHelperProgram("xdotool", {"mousedown", "1"}));
    // Not through Keys: its clearing of the held modifiers would let the mouse button up as well.
    QVERIFY2(session.WaitIdle().isEmpty(), "idle with the button held");
    QVERIFY(RunHelperProgram("xdotool", {"key", "ctrl+alt+a"}));
    QVERIFY(RunHelperProgram(
        "xdotool", {"mousemove_relative", "--sync", "0", QString::number(int(60 * scale)), "mouseup", "1"}));
    QTest::keyClick(ref->Ctl<QWidget>("btn_clear"), Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(ControlUnclickable(ref, "btn_option").isEmpty());

    QVERIFY(ClickScaled(session, ref, "btn_option", scale));
    QTRY_VERIFY2_WITH_TIMEOUT(!session.ShownWindowNamed("Sercurity Check").isEmpty(), "the password is asked",
                              ScaledTimeout(20000));
    QVERIFY(session.Type(kPassword));
    QVERIFY(session.Keys({"Return"}));
    const QImage opened = session.GrabWindowNamed(kTitle, 20000);
    QVERIFY2(!opened.isNull(), "the editor opens");
    QVERIFY(RealSession::SaveShot(opened, tag + ".png"));

    // The client area with a title bar above it lies on the screen.
    const QRect editor = session.WindowRectNamed(kTitle);
    const QString where = QString("editor at %1,%2 %3x%4")
                              .arg(editor.x())
                              .arg(editor.y())
                              .arg(editor.width())
                              .arg(editor.height());
    QVERIFY2(editor.left() >= 0 && editor.top() >= 20 && editor.right() < kScreen.width() &&
                 editor.bottom() < kScreen.height(),
             qPrintable(where));

    // The editor's design, measured on an editor built here: where Close lies from its bottom-right corner.
    Tini_options design;
    const QSize content = design.size();
    const QPoint fromEnd = QPoint(content.width(), content.height()) -
                           design.btn_ini_close->mapTo(&design, design.btn_ini_close->rect().center());
    const QSize shown = editor.size();
    const int bar = int(ref->style()->pixelMetric(QStyle::PM_ScrollBarExtent) * scale);
    // A scroll bar for one direction takes room from the other, which may then need one too.
    bool across = false;
    bool down = false;
    for (int pass = 0; pass < 2; ++pass) {
        across = shown.width() - (down ? bar : 0) < int(content.width() * scale);
        down = shown.height() - (across ? bar : 0) < int(content.height() * scale);
    }
    if (down)
        ScrollToEnd(session,
                    {shown.width() - bar / 2, shown.height() - (across ? bar : 0) - int(30 * scale)});
    if (across)
        ScrollToEnd(session, {shown.width() - (down ? bar : 0) - int(30 * scale), shown.height() - bar / 2});
    if (QTest::currentTestFailed())
        return;
    const QPoint close(shown.width() - (down ? bar : 0) - int(fromEnd.x() * scale),
                       shown.height() - (across ? bar : 0) - int(fromEnd.y() * scale));
    QVERIFY(RealSession::SaveShot(session.GrabWindowNamed(kTitle, 5000), tag + "_scrolled.png"));
    QVERIFY2(session.ClickInWindowNamed(kTitle, close), qPrintable(session.LastProblem()));
    QTRY_VERIFY2_WITH_TIMEOUT(session.ShownWindowNamed(kTitle).isEmpty(), "Close closes the editor",
                              ScaledTimeout(20000));
    QVERIFY(session.NoBoxShown());
    CHECK_CURRENT(session, tag + "_closed");
}

REAL_SESSION_MAIN(SessionOptionsEditorTest)
#include "tst_session_options_editor.moc"
