#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "demo_production_set.h"
#include "real_session_gui.h"
#include "session_gui.h"

#include <QApplication>
#include <QTest>

// The built program in production mode (switched on in the session's INI), in a desktop with a window
// manager, driven by mouse and keys: a production set loaded through the file dialog, then burned into
// the demo chip from the Production page. The burn's verdict comes as its log line; no box may come, and
// the window must show its current state after each step.
class SessionProductionTest : public QObject {
    Q_OBJECT
private slots:
    void setLoadedAndBurned();
};

void SessionProductionTest::setLoadedAndBurned() {
    OPEN_SESSION_BESIDE(session, ref,
                        {.readIcInfo = false,
                         .ini = {{"PRODUCTION", "PRODUCTION_MODE", "1"}},
                         .files = {{"session_production.Set", DemoProductionSetFile()}}});
    CHECK_CURRENT(session, "session_production_0_start");

    // The set through the open dialog: its identity fills the page and BURN is enabled, without a box.
    const QImage empty = session.Grab();
    CLICK(session, ref, "btn_mp_load_set");
    QVERIFY2(
        session.AnswerFileDialog("Load Setting File", 30000, session.HomePath() + "session_production.Set"),
        qPrintable(session.LastLog(12).join('\n')));
    QTRY_VERIFY2_WITH_TIMEOUT(DifferingShare(empty, session.Grab()) > 0.002, "the set's identity shows",
                              ScaledTimeout(20000));
    QTRY_VERIFY2_WITH_TIMEOUT(session.NoBoxShown(), qPrintable(session.LastLog(12).join('\n')),
                              ScaledTimeout(15000));
    CHECK_CURRENT(session, "session_production_1_set_loaded");
    // The reference holds no set: its BURN takes the state the program's took with the set loaded.
    ref->Ctl<QWidget>("btn_mp_burn")->setEnabled(true);

    // BURN: the production burn writes the set into the fresh chip and logs its verdict.
    const int mark = session.LogCount();
    CLICK(session, ref, "btn_mp_burn");
    QTRY_VERIFY2_WITH_TIMEOUT(session.LogSeenSince(mark, "Production Burn "),
                              qPrintable(session.LastLog(12).join('\n')), ScaledTimeout(60000));
    QVERIFY2(session.LogSeenSince(mark, "Production Burn PASS"), qPrintable(session.LastLog(20).join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
    CHECK_CURRENT(session, "session_production_2_burned");
}

REAL_SESSION_MAIN(SessionProductionTest)
#include "tst_session_production.moc"
