#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "main_window_controls_gui.h"
#include "speed_curve_fixture_gui.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <utility>

// What the parameter pages' menu items and the setting-file load tell when one of their commands answers
// status 2: each command of a clean run fails in turn (at most kMostPositions of them, spread over the
// run), through the control on the demo chip, full and Lite. Every run that the fault hit shows something
// (a box or the sign), never the success text, and names no failed step twice.
class PageActionsToldTest : public QObject {
    Q_OBJECT
private slots:
    void pageMenuItem_data();
    void pageMenuItem();
    void loadSettingFile_data();
    void loadSettingFile();
};

namespace {
constexpr size_t kMostPositions = 48;

// What the user saw after one run: the boxes' texts and the sign; and whether the failed command was a
// probe or was sent again at once, so that no step failed.
struct Seen {
    QStringList boxes;
    QString sign;
    bool absorbed = false;

    QStringList All() const { return sign.isEmpty() ? boxes : boxes + QStringList{sign}; }
    bool Nothing() const { return boxes.isEmpty() && sign.isEmpty(); }
};

Seen RunOnce(IdentificationWindowFixture& fixture, uint64_t failAt, const std::function<void()>& act) {
    fixture.emulator->Faults().Clear();
    fixture.dialogs->calls.clear();
    TakeDownActionSign();
    if (failAt > 0)
        fixture.emulator->Faults().FailNth(failAt, 2);
    const uint64_t mark = fixture.Mark();
    act();
    Seen seen{fixture.dialogs->MessageTexts(), ShownActionSign()};
    const std::vector<CommandRecord> sent = fixture.Since(mark);
    if (failAt > 0 && failAt < sent.size()) {
        const CommandRecord& failed = sent[failAt - 1];
        // A tester board whose status fails counts as absent: no step of the action asked for it.
        seen.absorbed = failed.family == CommandFamily::TesterStatus || failed.cdb == sent[failAt].cdb;
    } else if (failAt == sent.size()) {
        seen.absorbed = sent.back().family == CommandFamily::TesterStatus;
    }
    fixture.emulator->Faults().Clear();
    return seen;
}

// The commands to fail: all of a short run, else kMostPositions spread evenly over it, first and last
// included.
std::vector<uint64_t> Positions(size_t commands) {
    std::vector<uint64_t> positions;
    if (commands <= kMostPositions) {
        for (size_t n = 1; n <= commands; ++n)
            positions.push_back(n);
        return positions;
    }
    for (size_t i = 0; i < kMostPositions; ++i)
        positions.push_back(1 + i * (commands - 1) / (kMostPositions - 1));
    return positions;
}

// The lines of the texts: a failed step is told in a line of its own, so a step told twice is a line
// shown twice.
QStringList NamedSteps(const QStringList& texts) {
    QStringList steps;
    for (const QString& text : texts) {
        for (const QString& line : text.split('\n')) {
            if (!line.trimmed().isEmpty())
                steps << line.trimmed();
        }
    }
    return steps;
}

// Sweeps the action: a clean run shows the success text, then each chosen command answers status 2.
// Returns the problems found; the counts of the tries the fault hit and of those that showed nothing go
// to the log.
QString Sweep(IdentificationWindowFixture& fixture, const QString& success,
              const std::function<void()>& act) {
    const uint64_t mark = fixture.Mark();
    const Seen clean = RunOnce(fixture, 0, act);
    const size_t commands = fixture.Since(mark).size();
    if (!clean.All().contains(success))
        return QString("clean run shows \"%1\"").arg(clean.All().join(" / "));
    if (commands < 2)
        return "the clean run sent fewer than two commands";
    QStringList problems;
    int hit = 0;
    int nothing = 0;
    for (const uint64_t n : Positions(commands)) {
        const size_t firedBefore = fixture.emulator->FaultsFired().size();
        const Seen seen = RunOnce(fixture, n, act);
        if (fixture.emulator->FaultsFired().size() == firedBefore)
            continue; // the run ended before its n-th command
        ++hit;
        const QString shown = seen.All().join(" / ");
        if (seen.Nothing()) {
            ++nothing;
            problems << QString("command %1: nothing shown").arg(n);
        } else if (seen.All().contains(success) && !seen.absorbed) {
            problems << QString("command %1: \"%2\" shown").arg(n).arg(shown);
        }
        QStringList steps = NamedSteps(seen.All());
        if (steps.removeDuplicates() > 0)
            problems << QString("command %1: a step named twice in \"%2\"").arg(n).arg(shown);
    }
    qInfo("%s, %s: %d commands, %d of %d tries hit the action, %d showed nothing",
          QTest::currentTestFunction(), QTest::currentDataTag(), int(commands), hit,
          int(Positions(commands).size()), nothing);
    if (hit == 0)
        problems << "no fault hit the action";
    return problems.join("\n");
}

void AddPersonas() {
    QTest::addColumn<int>("persona");
    QTest::addRow("full") << int(Persona::Full);
    QTest::addRow("lite") << int(Persona::Lite);
}
} // namespace

void PageActionsToldTest::pageMenuItem_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("success");
    for (const auto& [name, persona] : {std::pair{"full", Persona::Full}, std::pair{"lite", Persona::Lite}}) {
        // The fixed values, the speed curve and every page's groups, told in one sign below the page tabs.
        QTest::addRow("Send All To Buffer, %s", name)
            << int(persona) << int(TiStart::kSheetSpeed) << "SendAllToBuffer1"
            << "All Pages Sent To Buffer.";
        // The Motion Control page's chain ends with the lead angle, whose failed writes stop nothing.
        QTest::addRow("Send To Buffer, Motion Control, %s", name)
            << int(persona) << int(TiStart::kSheetMotion) << "SendToBuffer1"
            << "Page Sent To Buffer.";
        // The page's fixed values and reads, then the EQ and flag read-backs with their own boxes.
        QTest::addRow("Refresh Status, Motion Control, %s", name)
            << int(persona) << int(TiStart::kSheetMotion) << "RefreshStatus1"
            << "Status Refreshed From The Chip.";
    }
}

void PageActionsToldTest::pageMenuItem() {
    QFETCH(int, persona);
    QFETCH(int, sheet);
    QFETCH(QString, item);
    QFETCH(QString, success);
    IdentificationWindowFixture fixture{Persona(persona)};
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    MainWindow()->SheetControl->setCurrentIndex(sheet);
    const QByteArray menuItem = item.toLatin1();
    const QString problems = Sweep(fixture, success, [&] { ChoosePageMenuItem(menuItem.constData()); });
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void PageActionsToldTest::loadSettingFile_data() {
    AddPersonas();
}

// The load writes the file's values, the speed curve among them, and reads the pages back.
void PageActionsToldTest::loadSettingFile() {
    QFETCH(int, persona);
    IdentificationWindowFixture fixture{Persona(persona)};
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
    // The setting file of the chip as it stands, speed curve included, saved by a burn to the file.
    const QString path = fixture.home->File("demo.Set");
    ClickMainWindowButton("btn_from_ic_buffer");
    CheckMainWindowRadio("rdo_from_buffer");
    CheckMainWindowRadio("rdo_to_file");
    fixture.dialogs->AnswerPath(path);
    ClickMainWindowButton("btn_burn");
    QVERIFY2(QFile::exists(path), qPrintable(fixture.dialogs->MessageTexts().join(" / ")));
    const QString problems = Sweep(fixture, "Setting File Loaded: demo.Set", [&] {
        fixture.dialogs->AnswerPath(path);
        ClickMainWindowButton("btn_from_setting_file");
    });
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(PageActionsToldTest)
#include "tst_page_actions_told.moc"
