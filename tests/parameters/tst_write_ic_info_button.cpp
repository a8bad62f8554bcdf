#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/element_records.h"
#include "device/adapter_controls_form.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "identification_fixture.h"
#include "otp_fault_sweep.h"
#include "parameters/ic_info.h"

#include <QAbstractButton>
#include <QTest>

// The Write IC Info button on the real main window against the emulated demo chip and tester board.
class WriteIcInfoButtonTest : public QObject {
    Q_OBJECT
private slots:
    void withoutIcInformationNothingIsAsked();
    void answeredNoWritesNothing();
    void outcomeBox_data();
    void outcomeBox();
    void testerSwitchesTo7V5BeforeTheFirstOtpWrite_data();
    void testerSwitchesTo7V5BeforeTheFirstOtpWrite();
    void adapterChangedAfterThe7V5SwitchWritesNothing_data();
    void adapterChangedAfterThe7V5SwitchWritesNothing();
};

namespace {
QAbstractButton* Button(const char* name) {
    return Forms().iStart->Ctl<QAbstractButton>(name);
}

// Read IC Info with the I2C modes left editable, so that the button is enabled for the model.
void ReadIcInfoOnWindow(IdentificationWindowFixture& fixture) {
    Config().EnableI2cAfterBurn = 1;
    Button("btn_read_ic_info")->click();
    QCOMPARE(fixture.dialogs->calls.size(), 0);
    QVERIFY(!Chip().ic_info_grid->Cell(0, 0).isEmpty());
    QVERIFY(Button("btn_write_ic_info")->isEnabled());
}

ControlState& ComboOf(const char* name) {
    return Pool(kPoolIcInformation).Combos[size_t(FindIcInfoEntry(Element(name)))];
}
} // namespace

void WriteIcInfoButtonTest::withoutIcInformationNothingIsAsked() {
    IdentificationWindowFixture fixture;
    const uint64_t mark = fixture.Mark();
    Button("btn_write_ic_info")->click();
    QCOMPARE(fixture.dialogs->calls.size(), 0);
    QVERIFY(fixture.Since(mark).empty());
    QVERIFY(fixture.emulator->OtpEvents().empty());
}

void WriteIcInfoButtonTest::answeredNoWritesNothing() {
    IdentificationWindowFixture fixture;
    ReadIcInfoOnWindow(fixture);
    const uint64_t mark = fixture.Mark();
    fixture.dialogs->AnswerButton(DialogButton::No);
    Button("btn_write_ic_info")->click();
    QCOMPARE(fixture.dialogs->calls.size(), 1);
    const ScriptedDialogs::Call& question = fixture.dialogs->calls[0];
    QCOMPARE(question.title, QString("Question"));
    QCOMPARE(question.text, QString("Continue To Write IC Info To OTP?"));
    QCOMPARE(question.icon, DialogIcon::Question);
    QCOMPARE(question.buttons, DialogButton::Yes | DialogButton::No);
    QCOMPARE(question.defaultButton, int(DialogButton::No));
    QVERIFY(fixture.Since(mark).empty());
    QVERIFY(fixture.emulator->OtpEvents().empty());
}

void WriteIcInfoButtonTest::outcomeBox_data() {
    QTest::addColumn<int>("bankIndex"); // 0 bank 2, 1 bank 1, 2 Auto
    QTest::addColumn<bool>("bankTwoBurned");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");
    QTest::newRow("success") << 2 << false << "Information" << int(DialogIcon::Information)
                             << "Update Completed.";
    QTest::newRow("bank that cannot be chosen") << 1 << true << "Warning" << int(DialogIcon::Warning)
                                                << "Selected Bank Invalid(Phase4)! Process Terminated.";
}

void WriteIcInfoButtonTest::outcomeBox() {
    QFETCH(int, bankIndex);
    QFETCH(bool, bankTwoBurned);
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(QString, text);
    IdentificationWindowFixture fixture;
    if (bankTwoBurned)
        fixture.emulator->Chip().OtpArray().Poke(0x02, 0xE1);
    ReadIcInfoOnWindow(fixture);
    ComboOf("aOTPBank").Select(bankIndex);
    fixture.dialogs->AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    Button("btn_write_ic_info")->click();
    QCOMPARE(fixture.dialogs->calls.size(), 2);
    QCOMPARE(fixture.dialogs->calls[1].title, title);
    QCOMPARE(int(fixture.dialogs->calls[1].icon), icon);
    QCOMPARE(fixture.dialogs->calls[1].text, text);
}

void WriteIcInfoButtonTest::testerSwitchesTo7V5BeforeTheFirstOtpWrite_data() {
    QTest::addColumn<bool>("tester");
    QTest::newRow("tester board answers") << true;
    QTest::newRow("no tester board") << false;
}

void WriteIcInfoButtonTest::testerSwitchesTo7V5BeforeTheFirstOtpWrite() {
    QFETCH(bool, tester);
    IdentificationWindowFixture fixture;
    ReadIcInfoOnWindow(fixture);
    fixture.emulator->SetTesterPresent(tester);
    // The adapter alone: no board ever answered on it (a board seen that stops answering writes nothing).
    if (!tester)
        Device().TesterBoardSeenOn.reset();
    const size_t supplyBefore = fixture.emulator->SupplyHistory().size();
    ComboOf("TimeHour").Select(8);
    fixture.dialogs->AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    Button("btn_write_ic_info")->click();
    QCOMPARE(fixture.dialogs->calls.size(), 2);
    QCOMPARE(fixture.dialogs->calls[1].text, QString("Update Completed."));
    QCOMPARE(uint8_t(fixture.emulator->Otp().at(6)), uint8_t(0xE8));
    const std::vector<OtpEvent>& pulses = fixture.emulator->OtpEvents();
    QVERIFY(!pulses.empty());
    const std::vector<SupplyChange>& supply = fixture.emulator->SupplyHistory();
    if (!tester) {
        QCOMPARE(supply.size(), supplyBefore);
        return;
    }
    QCOMPARE(supply.size(), supplyBefore + 1);
    QCOMPARE(supply.back().after, TesterSupply::V7p5);
    QVERIFY(supply.back().logCount < pulses.front().seq);
}

// The adapter re-plugged right after the board check and the switch to 7.5 V, and found again before the
// write's first command, as the Lite adapter's pause serves it: the write goes on no adapter, so nothing
// is programmed into the chip that came anew on a board nobody switched, and the box is a warning.
void WriteIcInfoButtonTest::adapterChangedAfterThe7V5SwitchWritesNothing_data() {
    QTest::addColumn<bool>("freshChip");
    QTest::newRow("same chip") << false;
    QTest::newRow("another chip") << true;
}

void WriteIcInfoButtonTest::adapterChangedAfterThe7V5SwitchWritesNothing() {
    QFETCH(bool, freshChip);
    IdentificationWindowFixture fixture;
    ReadIcInfoOnWindow(fixture);
    PlugEventsBetweenCommands plug(*fixture.emulator);
    // The program's node opened again, so that the plug events come in between its commands.
    ForgetAdapter();
    QVERIFY(IsGood(ScanAdapterDrives()));
    QVERIFY(IsGood(InitAdapterLink()));
    // As the arrival handler shows the adapter found again: the pages enabled.
    ShowAdapterConnection(1);
    QVERIFY(Button("btn_write_ic_info")->isEnabled());
    ComboOf("TimeHour").Select(8);
    fixture.dialogs->AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    const size_t firedBefore = fixture.emulator->FaultsFired().size();
    const uint64_t mark = fixture.Mark();
    plug.on = true;
    fixture.emulator->Faults().ReplugAfter(2, freshChip);
    Button("btn_write_ic_info")->click();
    plug.on = false;
    const std::vector<CommandRecord> sent = fixture.Since(mark);
    QVERIFY(AdapterChangeFired(*fixture.emulator, firedBefore));
    QCOMPARE(CommandAfterAdapterChange(*fixture.emulator, firedBefore, mark), QString());
    // The change came after the board check and the switch.
    QVERIFY(sent.size() >= 2);
    QCOMPARE(sent[0].family, CommandFamily::TesterStatus);
    QCOMPARE(sent[1].family, CommandFamily::Supply);
    QCOMPARE(fixture.dialogs->calls.size(), 2);
    QCOMPARE(fixture.dialogs->calls[1].icon, DialogIcon::Warning);
}

QTEST_MAIN(WriteIcInfoButtonTest)
#include "tst_write_ic_info_button.moc"
