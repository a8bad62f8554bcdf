#include "base/action_sign_ui.h"
#include "base/base_state.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "device/device_state.h"
#include "emulator/quadrel_emulator.h"
#include "going_on_dialogs.h"
#include "identification_fixture.h"
#include "main_window_controls_gui.h"
#include "one_voice.h"
#include "test_slice.h"
#include "told_steps.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

// Read IC Info through its button on the demo chip, as a first read and as a re-read of the same chip
// answered Yes and No, with each of its commands failing once in turn (status 2, another status, refused
// by the platform), on both adapters. A run that shows no failure ends as a clean run does: the chip's
// registers after the answer, the question and the identity shown are those of a clean run with the same
// answer, and no step failed; a run whose outcome differs, or that went on over a failed step, shows a
// failure box. A re-read that does not ask writes none of the chip's parameter registers, and a No answer
// never does.
class ReadIcInfoToldTest : public QObject {
    Q_OBJECT
private slots:
    void eachCommandFailingOnce_data();
    void eachCommandFailingOnce();
    void unreadIdentityStopsBeforeAnyWrite_data();
    void unreadIdentityStopsBeforeAnyWrite();
    void noTesterBoardIsNoFailure_data();
    void noTesterBoardIsNoFailure();
};

namespace {
enum class ReadKind { First, AgainYes, AgainNo };
enum class Way { Status2, OtherStatus, Refused };

// The registers the defaults and a user's edits reach: past the OTP access and identity registers
// (0x00..0x07), which every identity read drives.
constexpr int kFirstParameterRegister = 0x08;
// The parameter registers a user's edits changed before the re-read, so that a write of the defaults
// shows in them.
constexpr int kScrambledFrom = 0x1A;
constexpr int kScrambledTo = 0x7F;

// What one press of Read IC Info left.
struct Outcome {
    bool fired = false;
    QStringList questions;
    QStringList failureBoxes; // warnings, errors and stops, in order
    QStringList failedSteps;  // "<step> Fail" lines of the log
    QByteArray registers;     // from kFirstParameterRegister on
    QStringList identity;     // the IC information shown
    QString Told() const { return failureBoxes.join(" / "); }
};

QStringList IdentityShown() {
    QStringList cells;
    const StringGridModel& info = *Chip().ic_info_grid;
    for (int row = 0; row < info.RowCount(); ++row)
        cells << info.Cell(0, row) + "=" + info.Cell(1, row);
    return cells;
}

uint8_t Scrambled(int offset) {
    return uint8_t(offset * 37 + 11);
}

// Whether a register the user's edits changed holds another value now.
bool DefaultsWritten(const QByteArray& registers) {
    for (int offset = kScrambledFrom; offset <= kScrambledTo; ++offset) {
        if (uint8_t(registers[offset - kFirstParameterRegister]) != Scrambled(offset))
            return true;
    }
    return false;
}

struct Press {
    IdentificationWindowFixture& fixture;
    GoingOnDialogs& dialogs;
    ReadKind kind;
    QString logPath;

    void Scramble() {
        for (int offset = kScrambledFrom; offset <= kScrambledTo; ++offset)
            fixture.emulator->Chip().SetStored(uint8_t(offset), Scrambled(offset));
    }
    Outcome operator()(const std::function<void(FaultPlan&)>& arm) {
        QuadrelEmulator& emulator = *fixture.emulator;
        emulator.Faults().Clear();
        // A re-read starts from a chip read before; a run that ended in a failure forgot it.
        if (kind != ReadKind::First && Config().ModelSignature.isEmpty())
            ClickMainWindowButton("btn_read_ic_info");
        if (kind == ReadKind::First)
            Config().ModelSignature.clear();
        Scramble();
        dialogs.answer = kind == ReadKind::AgainYes ? DialogButton::Yes : DialogButton::No;
        dialogs.questions.clear();
        dialogs.shown.clear();
        QFile::remove(logPath);
        const size_t firedBefore = emulator.FaultsFired().size();
        if (arm)
            arm(emulator.Faults());
        ClickMainWindowButton("btn_read_ic_info");
        Outcome outcome;
        outcome.fired = emulator.FaultsFired().size() > firedBefore;
        emulator.Faults().Clear();
        outcome.questions = dialogs.questions;
        for (const MessageRequest& box : dialogs.shown) {
            if (box.icon == DialogIcon::Warning || box.icon == DialogIcon::Error ||
                box.icon == DialogIcon::Stop)
                outcome.failureBoxes << box.text;
        }
        outcome.failedSteps = FailedStepsLogged(logPath);
        outcome.registers = emulator.Window().mid(kFirstParameterRegister);
        outcome.identity = IdentityShown();
        return outcome;
    }
};

// The commands of a clean read before its first write of a parameter register (a single write past the
// OTP access registers, or any block write): the board, the interface, the link, the chip's identity and
// its IC information.
uint64_t IdentificationCommands(const std::vector<CommandRecord>& sent) {
    for (size_t i = 0; i < sent.size(); ++i) {
        const CommandRecord& r = sent[i];
        const bool single = r.family == CommandFamily::RegWrite8 || r.family == CommandFamily::RegWrite16;
        if ((single && r.cdb[6] >= kFirstParameterRegister) || r.family == CommandFamily::BufWrite ||
            r.family == CommandFamily::MemWrite)
            return i;
    }
    return sent.size();
}

QString RegisterDifferences(const QByteArray& found, const QByteArray& expected) {
    QStringList differences;
    for (int i = 0; i < found.size() && i < expected.size(); ++i) {
        if (found[i] != expected[i])
            differences << QString::asprintf("%02X: %02X not %02X", i + kFirstParameterRegister,
                                             uint8_t(found[i]), uint8_t(expected[i]));
    }
    return differences.join(", ");
}
} // namespace

namespace {
// Each read's failing commands are dealt out to this many rows by position, so that a row stays short
// under the sanitizers; every part still holds commands of the identification, which always hit the read.
constexpr int kPositionParts = 8;
} // namespace

void ReadIcInfoToldTest::eachCommandFailingOnce_data() {
    QTest::addColumn<int>("sliceRow");
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("part");
    const std::pair<const char*, ReadKind> kinds[] = {{"first read", ReadKind::First},
                                                      {"re-read, Yes", ReadKind::AgainYes},
                                                      {"re-read, No", ReadKind::AgainNo}};
    const std::pair<const char*, Way> ways[] = {
        {"status 2", Way::Status2}, {"status 8", Way::OtherStatus}, {"refused", Way::Refused}};
    for (const auto& [adapter, persona] :
         {std::pair{"full", Persona::Full}, std::pair{"lite", Persona::Lite}}) {
        for (const auto& [kindName, kind] : kinds) {
            for (const auto& [wayName, way] : ways) {
                for (int part = 0; part < kPositionParts; ++part)
                    QTest::addRow("%s, %s, %s, part %d", adapter, kindName, wayName, part)
                        << NextSliceRow() << int(persona) << int(kind) << int(way) << part;
            }
        }
    }
}

void ReadIcInfoToldTest::eachCommandFailingOnce() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    QFETCH(int, persona);
    QFETCH(int, kind);
    QFETCH(int, way);
    QFETCH(int, part);
    IdentificationWindowFixture fixture{Persona(persona)};
    fixture.dialogs->AllowUnscriptedMessages(true);
    ClickMainWindowButton("btn_read_ic_info");
    QVERIFY(!Config().ModelSignature.isEmpty());
    const QString logPath = fixture.home->File("debug.log");
    Base().DebugLogFileName = logPath;
    Base().DebugLogEnabled = 1;
    GoingOnDialogs dialogs;
    Press press{fixture, dialogs, ReadKind(kind), logPath};
    const bool reRead = ReadKind(kind) != ReadKind::First;

    const uint64_t mark = fixture.Mark();
    const Outcome clean = press(nullptr);
    const std::vector<CommandRecord> sent = fixture.Since(mark);
    const uint64_t commands = sent.size();
    const uint64_t identification = IdentificationCommands(sent);
    QVERIFY2(clean.failureBoxes.isEmpty() && clean.failedSteps.isEmpty(),
             qPrintable(clean.Told() + " / " + clean.failedSteps.join(", ")));
    QCOMPARE(clean.questions.size(), reRead ? 1 : 0);
    // The registers a re-read answered No leaves: what it found, as no parameter register is written.
    QByteArray untouched;
    if (reRead) {
        press.kind = ReadKind::AgainNo;
        untouched = press(nullptr).registers;
        press.kind = ReadKind(kind);
        QVERIFY2(ReadKind(kind) == ReadKind::AgainNo || untouched != clean.registers,
                 "the defaults do not show in the registers the user's edits changed");
    }

    int hit = 0;
    int silent = 0;
    QStringList endings;
    // Every command of the chip's identification in every way; past it the defaults' writes and the
    // pages' reads, alike by the dozen, each in one of the three ways in turn. The row takes its part.
    for (uint64_t n = 1; n <= commands; ++n) {
        if (n > identification && n % 3 != uint64_t(way))
            continue;
        if (int(n % kPositionParts) != part)
            continue;
        const auto arm = [n, way](FaultPlan& plan) {
            switch (Way(way)) {
            case Way::Status2:
                plan.FailNth(n, 2);
                break;
            case Way::OtherStatus:
                plan.FailNth(n, 8);
                break;
            case Way::Refused:
                plan.RefuseNth(n);
                break;
            }
        };
        const Outcome run = press(arm);
        if (!run.fired)
            continue;
        ++hit;
        const QString where =
            QString(
                "command %1 of %2 failing: asked %3, told \"%4\", failed steps logged \"%5\", registers %6")
                .arg(n)
                .arg(commands)
                .arg(run.questions.size())
                .arg(run.Told(), run.failedSteps.join(", "),
                     RegisterDifferences(run.registers, clean.registers).isEmpty()
                         ? QString("as clean")
                         : "differing from clean at " + RegisterDifferences(run.registers, clean.registers));
        const bool asClean = run.registers == clean.registers && run.questions == clean.questions &&
                             run.identity == clean.identity;
        // Nothing shown: the run ended as a clean one, over no failed step.
        if (run.failureBoxes.isEmpty())
            QVERIFY2(asClean && run.failedSteps.isEmpty(), qPrintable(where));
        // In the identification every read is sent again when it fails: a run it ended as a clean one
        // over no failed step shows nothing. (Past it, the pages' own handlers may tell a failed command
        // that a later write made good.)
        if (n <= identification && asClean && run.failedSteps.isEmpty())
            QVERIFY2(run.failureBoxes.isEmpty(), qPrintable(where));
        silent += run.failureBoxes.isEmpty() ? 1 : 0;
        // The fixed texts as they always were, the program's own sentences in sentence case.
        for (const QString& box : run.failureBoxes)
            for (const QString& line : box.split('\n'))
                QVERIFY2(one_voice::InOneVoice(line), qPrintable(where + ": \"" + line + "\""));
        if (reRead) {
            // A re-read that did not ask, or was answered No, wrote no parameter register.
            if (run.questions.isEmpty() || ReadKind(kind) == ReadKind::AgainNo)
                QVERIFY2(run.registers == untouched,
                         qPrintable(where + "; written: " + RegisterDifferences(run.registers, untouched)));
        }
        if (!endings.contains(run.Told()))
            endings << run.Told();
    }
    qInfo("%s: %d commands (%d of the identification), %d failing positions hit the read, %d shown nothing",
          QTest::currentDataTag(), int(commands), int(identification), hit, silent);
    for (const QString& ending : endings)
        qInfo("  told: %s", qPrintable(ending.isEmpty() ? QString("nothing") : ending));
    QVERIFY(hit > 0);
}

void ReadIcInfoToldTest::unreadIdentityStopsBeforeAnyWrite_data() {
    QTest::addColumn<int>("sliceRow");
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("registerOffset");
    QTest::addColumn<QString>("step");
    for (const auto& [adapter, persona] :
         {std::pair{"full", Persona::Full}, std::pair{"lite", Persona::Lite}}) {
        for (const auto& [kindName, kind] :
             {std::pair{"Yes", ReadKind::AgainYes}, std::pair{"No", ReadKind::AgainNo}}) {
            QTest::addRow("%s, part number, %s", adapter, kindName)
                << NextSliceRow() << int(persona) << int(kind) << int(CommandFamily::RegRead16) << 0x0A
                << "ReadPartNumber";
            QTest::addRow("%s, interface switch, %s", adapter, kindName)
                << NextSliceRow() << int(persona) << int(kind) << int(CommandFamily::Interface) << -1
                << "Set InterFace";
            QTest::addRow("%s, IC code, %s", adapter, kindName)
                << NextSliceRow() << int(persona) << int(kind) << int(CommandFamily::RegRead8) << 0x03
                << "ReadIcCode";
        }
        QTest::addRow("%s, tester status, Yes", adapter)
            << NextSliceRow() << int(persona) << int(ReadKind::AgainYes) << int(CommandFamily::TesterStatus)
            << -1 << "ReadTesterBoardStatus";
    }
}

// A re-read whose identity read, or a command it depends on, keeps failing when sent again stops before
// the question or after the Yes, writes none of the chip's parameter registers, keeps the chip it knew
// and says so, naming the step.
void ReadIcInfoToldTest::unreadIdentityStopsBeforeAnyWrite() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    QFETCH(int, persona);
    QFETCH(int, kind);
    QFETCH(int, family);
    QFETCH(int, registerOffset);
    QFETCH(QString, step);
    IdentificationWindowFixture fixture{Persona(persona)};
    fixture.dialogs->AllowUnscriptedMessages(true);
    ClickMainWindowButton("btn_read_ic_info");
    const QString signature = Config().ModelSignature;
    QVERIFY(!signature.isEmpty());
    const QStringList identity = IdentityShown();
    GoingOnDialogs dialogs;
    Press press{fixture, dialogs, ReadKind(kind), fixture.home->File("debug.log")};
    const Outcome run = press([&](FaultPlan& plan) {
        FaultMatch match;
        match.family = CommandFamily(family);
        if (registerOffset >= 0)
            match.registerOffset = uint8_t(registerOffset);
        plan.FailWhere(match);
    });
    QVERIFY(run.fired);
    QVERIFY2(run.failureBoxes.size() == 1 &&
                 run.failureBoxes[0].startsWith("Access IC Register Fail.\nNo default value was written to "
                                                "the chip.\n") &&
                 run.failureBoxes[0].contains("\n" + ToldStep(step)),
             qPrintable(run.Told()));
    QVERIFY2(!DefaultsWritten(run.registers), "the defaults were written");
    QCOMPARE(Config().ModelSignature, signature);
    QCOMPARE(IdentityShown(), identity);
}

void ReadIcInfoToldTest::noTesterBoardIsNoFailure_data() {
    QTest::addColumn<int>("sliceRow");
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("kind");
    QTest::newRow("full, first read") << NextSliceRow() << int(Persona::Full) << int(ReadKind::First);
    QTest::newRow("full, re-read, Yes") << NextSliceRow() << int(Persona::Full) << int(ReadKind::AgainYes);
    QTest::newRow("full, re-read, No") << NextSliceRow() << int(Persona::Full) << int(ReadKind::AgainNo);
    QTest::newRow("lite, first read") << NextSliceRow() << int(Persona::Lite) << int(ReadKind::First);
    QTest::newRow("lite, re-read, Yes") << NextSliceRow() << int(Persona::Lite) << int(ReadKind::AgainYes);
    QTest::newRow("lite, re-read, No") << NextSliceRow() << int(Persona::Lite) << int(ReadKind::AgainNo);
}

// The adapter alone, without a tester board: every board command fails, and that is no failure of the read.
void ReadIcInfoToldTest::noTesterBoardIsNoFailure() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    QFETCH(int, persona);
    QFETCH(int, kind);
    IdentificationWindowFixture fixture{Persona(persona)};
    fixture.emulator->SetTesterPresent(false);
    // The adapter alone since it was opened: the board the fixture's start-up saw is not on it. (A board
    // seen on the adapter that stops answering is a failed step, which the OTP writes rely on.)
    Device().TesterBoardSeenOn.reset();
    fixture.dialogs->AllowUnscriptedMessages(true);
    ClickMainWindowButton("btn_read_ic_info");
    QVERIFY(!Config().ModelSignature.isEmpty());
    GoingOnDialogs dialogs;
    Press press{fixture, dialogs, ReadKind(kind), fixture.home->File("debug.log")};
    Base().DebugLogFileName = press.logPath;
    Base().DebugLogEnabled = 1;
    TakeDownActionSign();
    const uint64_t mark = fixture.Mark();
    const Outcome run = press(nullptr);
    int boardFailures = 0;
    for (const CommandRecord& r : fixture.Since(mark))
        boardFailures += r.cdb[0] == 0xF8 && r.cdb[1] == 0x0F && r.status != 0 ? 1 : 0;
    QVERIFY2(boardFailures > 0, "no board command failed");
    QVERIFY2(run.failureBoxes.isEmpty() && dialogs.shown.isEmpty(), qPrintable(run.Told()));
    QCOMPARE(ShownActionSign(), QString());
    QCOMPARE(run.questions.size(), ReadKind(kind) == ReadKind::First ? 0 : 1);
    // The identification completed: the chip's identity is shown and its defaults reached the chip.
    QVERIFY(!Chip().ic_info_grid->Cell(1, 0).isEmpty());
    QVERIFY(!Config().ModelSignature.isEmpty());
    QCOMPARE(DefaultsWritten(run.registers), ReadKind(kind) != ReadKind::AgainNo);
}

QTEST_MAIN(ReadIcInfoToldTest)
#include "tst_read_ic_info_told.moc"
