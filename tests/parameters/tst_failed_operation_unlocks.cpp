/*
 * Presses the burn, write, read and load buttons of the main window against an emulated chip with
 * a planted fault, and checks that the enabled and read-only states come back as they were. Each
 * data row pairs an operation with a callable that plants the fault. The test body prepares with a
 * healthy chip, takes a snapshot of the widget states, plants the fault, presses the button and
 * compares a second snapshot with the first. That order matters: a fault planted earlier would hit
 * the preparation instead of the operation. A further test does the same comparison for a load
 * that succeeds, on the speed page alone.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/dialog_service.h"
#include "burn_path_gui.h"
#include "config/config_state.h"
#include "config/option_flags_ui.h"
#include "fault_matches.h"
#include "identification_fixture.h"
#include "widget_states_gui.h"

#include <QAbstractButton>
#include <QFile>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <functional>

// Every operation gives back what it locked: after each of its failures, every control of every page
// is as enabled and as read-only as before the press.
class FailedOperationUnlocksTest : public QObject {
    Q_OBJECT
private slots:
    void controlsAreGivenBack_data();
    void controlsAreGivenBack();
    void goodLoadLeavesTheSpeedCurvePageUsable();
};

namespace {
TiStart* W() {
    return Forms().iStart;
}

enum class Operation { Burn, WriteIcInfo, ReadIcInfo, LoadSettingFile };

using Fault = std::function<void(QuadrelEmulator&)>;

} // namespace

// QTest columns carry their values through the meta-type system, so both types have to be declared
// to it. The macro specialises a Qt template and must therefore stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Fault)

void FailedOperationUnlocksTest::controlsAreGivenBack_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Fault>("fault");
    // Captures by value, because the fault runs in the test body, long after this function's
    // locals are gone.
    const auto stuck = [](uint8_t address, uint8_t mask) {
        return Fault([=](QuadrelEmulator& e) { e.Faults().StuckOtpBits(address, mask, true); });
    };
    const Fault noChip = [](QuadrelEmulator& e) { e.Faults().NoChip(); };
    QTest::newRow("burn: no chip") << Operation::Burn << noChip;
    QTest::newRow("burn: bank byte unreadable")
        << Operation::Burn << Fault([](QuadrelEmulator& e) { e.Faults().FailWhere(OtpAt(0x02)); });
    QTest::newRow("burn: data in both banks") << Operation::Burn << Fault([](QuadrelEmulator& e) {
        e.Faults().StuckOtpBits(0x10, 0xFF, true);
        e.Faults().StuckOtpBits(0x40, 0xFF, true);
    });
    QTest::newRow("burn: bank checksum") << Operation::Burn << stuck(0x0E, 0xFF);
    QTest::newRow("burn: reload bit")
        << Operation::Burn << Fault([](QuadrelEmulator& e) { e.Faults().FailWhere(OtpAt(0x00)); });
    QTest::newRow("burn: chained phase 6") << Operation::Burn << stuck(0x00, 0x08);
    QTest::newRow("burn: chained phase 8") << Operation::Burn << stuck(0x02, 0x0F);
    QTest::newRow("write ic info: no chip") << Operation::WriteIcInfo << noChip;
    QTest::newRow("write ic info: phase 8") << Operation::WriteIcInfo << stuck(0x02, 0x0F);
    QTest::newRow("read ic info: no chip") << Operation::ReadIcInfo << noChip;
    QTest::newRow("load: chip writes")
        << Operation::LoadSettingFile
        << Fault([](QuadrelEmulator& e) { e.Faults().FailWhere(FamilyOnly(CommandFamily::RegWrite8)); });
    QTest::newRow("load: chip reads")
        << Operation::LoadSettingFile
        << Fault([](QuadrelEmulator& e) { e.Faults().FailWhere(FamilyOnly(CommandFamily::RegRead8)); });
    // Further phases in turn: the n-th command of the operation fails, n picked so that each row lands
    // in another phase (the bank choice, the data, the used bank, phase 6, the chip writes of a load).
    const struct {
        Operation operation;
        const char* name;
        // The arrays behind these lists live as long as sweeps does, so the loops below may read
        // them.
        std::initializer_list<int> commands;
    } sweeps[] = {{Operation::Burn, "burn", {20, 60, 200, 600}},
                  {Operation::WriteIcInfo, "write ic info", {20, 60, 200}},
                  {Operation::LoadSettingFile, "load", {20, 60}}};
    // Read IC Info sends a failed read of the chip again: from its 60th command on every one fails.
    QTest::newRow("read ic info: commands from 60 fail")
        << Operation::ReadIcInfo << Fault([](QuadrelEmulator& e) {
               FaultMatch from;
               // Counts from the commands already logged when the fault is planted, which is after
               // the preparation: with 100 logged, command 160 is the first to match.
               from.fromCommand = e.Log().Total() + 60;
               e.Faults().FailWhere(from);
           });
    for (const auto& sweep : sweeps) {
        for (int n : sweep.commands) {
            // Makes nine rows, four for burn, three for write and two for load, with names such as
            // "burn: command 20 fails".
            QTest::addRow("%s: command %d fails", sweep.name, n)
                << sweep.operation
                << Fault([n](QuadrelEmulator& e) { e.Faults().FailNth(uint64_t(n), 2, true); });
        }
    }
}

void FailedOperationUnlocksTest::controlsAreGivenBack() {
    QFETCH(Operation, operation);
    QFETCH(Fault, fault);
    IdentificationWindowFixture f;
    if (operation == Operation::WriteIcInfo) {
        // The button is offered only when the burn leaves the IC information to it.
        f.SetIniKey("PRODUCTION", "ENABLE_I2C_AFTER_BURN", "1");
        // The key was changed in the INI alone, so the settings are read again before the chip is,
        // and the check on the button below relies on it.
        ReadIniSettings(Config().IniFilePath);
    }
    // Stays on to the end, since the failure texts differ from row to row and are not scripted.
    f.dialogs->AllowUnscriptedMessages(true);
    ClickMainButton("btn_read_ic_info");
    const QString set = f.home->File("demo.Set");
    // A load needs a setting file, so the chip's buffer is saved to one while the chip still
    // answers without faults.
    if (operation == Operation::LoadSettingFile) {
        QVERIFY(ChooseBurnPath("rdo_from_buffer", "rdo_to_file"));
        f.dialogs->AnswerPath(set);
        ClickMainButton("btn_burn");
        QVERIFY(QFile::exists(set));
    }
    // Drops the boxes of the preparation, so that a warning from there cannot pass for the failure
    // looked for below.
    f.dialogs->calls.clear();

    // Taken after the preparation, because the good read and the save may themselves change what
    // is enabled.
    const WidgetStates before = SnapshotWidgetStates(W());
    // Two empty snapshots would compare as equal, so the snapshot must first prove that it covers
    // the window.
    QVERIFY(before.size() > 500);
    fault(*f.emulator);
    switch (operation) {
    case Operation::Burn:
        // The path is picked after the snapshot, so a state that the radios change and nothing
        // restores counts as a difference too.
        QVERIFY(ChooseBurnPath("rdo_from_buffer", "rdo_to_otp"));
        f.dialogs->AnswerButton(DialogButton::Yes);
        ClickMainButton("btn_burn");
        break;
    case Operation::WriteIcInfo:
        // Stops the row here if the INI key did not open the button, instead of pressing one that
        // is not offered.
        QVERIFY(W()->Ctl<QAbstractButton>("btn_write_ic_info")->isEnabled());
        f.dialogs->AnswerButton(DialogButton::Yes);
        ClickMainButton("btn_write_ic_info");
        break;
    case Operation::ReadIcInfo:
        f.dialogs->AnswerButton(DialogButton::Yes);
        ClickMainButton("btn_read_ic_info");
        break;
    case Operation::LoadSettingFile:
        f.dialogs->AnswerPath(set);
        ClickMainButton("btn_from_setting_file");
        break;
    }
    f.emulator->Faults().Clear();
    // A fault that hits nothing would leave the controls unchanged and pass, so at least one
    // warning, error or stop box has to show that the operation failed.
    const bool failed = std::any_of(f.dialogs->calls.cbegin(), f.dialogs->calls.cend(), [](const auto& call) {
        return call.icon == DialogIcon::Warning || call.icon == DialogIcon::Error ||
               call.icon == DialogIcon::Stop;
    });
    QVERIFY2(failed, qPrintable("no failure reported: " + f.dialogs->MessageTexts().join(" / ")));
    const QStringList changes = WidgetStateChanges(before, SnapshotWidgetStates(W()));
    QVERIFY2(changes.isEmpty(),
             qPrintable(f.dialogs->MessageTexts().join(" / ") + '\n' + changes.join('\n')));
}

// Saves the buffer to a file and loads the same file back without a fault, comparing the speed
// page before and after the load.
void FailedOperationUnlocksTest::goodLoadLeavesTheSpeedCurvePageUsable() {
    IdentificationWindowFixture f;
    f.dialogs->AllowUnscriptedMessages(true);
    ClickMainButton("btn_read_ic_info");
    const QString set = f.home->File("demo.Set");
    QVERIFY(ChooseBurnPath("rdo_from_buffer", "rdo_to_file"));
    f.dialogs->AnswerPath(set);
    ClickMainButton("btn_burn");
    // Removes what the save reported, so that the check after the load sees the load's boxes
    // alone.
    f.dialogs->calls.clear();
    QWidget* page = W()->Sheet(TiStart::kSheetSpeed);
    const WidgetStates before = SnapshotWidgetStates(page);
    // The load refreshes the curve while the page control is disabled; the page's edits stay usable.
    f.dialogs->AnswerPath(set);
    ClickMainButton("btn_from_setting_file");
    // Unscripted boxes are allowed here and would otherwise go unnoticed; an empty list shows that
    // the load met no failure.
    QCOMPARE(f.dialogs->MessageTexts(), QStringList{});
    const QStringList changes = WidgetStateChanges(before, SnapshotWidgetStates(page));
    QVERIFY2(changes.isEmpty(), qPrintable(changes.join('\n')));
    // The comparison finds changes only, and an edit disabled both before and after would slip
    // through it, hence this check of the state itself.
    QVERIFY(W()->Ctl<QWidget>("edit_aLowSpeedDutyIndex")->isEnabled());
}

QTEST_MAIN(FailedOperationUnlocksTest)
#include "tst_failed_operation_unlocks.moc"
