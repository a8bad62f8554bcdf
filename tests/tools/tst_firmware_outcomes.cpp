#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "device/device_state.h"
#include "firmware_images.h"
#include "one_voice.h"
#include "parameters/parameters_state.h"
#include "self_test_files.h"
#include "session_gui.h"
#include "told_steps.h"

#include <QAbstractButton>
#include <QProgressBar>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace firmware_images;

// The Flash Tool's outcome on both adapters with each command of a clean update failing in turn, through
// the page's Update button: "Flash Fail!" alone exactly when the adapter did not take the image. Once it
// took it, a step that failed around it is told after the fixed text with the firmware in: "Flash Fail!"
// when the adapter was not found again (the same on both adapters), the Flash OK text when the setting
// table's clear before it failed; the Flash OK text alone only when nothing failed.
class FirmwareOutcomesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { session_.reset(); }
    void eachFailedCommandTellsWhatWentIn_data();
    void eachFailedCommandTellsWhatWentIn();

private:
    struct Run {
        QStringList told; // every box after the question, in order
        bool wentIn = false;
        bool fired = false;
        QString header; // the grid's adapter column header afterwards
    };
    Run Update(Persona persona, uint64_t failNth, std::vector<CommandRecord>* sent = nullptr,
               bool forGood = true);

    std::optional<GuiSession> session_;
};

namespace {
const QString kFlashOk = "<<<<<<<<<<<Flash OK>>>>>>>>>>>\nPlease Re-Start AP To Get The Latest Status.";
const QString kFlashFail = "Flash Fail!";
const QString kNotFound = "Flash Fail!\nThe Quadrel took the new firmware but was not found again after the "
                          "update. Unplug it, plug it in again and restart the program to see its latest "
                          "status.";
// The set table's two steps, each in the words it has wherever it fails.
const QString kTableNotRead = kFlashOk + "\n" + ToldStep("Read Quadrel Set Table");
const QString kTableNotCleared = kFlashOk + "\n" + ToldStep("Clear Quadrel Set Table");

QString Short(const QString& told) {
    if (told == kFlashOk)
        return "Flash OK";
    if (told == kNotFound)
        return "went in, not found again";
    if (told == kTableNotRead)
        return "went in, set table not read";
    if (told == kTableNotCleared)
        return "went in, set table not cleared";
    return told;
}

QByteArray ImageFor(Persona persona) {
    return persona == Persona::Full ? Image(kFullLargeImageSize, 0x80, " Quadrel FW B00E")
                                    : Image(kLiteImageSize, 0x40, " C002");
}

bool IsImageCommand(CommandFamily family) {
    return family == CommandFamily::FwBlock || family == CommandFamily::FwLast ||
           family == CommandFamily::LitePoll || family == CommandFamily::LiteBlock ||
           family == CommandFamily::LiteFinal || family == CommandFamily::LinkOpen;
}

// The commands that are no step of the flash: a send on the link the adapter left behind, refused before
// any fault could answer it, and the tester board's status read by the connection shown afterwards (no
// board answering hides the tester buttons, as at any arrival).
bool StepOfTheFlash(const CommandRecord& r) {
    return !r.refused && r.family != CommandFamily::TesterStatus;
}

// What a user must read when the command failed: the clean run's commands say where it stood.
QString Expected(const std::vector<CommandRecord>& sent, size_t at) {
    const CommandRecord& r = sent[at];
    if (!StepOfTheFlash(r))
        return "Flash OK";
    if (r.family == CommandFamily::MemRead)
        return "went in, set table not read";
    if (r.family == CommandFamily::MemWrite)
        return "went in, set table not cleared";
    if (IsImageCommand(r.family))
        return kFlashFail;
    bool afterImage = false;
    for (size_t i = 0; i < at; ++i)
        afterImage = afterImage || sent[i].family == CommandFamily::FwLast ||
                     sent[i].family == CommandFamily::LiteFinal;
    // The drive inquiry that looks for the adapter: after the image it finds the updated one; before it,
    // the Lite adapter's boot code, without which no block is sent.
    if (r.family == CommandFamily::Inquiry)
        return afterImage ? "went in, not found again" : kFlashFail;
    return QString("a command of family %1 nobody expected").arg(FamilyName(r.family));
}
} // namespace

FirmwareOutcomesTest::Run FirmwareOutcomesTest::Update(Persona persona, uint64_t failNth,
                                                       std::vector<CommandRecord>* sent, bool forGood) {
    session_.reset();
    SessionOptions options;
    options.persona = persona;
    session_.emplace(options, WindowStart::ByTest);
    GuiSession& session = *session_;
    session.Dialogs().AllowUnscriptedMessages(true);
    if (!CreateForms() || !session.ShowMainWindow())
        qFatal("the main window did not come up");
    session.Dialogs().AllowUnscriptedMessages(false);
    // Waits that let plug events arrive take a little real time.
    Device().DelayScale = 0.01;
    const QByteArray image = ImageFor(persona);
    const QString path = Base().ExeFolder + "fw.Bin";
    if (!self_test_files::WriteFile(path, image))
        qFatal("cannot write %s", qPrintable(path));
    session.Dialogs().AnswerPath(path);
    TiStart* window = Forms().iStart;
    window->Ctl<QAbstractButton>("btn_get_bin_file_name")->click();
    auto* update = window->Ctl<QAbstractButton>("btn_update_fw");
    if (!update->isEnabled())
        qFatal("the image was not taken");

    session.Dialogs().calls.clear();
    session.Dialogs().AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    const uint64_t mark = session.Mark();
    if (failNth > 0)
        session.Emulator().Faults().FailNth(failNth, 2, forGood);
    update->click();

    Run run;
    run.told = session.Dialogs().MessageTexts().mid(1);
    run.wentIn = session.Emulator().ReceivedFirmware() == image;
    run.fired = !session.Emulator().FaultsFired().empty();
    run.header = Parameters().otp_grid->Cell(4, 0);
    if (sent)
        *sent = session.Since(mark);
    return run;
}

// The Lite update's commands in two rows, each well inside the watchdog under the sanitizers.
void FirmwareOutcomesTest::eachFailedCommandTellsWhatWentIn_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last"); // 0: to the clean update's last command
    QTest::newRow("full, 488 KB") << int(Persona::Full) << 1 << 0;
    QTest::newRow("lite, commands 1 to 40") << int(Persona::Lite) << 1 << 40;
    QTest::newRow("lite, commands 41 on") << int(Persona::Lite) << 41 << 0;
}

void FirmwareOutcomesTest::eachFailedCommandTellsWhatWentIn() {
    QFETCH(int, persona);
    QFETCH(int, first);
    QFETCH(int, last);
    std::vector<CommandRecord> sent;
    const Run clean = Update(Persona(persona), 0, &sent);
    QCOMPARE(clean.told, QStringList{kFlashOk});
    QVERIFY(clean.wentIn);

    QStringList expected;
    QStringList shown;
    const size_t end = last > 0 ? std::min(size_t(last), sent.size()) : sent.size();
    QVERIFY(size_t(first) <= end);
    for (size_t n = size_t(first); n <= end; ++n) {
        // The command fails on every send; one the clean run saw refused (the adapter left the link) is
        // no send the program repeats, and the same block coming later is another command.
        const Run run = Update(Persona(persona), n, nullptr, !sent[n - 1].refused);
        const QString what = QString("%1 %2%3")
                                 .arg(n)
                                 .arg(FamilyName(sent[n - 1].family))
                                 .arg(sent[n - 1].refused ? " (refused)" : "");
        expected << what + " -> " + Expected(sent, n - 1);
        shown << what + " -> " + (run.told.size() == 1 ? Short(run.told.front()) : run.told.join(" | "));
        for (const QString& box : run.told)
            for (const QString& line : box.split('\n'))
                QVERIFY2(one_voice::InOneVoice(line), qPrintable(shown.last()));
        // Whatever the command, the outcome says the truth about the image.
        QVERIFY2(run.wentIn == (run.told != QStringList{kFlashFail}), qPrintable(shown.last()));
        QVERIFY2(run.told != QStringList{kFlashOk} || !run.fired || !StepOfTheFlash(sent[n - 1]),
                 qPrintable(shown.last()));
        // The grid names the adapter's new version only when it was found again.
        if (run.told == QStringList{kNotFound})
            QVERIFY2(run.header != "Quadrel B00E" && run.header != "Quadrel C002", qPrintable(shown.last()));
    }
    for (const QString& line : shown)
        qInfo("%s", qPrintable(line));
    QCOMPARE(shown, expected);
}

QTEST_MAIN(FirmwareOutcomesTest)
#include "tst_firmware_outcomes.moc"
