#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "device/adapter_discovery.h"
#include "identification_fixture.h"
#include "otp_fault_sweep.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QTest>

// Burn from the chip's OTP into its buffer (Lite adapter, real window, scripted boxes), with the adapter
// re-plugged and a fresh chip found again after each command in turn (as the Lite adapter's pause after
// each command serves the plug events): once that happened no further command of the burn reaches an
// adapter, and "Burn To Buffer Complete!" is not shown, so the fresh chip never gets the first chip's
// copy as a completed burn.
class BurnReplugTest : public QObject {
    Q_OBJECT
private slots:
    void otpToBufferAtEachCommand();
};

namespace {
constexpr int kRows = kDemoTableRows;

struct BurnWindow : IdentificationWindowFixture {
    BurnWindow() : IdentificationWindowFixture(Persona::Lite), plug(*emulator) {
        emulator->InsertChip(BankLoadedChip(kRows, DemoTablePattern));
        Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info")->click();
        // The program's node is opened again, so that plug events come in between its commands.
        ForgetAdapter();
        if (!IsGood(ScanAdapterDrives()))
            QTest::qFail("the emulated adapter was not found again", __FILE__, __LINE__);
        generation = emulator->Generation();
    }
    static void Check(const char* source, const char* target) {
        Forms().iStart->Ctl<QRadioButton>(source)->setChecked(true);
        Forms().iStart->Ctl<QRadioButton>(target)->setChecked(true);
    }
    // The burned chip on a working link, the fault armed, one press of Burn with every box answered.
    void Burn(const std::function<void(FaultPlan&)>& arm, int answers) {
        plug.on = false;
        firedBefore = StartFaultedRun(*emulator, generation);
        emulator->InsertChip(BankLoadedChip(kRows, DemoTablePattern));
        // The OTP column empty, as at the first burn: the burn reads it first then, every time alike.
        for (int row = 1; row <= kRows; ++row)
            Parameters().otp_grid->SetCell(kOtpColOtp, row, QString());
        dialogs->calls.clear();
        for (int i = 0; i < answers; ++i)
            dialogs->AnswerButton(DialogButton::Yes);
        runMark = Mark();
        if (arm)
            arm(emulator->Faults());
        Forms().iStart->Ctl<QAbstractButton>("btn_burn")->click();
        if (dialogs->PendingAnswers() != 0)
            QTest::qFail("a box was not asked", __FILE__, __LINE__);
    }
    PlugEventsBetweenCommands plug;
    uint64_t generation = 0;
    size_t firedBefore = 0;
    uint64_t runMark = 0;
};

// The re-plug with a fresh chip after command n of the run, found again before the next command.
std::function<void(FaultPlan&)> FreshChipAfter(PlugEventsBetweenCommands& plug, uint64_t n) {
    return [&plug, n](FaultPlan& p) {
        plug.on = true;
        p.ReplugAfter(n, true);
    };
}
} // namespace

void BurnReplugTest::otpToBufferAtEachCommand() {
    BurnWindow w;
    BurnWindow::Check("rdo_from_otp", "rdo_to_buffer");
    w.Burn(nullptr, 1);
    QCOMPARE(w.dialogs->MessageTexts(), QStringList{"Burn To Buffer Complete!"});
    const size_t commands = w.Since(w.runMark).size();
    qInfo("clean burn: %d commands", int(commands));
    for (uint64_t n = 1; n < commands; ++n) {
        w.Burn(FreshChipAfter(w.plug, n), 1);
        const QString reached = CommandAfterAdapterChange(*w.emulator, w.firedBefore, w.runMark);

        QVERIFY2(reached.isEmpty(), qPrintable(QString("after command %1: %2").arg(n).arg(reached)));
        QVERIFY2(w.emulator->FaultsFired().size() > w.firedBefore,
                 qPrintable(QString("after command %1").arg(n)));
        QVERIFY2(!w.dialogs->MessageTexts().contains("Burn To Buffer Complete!"),
                 qPrintable(QString("after command %1").arg(n)));
    }
}

QTEST_MAIN(BurnReplugTest)
#include "tst_burn_replug.moc"
