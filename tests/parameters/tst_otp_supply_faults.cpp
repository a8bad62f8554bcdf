#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/element_records.h"
#include "demo_production_set.h"
#include "device/vendor_commands.h"
#include "emulator/quadrel_emulator.h"
#include "going_on_dialogs.h"
#include "identification_fixture.h"
#include "main_window_controls_gui.h"
#include "otp_write_window_gui.h"
#include "parameters/comm_trim.h"
#include "parameters/ic_info.h"
#include "told_steps.h"

#include <QAbstractButton>
#include <QFile>
#include <QTest>
#include <QTextEdit>

// Every OTP write of the main window (Burn IC Buffer -> OTP, Write IC Info, a comm-trim burn, the
// production BURN), pressed on the demo chip behind a tester board whose supply command to 7.5 V or whose
// status read fails once or for good. The chip programs only at 7.5 V, and the emulator counts every pulse
// given at another supply. A command failing once is sent again and the write goes through; failing for
// good, nothing is written and the user is told so. No row gives a pulse at another supply.
//
// Then the production BURN with each of its first 60 commands answering status 2 in turn: the memo says
// PASS only for a chip whose every step went through (or went through when sent again), no good chip
// fails on one failed command, and no failed command spends the spare bank.
class OtpSupplyFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void everyOtpWriteWaitsForItsSupply_data();
    void everyOtpWriteWaitsForItsSupply();
    void productionVerdictOverEachFailedCommand_data();
    void productionVerdictOverEachFailedCommand();
    void productionSwitchOffAfterTheVerdictIsTold();
};

namespace {
const char kSwitchRefused[] = "Switching the tester board to 7.5 V failed: nothing was written to the OTP. "
                              "Check the tester board, then try again.";
const char kBoardUnread[] = "The tester board does not answer: nothing was written to the OTP. Check the "
                            "board and its cable, then try again.";

using Write = OtpWrite;
enum class Fault { SwitchOnce, SwitchForGood, StatusOnce, StatusForGood };
using WriteWindow = OtpWriteWindow;

QString Memo() {
    return ProductionMemo();
}
} // namespace

void OtpSupplyFaultsTest::everyOtpWriteWaitsForItsSupply_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("write");
    QTest::addColumn<int>("fault");
    const std::pair<const char*, Persona> personas[] = {{"full", Persona::Full}, {"lite", Persona::Lite}};
    const std::pair<const char*, Write> writes[] = {{"burn IC Buffer to OTP", Write::BurnToOtp},
                                                    {"write IC info", Write::WriteIcInfo},
                                                    {"comm trim burn", Write::CommTrim},
                                                    {"production BURN", Write::Production}};
    const std::pair<const char*, Fault> faults[] = {{"7.5 V switch fails once", Fault::SwitchOnce},
                                                    {"7.5 V switch fails for good", Fault::SwitchForGood},
                                                    {"board status fails once", Fault::StatusOnce},
                                                    {"board status fails for good", Fault::StatusForGood}};
    for (const auto& [personaName, persona] : personas) {
        for (const auto& [writeName, write] : writes) {
            for (const auto& [faultName, fault] : faults)
                QTest::addRow("%s, %s, %s", personaName, writeName, faultName)
                    << int(persona) << int(write) << int(fault);
        }
    }
}

void OtpSupplyFaultsTest::everyOtpWriteWaitsForItsSupply() {
    QFETCH(int, persona);
    QFETCH(int, write);
    QFETCH(int, fault);
    WriteWindow w{Persona(persona), Write(write)};
    w.emulator->SetTesterPresent(true);
    const bool once = Fault(fault) == Fault::SwitchOnce || Fault(fault) == Fault::StatusOnce;
    const bool status = Fault(fault) == Fault::StatusOnce || Fault(fault) == Fault::StatusForGood;
    FaultMatch match;
    match.family = status ? CommandFamily::TesterStatus : CommandFamily::Supply;
    if (!status)
        match.supplyMode = 0x01;
    const size_t firedBefore = w.emulator->FaultsFired().size();
    const size_t pulsesBefore = w.emulator->OtpEvents().size();
    w.emulator->Faults().FailWhere(match, once ? 1 : -1);
    w.Press();
    w.emulator->Faults().Clear();
    const QString told = w.Told();
    QVERIFY2(w.emulator->FaultsFired().size() > firedBefore, qPrintable(told));
    QCOMPARE(w.emulator->WrongSupplyPulses(), 0);
    if (once) {
        QVERIFY2(told.contains(w.Success()), qPrintable(told));
        QVERIFY(w.ProgrammedPulses() > 0);
        QCOMPARE(w.emulator->Tester().supply,
                 Write(write) == Write::Production ? TesterSupply::Off : TesterSupply::V7p5);
        // No bank given up for the command that failed once.
        if (Write(write) == Write::Production)
            QCOMPARE(uint8_t(w.emulator->Otp().at(0x40)), uint8_t(0xFF));
        return;
    }
    // The production memo names the step that failed and says the chip, which took no pulse, may be burned
    // again.
    const QString burnAgain =
        ": nothing was burned; check the adapter and the tester board, then burn it again.";
    if (Write(write) == Write::Production)
        QVERIFY2(
            told.contains("FAIL, " + QString(status ? "Tester board status" : "7.5 V supply") + burnAgain),
            qPrintable(told));
    else
        QVERIFY2(told.contains(status ? kBoardUnread : kSwitchRefused), qPrintable(told));
    QVERIFY2(!told.contains(w.Success()), qPrintable(told));
    QCOMPARE(w.emulator->OtpEvents().size(), pulsesBefore);
}

void OtpSupplyFaultsTest::productionVerdictOverEachFailedCommand_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("failing"); // commands failing in a row from the one swept
    QTest::addRow("full, one command") << int(Persona::Full) << 1;
    QTest::addRow("lite, one command") << int(Persona::Lite) << 1;
    QTest::addRow("full, three in a row") << int(Persona::Full) << 3;
    QTest::addRow("lite, three in a row") << int(Persona::Lite) << 3;
}

namespace {
// Every command that failed was sent again and went through: the same block answered good within the
// next commands (a repeated step may be a short sequence).
bool EveryFailureCleared(const std::vector<CommandRecord>& sent) {
    constexpr size_t kWindow = 16;
    for (size_t i = 0; i < sent.size(); ++i) {
        if (sent[i].status == 0 && !sent[i].refused)
            continue;
        bool cleared = false;
        for (size_t k = i + 1; k < sent.size() && k <= i + kWindow && !cleared; ++k)
            cleared = sent[k].cdb == sent[i].cdb && sent[k].dir == sent[i].dir && sent[k].status == 0 &&
                      !sent[k].refused;
        if (!cleared)
            return false;
    }
    return true;
}
} // namespace

void OtpSupplyFaultsTest::productionVerdictOverEachFailedCommand() {
    QFETCH(int, persona);
    QFETCH(int, failing);
    WriteWindow w{Persona(persona), Write::Production};
    w.emulator->SetTesterPresent(true);
    QStringList problems;
    int passed = 0;
    int fired = 0;
    int failedTold = 0;
    for (uint64_t n = 0; n <= 60; ++n) {
        w.emulator->Faults().Clear();
        w.emulator->InsertChip(ChipSetup{});
        w.dialogs.shown.clear();
        const size_t firedBefore = w.emulator->FaultsFired().size();
        const uint64_t mark = w.Mark();
        for (int k = 0; n > 0 && k < failing; ++k)
            w.emulator->Faults().FailNth(n + uint64_t(k));
        w.Press();
        w.emulator->Faults().Clear();
        const std::vector<CommandRecord> sent = w.Since(mark);
        if (n > 0 && w.emulator->FaultsFired().size() == firedBefore)
            continue;
        fired += n > 0 ? 1 : 0;
        // The verdict is the memo's last line without a time stamp.
        QString verdict;
        for (const QString& line : Memo().split('\n')) {
            if (!line.contains('\t'))
                verdict = line;
        }
        const bool pass = verdict == "PASS, Write OTP OK!";
        passed += pass ? 1 : 0;
        const bool cleared = EveryFailureCleared(sent);
        const QString where =
            n == 0 ? QString("clean run")
                   : QString("command %1 (%2)")
                         .arg(n)
                         .arg(sent.size() >= n ? FamilyName(sent[n - 1].family) : QString("?"));
        if (w.emulator->WrongSupplyPulses() != 0)
            problems << where + ": a pulse at another supply";
        if (static_cast<uint8_t>(w.emulator->Otp().at(0x40)) != 0xFF)
            problems << where + ": the spare bank was written";
        if (pass && !cleared)
            problems << where + ": PASS over a command that failed and was not sent again";
        if (!pass && verdict.isEmpty())
            problems << where + ": no verdict";
        // One failed command is sent again: the good chip passes.
        if (!pass && failing == 1)
            problems << where + ": a good chip failed: " + verdict;
        failedTold += !pass ? 1 : 0;
    }
    for (const QString& problem : problems)
        qInfo("%s", qPrintable(problem));
    qInfo("%d faults fired, %d PASS, %d FAIL", fired, passed - 1, failedTold);
    QVERIFY2(problems.isEmpty(), qPrintable(QString("%1 problems").arg(problems.size())));
    QVERIFY(fired > 50);
    // One failed command is always sent again; three in a row fail some steps for good.
    if (failing == 1)
        QCOMPARE(passed, fired + 1);
    else
        QVERIFY(failedTold > 0);
}

// The board's switch-off after the memo's verdict failing: the chip passed and the memo says so; the failed
// switch-off is told in a sign beside BURN, not in a box.
void OtpSupplyFaultsTest::productionSwitchOffAfterTheVerdictIsTold() {
    WriteWindow w{Persona::Full, Write::Production};
    w.emulator->SetTesterPresent(true);
    // The sign stands beside BURN, on the page the operator looks at.
    MainWindow()->SheetControl->setTabVisible(TiStart::kSheetProduct, true);
    MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetProduct);
    TakeDownActionSign();
    FaultMatch off;
    off.family = CommandFamily::Supply;
    off.supplyMode = 0x02;
    w.emulator->Faults().FailWhere(off, -1);
    w.Press();
    w.emulator->Faults().Clear();
    QVERIFY2(Memo().contains("PASS, Write OTP OK!"), qPrintable(Memo()));
    QCOMPARE(w.dialogs.ShownTexts(), QStringList());
    QCOMPARE(ShownActionSign(), ToldStep("Turn 12V Power Off"));
    QCOMPARE(w.emulator->WrongSupplyPulses(), 0);
}

QTEST_MAIN(OtpSupplyFaultsTest)
#include "tst_otp_supply_faults.moc"
