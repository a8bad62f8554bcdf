#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/main_frame_ui.h"
#include "demo_production_set.h"
#include "device/adapter_controls_form.h"
#include "device/adapter_discovery.h"
#include "identification_fixture.h"
#include "otp_fault_sweep.h"
#include "test_home.h"

#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

// The production BURN pressed on the real window while the adapter is unplugged and plugged in again
// with a fresh chip after one command of the burn, its removal and arrival served right after that
// command, as the program's pumps serve them (inside the burn's chip detection, between OTP bytes). When
// the BURN ends, the page control is enabled exactly when the adapter is shown connected: a re-plug never
// leaves the window with an adapter shown connected and no page to reach.
class ProductionBurnReplugTest : public QObject {
    Q_OBJECT
private slots:
    void pageControlFollowsTheAdapterAfterAReplug_data();
    void pageControlFollowsTheAdapterAfterAReplug();
};

namespace {
struct ProductionWindow : IdentificationWindowFixture {
    explicit ProductionWindow(Persona persona) : IdentificationWindowFixture(persona), plug(*emulator) {
        const QString path = home->File("good.Set");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(DemoProductionSetFile()) <= 0)
            QTest::qFail("the set file was not written", __FILE__, __LINE__);
        file.close();
        dialogs->AnswerPath(path);
        Button("btn_mp_load_set")->click();
        // The program's node is opened again, so that plug events come in between its commands.
        ForgetAdapter();
        if (!IsGood(ScanAdapterDrives()))
            QTest::qFail("the emulated adapter was not found again", __FILE__, __LINE__);
    }
    static QPushButton* Button(const char* name) { return Forms().iStart->Ctl<QPushButton>(name); }
    // One press of BURN with a fresh chip in the socket, up to the end of its handler.
    uint64_t Burn(uint64_t replugAfter) {
        plug.on = false;
        emulator->Faults().Clear();
        emulator->InsertChip(ChipSetup{});
        dialogs->calls.clear();
        dialogs->AllowUnscriptedMessages(true);
        const uint64_t mark = Mark();
        if (replugAfter > 0) {
            plug.on = true;
            emulator->Faults().ReplugAfter(replugAfter, true);
        }
        QTest::mouseClick(Button("btn_mp_burn"), Qt::LeftButton);
        plug.on = false;
        return Since(mark).size();
    }
    PlugEventsBetweenCommands plug;
};
} // namespace

void ProductionBurnReplugTest::pageControlFollowsTheAdapterAfterAReplug_data() {
    QTest::addColumn<int>("persona");
    QTest::addRow("full") << int(Persona::Full);
    QTest::addRow("lite") << int(Persona::Lite);
}

void ProductionBurnReplugTest::pageControlFollowsTheAdapterAfterAReplug() {
    QFETCH(int, persona);
    ProductionWindow w{Persona(persona)};
    // The page enables its button once the adapter is shown found, which a loaded machine serves later.
    QTRY_VERIFY_WITH_TIMEOUT(ProductionWindow::Button("btn_mp_burn")->isEnabled(), 10000);
    QWidget* pages = Frame().SheetControl;
    QVERIFY(pages && pages->isEnabled());
    const uint64_t commands = w.Burn(0);
    QVERIFY(commands > 20);
    QVERIFY(pages->isEnabled());
    int shownConnected = 0;
    int runs = 0;
    // Every command of the chip detection at the start, then a spread over the rest of the burn.
    for (uint64_t n = 1; n < commands; n += n < 40 ? 1 : commands / 25 + 1) {
        const size_t firedBefore = w.emulator->FaultsFired().size();
        w.Burn(n);
        if (w.emulator->FaultsFired().size() == firedBefore)
            continue;
        ++runs;
        const bool connected = AdapterControlsPage().shownConnection == 1;
        shownConnected += connected ? 1 : 0;
        QVERIFY2(pages->isEnabled() == connected,
                 qPrintable(QString("re-plug after command %1 of %2: page control %3, adapter shown %4")
                                .arg(n)
                                .arg(commands)
                                .arg(pages->isEnabled() ? "enabled" : "disabled")
                                .arg(connected ? "connected" : "disconnected")));
        QVERIFY2(ProductionWindow::Button("btn_mp_burn")->isEnabled(), qPrintable(QString::number(n)));
    }
    qInfo("%d re-plugs, %d with the adapter shown connected afterwards", runs, shownConnected);
    QVERIFY(runs > 20);
    // The adapter found again in most runs: the check above saw the case the re-plug is about.
    QVERIFY(shownConnected > 0);
}

QTEST_MAIN(ProductionBurnReplugTest)
#include "tst_production_burn_replug.moc"
