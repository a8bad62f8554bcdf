#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "sign_pictures_gui.h"
#include "told_steps.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTest>

// The built program in a desktop with a window manager, driven by mouse and keys, with the emulated
// adapter answering status 2 to one step of an action: the user sees which step failed, where the action
// tells its end, and no success text, on the full and the Lite adapter. Each function arms its fault in
// the program's emulator before the start and runs one action.
class SessionFailedStepsTest : public QObject {
    Q_OBJECT
private slots:
    void sendAllToBufferWithTheFixedValuesFailing_data();
    void sendAllToBufferWithTheFixedValuesFailing();
};

namespace {
// Register 0x67 of the demo chip holds a field that only the fixed HIDDEN and VISIBLE values write.
const QString kFixedValueWriteFails = "RegWrite8 67";

// The page menu opened on a page's tab, its item chosen by the keys (Down steps onto the first).
void PageMenuItem(RealSession& session, TiStart* ref, int sheet, int item) {
    QVERIFY2(session.RightClickAt(SheetTabCentre(ref, sheet)), qPrintable(session.LastProblem()));
    QStringList keys;
    for (int n = 0; n < item; ++n)
        keys << "Down";
    QVERIFY(session.Keys(keys << "Return"));
}

// Read IC Info in the program, whose own writes of the fixed values meet the fault on the full adapter
// (its warning names them; the Lite adapter writes them in one IC Buffer block), then in the reference.
void ReadIcInfoWithTheFault(RealSession& session, TiStart* ref, bool lite) {
    CLICK(session, ref, "btn_read_ic_info");
    QVERIFY2(session.WaitLog("Total Read IC time(ms)=", 60000), qPrintable(session.LastLog(12).join('\n')));
    if (!lite)
        QVERIFY2(session.AnswerBox("Warning", 30000), qPrintable(session.LastLog(12).join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
    QTest::mouseClick(ref->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ref->SheetControl->isTabVisible(TiStart::kSheetSpeed), ScaledTimeout(30000));
    ref->resize(session.WindowRect().size());
    QCoreApplication::processEvents();
}
} // namespace

void SessionFailedStepsTest::sendAllToBufferWithTheFixedValuesFailing_data() {
    QTest::addColumn<bool>("lite");
    QTest::newRow("full") << false;
    QTest::newRow("lite") << true;
}

// Send All To Buffer goes on after the fixed values' write failed and sends every page: the sign below
// the page tabs names the failed step, "All Pages Sent To Buffer." is never shown, and no box comes.
void SessionFailedStepsTest::sendAllToBufferWithTheFixedValuesFailing() {
    QFETCH(bool, lite);
    OPEN_SESSION_BESIDE(session, ref,
                        {.lite = lite,
                         .readIcInfo = false,
                         .environment = {{QString(), "KESTRUM_EMULATOR_FAILS", kFixedValueWriteFails}}});
    ReadIcInfoWithTheFault(session, ref, lite);
    if (QTest::currentTestFailed())
        return;

    const QString failed = ToldStep("SendHiddenVisibleDefaults(255)");
    const QImage expected = SignPicture(ref, "SheetControl", failed);
    QVERIFY(!expected.isNull());
    // A sign goes by itself a few seconds after it came: a try whose first look came later than this
    // after the log line tells nothing on a loaded machine, and the action runs again.
    constexpr int kSureLifeMs = 3000;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const int mark = session.LogCount();
        PageMenuItem(session, ref, ref->SheetControl->currentIndex(), 3);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(QTest::qWaitFor([&] { return session.LogSeenSince(mark, failed); }, ScaledTimeout(60000)),
                 qPrintable(session.LogSince(mark).join('\n')));
        QElapsedTimer age;
        age.start();
        // The sign goes up with its log line and is painted a moment later.
        QList<ShownSign> signs;
        const qint64 firstLook = age.elapsed();
        do {
            signs = session.ShownSigns();
            if (!SignsShowing(signs, expected).isEmpty())
                break;
            QTest::qWait(50);
        } while (age.elapsed() <= kSureLifeMs);
        const QList<ShownSign> showing = SignsShowing(signs, expected);
        if (showing.isEmpty() && firstLook > kSureLifeMs)
            continue;
        QVERIFY2(session.NoBoxShown(), "a box after Send All To Buffer");
        QVERIFY2(
            showing.size() == 1,
            qPrintable(
                QString("\"%1\" is not the sign on screen; shown: %2").arg(failed, DescribedSigns(signs))));
        QVERIFY(SignsShowing(signs, SignPicture(ref, "SheetControl", "All Pages Sent To Buffer.")).isEmpty());
        QVERIFY2(!session.LogSeenSince(mark, "All Pages Sent To Buffer."),
                 qPrintable(session.LogSince(mark).join('\n')));
        QVERIFY(RealSession::SaveShot(
            showing.first().picture,
            QString("session_failed_steps_send_all_%1.png").arg(lite ? "lite" : "full")));
        return;
    }
    QFAIL("every try looked too late to find the sign before it went by itself");
}

REAL_SESSION_MAIN(SessionFailedStepsTest)
#include "tst_session_failed_steps.moc"
