#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "base/base_state.h"
#include "base/dialog_service.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/element_records.h"
#include "emulator/quadrel_emulator.h"
#include "identification_fixture.h"
#include "main_window_controls_gui.h"

#include <QAbstractButton>
#include <QFile>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

// The OTP page's loads, Compare, Burn and Write IC Info with one command of theirs answering status 2, at
// a spread of their commands, driven through their buttons on the demo chip. Whatever the failing
// command, the user is told something; no success text stands after a step that failed and went on
// (its "<step> Fail" line in the log); and a failed step is named once, by the name the log gives it.
class BurnToldFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void eachFailingCommandIsTold_data();
    void eachFailingCommandIsTold();
};

namespace {
// Records every box and answers as a user going on would: Yes to each question, the test's file to a
// save dialog.
class GoingOnDialogs final : public DialogService {
public:
    explicit GoingOnDialogs(QString path) : path_(std::move(path)), previous_(SetDialogService(this)) {}
    ~GoingOnDialogs() override { SetDialogService(previous_); }
    int Message(const MessageRequest& request) override {
        if (request.icon == DialogIcon::Question)
            return request.buttons & DialogButton::Yes ? DialogButton::Yes : DialogButton::Ok;
        shown.push_back(request);
        return DialogButton::Ok;
    }
    std::optional<QString> QueryText(const TextQueryRequest&) override { return std::nullopt; }
    QString OpenFile(const FileDialogRequest&) override { return QString(); }
    QString SaveFile(const FileDialogRequest&) override { return path_; }
    QList<MessageRequest> shown;

private:
    QString path_;
    DialogService* previous_;
};

enum class Action {
    LoadBuffer,
    LoadOtp,
    Compare,
    BurnToFile,
    BurnToQuadrel,
    BurnOtpToBuffer,
    BurnToOtp,
    WriteIcInfo
};

// The burn path, and a fresh chip where the action programs OTP.
void Prepare(Action action, QuadrelEmulator& emulator) {
    switch (action) {
    case Action::Compare:
        CheckMainWindowRadio("rdo_from_buffer");
        CheckMainWindowRadio("rdo_to_otp");
        break;
    case Action::BurnToFile:
        CheckMainWindowRadio("rdo_from_buffer");
        CheckMainWindowRadio("rdo_to_file");
        break;
    case Action::BurnToQuadrel:
        CheckMainWindowRadio("rdo_from_buffer");
        CheckMainWindowRadio("rdo_to_quadrel");
        break;
    case Action::BurnOtpToBuffer:
        CheckMainWindowRadio("rdo_from_otp");
        CheckMainWindowRadio("rdo_to_buffer");
        break;
    case Action::BurnToOtp:
        CheckMainWindowRadio("rdo_from_buffer");
        CheckMainWindowRadio("rdo_to_otp");
        emulator.InsertChip(ChipSetup{});
        break;
    case Action::WriteIcInfo:
        emulator.InsertChip(ChipSetup{});
        break;
    default:
        break;
    }
}

void Act(Action action) {
    switch (action) {
    case Action::LoadBuffer:
        ClickMainWindowButton("btn_from_ic_buffer");
        break;
    case Action::LoadOtp:
        ClickMainWindowButton("btn_ic_otp");
        break;
    case Action::Compare:
        ClickMainWindowButton("btn_compare");
        break;
    case Action::WriteIcInfo:
        ClickMainWindowButton("btn_write_ic_info");
        break;
    default:
        ClickMainWindowButton("btn_burn");
        break;
    }
}

// What one press told the user, and the steps its log names as failed and gone on after.
struct Run {
    QStringList boxes;
    QList<DialogIcon> icons;
    QString sign;
    QStringList failedSteps;
    QString verdict;
    bool fired = false;
    QString Told() const { return (boxes + QStringList{sign}).join(" / "); }
};

// A step's failure as LogIfFailed and LogFailedStep write it ("<step> Fail, Status=2", "<step> Fail"), and
// the group refresh's chip buffer read on the Lite adapter ("Read Buffer NG!"), which leaves every page as
// it was. The burn's verdict line comes apart.
struct LoggedRun {
    QStringList failedSteps;
    QString verdict;
};
LoggedRun ReadLog(const QString& logPath) {
    static const QRegularExpression kStep("^(.+) Fail(, Status=\\d+)?$");
    QFile file(logPath);
    LoggedRun logged;
    if (!file.open(QIODevice::ReadOnly))
        return logged;
    for (const QString& line : QString::fromLatin1(file.readAll()).split("\r\n")) {
        const QString text = line.section('\t', 1);
        const QRegularExpressionMatch m = kStep.match(text);
        if (m.hasMatch())
            logged.failedSteps << m.captured(1);
        else if (text == "Read Buffer NG!")
            logged.failedSteps << text;
        else if (text.startsWith("Burn PASS") || text.startsWith("Burn FAIL"))
            logged.verdict = text;
    }
    return logged;
}

struct Press {
    IdentificationWindowFixture& fixture;
    GoingOnDialogs& dialogs;
    Action action;
    QString logPath;

    // failAt 0: no fault; lasting: every command from failAt on fails, as a link gone bad for good.
    Run operator()(uint64_t failAt, bool lasting = false) {
        Prepare(action, *fixture.emulator);
        fixture.emulator->Faults().Clear();
        dialogs.shown.clear();
        TakeDownActionSign();
        QFile::remove(logPath);
        const size_t firedBefore = fixture.emulator->FaultsFired().size();
        if (failAt > 0 && lasting) {
            FaultMatch from;
            from.fromCommand = fixture.emulator->Log().Total() + failAt;
            fixture.emulator->Faults().FailWhere(from);
        } else if (failAt > 0) {
            fixture.emulator->Faults().FailNth(failAt);
        }
        Act(action);
        Run run;
        for (const MessageRequest& box : dialogs.shown) {
            run.boxes << box.text;
            run.icons << box.icon;
        }
        run.sign = ShownActionSign();
        const LoggedRun logged = ReadLog(logPath);
        run.failedSteps = logged.failedSteps;
        run.verdict = logged.verdict;
        run.fired = fixture.emulator->FaultsFired().size() > firedBefore;
        fixture.emulator->Faults().Clear();
        return run;
    }
};
} // namespace

void BurnToldFaultsTest::eachFailingCommandIsTold_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("success");
    const std::tuple<const char*, Action, const char*> actions[] = {
        {"load from IC Buffer", Action::LoadBuffer, "Load Data From IC Buffer Complete!"},
        {"load from IC OTP", Action::LoadOtp, "Load Data From IC OTP Complete!"},
        {"compare IC Buffer with IC OTP", Action::Compare, "Compare Complete, "},
        {"burn IC Buffer to file", Action::BurnToFile, "Burn To Setting File Complete!"},
        {"burn IC Buffer to Quadrel", Action::BurnToQuadrel, "Burn To Quadrel Complete!"},
        {"burn IC OTP to IC Buffer", Action::BurnOtpToBuffer, "Burn To Buffer Complete!"},
        {"burn IC Buffer to OTP", Action::BurnToOtp, "Burn To OTP Complete!"},
        {"write IC info", Action::WriteIcInfo, "Update Completed."}};
    for (const auto& [name, action, success] : actions) {
        QTest::addRow("%s, full", name) << int(Persona::Full) << int(action) << QString(success);
        QTest::addRow("%s, lite", name) << int(Persona::Lite) << int(action) << QString(success);
    }
}

void BurnToldFaultsTest::eachFailingCommandIsTold() {
    QFETCH(int, persona);
    QFETCH(int, action);
    QFETCH(QString, success);
    IdentificationWindowFixture fixture{Persona(persona)};
    fixture.dialogs->AllowUnscriptedMessages(true);
    // Write IC Info is offered with the I2C modes left editable.
    Config().EnableI2cAfterBurn = Action(action) == Action::WriteIcInfo ? 1 : 0;
    ClickMainWindowButton("btn_read_ic_info");
    QVERIFY(!Chip().ic_info_grid->Cell(0, 0).isEmpty());
    MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
    // Both OTP banks and the buffer hold the same data, so that no copy is blank and the compare finds
    // no difference.
    const int bank1 = int(Element("vTuningOTPBank1Offset").value);
    const int bank2 = int(Element("vTuningOTPBank2Offset").value);
    const int start = int(Element("vTuningOTPStartAddr").value);
    for (int i = 0; i < 48; ++i) {
        fixture.emulator->Chip().OtpArray().Poke(uint8_t(bank1 + i), uint8_t(0x21 + i));
        fixture.emulator->Chip().OtpArray().Poke(uint8_t(bank2 + i), uint8_t(0x21 + i));
        fixture.emulator->Chip().SetStored(uint8_t(start + i), uint8_t(0x21 + i));
    }
    // The burns' sources loaded.
    ClickMainWindowButton("btn_from_ic_buffer");
    ClickMainWindowButton("btn_ic_otp");
    const QString logPath = fixture.home->File("debug.log");
    Base().DebugLogFileName = logPath;
    Base().DebugLogEnabled = 1;
    GoingOnDialogs dialogs(fixture.home->File("burned.Set"));
    Press press{fixture, dialogs, Action(action), logPath};

    const uint64_t mark = fixture.Mark();
    const Run clean = press(0);
    const uint64_t commands = fixture.Since(mark).size();
    QVERIFY2(clean.Told().startsWith(success) && clean.boxes.size() + (clean.sign.isEmpty() ? 0 : 1) == 1,
             qPrintable(clean.Told()));
    QCOMPARE(clean.failedSteps, QStringList());

    // About 30 positions over all of the action's commands, and each of its last 60: the steps after a
    // burn's own writes (the pages and the IC information read again) come last.
    QList<uint64_t> positions;
    const uint64_t stride = std::max<uint64_t>(1, commands / 30);
    for (uint64_t n = 1; n <= commands; n += stride)
        positions << n;
    for (uint64_t n = commands > 60 ? commands - 59 : 1; n <= commands; ++n) {
        if (!positions.contains(n))
            positions << n;
    }
    int hit = 0;
    int successShown = 0;
    int named = 0;
    int icInfoUnread = 0;
    QStringList endings;
    for (uint64_t n : positions) {
        const Run run = press(n);
        if (!run.fired)
            continue;
        ++hit;
        const QString where = QString("command %1 of %2 failing: told \"%3\", failed steps logged \"%4\"")
                                  .arg(n)
                                  .arg(commands)
                                  .arg(run.Told(), run.failedSteps.join(", "));
        // Something is shown for every failing command.
        QVERIFY2(!run.boxes.isEmpty() || !run.sign.isEmpty(), qPrintable(where));
        const bool succeeded =
            run.boxes.contains(success) || (!run.sign.isEmpty() && run.sign.startsWith(success));
        successShown += succeeded ? 1 : 0;
        // No success over a failed step.
        QVERIFY2(!succeeded || run.failedSteps.isEmpty(), qPrintable(where));
        if (!endings.contains(run.Told()))
            endings << run.Told();
        if (run.failedSteps.isEmpty())
            continue;
        // A failed step is told: by a failure box of the action's own, or named at its end.
        const bool failureBox = run.icons.contains(DialogIcon::Warning) ||
                                run.icons.contains(DialogIcon::Error) || run.icons.contains(DialogIcon::Stop);
        QVERIFY2(failureBox || !run.sign.isEmpty(), qPrintable(where));
        // A burn whose verify passed but whose IC information was not read again: the verdict stands, and
        // the warning at its end names the read instead of the completion.
        if (Action(action) == Action::BurnToOtp && run.failedSteps.contains("Read IC Info")) {
            QVERIFY2(run.verdict == "Burn PASS, Buffer To OTP: Burn To OTP Complete!", qPrintable(where));
            QVERIFY2(run.icons.last() == DialogIcon::Warning &&
                         run.boxes.last().contains("Read IC Info Fail!"),
                     qPrintable(where));
            ++icInfoUnread;
        }
        // Each step named is named once, as the log names it.
        const QStringList lines = (run.boxes + QStringList{run.sign}).join('\n').split('\n');
        for (const QString& step : run.failedSteps) {
            const int times = int(lines.count(step + " Fail!"));
            QVERIFY2(times <= 1, qPrintable(where));
            named += times;
        }
    }
    qInfo(
        "%s: %d commands, %d failing positions hit the action, %d ended in the success text, %d steps named",
        QTest::currentDataTag(), int(commands), hit, successShown, named);
    for (const QString& ending : endings)
        qInfo("  told: %s", qPrintable(ending));
    QVERIFY(hit > 0);
    // One failing command no longer fails the IC information read after the burn (its reads are sent
    // again): the link failing for good from one of the last commands on does.
    if (Action(action) == Action::BurnToOtp) {
        for (uint64_t n = commands > 60 ? commands - 59 : 1; n <= commands && icInfoUnread == 0; ++n) {
            const Run run = press(n, true);
            if (!run.failedSteps.contains("Read IC Info"))
                continue;
            const QString where =
                QString("commands from %1 of %2 failing: told \"%3\"").arg(n).arg(commands).arg(run.Told());
            QVERIFY2(run.verdict == "Burn PASS, Buffer To OTP: Burn To OTP Complete!", qPrintable(where));
            QVERIFY2(run.icons.last() == DialogIcon::Warning &&
                         run.boxes.last().contains("Read IC Info Fail!"),
                     qPrintable(where));
            ++icInfoUnread;
        }
        QVERIFY(icInfoUnread > 0);
    }
}

QTEST_MAIN(BurnToldFaultsTest)
#include "tst_burn_told_faults.moc"
