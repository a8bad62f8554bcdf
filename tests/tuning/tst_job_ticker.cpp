#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "base/stopwatch.h"
#include "base/trans_form.h"
#include "parameters/parameters_state.h"
#include "session_gui.h"
#include "tuning/bg_thread.h"
#include "tuning/job_tick_ui.h"
#include "tuning/tuning_controls_ui.h"
#include "tuning/tuning_state.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <QTimer>
#include <optional>

namespace {
// A dialog service whose boxes behave like real modal ones: they run an event loop while open.
class ModalSpinDialogs final : public DialogService {
public:
    ModalSpinDialogs() : previous_(SetDialogService(this)) {}
    ~ModalSpinDialogs() override { SetDialogService(previous_); }
    int Message(const MessageRequest& r) override {
        QEventLoop loop;
        QTimer::singleShot(60, &loop, &QEventLoop::quit);
        loop.exec();
        return r.defaultButton;
    }
    std::optional<QString> QueryText(const TextQueryRequest&) override { return std::nullopt; }
    QString OpenFile(const FileDialogRequest&) override { return {}; }
    QString SaveFile(const FileDialogRequest&) override { return {}; }

private:
    DialogService* previous_;
};

void AgeStopwatch(uint32_t& stopwatch, uint32_t ms) {
    stopwatch = StopwatchNow() - ms;
}
} // namespace

class JobTickerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstJobResumesAndEmptyMaskSuspends();
    void promptSteadyWithoutBusyFlag();
    void promptBlinksWhileBusy();
    void promptWaitsForItsInterval();
    void popupShowStartsBlinkOnlyWhenIdle();
    void emptyPromptStaysEmpty();
    void quietWait();
    void jobStartedWhileTheTickerWindsDownKeepsItRunning();
    void restoreCaptions();
    void scanCaptionBlink();
    void noTickReenteredDuringModalBox();
    void progressBoxHidesResultLine();

private:
    std::optional<GuiSession> session_;
};

void JobTickerTest::init() {
    session_.emplace(SessionOptions{.adapter = false});
}

void JobTickerTest::cleanup() {
    session_.reset();
}

void JobTickerTest::firstJobResumesAndEmptyMaskSuspends() {
    BGThread* thread = Tuning().Thread;
    QVERIFY(thread->Suspended());
    StartJob(JobBit::Sampling);
    QVERIFY(!thread->Suspended());
    StartJob(JobBit::SpeedChange);
    QCOMPARE(int(Tuning().JobMask), 0x28);
    Tuning().JobMask = 0;
    QTRY_VERIFY(thread->Suspended()); // the next tick finds the mask empty
}

void JobTickerTest::promptSteadyWithoutBusyFlag() {
    TiTrans* popup = TransPopup();
    Base().TransPromptText = "Update Ini";
    Tuning().JobMask = JobBit::PromptBlink;
    for (int i = 0; i < 3; ++i) {
        AgeStopwatch(Base().TransStopwatch, 600);
        JobTick();
        QCOMPARE(popup->lbl_PromptMsg->text(), QString("Update Ini"));
    }
}

void JobTickerTest::promptBlinksWhileBusy() {
    TiTrans* popup = TransPopup();
    Base().TransPromptText = "Read IC Info";
    popup->lbl_PromptMsg->setText("Read IC Info");
    Parameters().ReadingIcInfo = 1;
    Tuning().JobMask = JobBit::PromptBlink;
    AgeStopwatch(Base().TransStopwatch, 510);
    JobTick();
    QCOMPARE(popup->lbl_PromptMsg->text(), QString());
    AgeStopwatch(Base().TransStopwatch, 510);
    JobTick();
    QCOMPARE(popup->lbl_PromptMsg->text(), QString("Read IC Info"));
    QCOMPARE(popup->lbl_PromptMsg->x(), (popup->width() - popup->lbl_PromptMsg->width()) / 2);
}

void JobTickerTest::promptWaitsForItsInterval() {
    TiTrans* popup = TransPopup();
    Base().TransPromptText = "Busy";
    popup->lbl_PromptMsg->setText("Busy");
    Parameters().BurningOtp = 1;
    Tuning().JobMask = JobBit::PromptBlink;
    AgeStopwatch(Base().TransStopwatch, 509); // 509 ms is not yet more than 509
    JobTick();
    QCOMPARE(popup->lbl_PromptMsg->text(), QString("Busy"));
    // Another job in the mask: the prompt does not blink at all.
    Tuning().JobMask = JobBit::PromptBlink | JobBit::Sampling;
    AgeStopwatch(Base().TransStopwatch, 2000);
    JobTick();
    QCOMPARE(popup->lbl_PromptMsg->text(), QString("Busy"));
}

void JobTickerTest::popupShowStartsBlinkOnlyWhenIdle() {
    TiTrans* popup = TransPopup();
    Tuning().JobMask = JobBit::DutyScan;
    Tuning().Thread->Resume();
    popup->show();
    QCOMPARE(int(Tuning().JobMask), int(JobBit::DutyScan));
    popup->hide();

    Tuning().JobMask = 0;
    Tuning().Thread->Suspend();
    popup->show();
    QCOMPARE(int(Tuning().JobMask), int(JobBit::PromptBlink));
    QVERIFY(!Tuning().Thread->Suspended());
    popup->hide();
}

void JobTickerTest::emptyPromptStaysEmpty() {
    TiTrans* popup = TransPopup();
    Base().TransPromptText.clear();
    popup->show();
    QCOMPARE(popup->lbl_PromptMsg->text(), QString());
    AgeStopwatch(Base().TransStopwatch, 600);
    JobTick();
    QCOMPARE(popup->lbl_PromptMsg->text(), QString());
    popup->hide();
}

void JobTickerTest::quietWait() {
    BGThread* thread = Tuning().Thread;
    QuietWait(); // nothing runs: returns at once, thread untouched
    QVERIFY(thread->Suspended());

    StartJob(JobBit::AverageSpeed);
    StartJob(JobBit::Sampling);
    QuietWait();
    QCOMPARE(int(Tuning().JobMask), 0);
    QVERIFY(thread->Suspended());
}

// The tick that finds no job restores the page and suspends the ticker without letting waiting events
// in: a click landing in that moment (on Burn, say) would otherwise run its whole operation, result box
// and all, inside the tick. A job that click starts afterwards resumes the ticker, else it never steps.
void JobTickerTest::jobStartedWhileTheTickerWindsDownKeepsItRunning() {
    BGThread* thread = Tuning().Thread;
    StartJob(JobBit::AverageSpeed);
    QVERIFY(!thread->Suspended());
    Tuning().JobMask = 0;
    QMetaObject::invokeMethod(
        qApp, [] { StartJob(JobBit::Sampling); }, Qt::QueuedConnection);
    JobTick();
    QCOMPARE(int(Tuning().JobMask), 0);
    QVERIFY(thread->Suspended());
    QTRY_COMPARE(int(Tuning().JobMask), int(JobBit::Sampling));
    QVERIFY(!thread->Suspended());
    Tuning().JobMask = 0;
    QTRY_VERIFY(thread->Suspended());
}

void JobTickerTest::restoreCaptions() {
    QPushButton* avg = SpeedReadbackPage().btn_read_back_speed_avg;
    avg->setText("Running");
    QPushButton* scan = SpeedCurvePage().panel.btn_g_scan;
    scan->setText("37%");
    // An edit of its own on the enabled window: the page's sits on a page the session keeps disabled.
    auto* interval = new QLineEdit(Forms().iStart);
    interval->setEnabled(false);
    SpeedCurvePage().panel.edit_g_interval_time = interval;
    Tuning().MonitorLogFlag = 1;
    StartJob(JobBit::DutyScan);
    Tuning().JobMask = 0;
    JobTick();
    QCOMPARE(avg->text(), QString("Average Speed"));
    QCOMPARE(scan->text(), QString("Scan(ms)"));
    QVERIFY(interval->isEnabled());
    QCOMPARE(int(Tuning().MonitorLogFlag), 0);
    QVERIFY(Tuning().Thread->Suspended());
}

void JobTickerTest::scanCaptionBlink() {
    QPushButton* scan = SpeedCurvePage().panel.btn_g_scan;
    scan->setText("Scan(ms)");
    QPushButton* avg = SpeedReadbackPage().btn_read_back_speed_avg;
    avg->setText("Average Speed");
    Tuning().DutyScan.Duty = 37.6;
    Tuning().JobMask = JobBit::DutyScan;
    AgeStopwatch(Tuning().CaptionStopwatch, 500);
    JobTick();
    QCOMPARE(scan->text(), QString()); // differs from the (empty) scan_msg text: becomes it
    AgeStopwatch(Tuning().CaptionStopwatch, 500);
    JobTick();
    QCOMPARE(scan->text(), QString("37%"));

    // Average and sampling: the average caption blinks.
    Tuning().JobMask = JobBit::AverageSpeed | JobBit::Sampling;
    AgeStopwatch(Tuning().CaptionStopwatch, 500);
    JobTick();
    QCOMPARE(avg->text(), QString());
    AgeStopwatch(Tuning().CaptionStopwatch, 500);
    JobTick();
    QCOMPARE(avg->text(), QString("Running"));
    AgeStopwatch(Tuning().CaptionStopwatch, 100); // not yet due: unchanged
    JobTick();
    QCOMPARE(avg->text(), QString("Running"));
    Tuning().JobMask = 0;
}

void JobTickerTest::noTickReenteredDuringModalBox() {
    BGThread thread(true);
    int entered = 0;
    int depth = 0;
    int maxDepth = 0;
    ModalSpinDialogs modal;
    std::optional<bool> tickingDuringBox;
    thread.SetTick([&] {
        ++entered;
        maxDepth = std::max(maxDepth, ++depth);
        if (entered == 1) {
            // Ticks that would only be skipped must not wake the box's event loop every millisecond.
            QTimer::singleShot(20, [&] { tickingDuringBox = thread.findChild<QTimer*>()->isActive(); });
            ShowInformation(QString(), "modal inside a tick");
        }
        --depth;
    });
    thread.Resume();
    QTRY_VERIFY(entered >= 3);
    thread.Suspend();
    QCOMPARE(maxDepth, 1);
    QCOMPARE(tickingDuringBox, std::optional<bool>(false));
    // A resume inside a tick takes effect when the tick ends; a suspend inside one holds.
    int ticks = 0;
    thread.SetTick([&] {
        if (++ticks == 1) {
            thread.Suspend();
            thread.Resume();
        } else if (ticks == 2) {
            thread.Suspend();
        }
    });
    thread.Resume();
    QTRY_COMPARE(ticks, 2);
    QTest::qWait(20);
    QCOMPARE(ticks, 2);
    QVERIFY(thread.Suspended());
}

void JobTickerTest::progressBoxHidesResultLine() {
    TiProgress* box = ProgressPopup();
    box->show();
    box->lbl_result_msg->setText("Blank Check OK");
    box->lbl_result_msg->show();
    box->hide();
    box->show();
    QVERIFY(box->lbl_result_msg->isHidden());
    QCOMPARE(box->gauge_progress->x(), (box->width() - 800) / 2);
    QTest::mouseClick(box->btn_gauge_ok, Qt::LeftButton);
    QVERIFY(!box->isVisible());
}

QTEST_MAIN(JobTickerTest)
#include "tst_job_ticker.moc"
