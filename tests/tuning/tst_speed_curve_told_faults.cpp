#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "definitions/control_pools.h"
#include "definitions/element_records.h"
#include "main_window_controls_gui.h"
#include "speed_curve_fixture_gui.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <optional>

// What the Speed Curve page's writes tell when one command of them answers status 2: "Wr Param To
// Buffer" after a Refresh, and "Close2Open" (the loop-mode change, its group writes and reads, the IC
// information, the scan log and the curve write). A run whose fault hit the action shows no "Speed Curve
// Written To Buffer.", says what failed (a box or the sign) and names each failed step once; a clean run
// shows the sign. Each write holds its "In Process" popup for two seconds, so the fault is put at
// positions spread over the clean run's commands rather than at each of them.
class SpeedCurveToldFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void wrParamToBufferWithACommandFailing_data();
    void wrParamToBufferWithACommandFailing();
    void closeToOpenWithACommandFailing_data();
    void closeToOpenWithACommandFailing();
    void closeToOpenWithAFileThatIsNoScanLog();
};

namespace {
const QString kWritten = "Speed Curve Written To Buffer.";

// The page in closed loop, as ConnectDemoChip left it, without running the combo's change.
void ShowClosedLoop() {
    FixedControl("cb_cOpenLoopSpeedControl").Select(1);
    MainWindow()->Ctl<QComboBox>("cb_cOpenLoopSpeedControl")->setCurrentIndex(1);
}

// What the user was told by one run: the boxes' texts and the sign.
struct Told {
    QStringList boxes;
    QString sign;
};

// The run of act, its command n failing (none for 0).
Told RunOnce(IdentificationWindowFixture& fixture, uint64_t failNth, const std::function<void()>& act) {
    fixture.emulator->Faults().Clear();
    fixture.dialogs->calls.clear();
    TakeDownActionSign();
    if (failNth != 0)
        fixture.emulator->Faults().FailNth(failNth);
    act();
    Told told{fixture.dialogs->MessageTexts(), ShownActionSign()};
    fixture.emulator->Faults().Clear();
    return told;
}

// Why a run whose fault hit the action told it wrong; empty when it told it right.
QString Mistold(const Told& told) {
    if (told.sign == kWritten || told.boxes.contains(kWritten))
        return "the success shown";
    QStringList said = told.boxes;
    if (!told.sign.isEmpty())
        said << told.sign;
    if (said.isEmpty())
        return "nothing shown";
    QStringList lines;
    for (const QString& text : said)
        lines << text.split('\n');
    for (const QString& line : lines)
        if (!line.isEmpty() && lines.count(line) > 1)
            return "\"" + line + "\" said twice";
    return {};
}

// Command positions 1..commands, about count of them spread evenly, the first and the last included.
std::vector<uint64_t> Spread(uint64_t commands, uint64_t count) {
    std::vector<uint64_t> positions;
    const uint64_t step = std::max<uint64_t>(1, (commands + count - 1) / count);
    for (uint64_t n = 1; n <= commands; n += step)
        positions.push_back(n);
    if (positions.back() != commands)
        positions.push_back(commands);
    return positions;
}

// The command blocks of a run, to compare what was sent.
std::vector<std::array<uint8_t, 12>> Blocks(const std::vector<CommandRecord>& records) {
    std::vector<std::array<uint8_t, 12>> blocks;
    for (const CommandRecord& r : records)
        blocks.push_back(r.cdb);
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

void AddPersonas() {
    QTest::addColumn<int>("persona");
    QTest::newRow("full") << int(Persona::Full);
    QTest::newRow("lite") << int(Persona::Lite);
}

// Runs the action clean and then with each spread position failing, prepare run clean before each; the
// problems found, one a line.
QString Sweep(IdentificationWindowFixture& fixture, uint64_t positions, const std::function<void()>& prepare,
              const std::function<void()>& act, std::optional<size_t> curveFrom = std::nullopt) {
    QuadrelEmulator& emulator = *fixture.emulator;
    if (prepare)
        prepare();
    uint64_t mark = fixture.Mark();
    const Told clean = RunOnce(fixture, 0, act);
    if (!clean.boxes.isEmpty() || clean.sign != kWritten)
        return "clean run: " + clean.boxes.join(" / ") + " | " + clean.sign;
    const auto cleanBlocks = Blocks(fixture.Since(mark));
    if (curveFrom)
        curveFrom = CurveWritesFrom(fixture.Since(mark));
    QStringList problems;
    int hit = 0;
    int silent = 0;
    for (const uint64_t n : Spread(cleanBlocks.size(), positions)) {
        const size_t firedBefore = emulator.FaultsFired().size();
        if (prepare)
            prepare();
        mark = fixture.Mark();
        const Told told = RunOnce(fixture, n, act);
        if (emulator.FaultsFired().size() == firedBefore)
            continue;
        ++hit;
        const QString wrong = Mistold(told);
        silent += wrong == "nothing shown";
        if (!wrong.isEmpty())
            problems
                << QString("command %1: %2 (%3 | %4)").arg(n).arg(wrong, told.boxes.join(" / "), told.sign);
        // A step that failed and let the write go on changes nothing of the curve's writes after it, but
        // for the write of a read-modify-write whose read failed, which is not sent.
        const auto blocks = Blocks(fixture.Since(mark));
        const auto endsWith = [&blocks](const std::vector<std::array<uint8_t, 12>>& expected, size_t from) {
            const size_t tail = expected.size() - from;
            return blocks.size() >= tail && std::equal(expected.begin() + qsizetype(from), expected.end(),
                                                       blocks.end() - qsizetype(tail));
        };
        auto withoutNext = cleanBlocks;
        if (n < withoutNext.size())
            withoutNext.erase(withoutNext.begin() + qsizetype(n));
        if (curveFrom && !told.boxes.contains("Write Parameters FAIL!") &&
            !endsWith(cleanBlocks, *curveFrom) && !(n >= *curveFrom && endsWith(withoutNext, *curveFrom)))
            problems << QString("command %1: other curve writes than the clean run's").arg(n);
    }
    qInfo("%d commands, %d tries hit the action, %d showed nothing", int(cleanBlocks.size()), hit, silent);
    if (hit == 0)
        problems << "no fault hit the action";
    return problems.join('\n');
}
} // namespace

void SpeedCurveToldFaultsTest::wrParamToBufferWithACommandFailing_data() {
    AddPersonas();
}

void SpeedCurveToldFaultsTest::wrParamToBufferWithACommandFailing() {
    QFETCH(int, persona);
    IdentificationWindowFixture fixture{Persona(persona)};
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    // A Refresh before each write, the fault armed after it for the write's own commands.
    const QString problems = Sweep(
        fixture, 12, [] { ClickMainWindowButton("btn_spd_curve_refresh"); },
        [] { ClickMainWindowButton("btn_spd_curve_wr2buf"); }, 0);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void SpeedCurveToldFaultsTest::closeToOpenWithACommandFailing_data() {
    AddPersonas();
}

// The loop-mode change's group writes, its group refresh and its IC-information read, and the curve write
// after them: a failure in any of them leaves the curve not shown written.
void SpeedCurveToldFaultsTest::closeToOpenWithACommandFailing() {
    QFETCH(int, persona);
    IdentificationWindowFixture fixture{Persona(persona)};
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    // The import file's dialog cancelled: the mode changes and the default open-loop curve is written.
    const auto convert = [&fixture] {
        ShowClosedLoop();
        fixture.dialogs->AnswerCancel();
        ClickMainWindowButton("btn_close_2_open");
    };
    const QString problems = Sweep(fixture, 10, nullptr, convert);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// A file that is no scan log fails Close2Open with its own box and no fault of the chip: the curve is
// written as after a cancelled choice, and not shown written.
void SpeedCurveToldFaultsTest::closeToOpenWithAFileThatIsNoScanLog() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    const QString path = fixture.home->File("not_a_scan_log.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(",021.00%, fast, 022.00%, 022.00%\n");
    file.close();
    const uint64_t mark = fixture.Mark();
    const Told told = RunOnce(fixture, 0, [&] {
        ShowClosedLoop();
        fixture.dialogs->AnswerPath(path);
        ClickMainWindowButton("btn_close_2_open");
    });
    QCOMPARE(told.boxes.size(), 1);
    QCOMPARE(told.boxes.first(), QString("Operation Fail, Please Check File. (Line 1)"));
    QCOMPARE(told.sign, QString());
    QVERIFY(fixture.emulator->FaultsFired().empty());
    QVERIFY(!fixture.Since(mark).empty());
}

QTEST_MAIN(SpeedCurveToldFaultsTest)
#include "tst_speed_curve_told_faults.moc"
