#include "app/main_window_form.h"
#include "demo_production_set.h"
#include "real_session_gui.h"
#include "session_gui.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The built program in a desktop with a window manager, driven by mouse and keys, on the emulated adapter
// (full and Lite) whose tester board refuses every switch to 7.5 V (F8 0F 00 06 01 answers status 2).
// Burn IC Buffer -> OTP and the production BURN write nothing into the chip: the emulator's record of
// what reached it holds no OTP program pulse, and the user is told that nothing was written.
class SessionOtpSupplyTest : public QObject {
    Q_OBJECT
private slots:
    void burnToOtpWithoutTheSupply_data();
    void burnToOtpWithoutTheSupply();
    void productionBurnWithoutTheSupply_data();
    void productionBurnWithoutTheSupply();
};

namespace {
const char kSwitchRefused[] = "Switching the tester board to 7.5 V failed: nothing was written to the OTP. "
                              "Check the tester board, then try again.";

// What the record KESTRUM_EMULATOR_RECORD named shows ("0123 F7 ... in 4 → 2 [..] RegRead8"): the switches
// to 7.5 V the board refused, the ones it took, and the writes of the OTP data register (a program pulse
// each: byte 6 of the block is the register 0x02).
struct Reached {
    int switchesRefused = 0;
    int switchesTaken = 0;
    int otpPulses = 0;
};
Reached ReadRecord(const QString& path) {
    Reached reached;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return reached;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (words.size() < 17)
            continue;
        const QString block = words.mid(1, 12).join(' ');
        const QString status = words.at(16);
        if (block == "F8 0F 00 06 01 00 00 00 00 00 00 00")
            ++(status == "0" ? reached.switchesTaken : reached.switchesRefused);
        if (words.last() == "RegWrite8" && words.at(7) == "02" && status == "0")
            ++reached.otpPulses;
    }
    return reached;
}

void AddPersonaRows() {
    QTest::addColumn<bool>("lite");
    QTest::newRow("full") << false;
    QTest::newRow("lite") << true;
}
} // namespace

void SessionOtpSupplyTest::burnToOtpWithoutTheSupply_data() {
    AddPersonaRows();
}

// The burn stops before its question and its first pulse: a warning box says the switch failed and
// nothing was written; no completion box.
void SessionOtpSupplyTest::burnToOtpWithoutTheSupply() {
    QFETCH(bool, lite);
    QTemporaryDir recordDir;
    QVERIFY(recordDir.isValid());
    const QString record = recordDir.filePath("commands.txt");
    OPEN_SESSION_BESIDE(session, ref,
                        {.lite = lite,
                         .environment = {{QString(), "KESTRUM_EMULATOR_FAILS", "Supply 01"},
                                         {QString(), "KESTRUM_EMULATOR_RECORD", record}}});
    CHOOSE(session, ref, "rdo_from_buffer");
    CHOOSE(session, ref, "rdo_to_otp");
    session.WatchShownWindows();
    const int mark = session.LogCount();
    CLICK(session, ref, "btn_burn");
    QVERIFY2(session.WaitLog(QString("Burn FAIL, Buffer To OTP: ") + kSwitchRefused, 60000),
             qPrintable(session.LogSince(mark).join('\n')));
    const QImage warning = session.GrabWindowNamed("Warning", 30000);
    QVERIFY2(!warning.isNull(), qPrintable(session.WindowsShownSinceWatch().join(", ")));
    QCOMPARE(session.WindowSizeNamed("Warning"),
             MessageBoxSize(QMessageBox::Warning, "Warning", kSwitchRefused, QMessageBox::Ok));
    QVERIFY(session.AnswerBox("Warning", 10000));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
    QVERIFY2(!session.WindowsShownSinceWatch().contains("Information"),
             qPrintable(session.WindowsShownSinceWatch().join(", ")));

    const Reached reached = ReadRecord(record);
    QCOMPARE(reached.switchesTaken, 0);
    QVERIFY2(reached.switchesRefused >= 2, "the refused switch was sent again");
    QCOMPARE(reached.otpPulses, 0);
}

void SessionOtpSupplyTest::productionBurnWithoutTheSupply_data() {
    AddPersonaRows();
}

// The production BURN stops before its first pulse and its verdict names the supply; no box.
void SessionOtpSupplyTest::productionBurnWithoutTheSupply() {
    QFETCH(bool, lite);
    QTemporaryDir recordDir;
    QVERIFY(recordDir.isValid());
    const QString record = recordDir.filePath("commands.txt");
    OPEN_SESSION_BESIDE(session, ref,
                        {.lite = lite,
                         .readIcInfo = false,
                         .ini = {{"PRODUCTION", "PRODUCTION_MODE", "1"}},
                         .files = {{"session_production.Set", DemoProductionSetFile()}},
                         .environment = {{QString(), "KESTRUM_EMULATOR_FAILS", "Supply 01"},
                                         {QString(), "KESTRUM_EMULATOR_RECORD", record}}});
    CLICK(session, ref, "btn_mp_load_set");
    QVERIFY2(
        session.AnswerFileDialog("Load Setting File", 30000, session.HomePath() + "session_production.Set"),
        qPrintable(session.LastLog(12).join('\n')));
    QTRY_VERIFY2_WITH_TIMEOUT(session.NoBoxShown(), qPrintable(session.LastLog(12).join('\n')),
                              ScaledTimeout(15000));
    ref->Ctl<QWidget>("btn_mp_burn")->setEnabled(true);
    const int mark = session.LogCount();
    CLICK(session, ref, "btn_mp_burn");
    QTRY_VERIFY2_WITH_TIMEOUT(session.LogSeenSince(mark, "Production Burn "),
                              qPrintable(session.LastLog(12).join('\n')), ScaledTimeout(60000));
    // What reached the chip first: no pulse, whatever the verdict says.
    const Reached reached = ReadRecord(record);
    QCOMPARE(reached.switchesTaken, 0);
    QVERIFY2(reached.switchesRefused >= 2, "the refused switch was sent again");
    QCOMPARE(reached.otpPulses, 0);
    QVERIFY2(session.LogSeenSince(mark,
                                  "Production Burn FAIL, Step=5, Failed Steps=7.5 V supply: FAIL, 7.5 V "
                                  "supply: nothing was burned; check the adapter and the tester board, "
                                  "then burn it again."),
             qPrintable(session.LogSince(mark).join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
}

REAL_SESSION_MAIN(SessionOtpSupplyTest)
#include "tst_session_otp_supply.moc"
