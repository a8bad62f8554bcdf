#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/program_state.h"
#include "base/scope_guards.h"
#include "base/text_utils.h"
#include "config/ini_store.h"
#include "log_listener.h"
#include "parameters/parameters_state.h"
#include "scripted_dialogs.h"
#include "test_home.h"
#include "tuning/bg_thread.h"
#include "tuning/tuning_state.h"

#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include <vector>

namespace {
// The states a burn takes, set up as a test case wants them before the burn starts.
struct Stage {
    QWidget window;
    QTabWidget* pages = new QTabWidget(&window);
    QWidget popup;
    std::vector<uint8_t> otpModes; // every OTP mode written, in order

    Stage() { window.show(); }
};

enum class Stop { Never, ConversionHalfway, IniHalfway };

// A control that counts the times it is painted.
class PaintCounter : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A burn-shaped handler: every state a long operation takes, a check of the chip's state halfway
// through each one, and an error that may end it there.
void Burn(Stage& stage, Stop stop, bool* reachedHalfway = nullptr) {
    const InProcessPopupShown popup(&stage.popup);
    const JobBitGuard blink(Tuning().JobMask, JobBit::PromptBlink, JobBitGuard::Action::Set);
    const JobBitGuard sampling(Tuning().JobMask, JobBit::Sampling, JobBitGuard::Action::Clear);
    const BusyFlag busy(Parameters().BurningOtp);
    const PageControlDisabled pages(stage.pages);
    const WindowUpdateLock lock(&stage.window);
    const OtpModeGuard otp([&stage] { stage.otpModes.push_back(6); },
                           [&stage] { stage.otpModes.push_back(0); });

    QVERIFY(stage.popup.isVisible());
    QVERIFY(Tuning().JobMask & JobBit::PromptBlink);
    QVERIFY(!(Tuning().JobMask & JobBit::Sampling));
    QCOMPARE(Parameters().BurningOtp, uint8_t(1));
    QVERIFY(!stage.pages->isEnabled());
    QVERIFY(!stage.window.updatesEnabled());
    QCOMPARE(stage.otpModes.back(), uint8_t(6));
    if (reachedHalfway)
        *reachedHalfway = true;

    if (stop == Stop::ConversionHalfway)
        StrToInt("12V");
    if (stop == Stop::IniHalfway)
        throw IniFileError("Zorvex.ini cannot be written");
}
} // namespace

class ScopeGuardsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void burnLeavesEveryStateAsItWas_data();
    void burnLeavesEveryStateAsItWas();
    void jobBitGoesThroughTheStartGiven();
    void windowPaintsAfterARequestConsumedUnderTheLock();
    void edgeCatchesLogsAndShows_data();
    void edgeCatchesLogsAndShows();
    void edgePassesSuccessThrough();
    void edgeLetsOtherErrorsThrough();
};

void ScopeGuardsTest::init() {
    ResetProgramState();
}

void ScopeGuardsTest::burnLeavesEveryStateAsItWas_data() {
    QTest::addColumn<int>("stop");
    QTest::addColumn<bool>("taken"); // every state already in its "taken" form before the burn
    for (const bool taken : {false, true}) {
        const char* before = taken ? "states already taken" : "states free";
        QTest::addRow("completes, %s", before) << int(Stop::Never) << taken;
        QTest::addRow("conversion error halfway, %s", before) << int(Stop::ConversionHalfway) << taken;
        QTest::addRow("INI error halfway, %s", before) << int(Stop::IniHalfway) << taken;
    }
}

void ScopeGuardsTest::burnLeavesEveryStateAsItWas() {
    QFETCH(int, stop);
    QFETCH(bool, taken);
    ScriptedDialogs dialogs;
    dialogs.AllowUnscriptedMessages(true);
    Stage stage;
    if (taken) {
        stage.popup.show();
        stage.pages->setEnabled(false);
        stage.window.setUpdatesEnabled(false);
        Parameters().BurningOtp = 1;
        Tuning().JobMask = JobBit::PromptBlink | JobBit::AverageSpeed;
    } else {
        Tuning().JobMask = JobBit::Sampling | JobBit::AverageSpeed;
    }
    const uint8_t maskBefore = Tuning().JobMask;

    bool halfway = false;
    const bool completed = RunAtEdge([&] { Burn(stage, Stop(stop), &halfway); });

    QVERIFY(halfway);
    QCOMPARE(completed, Stop(stop) == Stop::Never);
    QCOMPARE(dialogs.calls.size(), completed ? 0 : 1);
    QCOMPARE(stage.popup.isVisible(), taken);
    QCOMPARE(stage.pages->isEnabled(), !taken);
    QCOMPARE(stage.window.updatesEnabled(), !taken);
    QCOMPARE(Parameters().BurningOtp, uint8_t(taken ? 1 : 0));
    QCOMPARE(Tuning().JobMask, maskBefore);
    QCOMPARE(stage.otpModes, (std::vector<uint8_t>{6, 0})); // entered once, left once
}

void ScopeGuardsTest::jobBitGoesThroughTheStartGiven() {
    // A job started through the protocol may run beside others; the guard gives back only its own bit.
    std::vector<uint8_t> started;
    Tuning().JobMask = JobBit::AverageSpeed;
    {
        const JobBitGuard blink(Tuning().JobMask, JobBit::PromptBlink, JobBitGuard::Action::Set,
                                [&started](uint8_t bit) {
                                    started.push_back(bit);
                                    Tuning().JobMask |= bit;
                                });
        QCOMPARE(started, std::vector<uint8_t>{JobBit::PromptBlink});
        Tuning().JobMask |= JobBit::DutyScan; // another job starts meanwhile
    }
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::AverageSpeed | JobBit::DutyScan));
}

void ScopeGuardsTest::windowPaintsAfterARequestConsumedUnderTheLock() {
    // A control changed just before the lock (as a disabled page control is) queues a repaint request
    // that the operation's message pumping delivers while the window is locked.
    QWidget window;
    window.resize(200, 100);
    auto* control = new PaintCounter(&window);
    control->setGeometry(10, 10, 50, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(control->paints > 0);
    control->update();
    {
        const WindowUpdateLock lock(&window);
        QCoreApplication::processEvents();
    }
    control->paints = 0;
    control->update();
    QTRY_VERIFY(control->paints > 0);
}

void ScopeGuardsTest::edgeCatchesLogsAndShows_data() {
    QTest::addColumn<bool>("conversion");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text that is no number") << true << QString("'12V' is not a valid integer value");
    QTest::newRow("INI file error") << false << QString("Cannot open Zorvex.ini");
}

void ScopeGuardsTest::edgeCatchesLogsAndShows() {
    QFETCH(bool, conversion);
    QFETCH(QString, shown);
    TestHome home;
    LogListener listener;
    QVERIFY(listener.Bound());
    MessageTexts().error = "Error";
    ScriptedDialogs dialogs;
    dialogs.AnswerButton(DialogButton::Ok);

    bool after = false;
    const bool completed = RunAtEdge([&] {
        if (conversion)
            StrToInt("12V");
        else
            throw IniFileError("Cannot open Zorvex.ini");
        after = true;
    });

    QVERIFY(!completed);
    QVERIFY(!after);
    QCOMPARE(dialogs.calls.size(), 1);
    QCOMPARE(dialogs.calls[0].title, QString("Error"));
    QCOMPARE(dialogs.calls[0].text, shown);
    QCOMPARE(dialogs.calls[0].icon, DialogIcon::Error);
    QTRY_VERIFY(listener.Has(shown));
}

void ScopeGuardsTest::edgePassesSuccessThrough() {
    ScriptedDialogs dialogs; // a box here would fail the test
    int value = 0;
    QVERIFY(RunAtEdge([&value] { value = StrToInt("0x10"); }));
    QCOMPARE(value, 16);
    QVERIFY(dialogs.calls.isEmpty());
}

void ScopeGuardsTest::edgeLetsOtherErrorsThrough() {
    // Only the errors that end an operation are the edge's; a fault of the program is not hidden.
    ScriptedDialogs dialogs;
    QVERIFY_THROWS_EXCEPTION(std::logic_error, RunAtEdge([] { throw std::logic_error("fault"); }));
    QVERIFY(dialogs.calls.isEmpty());
}

QTEST_MAIN(ScopeGuardsTest)
#include "tst_scope_guards.moc"
