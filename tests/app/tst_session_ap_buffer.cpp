#include "app/main_window_form.h"
#include "base/main_frame_ui.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "session_window_gui.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

// The built program in a desktop with a window manager, driven by mouse and keys: with AP_BUFFER_CHECK 1
// in its INI, a right click on the IC OTP page's tab opens the page menu, and its last item, "Ap Buffer
// Check", opens the IC buffer viewer "iBuffer". At a display scale of 1, 1.5 and 2, on the full and the
// Lite adapter, the viewer with its title bar lies on the screen (at a scale of 2 its designed height does
// not fit, so its grid gets shorter and scrolls).
class SessionApBufferTest : public QObject {
    Q_OBJECT
private slots:
    void pageMenuOpensTheViewer_data();
    void pageMenuOpensTheViewer();
};

namespace {
constexpr QSize kScreen(1600, 1000);
} // namespace

void SessionApBufferTest::pageMenuOpensTheViewer_data() {
    QTest::addColumn<bool>("lite");
    QTest::addColumn<double>("scale");
    QTest::newRow("full 1") << false << 1.0;
    QTest::newRow("lite 1.5") << true << 1.5;
    QTest::newRow("full 2") << false << 2.0;
    QTest::newRow("lite 2") << true << 2.0;
}

void SessionApBufferTest::pageMenuOpensTheViewer() {
    QFETCH(bool, lite);
    QFETCH(double, scale);
    const QString tag = QString("session_ap_buffer_%1_%2").arg(lite ? "lite" : "full").arg(scale * 10);
    // At a scale of 1 the chip is read first, so that the viewer lists the model's addresses.
    OPEN_SESSION_BESIDE(session, ref,
                        {.lite = lite,
                         .readIcInfo = scale == 1.0,
                         .scale = scale,
                         .ini = {{"MISC", "AP_BUFFER_CHECK", "1"}}});
    // The reference lays out its canvas as the program does: the design size, scrolled in the program.
    ref->resize(DesignWindowSize());
    QCoreApplication::processEvents();
    auto* menu = ref->findChild<QMenu*>("sheet_popup");
    QVERIFY(menu);
    QStringList items;
    for (const QAction* action : menu->actions())
        items << action->text();
    QCOMPARE(items,
             (QStringList{"Refresh Status", "Send To Buffer", "Send All To Buffer", "Ap Buffer Check"}));

    // The menu at the pointer, then its fourth item by the keys.
    QVERIFY2(session.RightClickAt(ScaledPoint(SheetTabCentre(ref, TiStart::kSheetOtp), scale)),
             qPrintable(session.LastProblem()));
    QVERIFY(session.Keys({"Down", "Down", "Down", "Down", "Return"}));
    const QImage viewer = session.GrabWindowNamed("iBuffer", 20000);
    QVERIFY2(!viewer.isNull(), qPrintable("the viewer opens; " + session.LastLog(8).join('\n')));
    QVERIFY(RealSession::SaveShot(viewer, tag + ".png"));
    QVERIFY2(ColourCount(viewer) > 2, "the viewer is painted");

    // The client area lies on the screen with room for a title bar above it.
    const QRect shown = session.WindowRectNamed("iBuffer");
    const QString where =
        QString("viewer at %1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height());
    QVERIFY2(shown.left() >= 0 && shown.top() >= 20 && shown.right() < kScreen.width() &&
                 shown.bottom() < kScreen.height(),
             qPrintable(where));
}

REAL_SESSION_MAIN(SessionApBufferTest)
#include "tst_session_ap_buffer.moc"
