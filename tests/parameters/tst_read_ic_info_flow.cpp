/*
 * Runs RunReadIcInfo without a window against an emulated chip and checks the window steps, the
 * dialogs, the returned outcome and the global state it leaves. Each test builds an
 * IdentificationFixture, wraps it in a RecordedWindow and calls Run, whose callbacks fill the
 * recorder while the engine works on the shared Config, Device, Chip, Parameters and Definitions
 * objects. Chip removal, settings and dialog answers have to be in place before the run that is to
 * meet them. Each run is judged partly by step order, and each test calls VerifyGivenBack to check
 * that the window was released.
 */
#include "base/base_state.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "config/model_catalogue.h"
#include "definitions/definitions_state.h"
#include "device/device_state.h"
#include "identification_fixture.h"
#include "parameters/parameters_state.h"
#include "parameters/read_ic_info_flow.h"

#include <QTest>

Q_DECLARE_METATYPE(ReadIcInfoBox)

// Read IC Info's engine against the emulated demo chip, without a window: the steps it asks the window
// to take, the questions it asks, what it writes into the chip and the outcome it hands back.
class ReadIcInfoFlowTest : public QObject {
    Q_OBJECT
private slots:
    void freshConnectWritesTheDefaults();
    void sameChipAnsweredNoTouchesNothing();
    void productionPageReloadsWithoutAsking();
    void productionModeShowsTheProductionPage();
    void noChip_data();
    void noChip();
    void apBufferModelChosen();
    void apBufferModelNotChosen();
};

namespace {
using S = ReadIcInfoStep;

// The window as the engine sees it: every step and query recorded.
struct RecordedWindow {
    explicit RecordedWindow(IdentificationFixture& fixture) : fixture_(fixture) {}

    // Starts from the fixture's callbacks and replaces five of them with recording ones. The
    // lambdas capture this, so the recorder has to stay alive and in place while the engine uses
    // the window.
    ReadIcInfoWindow Window() {
        ReadIcInfoWindow w = fixture_.EngineWindow();
        w.apply = [this](ReadIcInfoStep step) { steps << step; };
        w.showSpeedControlMode = [this](int mode) { speedModes << mode; };
        w.productionPageActive = [this] { return productionPage; };
        // Plays the user's choice by writing apModel straight into the device state, where the
        // engine looks for the result. The counter shows that the engine did wait for a choice.
        w.waitForApModelChoice = [this] {
            ++apChoices;
            Device().ApBufferModelIndex = apModel;
        };
        w.resetSessionFlags = [this] { ++sessionResets; };
        return w;
    }
    // Clears only the steps: speedModes, apChoices and sessionResets add up over several runs of
    // one recorder. The settings are taken from Config() on each call, so a test can change them
    // between runs.
    ReadIcInfoOutcome Run() {
        steps.clear();
        ConfigState& config = Config();
        const ReadIcInfoState state{
            config.ModelSignature, config.IcChanged,    Device(), Chip(), Parameters(),
            Definitions(),         config.WaveformTable};
        return RunReadIcInfo(Window(), ReadIcInfoSettingsOf(config, Base()), state);
    }
    int Count(ReadIcInfoStep step) const { return int(steps.count(step)); }
    // Whether the steps given come in this order (others may stand between them).
    bool InOrder(const QList<ReadIcInfoStep>& wanted) const {
        // One pass with an index to the next step wanted. For recorded A, B, A, C and wanted A, C,
        // the index goes to 1 at the first A and to 2 at C, so the order holds. Wanted C, B stops
        // at 1 and fails. Extra or repeated steps go unnoticed, so tests that forbid a step use
        // Count as well.
        qsizetype at = 0;
        for (ReadIcInfoStep step : steps) {
            if (at < wanted.size() && step == wanted[at])
                ++at;
        }
        return at == wanted.size();
    }

    QList<ReadIcInfoStep> steps;
    QList<int> speedModes;
    bool productionPage = false;
    // Slot index handed over as the user's choice; -1 stands for no model chosen.
    int apModel = 0;
    int apChoices = 0;
    int sessionResets = 0;

private:
    // Held by reference, so the fixture has to be declared before the recorder and outlive it.
    IdentificationFixture& fixture_;
};

// Every way out gives the window back: controls enabled, popup hidden, jobs stopped, then the updates
// released when they were still held.
void VerifyGivenBack(const RecordedWindow& window) {
    // A run that never held the updates passes too, with 0 on both sides. A failing check in this
    // helper returns only from the helper; the calling test is marked failed but goes on.
    QCOMPARE(window.Count(S::HoldUpdates), window.Count(S::ReleaseUpdates));
    // Works on a copy, as a closing ReleaseUpdates is cut off before the last three steps are
    // compared. When the updates were released earlier, the list already ends in ClearJobs and
    // nothing is cut.
    QList<S> steps = window.steps;
    if (!steps.isEmpty() && steps.last() == S::ReleaseUpdates)
        steps.removeLast();
    QVERIFY(steps.size() >= 3);
    QCOMPARE(steps.mid(steps.size() - 3), (QList<S>{S::EnableControls, S::HideTransPopup, S::ClearJobs}));
    QCOMPARE(Parameters().ReadingIcInfo, uint8_t(0));
}
} // namespace

void ReadIcInfoFlowTest::freshConnectWritesTheDefaults() {
    IdentificationFixture fixture;
    RecordedWindow window(fixture);
    // Marks the log before the run, so that the count of register writes at the end covers this
    // run and not the traffic before it.
    const uint64_t mark = fixture.Mark();
    const ReadIcInfoOutcome outcome = window.Run();
    QVERIFY(!outcome.box);
    QVERIFY(outcome.completed);
    QVERIFY(outcome.pagesRebuilt);
    QVERIFY(!outcome.apBufferMode);
    QCOMPARE(outcome.tabs, ReadIcInfoTabs::ModelTabs);
    QVERIFY(fixture.dialogs->calls.isEmpty());
    // HideTransPopup and EnableControls come here before the sheet flags are applied, and
    // VerifyGivenBack wants both once more after FinishCaptions. The closing steps are therefore
    // repeated even on a run that already enabled the controls.
    QVERIFY(window.InOrder({S::StopJobs,         S::DisableControls,      S::UnlockSpeedPoints,
                            S::HoldUpdates,      S::ShowTransPopup,       S::LayoutOtpPage,
                            S::RebuildPages,     S::LcmDisplayChanged,    S::LayoutPwmPage,
                            S::SetUpIcInfoGrid,  S::ShowIcInfoRows,       S::ShowModelTabs,
                            S::HideTransPopup,   S::EnableControls,       S::ApplySheetFlags,
                            S::ShowSelfTestTab,  S::ShowTesterEndMessage, S::ReleaseUpdates,
                            S::FillApBufferView, S::FinishCaptions}));
    QCOMPARE(window.Count(S::ClearIcView), 0);
    QCOMPARE(window.speedModes.size(), 1);
    VerifyGivenBack(window);
    // The IC information was read and the DEF defaults went into the chip.
    QVERIFY(!Chip().ic_info_grid->Cell(1, 2).isEmpty());
    QCOMPARE(Parameters().IcInfoReadOnce, uint8_t(1));
    QVERIFY(!Config().ModelSignature.isEmpty());
    QCOMPARE(Device().ApBufferModelIndex, 99);
    QVERIFY(fixture.emulator->Log().Count(CommandFamily::RegWrite8, mark) > 0);
}

void ReadIcInfoFlowTest::sameChipAnsweredNoTouchesNothing() {
    IdentificationFixture fixture;
    RecordedWindow window(fixture);
    // The first run stores the signature that makes the second one see the same chip. It asks
    // nothing, so the answer queued below is left for the second run.
    QVERIFY(window.Run().completed);
    const QString signature = Config().ModelSignature;
    fixture.dialogs->AnswerButton(DialogButton::No);
    const ReadIcInfoOutcome outcome = window.Run();
    QVERIFY(!outcome.box);
    QVERIFY(!outcome.completed);
    QCOMPARE(outcome.tabs, ReadIcInfoTabs::Unchanged);
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"IC No Change, Continue To Reload Default Value?"});
    QCOMPARE(fixture.dialogs->calls[0].defaultButton, int(DialogButton::No));
    // Compares the whole list rather than the order alone: an added HoldUpdates or RebuildPages
    // would mean that the engine went on after the No.
    QCOMPARE(window.steps, (QList<S>{S::StopJobs, S::DisableControls, S::ClearTesterMessage,
                                     S::EnableControls, S::HideTransPopup, S::ClearJobs}));
    QCOMPARE(Config().ModelSignature, signature);
    VerifyGivenBack(window);
}

void ReadIcInfoFlowTest::productionPageReloadsWithoutAsking() {
    IdentificationFixture fixture;
    RecordedWindow window(fixture);
    QVERIFY(window.Run().completed);
    // Set only after a completed run, so the chip is already known. The same repeat on another
    // page raises the question in sameChipAnsweredNoTouchesNothing; here no answer is queued and
    // no dialog may appear.
    window.productionPage = true;
    const ReadIcInfoOutcome outcome = window.Run();
    QVERIFY(fixture.dialogs->calls.isEmpty());
    QVERIFY(outcome.completed);
    QVERIFY(window.InOrder({S::UnlockSpeedPoints, S::ForgetUnsentCurve, S::HoldUpdates, S::RebuildPages}));
    VerifyGivenBack(window);
}

// PRODUCTION_MODE: the production view instead of the model's tabs; the IC OTP page is neither laid out
// nor filled with the IC information, and the Self Test tab is left to the sheet flags.
void ReadIcInfoFlowTest::productionModeShowsTheProductionPage() {
    IdentificationFixture fixture;
    // This is the configured mode, separate from productionPage, which says what page the window
    // shows and stays false here. It has to be set before Run, which reads the settings.
    Config().ProductionMode = 1;
    RecordedWindow window(fixture);
    const ReadIcInfoOutcome outcome = window.Run();
    QVERIFY(!outcome.box);
    QVERIFY(outcome.completed);
    QCOMPARE(outcome.tabs, ReadIcInfoTabs::ProductionPage);
    QVERIFY(window.InOrder({S::HoldUpdates, S::RebuildPages, S::LcmDisplayChanged, S::ShowProductionPage,
                            S::HideTransPopup, S::EnableControls, S::ApplySheetFlags, S::FinishCaptions}));
    // InOrder lets other steps stand between the wanted ones, so the absence of these has to be
    // checked by count.
    for (S absent :
         {S::LayoutOtpPage, S::SetUpIcInfoGrid, S::ShowIcInfoRows, S::ShowModelTabs, S::ShowSelfTestTab})
        QCOMPARE(window.Count(absent), 0);
    VerifyGivenBack(window);
}

void ReadIcInfoFlowTest::noChip_data() {
    QTest::addColumn<bool>("productionPage");
    QTest::addColumn<bool>("boxShown");
    QTest::newRow("otp page") << false << true;
    QTest::newRow("production page: no box") << true << false;
}

// No chip and no AP Buffer Mode: only the IC OTP page stays, and the next run identifies afresh.
void ReadIcInfoFlowTest::noChip() {
    QFETCH(bool, productionPage);
    QFETCH(bool, boxShown);
    IdentificationFixture fixture;
    fixture.emulator->RemoveChip();
    RecordedWindow window(fixture);
    window.productionPage = productionPage;
    // Filled on purpose: the check for an empty signature below then proves that the run cleared
    // it.
    Config().ModelSignature = "stale";
    const ReadIcInfoOutcome outcome = window.Run();
    QVERIFY(!outcome.completed);
    QCOMPARE(outcome.tabs, ReadIcInfoTabs::OtpOnly);
    // The warning comes back in the outcome for the caller to show. The engine raises no dialog
    // itself, so the dialog list stays empty in both rows.
    QCOMPARE(outcome.box.has_value(), boxShown);
    if (boxShown) {
        QCOMPARE(outcome.box->icon, DialogIcon::Warning);
        QCOMPARE(outcome.box->text, QString("No IC Exist."));
        QVERIFY(!outcome.box->terminate);
    }
    QVERIFY(window.InOrder({S::HoldUpdates, S::ClearIcView, S::ShowOtpTabOnly, S::ClearTesterMessage}));
    QCOMPARE(window.Count(S::RebuildPages), 0);
    QCOMPARE(Parameters().MaxOtpAddress, uint32_t(0));
    QVERIFY(Config().ModelSignature.isEmpty());
    QVERIFY(fixture.dialogs->calls.isEmpty());
    VerifyGivenBack(window);
}

void ReadIcInfoFlowTest::apBufferModelChosen() {
    IdentificationFixture fixture;
    // Turns the ending without a chip into a question; noChip leaves this setting alone and gets
    // none.
    Config().ApBufferCheck = 1;
    fixture.emulator->RemoveChip();
    RecordedWindow window(fixture);
    // The tester board's chip detection offers an id scan first; it finds no chip either.
    fixture.dialogs->AnswerButton(DialogButton::No).AnswerButton(DialogButton::Yes);
    const ReadIcInfoOutcome outcome = window.Run();
    // Answers are used in the order queued: No declines the id scan, Yes accepts AP Buffer Mode.
    QCOMPARE(fixture.dialogs->MessageTexts(),
             QStringList({"No Motor ID Found, Scan All IDs?", "IC Not Exist, Continue To AP Buffer Mode?"}));
    QCOMPARE(fixture.dialogs->calls[1].defaultButton, int(DialogButton::No));
    QCOMPARE(window.apChoices, 1);
    QVERIFY(!outcome.box);
    QVERIFY(outcome.completed);
    QVERIFY(outcome.apBufferMode);
    QCOMPARE(outcome.tabs, ReadIcInfoTabs::ModelTabs);
    QCOMPARE(Device().ApBufferMode, uint8_t(1));
    QCOMPARE(Device().ApBufferModelIndex, 0);
    // The popup is hidden before the question and shown again once a model was chosen.
    QVERIFY(window.InOrder({S::HoldUpdates, S::ShowTransPopup, S::HideTransPopup, S::StopJobs, S::PumpEvents,
                            S::ReleaseUpdates, S::HoldUpdates, S::ShowTransPopup, S::StartPromptBlink,
                            S::ApBufferCaptions, S::FillApBufferView, S::BuildWaveformMenu, S::RebuildPages,
                            S::ShowModelTabs, S::FinishCaptions}));
    // AP Buffer Mode reads the identity from the chosen slot's signature.
    const QStringList signature = Chip().model.NewModelSignature.split(',');
    // The signature has six parts separated by commas. With the ending that the model load test
    // expects, part 1 is 4D21, part 2 is 2 and part 3 is 6, followed by the two file names; grid
    // row 2 thus shows part 3, not part 2.
    QCOMPARE(signature.size(), 6);
    QCOMPARE(Chip().ic_info_grid->Cell(1, 0), signature[0]);
    QCOMPARE(Chip().ic_info_grid->Cell(1, 2), signature[3]);
    QCOMPARE(Parameters().TerminateRequested, uint8_t(0));
    VerifyGivenBack(window);
}

void ReadIcInfoFlowTest::apBufferModelNotChosen() {
    IdentificationFixture fixture;
    Config().ApBufferCheck = 1;
    fixture.emulator->RemoveChip();
    RecordedWindow window(fixture);
    // The question is still answered Yes, so this differs from apBufferModelChosen only in the
    // choice. Accepting the mode is not enough: without a model, ApBufferMode ends at 0 and only
    // the OTP tab is shown, with no warning box.
    window.apModel = -1;
    fixture.dialogs->AnswerButton(DialogButton::No).AnswerButton(DialogButton::Yes);
    const ReadIcInfoOutcome outcome = window.Run();
    QCOMPARE(window.apChoices, 1);
    QVERIFY(!outcome.box);
    QVERIFY(!outcome.completed);
    QCOMPARE(outcome.tabs, ReadIcInfoTabs::OtpOnly);
    QVERIFY(window.InOrder({S::ClearIcView, S::ShowOtpTabOnly, S::ReleaseUpdates, S::ClearTesterMessage}));
    QCOMPARE(window.Count(S::ShowModelTabs), 0);
    QCOMPARE(Device().ApBufferMode, uint8_t(0));
    VerifyGivenBack(window);
}

QTEST_GUILESS_MAIN(ReadIcInfoFlowTest)
#include "tst_read_ic_info_flow.moc"
