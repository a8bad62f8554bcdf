#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTest>

// The built program in a desktop with a window manager, driven by mouse and keys: the IC Buffer burned
// into the OTP with its confirmation, the IC Buffer saved as a setting file and loaded back through the
// file dialogs, and the loaded file burned into the OTP. Each box is told apart by its title and by its
// size, which its text decides; its body must be painted, and the window must show its current state.
class SessionBurnTest : public QObject {
    Q_OBJECT
private slots:
    void burnsTheChipAndRoundTripsASettingFile();
};

namespace {
QSize InformationBox(const QString& text) {
    return MessageBoxSize(QMessageBox::Information, "Information", text, QMessageBox::Ok);
}

QSize QuestionBox(const QString& text) {
    return MessageBoxSize(QMessageBox::Question, "Question", text, QMessageBox::Yes | QMessageBox::No);
}
} // namespace

void SessionBurnTest::burnsTheChipAndRoundTripsASettingFile() {
    OPEN_SESSION_BESIDE(session, ref, {});

    // IC Buffer -> IC OTP: the burn asks first, then reports the good burn of the fresh demo chip.
    CHOOSE(session, ref, "rdo_from_buffer");
    CHOOSE(session, ref, "rdo_to_otp");
    CLICK(session, ref, "btn_burn");
    const QImage question = session.GrabWindowNamed("Question", 30000);
    QVERIFY2(!question.isNull(), qPrintable(session.LastLog(12).join('\n')));
    QCOMPARE(session.WindowSizeNamed("Question"), QuestionBox("Are You Sure To Burn OTP?"));
    QVERIFY2(ColourCount(question) > 8, "the question's body is painted");
    QVERIFY(session.AnswerBox("Question", 10000, "alt+y"));
    const QImage burned = session.GrabWindowNamed("Information", 90000);
    QVERIFY2(!burned.isNull(), qPrintable(session.LastLog(12).join('\n')));
    QVERIFY(RealSession::SaveShot(burned, "session_burn_1_ic_buffer_to_otp_box.png"));
    QCOMPARE(session.WindowSizeNamed("Information"), InformationBox("Burn To OTP Complete!"));
    QVERIFY2(ColourCount(burned) > 8, "the result box's body is painted");
    QVERIFY(session.AnswerBox("Information", 10000));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
    CHECK_CURRENT(session, "session_burn_1_ic_buffer_to_otp");

    // IC Buffer -> File through the save dialog: the file is written where the path typed says.
    const QString setFile = session.HomePath() + "session_round_trip.Set";
    CHOOSE(session, ref, "rdo_to_file");
    CLICK(session, ref, "btn_burn");
    QVERIFY2(session.AnswerFileDialog("Save File", 30000, setFile),
             qPrintable(session.LastLog(12).join('\n')));
    QVERIFY2(session.GrabWindowNamed("Information", 30000).width() > 0,
             qPrintable(session.LastLog(12).join('\n')));
    QCOMPARE(session.WindowSizeNamed("Information"), InformationBox("Burn To Setting File Complete!"));
    QVERIFY(session.AnswerBox("Information", 10000));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
    QVERIFY(QFile::exists(setFile));
    CHECK_CURRENT(session, "session_burn_2_saved_setting_file");

    // The file loaded back through the open dialog fills the File column without a box.
    const QImage beforeLoad = session.Grab();
    const int loadMark = session.LogCount();
    CLICK(session, ref, "btn_from_setting_file");
    QVERIFY2(session.AnswerFileDialog("Load Setting File", 30000, setFile),
             qPrintable(session.LastLog(12).join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(session.LogSeenSince(loadMark, "Start Loading Set"), ScaledTimeout(30000));
    QTRY_VERIFY2_WITH_TIMEOUT(session.NoBoxShown(), qPrintable(session.LastLog(12).join('\n')),
                              ScaledTimeout(30000));
    CHECK_CURRENT(session, "session_burn_3_loaded_setting_file");
    QVERIFY2(DifferingShare(beforeLoad, session.Grab()) > 0.0005, "the File column fills");

    // File -> IC OTP: the loaded file goes into the chip's second bank.
    CHOOSE(session, ref, "rdo_from_file");
    CHOOSE(session, ref, "rdo_to_otp");
    CLICK(session, ref, "btn_burn");
    QVERIFY2(session.AnswerBox("Question", 30000, "alt+y"), qPrintable(session.LastLog(12).join('\n')));
    const QImage fileBurned = session.GrabWindowNamed("Information", 90000);
    QVERIFY2(!fileBurned.isNull(), qPrintable(session.LastLog(12).join('\n')));
    QVERIFY(RealSession::SaveShot(fileBurned, "session_burn_4_file_to_otp_box.png"));
    QCOMPARE(session.WindowSizeNamed("Information"), InformationBox("Burn To OTP Complete!"));
    QVERIFY2(ColourCount(fileBurned) > 8, "the result box's body is painted");
    QVERIFY(session.AnswerBox("Information", 10000));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
    CHECK_CURRENT(session, "session_burn_4_file_to_otp");
}

REAL_SESSION_MAIN(SessionBurnTest)
#include "tst_session_burn.moc"
