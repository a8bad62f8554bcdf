#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/element_records.h"
#include "main_window_controls_gui.h"
#include "session_gui.h"
#include "speed_curve_fixture_gui.h"
#include "test_slice.h"
#include "told_sweep_gui.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <array>
#include <memory>

// A failed step is told: every action a user starts in the main window, on the full and the Lite adapter,
// with each chosen command of a clean run answering status 2 (tests/support/told_sweep_gui.h). A row is an
// action: how its session is set up, what it does before each run, its control, its success text and the
// positions it is swept at; the sweep and its verdict are one for all.
class FailedStepsToldTest : public QObject {
    Q_OBJECT
private slots:
    void eachFailingCommandIsTold_data();
    void eachFailingCommandIsTold();
};

namespace {
// An action of the table: the session it runs on, set up for it (null when the set-up failed), and the
// action swept on it.
struct Row {
    const char* name;
    std::function<std::unique_ptr<EmulatedSession>(Persona)> start;
    ToldAction action;
};

// The demo chip connected and read, a closed-loop curve written, the main window on a page.
std::function<std::unique_ptr<EmulatedSession>(Persona)> DemoChipOn(int sheet) {
    return [sheet](Persona persona) -> std::unique_ptr<EmulatedSession> {
        auto fixture = std::make_unique<IdentificationWindowFixture>(persona);
        if (!ConnectDemoChip(*fixture))
            return nullptr;
        fixture->dialogs->AllowUnscriptedMessages(true);
        MainWindow()->SheetControl->setCurrentIndex(sheet);
        return fixture;
    };
}

// The parameter pages' menu items, and the setting-file load.
Row PageMenuItem(const char* name, int sheet, const char* item, const char* success) {
    return {name, DemoChipOn(sheet), {.success = success, .act = [item](EmulatedSession&) {
                                          ChoosePageMenuItem(item);
                                      }}};
}

// The setting file of the chip as it stands, speed curve included, saved by a burn to the file: the load
// writes its values, the curve among them, and reads the pages back.
Row LoadSettingFile() {
    const auto start = [](Persona persona) -> std::unique_ptr<EmulatedSession> {
        std::unique_ptr<EmulatedSession> session = DemoChipOn(TiStart::kSheetOtp)(persona);
        if (!session)
            return nullptr;
        auto& fixture = static_cast<IdentificationWindowFixture&>(*session);
        ClickMainWindowButton("btn_from_ic_buffer");
        CheckMainWindowRadio("rdo_from_buffer");
        CheckMainWindowRadio("rdo_to_file");
        fixture.dialogs->AnswerPath(fixture.home->File("demo.Set"));
        ClickMainWindowButton("btn_burn");
        return QFile::exists(fixture.home->File("demo.Set")) ? std::move(session) : nullptr;
    };
    return {"load setting file",
            start,
            {.success = "Setting File Loaded: demo.Set",
             .act = [](EmulatedSession&) { ClickMainWindowButton("btn_from_setting_file"); },
             .file = "demo.Set"}};
}

// The command blocks of a run, to compare what was sent.
// The blocks of a run, each command once: a failed send that the link's rule sent again right after is
// the same command.
std::vector<std::array<uint8_t, 12>> Blocks(const std::vector<CommandRecord>& records) {
    std::vector<std::array<uint8_t, 12>> blocks;
    for (size_t i = 0; i < records.size(); ++i) {
        const CommandRecord& r = records[i];
        const bool repeated =
            (r.status != 0 || r.refused) && i + 1 < records.size() && records[i + 1].cdb == r.cdb;
        if (!repeated)
            blocks.push_back(r.cdb);
    }
    return blocks;
}

// Where the curve's own register writes begin in a run: its write of the low-speed duty.
size_t CurveWritesFrom(const std::vector<CommandRecord>& records) {
    const uint8_t offset = uint8_t(Element("aLowSpeedDutyIndex").address & 0xFF);
    const auto first = std::find_if(records.begin(), records.end(), [&](const CommandRecord& r) {
        return (r.family == CommandFamily::RegWrite8 || r.family == CommandFamily::RegWrite16) &&
               r.cdb[6] == offset;
    });
    return size_t(first - records.begin());
}

// A step that failed and let the curve write go on changes nothing of the curve's writes after it, but for
// the write of a read-modify-write whose read failed, which is not sent.
QString SameCurveWrites(const ToldRun& clean, const ToldRun& run, uint64_t failed, bool&) {
    const auto cleanBlocks = Blocks(clean.sent);
    const auto blocks = Blocks(run.sent);
    const size_t curveFrom = CurveWritesFrom(clean.sent);
    const auto endsWith = [&blocks](const std::vector<std::array<uint8_t, 12>>& expected, size_t from) {
        const size_t tail = expected.size() - from;
        return blocks.size() >= tail &&
               std::equal(expected.begin() + qsizetype(from), expected.end(), blocks.end() - qsizetype(tail));
    };
    auto withoutNext = cleanBlocks;
    if (failed < withoutNext.size())
        withoutNext.erase(withoutNext.begin() + qsizetype(failed));
    if (!run.boxes.contains("Write Parameters FAIL!\nThe chip's buffer holds only part of the new speed "
                            "curve. Press Wr Param To Buffer again.") &&
        !endsWith(cleanBlocks, curveFrom) && !(failed >= curveFrom && endsWith(withoutNext, curveFrom)))
        return "other curve writes than the clean run's";
    return {};
}

// The Speed Curve page's writes. Each holds its "In Process" popup for two seconds, so they are swept at
// fewer positions.
Row WrParamToBuffer() {
    // A Refresh before each write, the fault armed after it for the write's own commands.
    return {"Wr Param To Buffer",
            DemoChipOn(TiStart::kSheetSpeed),
            {.success = "Speed Curve Written To Buffer.",
             .prepare = [](EmulatedSession&) { ClickMainWindowButton("btn_spd_curve_refresh"); },
             .act = [](EmulatedSession&) { ClickMainWindowButton("btn_spd_curve_wr2buf"); },
             .spread = 12,
             .also = SameCurveWrites}};
}

// The loop-mode change's group writes, its group refresh and its IC-information read, and the curve write
// after them. The import file's dialog is cancelled: the mode changes and the default open-loop curve is
// written.
Row CloseToOpen() {
    return {"Close2Open",
            DemoChipOn(TiStart::kSheetSpeed),
            {.success = "Speed Curve Written To Buffer.",
             // The page in closed loop, as ConnectDemoChip left it, without running the combo's change.
             .prepare =
                 [](EmulatedSession&) {
                     FixedControl("cb_cOpenLoopSpeedControl").Select(1);
                     MainWindow()->Ctl<QComboBox>("cb_cOpenLoopSpeedControl")->setCurrentIndex(1);
                 },
             .act = [](EmulatedSession&) { ClickMainWindowButton("btn_close_2_open"); },
             .spread = 10}};
}

// The OTP page's loads, Compare, burns and Write IC Info, on the demo chip read, with both OTP banks and the
// buffer holding the same data (no copy blank, no difference to compare) and the burns' sources loaded.
std::unique_ptr<EmulatedSession> OtpPageStart(Persona persona, bool writeIcInfo) {
    auto fixture = std::make_unique<IdentificationWindowFixture>(persona);
    fixture->dialogs->AllowUnscriptedMessages(true);
    // Write IC Info is offered with the I2C modes left editable.
    Config().EnableI2cAfterBurn = writeIcInfo ? 1 : 0;
    ClickMainWindowButton("btn_read_ic_info");
    if (Chip().ic_info_grid->Cell(0, 0).isEmpty())
        return nullptr;
    MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
    const int bank1 = int(Element("vTuningOTPBank1Offset").value);
    const int bank2 = int(Element("vTuningOTPBank2Offset").value);
    const int start = int(Element("vTuningOTPStartAddr").value);
    for (int i = 0; i < 48; ++i) {
        fixture->emulator->Chip().OtpArray().Poke(uint8_t(bank1 + i), uint8_t(0x21 + i));
        fixture->emulator->Chip().OtpArray().Poke(uint8_t(bank2 + i), uint8_t(0x21 + i));
        fixture->emulator->Chip().SetStored(uint8_t(start + i), uint8_t(0x21 + i));
    }
    ClickMainWindowButton("btn_from_ic_buffer");
    ClickMainWindowButton("btn_ic_otp");
    return fixture;
}

// About 30 positions over all of the action's commands, and each of its last 60: the steps after a burn's
// own writes (the pages and the IC information read again) come last. A burn's file dialog gets a file of
// the test's.
Row OtpPageAction(const char* name, const char* from, const char* to, bool freshChip, const char* button,
                  const char* success) {
    const bool writeIcInfo = QString(button) == "btn_write_ic_info";
    Row row{name,
            [writeIcInfo](Persona persona) { return OtpPageStart(persona, writeIcInfo); },
            {.success = success,
             .prepare =
                 [from, to, freshChip](EmulatedSession& session) {
                     if (from)
                         CheckMainWindowRadio(from);
                     if (to)
                         CheckMainWindowRadio(to);
                     if (freshChip)
                         session.Emulator().InsertChip(ChipSetup{});
                 },
             .act = [button](EmulatedSession&) { ClickMainWindowButton(button); },
             .file = "burned.Set",
             .spread = 30,
             .tail = 60}};
    return row;
}

// A burn whose verify passed but whose IC information was not read again: the verdict stands, and the
// warning at its end names the read instead of the completion.
QString IcInfoUnreadAfterTheBurn(const ToldRun&, const ToldRun& run, uint64_t, bool& seen) {
    if (!run.failedSteps.contains("Read IC Info After Burn"))
        return {};
    seen = true;
    if (run.verdict != "Burn PASS, Buffer To OTP: Burn To OTP Complete!")
        return "the verdict is \"" + run.verdict + "\"";
    if (run.icons.isEmpty() || run.icons.last() != DialogIcon::Warning ||
        !run.boxes.last().contains(ExpectedFailureText("Read IC Info After Burn")))
        return "no warning names the IC information read";
    return {};
}

Row BurnToOtp() {
    Row row = OtpPageAction("burn IC Buffer to OTP", "rdo_from_buffer", "rdo_to_otp", true, "btn_burn",
                            "Burn To OTP Complete!");
    row.action.also = IcInfoUnreadAfterTheBurn;
    row.action.mustSee = true;
    // One failing command no longer fails the IC information read after the burn (its reads are sent
    // again): the link failing for good from one of the last commands on does.
    row.action.lastingTail = 60;
    return row;
}

// The tester and supply buttons: the line of what they switched (beside the board, or in the Production
// page's log) only when every command went through, else the failed step in a sign beside the button; a
// board that does not answer its check keeps its own red line.
QString VelmoraText() {
    return Forms().iStart->Ctl<QLineEdit>("edit_velmora_msg")->text();
}

QString ProductionLog() {
    auto* log = Forms().iStart->Ctl<QTextEdit>("redit_mp_msg");
    return log ? log->toPlainText() : QString();
}

// The page the control is on, shown as for a user who clicks it.
void ShowPageOf(QWidget* control) {
    for (QWidget* w = control; w && w->parentWidget(); w = w->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(w);
}

Row TesterButton(const char* name, const char* button, const char* caption, const char* success,
                 const char* step) {
    const auto start = [button](Persona persona) -> std::unique_ptr<EmulatedSession> {
        auto session = std::make_unique<GuiSession>(SessionOptions{.persona = persona, .connect = true});
        session->Dialogs().AllowUnscriptedMessages(true);
        session->Emulator().SetTesterPresent(true);
        auto* control = Forms().iStart->Ctl<QPushButton>(button);
        if (!control)
            return nullptr;
        ShowPageOf(control);
        // The socket and the Production page's buzzer buttons are shown only where the set-up offers them.
        control->show();
        return control->isVisible() ? std::move(session) : nullptr;
    };
    // The Production page's log as it stood before the run; its new lines are stamped with the time.
    auto logBefore = std::make_shared<QString>();
    return {name,
            start,
            {.success = success,
             .prepare =
                 [button, caption, logBefore](EmulatedSession&) {
                     if (*caption)
                         Forms().iStart->Ctl<QPushButton>(button)->setText(caption);
                     Forms().iStart->Ctl<QLineEdit>("edit_velmora_msg")->setText("kept");
                     *logBefore = ProductionLog();
                 },
             .act = [button](EmulatedSession&) { Forms().iStart->Ctl<QPushButton>(button)->click(); },
             .shownElsewhere =
                 [logBefore] {
                     QStringList texts;
                     if (VelmoraText() != "kept")
                         texts << VelmoraText();
                     for (const QString& line :
                          ProductionLog().mid(logBefore->size()).split('\n', Qt::SkipEmptyParts))
                         texts << line.section('\t', -1).trimmed();
                     return texts;
                 },
             .ownFailureLine = "No Velmora Found",
             .spread = SIZE_MAX,
             // The board's status read that the event pumped after a switch sends is not the click's own.
             .endingStatusReadsAreNotOwn = true,
             .step = step}};
}

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows{
        // The fixed values, the speed curve and every page's groups, told in one sign below the page tabs.
        PageMenuItem("Send All To Buffer", TiStart::kSheetSpeed, "SendAllToBuffer1",
                     "All Pages Sent To Buffer."),
        // The Motion Control page's chain ends with the lead angle, whose failed writes stop nothing.
        PageMenuItem("Send To Buffer, Motion Control", TiStart::kSheetMotion, "SendToBuffer1",
                     "Page Sent To Buffer."),
        // The page's fixed values and reads, then the EQ and flag read-backs with their own boxes.
        PageMenuItem("Refresh Status, Motion Control", TiStart::kSheetMotion, "RefreshStatus1",
                     "Status Refreshed From The Chip."),
        // The other pages' groups, each with the fixed text of its failed send and the sentence after it.
        PageMenuItem("Send To Buffer, PWM", TiStart::kSheetPwm, "SendToBuffer1", "Page Sent To Buffer."),
        PageMenuItem("Refresh Status, PWM", TiStart::kSheetPwm, "RefreshStatus1",
                     "Status Refreshed From The Chip."),
        PageMenuItem("Send To Buffer, Protection", TiStart::kSheetProtection, "SendToBuffer1",
                     "Page Sent To Buffer."),
        PageMenuItem("Refresh Status, Protection", TiStart::kSheetProtection, "RefreshStatus1",
                     "Status Refreshed From The Chip."),
        PageMenuItem("Refresh Status, Init Param", TiStart::kSheetInitParam, "RefreshStatus1",
                     "Status Refreshed From The Chip."),
        {"Write Waveform, PWM",
         DemoChipOn(TiStart::kSheetPwm),
         {.success = "Waveform Written To Buffer.",
          // A Refresh before each write, as the page asks; the fault armed after it.
          .prepare = [](EmulatedSession&) { ClickMainWindowButton("btn_pwm_refresh"); },
          .act = [](EmulatedSession&) { ClickMainWindowButton("btn_pwm_write_2_buffer"); }}},
        LoadSettingFile(),
        WrParamToBuffer(),
        CloseToOpen(),
        OtpPageAction("load from IC Buffer", nullptr, nullptr, false, "btn_from_ic_buffer",
                      "Load Data From IC Buffer Complete!"),
        OtpPageAction("load from IC OTP", nullptr, nullptr, false, "btn_ic_otp",
                      "Load Data From IC OTP Complete!"),
        OtpPageAction("compare IC Buffer with IC OTP", "rdo_from_buffer", "rdo_to_otp", false, "btn_compare",
                      "Compare Complete, "),
        OtpPageAction("burn IC Buffer to file", "rdo_from_buffer", "rdo_to_file", false, "btn_burn",
                      "Burn To Setting File Complete!"),
        OtpPageAction("burn IC Buffer to Quadrel", "rdo_from_buffer", "rdo_to_quadrel", false, "btn_burn",
                      "Burn To Quadrel Complete!"),
        OtpPageAction("burn IC OTP to IC Buffer", "rdo_from_otp", "rdo_to_buffer", false, "btn_burn",
                      "Burn To Buffer Complete!"),
        BurnToOtp(),
        OtpPageAction("write IC info", nullptr, nullptr, true, "btn_write_ic_info", "Update Completed."),
        TesterButton("Power On", "btn_pwr_off", "Power On", "Turn DC 12V On!", "SetTesterBoardPower"),
        TesterButton("Power Off", "btn_pwr_off", "Power Off", "Turn Power Off!", "SetTesterBoardPower"),
        TesterButton("Buzzer Off", "btn_buzzer_off", "", "Buzzer Off", "SetTesterBoardBuzzer"),
        TesterButton("Production 12V On", "btn_mp_12v_on", "", "Turn 12V Power On!", "Turn 12V Power On"),
        TesterButton("Production 12V Off", "btn_mp_12v_off", "", "Turn 12V Power Off!", "Turn 12V Power Off"),
        TesterButton("Production Buzzer Off", "btn_mp_buzzer_off", "", "Buzzer Off!", "SetTesterBoardBuzzer"),
        TesterButton("socket OLT Test", "btn_socket_sw", "OLT Test", "", "OLT Test"),
    };
    return rows;
}
} // namespace

// Rows are dealt out to the slices in turn, so that the long burns fall into every slice.
void FailedStepsToldTest::eachFailingCommandIsTold_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("persona");
    const TestSlice slice = TestSliceOfRun();
    int n = 0;
    for (size_t row = 0; row < Rows().size(); ++row)
        for (const auto& [name, persona] :
             {std::pair{"full", Persona::Full}, std::pair{"lite", Persona::Lite}})
            if (n++ % slice.shares == slice.share)
                QTest::addRow("%s, %s", Rows()[row].name, name) << int(row) << int(persona);
}

void FailedStepsToldTest::eachFailingCommandIsTold() {
    QFETCH(int, row);
    QFETCH(int, persona);
    const Row& r = Rows()[size_t(row)];
    const std::unique_ptr<EmulatedSession> session = r.start(Persona(persona));
    QVERIFY2(session, "the set-up failed");
    const QString problems = SweepTold(*session, r.action);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(FailedStepsToldTest)
#include "tst_failed_steps_told.moc"
