#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTest>

// The built program in a desktop with a window manager, driven by mouse: the pages the demo INI keeps
// off, switched on in the session's own home. On the full adapter the Register Access page reads the
// rows of its page file from the chip; on the Lite adapter the Self Test and Flash Tool pages show.
// After each step the window must show its current state, with no box.
class SessionToolsTest : public QObject {
    Q_OBJECT
private slots:
    void registerAccessReadsThePageRows();
    void liteAdapterShowsSelfTestAndFlashPages();
};

namespace {
QByteArray PageFile() {
    QByteArray bytes = "[Session]\r\n";
    for (int r = 0; r < 8; ++r)
        bytes += QString("   R%1,8008_00%2,1[7:0]h\r\n").arg(r).arg(0x40 + r, 2, 16, QChar('0')).toLatin1();
    return bytes;
}

// A page chosen by its tab in the program and in the reference.
void ShowSheet(RealSession& session, TiStart* ref, int sheet, const QString& shot) {
    QVERIFY2(ref->SheetControl->isTabVisible(sheet), qPrintable(shot));
    const QImage before = session.Grab();
    SHOW_PAGE(session, ref, sheet);
    QTRY_VERIFY2_WITH_TIMEOUT(DifferingShare(before, session.Grab()) > 0.05, qPrintable(shot),
                              ScaledTimeout(10000));
    QVERIFY(session.NoBoxShown());
    CHECK_CURRENT(session, shot);
}
} // namespace

void SessionToolsTest::registerAccessReadsThePageRows() {
    OPEN_SESSION_BESIDE(
        session, ref,
        {.ini = {{"SHEET", "TAB_REGISTER_ACCESS_ENABLE", "1"}}, .files = {{"DEF_PG.TXT", PageFile()}}});

    ShowSheet(session, ref, TiStart::kSheetRegister, "session_tools_1_register_access");
    if (QTest::currentTestFailed())
        return;
    // Read All fills the Read column of the page's rows from the chip.
    const QImage before = session.Grab();
    CLICK(session, ref, "btn_read_all");
    QTRY_VERIFY2_WITH_TIMEOUT(DifferingShare(before, session.Grab()) > 0.0005, "the Read column fills",
                              ScaledTimeout(20000));
    QVERIFY(session.NoBoxShown());
    CHECK_CURRENT(session, "session_tools_2_register_read_all");
}

void SessionToolsTest::liteAdapterShowsSelfTestAndFlashPages() {
    OPEN_SESSION_BESIDE(
        session, ref,
        {.lite = true,
         .ini = {{"SHEET", "TAB_SELFTEST_ENABLE", "1"}, {"SHEET", "TAB_FLASH_BIN_ENABLE", "1"}}});

    ShowSheet(session, ref, TiStart::kSheetSelftest, "session_tools_3_lite_self_test");
    if (QTest::currentTestFailed())
        return;
    ShowSheet(session, ref, TiStart::kSheetFlash, "session_tools_4_lite_flash_tool");
}

REAL_SESSION_MAIN(SessionToolsTest)
#include "tst_session_tools.moc"
