#include "told_sweep_gui.h"

#include "base/action_sign_ui.h"
#include "base/base_state.h"
#include "definitions/element_records.h"
#include "emulated_session.h"
#include "going_on_dialogs.h"
#include "one_voice.h"
#include "told_steps.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <optional>

QString ExpectedFailureText(const QString& step) {
    // A field is named by the caption the loaded model gives its control.
    static const QRegularExpression field("^(?:Write|ReadRegister|ReadOtp|ReadOtpByte) (a\\w+)$");
    QHash<QString, QString> captions;
    if (const auto m = field.match(step); m.hasMatch()) {
        QString caption = Element(m.captured(1)).name.trimmed();
        while (caption.endsWith(':'))
            caption.chop(1);
        captions.insert(m.captured(1), caption.trimmed());
    }
    return ToldStep(step, captions);
}

QStringList ToldRun::Shown() const {
    QStringList shown = boxes;
    if (!sign.isEmpty())
        shown << sign;
    return shown + elsewhere;
}

std::vector<uint64_t> FaultPositions(size_t commands, size_t spread, size_t tail) {
    std::vector<uint64_t> positions;
    if (commands <= spread) {
        for (size_t n = 1; n <= commands; ++n)
            positions.push_back(n);
        return positions;
    }
    for (size_t i = 0; i < spread; ++i)
        positions.push_back(1 + i * (commands - 1) / std::max<size_t>(spread - 1, 1));
    for (size_t n = commands > tail ? commands - tail + 1 : 1; n <= commands && tail > 0; ++n)
        positions.push_back(n);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

namespace {
// The failed steps and the burn's verdict, as the debug log has them: "<step> Fail, Status=2" and
// "<step> Fail" as LogIfFailed and LogFailedStep write them, and the Lite group refresh's chip buffer
// read ("Read Buffer NG!"), which leaves every page as it was.
void ReadLog(const QString& path, ToldRun& run) {
    static const QRegularExpression kStep("^(.+) Fail(, Status=\\d+)?$");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QString& line : QString::fromLatin1(file.readAll()).split("\r\n")) {
        const QString text = line.section('\t', 1);
        if (const QRegularExpressionMatch m = kStep.match(text); m.hasMatch())
            run.failedSteps << m.captured(1);
        else if (text == "Read Buffer NG!")
            run.failedSteps << text;
        else if (text.startsWith("Set InterFace NG"))
            run.failedSteps << "Set InterFace";
        else if (text.startsWith("Burn PASS") || text.startsWith("Burn FAIL"))
            run.verdict = text;
    }
}

// Whether the failed command (n of the run's commands) was the board's status read, or was sent again
// and answered: at once, or within the few commands a repeat of its step takes (an address set again
// before a read).
bool AbsorbedAt(const std::vector<CommandRecord>& sent, uint64_t n) {
    constexpr size_t kRepeatReach = 8;
    if (n == 0 || n > sent.size())
        return false;
    const CommandRecord& failed = sent[n - 1];
    if (failed.family == CommandFamily::TesterStatus || (n < sent.size() && sent[n].cdb == failed.cdb))
        return true;
    for (size_t i = n; i < sent.size() && i < n + kRepeatReach; ++i)
        if (sent[i].cdb == failed.cdb && sent[i].status == 0)
            return true;
    return false;
}

class Sweep {
public:
    Sweep(EmulatedSession& session, const ToldAction& action)
        : session_(session), action_(action),
          dialogs_(action.file.isEmpty() ? QString() : session.Home().File(action.file)),
          log_(session.Home().File("told_sweep_debug.log")) {
        Base().DebugLogFileName = log_;
        Base().DebugLogEnabled = 1;
    }

    // One run, command n failing (none for 0); lasting: every command from n on fails.
    ToldRun Run(uint64_t n, bool lasting = false) {
        QuadrelEmulator& emulator = session_.Emulator();
        if (action_.prepare)
            action_.prepare(session_);
        emulator.Faults().Clear();
        dialogs_.shown.clear();
        TakeDownActionSign();
        QFile::remove(log_);
        const size_t firedBefore = emulator.FaultsFired().size();
        if (n > 0 && lasting) {
            FaultMatch from;
            from.fromCommand = emulator.Log().Total() + n;
            emulator.Faults().FailWhere(from);
        } else if (n > 0) {
            // The command fails on every send the program makes of it.
            emulator.Faults().FailNth(n, 2, true);
        }
        const uint64_t mark = session_.Mark();
        action_.act(session_);
        ToldRun run;
        for (const MessageRequest& box : dialogs_.shown) {
            run.boxes << box.text;
            run.icons << box.icon;
        }
        run.sign = ShownActionSign();
        if (action_.shownElsewhere)
            run.elsewhere = action_.shownElsewhere();
        ReadLog(log_, run);
        run.sent = session_.Since(mark);
        run.fired = emulator.FaultsFired().size() > firedBefore;
        // A failure box says the action did not carry it, whatever the link did with the command after.
        const bool failureBox = run.icons.contains(DialogIcon::Warning) ||
                                run.icons.contains(DialogIcon::Error) || run.icons.contains(DialogIcon::Stop);
        run.wentThrough = run.failedSteps.isEmpty() && !failureBox && AbsorbedAt(run.sent, n);
        emulator.Faults().Clear();
        return run;
    }

    // The commands of the clean run that are the action's own.
    size_t OwnCommands(const ToldRun& clean) const {
        const auto& sent = clean.sent;
        if (!action_.endingStatusReadsAreNotOwn)
            return sent.size();
        const auto own = std::find_if(sent.rbegin(), sent.rend(), [](const CommandRecord& r) {
            return r.family != CommandFamily::TesterStatus;
        });
        return size_t(sent.rend() - own);
    }

    // Why the faulted run told its failure wrong; empty when it told it right.
    QString Judged(const ToldRun& run) const {
        const QStringList shown = run.Shown();
        if (shown.isEmpty())
            return "nothing shown";
        const bool succeeded = !action_.success.isEmpty() &&
                               std::any_of(shown.begin(), shown.end(), [this](const QString& text) {
                                   return text.startsWith(action_.success);
                               });
        if (succeeded && !run.wentThrough)
            return "the success shown over a failed step";
        const bool ownLine =
            !action_.ownFailureLine.isEmpty() &&
            std::any_of(run.elsewhere.begin(), run.elsewhere.end(),
                        [this](const QString& text) { return text.startsWith(action_.ownFailureLine); });
        const bool failureBox = run.icons.contains(DialogIcon::Warning) ||
                                run.icons.contains(DialogIcon::Error) || run.icons.contains(DialogIcon::Stop);
        if (!run.failedSteps.isEmpty() && !failureBox && run.sign.isEmpty() && !ownLine)
            return "a failed step logged and not told";
        const QString all = shown.join('\n');
        for (const QString& step : run.failedSteps)
            if (!ExpectedFailureText(step).isEmpty() && all.count(ExpectedFailureText(step)) > 1)
                return "\"" + ExpectedFailureText(step) + "\" said twice";
        // A failure a box tells of its own (not logged as a step) is told once too.
        QStringList lines;
        for (const QString& line : all.split('\n'))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        for (const QString& line : lines)
            if (lines.count(line) > 1)
                return "\"" + line + "\" said twice";
        if (ownLine && !run.sign.isEmpty())
            return "a sign beside the action's own failure line";
        // A field is named by its control's caption, never by its register name.
        static const QRegularExpression identifier("\\ba[A-Z][a-z]+[A-Z][A-Za-z0-9]*\\b");
        if (const auto m = identifier.match(all); m.hasMatch())
            return "the register name " + m.captured() + " shown";
        // The fixed texts as they always were, the program's own sentences in sentence case. (The action's
        // success text is its row's to name.)
        for (const QString& line : lines)
            if (!(!action_.success.isEmpty() && line.startsWith(action_.success)) &&
                !one_voice::InOneVoice(line))
                return "\"" + line + "\" is not in the program's one voice";
        // A step's words are told whole: none is cut, none left with its name unfilled.
        if (all.contains("%s") || all.contains("The step "))
            return "a step told without its words";
        if (!ownLine && !action_.step.isEmpty() && !run.wentThrough &&
            run.sign != ExpectedFailureText(action_.step))
            return "the sign does not name \"" + action_.step + "\"";
        return {};
    }

    QString All() {
        const ToldRun clean = Run(0);
        const QStringList cleanShown = clean.Shown();
        const bool cleanRight =
            action_.success.isEmpty()
                ? cleanShown.isEmpty()
                : !cleanShown.isEmpty() &&
                      std::all_of(cleanShown.begin(), cleanShown.end(),
                                  [this](const QString& text) { return text.startsWith(action_.success); });
        if (!cleanRight || !clean.failedSteps.isEmpty())
            return QString("clean run: told \"%1\", failed steps logged \"%2\"")
                .arg(cleanShown.join(" / "), clean.failedSteps.join(", "));
        const size_t commands = OwnCommands(clean);
        if (commands == 0)
            return "the clean run sent no command of its own";
        QStringList problems;
        QStringList toldTable; // each failure told, once: the steps the log names and what the user read
        int hit = 0;
        int wentThrough = 0;
        bool seen = false;
        const std::vector<uint64_t> positions = FaultPositions(commands, action_.spread, action_.tail);
        for (const uint64_t n : positions) {
            const ToldRun run = Run(n);
            if (!run.fired)
                continue; // the run ended before its n-th command
            ++hit;
            const auto where = [&] {
                return QString("command %1 of %2: told \"%3\", failed steps logged \"%4\"")
                    .arg(n)
                    .arg(commands)
                    .arg(run.Shown().join(" / "), run.failedSteps.join(", "));
            };
            wentThrough += run.wentThrough ? 1 : 0;
            const QString told =
                QString("%1 -> %2")
                    .arg(run.failedSteps.isEmpty() ? QString("(no step logged)") : run.failedSteps.join(", "),
                         run.Shown().join(" / ").replace('\n', " | "));
            if (run.Shown() != cleanShown && !toldTable.contains(told))
                toldTable << told;
            if (const QString wrong = Judged(run); !wrong.isEmpty())
                problems << where() + ": " + wrong;
            if (action_.also)
                if (const QString wrong = action_.also(clean, run, n, seen); !wrong.isEmpty())
                    problems << where() + ": " + wrong;
        }
        for (uint64_t n = commands > action_.lastingTail ? commands - action_.lastingTail + 1 : 1;
             action_.also && action_.lastingTail > 0 && !seen && n <= commands; ++n) {
            const ToldRun run = Run(n, true);
            if (const QString wrong = action_.also(clean, run, n, seen); !wrong.isEmpty())
                problems << QString("commands from %1 of %2 failing: told \"%3\": ")
                                    .arg(n)
                                    .arg(commands)
                                    .arg(run.Shown().join(" / ")) +
                                wrong;
        }
        qInfo("%s: %d commands, %d of %d failing positions hit the action, %d went through",
              QTest::currentDataTag(), int(commands), hit, int(positions.size()), wentThrough);
        for (const QString& told : toldTable)
            qInfo("told: %s", qPrintable(told));
        if (hit == 0)
            problems << "no fault hit the action";
        if (action_.mustSee && !seen)
            problems << "the case the row looks for never occurred";
        return problems.join('\n');
    }

private:
    EmulatedSession& session_;
    const ToldAction& action_;
    GoingOnDialogs dialogs_;
    QString log_;
};
} // namespace

QString SweepTold(EmulatedSession& session, const ToldAction& action) {
    return Sweep(session, action).All();
}
