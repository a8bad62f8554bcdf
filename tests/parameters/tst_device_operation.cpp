#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "base/device_operation.h"
#include "base/main_frame_ui.h"
#include "base/message_pump.h"
#include "base/program_log.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "config/options_editor_form.h"
#include "demo_production_set.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "device/vendor_commands.h"
#include "identification_fixture.h"
#include "parameters/parameters_state.h"
#include "parameters/production_burn.h"
#include "parameters/production_page_ui.h"
#include "tuning/real_monitor_form.h"

#include <QAbstractButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

// A device operation, end to end on the Lite production burn, which pumps events between bytes: no event
// it pumps (a click, a timer, another window) reaches the adapter or the supply while it runs, the
// windows' controls are locked meanwhile and given back on every way out, and a removal or arrival of the
// adapter ends it as failed with nothing after a re-plug continuing it.
class DeviceOperationTest : public QObject {
    Q_OBJECT
private slots:
    void replugMidBankFailsTheBurn_data();
    void replugMidBankFailsTheBurn();
    void removalAloneFailsTheBurn();
    void replugAfterTheLastVerifyFailsTheBurn();
    void controlsLockedWhileTheBurnRuns();
    void controlsGivenBackOnEveryWayOut_data();
    void controlsGivenBackOnEveryWayOut();
    void supplyLossNamesTheReadFailure();
    void keptOperationLeavesTheControlsEnabled();
};

namespace {
constexpr int kBank1 = 0x10;

// The chip as the production burn reaches it on the Lite adapter. Once the bank holds the given number
// of programmed bytes, an event is posted that does what a hand would there (unplug, click), and the
// pump between the bytes delivers it and what it raised.
class ChipWithHand : public OtpChipAccess {
public:
    ChipWithHand(QuadrelEmulator& emulator, int afterBytes, std::function<void()> hand)
        : OtpChipAccess(ChipProbeSettingsOf(Config(), Device(), Chip())), emulator_(emulator),
          afterBytes_(afterBytes), hand_(std::move(hand)) {
        pumpBetweenBytes = true;
    }
    void BetweenBytes() override {
        if (hand_ && BankPulses() >= afterBytes_) {
            QTimer::singleShot(0, QCoreApplication::instance(), std::exchange(hand_, nullptr));
            for (int i = 0; i < 3; ++i)
                ProcessMessages();
        }
        OtpChipAccess::BetweenBytes();
    }

private:
    int BankPulses() const {
        int n = 0;
        for (const OtpEvent& e : emulator_.OtpEvents())
            n += e.address >= kBank1 && e.address < kBank1 + kDemoSetRows ? 1 : 0;
        return n;
    }
    QuadrelEmulator& emulator_;
    int afterBytes_;
    std::function<void()> hand_;
};

struct LiteProduction : IdentificationWindowFixture {
    explicit LiteProduction(Persona persona = Persona::Lite) : IdentificationWindowFixture(persona) {}
    ProductionBurnResult Burn(OtpChipAccess& chip) {
        ProductionBurnHooks hooks;
        hooks.supplyOff = [] { LogIfFailed(SetTesterBoardPower(kSupplyOff), Step::Turn12VPowerOff); };
        return BurnOnSession(input, chip, hooks);
    }
    int Programmed(const QByteArray& otp) const {
        int n = 0;
        for (int i = 0; i < kDemoSetRows; ++i)
            n += static_cast<uint8_t>(otp.at(kBank1 + i)) == DemoBurnValue(i) ? 1 : 0;
        return n;
    }
    // The supply switched off since a position of the supply history.
    bool SupplyOffSince(size_t from) const {
        const auto& history = emulator->SupplyHistory();
        for (size_t i = from; i < history.size(); ++i) {
            if (history[i].after == TesterSupply::Off)
                return true;
        }
        return false;
    }
    ProductionBurnInput input = DemoProductionBurnInput();
};

// The commands that reached the adapter after a sequence number, other than the drive discovery's
// INQUIRY.
QStringList CommandsAfter(QuadrelEmulator& emulator, uint64_t seq) {
    QStringList commands;
    for (const CommandRecord& r : emulator.Log().Records()) {
        if (r.seq > seq && r.family != CommandFamily::Inquiry)
            commands << CommandLog::DumpLine(r);
    }
    return commands;
}

QWidget* Control(const char* name) {
    return Forms().iStart->findChild<QWidget*>(name);
}
} // namespace

void DeviceOperationTest::replugMidBankFailsTheBurn_data() {
    QTest::addColumn<bool>("otherChip");
    QTest::newRow("another, fresh chip in the socket") << true;
    QTest::newRow("the same chip") << false;
}

void DeviceOperationTest::replugMidBankFailsTheBurn() {
    QFETCH(bool, otherChip);
    LiteProduction s;
    QByteArray firstChip;
    uint64_t plugSeq = 0;
    ChipWithHand chip(*s.emulator, 10, [&] {
        s.emulator->Unplug();
        firstChip = s.emulator->Otp();
        if (otherChip)
            s.emulator->InsertChip();
        s.emulator->Plug();
        plugSeq = s.emulator->Log().Total();
    });
    const ProductionBurnResult r = s.Burn(chip);

    QVERIFY(plugSeq > 0);
    QCOMPARE(r.result, uint8_t(0));
    QVERIFY2(r.status != "PASS, Write OTP OK!", qPrintable(r.status));
    QCOMPARE(s.Programmed(firstChip), 10);
    // The adapter was found again, but no command of the burn reached it after the re-plug.
    QVERIFY(Device().AdapterHandle);
    QCOMPARE(CommandsAfter(*s.emulator, plugSeq), QStringList());
    QCOMPARE(s.emulator->Otp(), otherChip ? ChipSetup().profile.FreshOtp() : firstChip);
    QVERIFY(!DeviceOperationRunning());
}

// Unplugged for good after byte 10: the burn ends failed, and no later command is even tried.
void DeviceOperationTest::removalAloneFailsTheBurn() {
    LiteProduction s;
    uint64_t unplugSeq = 0;
    ChipWithHand chip(*s.emulator, 10, [&] {
        s.emulator->Unplug();
        unplugSeq = s.emulator->Log().Total();
    });
    const ProductionBurnResult r = s.Burn(chip);
    QVERIFY(unplugSeq > 0);
    QCOMPARE(r.result, uint8_t(0));
    QVERIFY(!Device().AdapterHandle);
    QCOMPARE(CommandsAfter(*s.emulator, unplugSeq), QStringList());
}

// The chip as the production burn reaches it, swapped for a fresh one with the adapter unplugged and
// plugged in again right after the burn set OTP mode 0, its last command to the chip.
class ChipSwappedAtTheEnd : public OtpChipAccess {
public:
    explicit ChipSwappedAtTheEnd(QuadrelEmulator& emulator)
        : OtpChipAccess(ChipProbeSettingsOf(Config(), Device(), Chip())), emulator_(emulator) {}
    // Mode 0: idle.
    ScsiStatus SetMode(uint8_t mode) override {
        const ScsiStatus status = OtpChipAccess::SetMode(mode);
        if (mode == 0 && !swapped && emulator_.Otp().at(kBank1 + kDemoSetRows - 1) != '\xFF') {
            swapped = true;
            burned = emulator_.Otp();
            supplyAtSwap = emulator_.SupplyHistory().size();
            emulator_.Unplug();
            emulator_.InsertChip();
            emulator_.Plug();
        }
        return status;
    }
    bool swapped = false;
    QByteArray burned;
    size_t supplyAtSwap = 0;

private:
    QuadrelEmulator& emulator_;
};

// Whole and verified, but the adapter went away before the burn's end: the chip now in the socket is
// another, so the burn is no pass, and the supply is not switched through the new link either.
void DeviceOperationTest::replugAfterTheLastVerifyFailsTheBurn() {
    for (const Persona persona : {Persona::Full, Persona::Lite}) {
        LiteProduction s(persona);
        ChipSwappedAtTheEnd chip(*s.emulator);
        const ProductionBurnResult r = s.Burn(chip);
        QVERIFY(chip.swapped);
        QCOMPARE(s.Programmed(chip.burned), kDemoSetRows);
        QCOMPARE(r.result, uint8_t(0));
        QCOMPARE(r.status, QString("Read OTP Fail!"));
        QCOMPARE(s.emulator->SupplyHistory().size(), chip.supplyAtSwap);
        QCOMPARE(s.emulator->Otp(), ChipSetup().profile.FreshOtp());
    }
}

// A click on "12V Off" between two bytes would cut the supply under the bank: the controls of every
// window are disabled meanwhile, and a command an event sends anyway is refused before the adapter.
void DeviceOperationTest::controlsLockedWhileTheBurnRuns() {
    LiteProduction s;
    ShowProductionPage();
    TiRealMonitor* monitor = Forms().iRealMonitor;
    monitor->show();
    Forms().ini_options->show();
    QWidget* off = Control("btn_mp_12v_off");
    QVERIFY(off && off->isEnabled() && monitor->isEnabled() && Forms().ini_options->isEnabled());

    bool handRan = false;
    QStringList lockedDuring;
    bool pumpedCommandGood = true;
    size_t supplyBefore = 0;
    ChipWithHand chip(*s.emulator, 10, [&] {
        handRan = true;
        for (QWidget* w : {off, Control("btn_mp_12v_on"), Control("btn_mp_burn"), Control("btn_read_ic_info"),
                           static_cast<QWidget*>(monitor), static_cast<QWidget*>(Forms().ini_options)}) {
            if (w && !w->isEnabled())
                lockedDuring << w->objectName();
        }
        supplyBefore = s.emulator->SupplyHistory().size();
        QTest::mouseClick(off, Qt::LeftButton);
        // What any handler reaching the supply would send from here.
        pumpedCommandGood = IsGood(SetTesterBoardPower(kSupplyOff));
    });
    const ProductionBurnResult r = s.Burn(chip);

    QVERIFY(handRan);
    QCOMPARE(lockedDuring, (QStringList{"btn_mp_12v_off", "btn_mp_12v_on", "btn_mp_burn", "btn_read_ic_info",
                                        "iRealMonitor", "ini_options"}));
    QVERIFY(!pumpedCommandGood);
    QCOMPARE(r.status, QString("PASS, Write OTP OK!"));
    QCOMPARE(s.Programmed(s.emulator->Otp()), kDemoSetRows);
    // Off only once, at the burn's own end.
    const auto& supply = s.emulator->SupplyHistory();
    QVERIFY(supply.size() > supplyBefore);
    for (size_t i = supplyBefore; i + 1 < supply.size(); ++i)
        QVERIFY(supply[i].after != TesterSupply::Off);
    QCOMPARE(supply.back().after, TesterSupply::Off);
    // Given back.
    QVERIFY(off->isEnabled());
    QVERIFY(monitor->isEnabled());
    QVERIFY(Forms().ini_options->isEnabled());
}

void DeviceOperationTest::controlsGivenBackOnEveryWayOut_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("pass") << "pass";
    QTest::newRow("no chip") << "no chip";
    QTest::newRow("data that is no number") << "no number";
}

// BURN clicked on the Production page: whichever way the burn ends, every control is back.
void DeviceOperationTest::controlsGivenBackOnEveryWayOut() {
    QFETCH(QString, way);
    LiteProduction s;
    ShowProductionPage();
    TiRealMonitor* monitor = Forms().iRealMonitor;
    monitor->show();
    ProductionSet& set = Parameters().LoadedProductionSet;
    set.addresses = s.input.addresses;
    set.data = s.input.data;
    set.icNum = s.input.icNum;
    set.chipVersion = s.input.chipVersion;
    set.icCode = s.input.icCode;
    set.releaseVersion = s.input.releaseVersion;
    if (way == "no chip")
        s.emulator->Faults().NoChip();
    if (way == "no number")
        set.data[5] = "0xZZ";
    auto* burn = qobject_cast<QAbstractButton*>(Control("btn_mp_burn"));
    QVERIFY(burn);
    burn->setEnabled(true);
    QTest::mouseClick(burn, Qt::LeftButton);
    QVERIFY(!DeviceOperationRunning());
    QVERIFY(Frame().SheetControl->isEnabled());
    QVERIFY(monitor->isEnabled());
    QVERIFY(Control("btn_mp_12v_off")->isEnabled());
    if (way == "pass")
        QCOMPARE(s.Programmed(s.emulator->Otp()), kDemoSetRows);
    else
        QCOMPARE(s.Programmed(s.emulator->Otp()), 0);
}

// The supply lost between two bytes (not by the program): the chip answers nothing, so the bank-2 check
// reads zeros. That is a failed read, not a taken bank.
void DeviceOperationTest::supplyLossNamesTheReadFailure() {
    LiteProduction s;
    ChipWithHand chip(*s.emulator, 10, [&] {
        std::array<uint8_t, 4> reply{};
        const Cdb off = TesterBoardBlock(0x06, 0x02);
        QVERIFY(!s.emulator->Send(off, reply, DataDirection::In, 7000).refused);
    });
    const ProductionBurnResult r = s.Burn(chip);
    QCOMPARE(r.result, uint8_t(0));
    QCOMPARE(r.status, QString("Read OTP Fail!"));
    QCOMPARE(s.emulator->Otp().mid(0x40, kDemoSetRows),
             QByteArray(kDemoSetRows, '\xFF')); // bank 2 stays blank
}

// An operation that keeps the controls (a row step, a pick) leaves every window enabled, a second
// window's button included, and refuses a command that its pumped events send; one that greys them, run
// inside it, greys them until the last of the two ends.
void DeviceOperationTest::keptOperationLeavesTheControlsEnabled() {
    IdentificationWindowFixture fixture;
    QWidget* pages = Frame().SheetControl;
    Forms().ini_options->show();
    QVERIFY(pages->isEnabled() && Forms().ini_options->isEnabled());
    QVERIFY(IsGood(SetTesterBoardPower(kSupplyOn))); // the board answers outside an operation
    const uint64_t mark = fixture.Mark();
    bool pumpedCommandGood = true;
    {
        const DeviceOperation kept(LinkChange::EndsOperation, OperationControls::Kept);
        QVERIFY(DeviceOperationKeepsControls());
        QVERIFY(pages->isEnabled() && Forms().ini_options->isEnabled());
        QTimer::singleShot(0, [&] { pumpedCommandGood = IsGood(SetTesterBoardPower(kSupplyOff)); });
        ProcessMessages();
        {
            const DeviceOperation greyed;
            QVERIFY(!DeviceOperationKeepsControls());
            QVERIFY(!pages->isEnabled() && !Forms().ini_options->isEnabled());
        }
        QVERIFY(!pages->isEnabled() && !Forms().ini_options->isEnabled());
    }
    QVERIFY(!pumpedCommandGood);
    QVERIFY(fixture.Since(mark).empty());
    QVERIFY(pages->isEnabled() && Forms().ini_options->isEnabled());
    QVERIFY(!DeviceOperationRunning());
}

QTEST_MAIN(DeviceOperationTest)
#include "tst_device_operation.moc"
