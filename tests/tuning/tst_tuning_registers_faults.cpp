#include "demo_elements.h"
#include "emulated_session.h"
#include "otp_fault_sweep.h"
#include "sync_test_util.h"
#include "two_point_curve.h"

#include "definitions/control_pools.h"
#include "tuning/chip_readback.h"
#include "tuning/duty_test_mode.h"
#include "tuning/lead_angle.h"
#include "tuning/speed_curve_write.h"
#include "tuning/waveform.h"

#include "tst_motion_elements.h"

#include <QTest>

#include <map>

// The tuning pages' multi-command register operations (the speed curve write in both layouts, the
// waveform write, the lead-angle Send, the flag read-back, and the read and write of one field that a
// lead-angle combo pick, Clear Error Flag and a test duty send) on the emulated chip under one fault at a
// time, swept over every command of a clean run, with the adapter's removal and arrival also served
// between two commands: once the adapter went away or came anew no further command of the run reaches
// an adapter, and a run that reports success left the chip it began with holding every value the clean
// run wrote, or showed only what that chip holds.
class TuningRegistersFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultSweep_data();
    void singleFaultSweep();
};

namespace {
enum class Operation {
    CurveFourZone,
    CurveEightZone,
    Waveform,
    LeadAngleSend,
    FlagReadBack,
    ComboPick,
    ClearFlags,
    TestDuty
};

// The two-point curve in either layout, with the chip-side points the eight-zone write sends.
SpeedCurveWriteInputs TwoPointCurve(bool eightZone) {
    SpeedCurveWriteInputs in = ::TwoPointCurve();
    in.eightZone = eightZone;
    in.asicPoints = {26, 26, 51, 5, 20, 13, 38, 166, 115};
    return in;
}

// The speed curve's registers start here.
constexpr int kCurveRegisters = 0x40;

// The registers of zones 2 to 4 (slope and gain words, zone start, curve-offset code): the four-zone
// write ignores a failure there, as they are not in use.
bool UnusedZoneRegister(int offset) {
    return (offset >= 0x4A && offset <= 0x55) || (offset >= 0x57 && offset <= 0x59) ||
           (offset >= 0x5B && offset <= 0x5D);
}

const char* const kFlagCombos[] = {"cb_aChipTempValue",   "cb_aOverCurrentFlag", "cb_aUnderVoltageFlag",
                                   "cb_aOverVoltageFlag", "cb_aTSDErrorFlag",    "cb_aTSDAlamFlag"};
// The chip's flags: over-current, over-voltage and TSD alarm on, temperature 5; a fresh chip has none.
constexpr uint8_t kChipFlags = 0x15;
constexpr uint8_t kChipTemperature = 5;
constexpr int kShownFlags[kFlagCount] = {kChipTemperature, 1, 0, 1, 0, 1};
// The lead-angle start speed combo (motion combo 4) and the item picked in it.
constexpr int kStartSpeedCombo = 4;
constexpr int kPicked = 9;

// The demo chip's waveform registers: the type at 0x20 (bits 1..0), point n at 0x20 + n.
void DemoWaveformFields(ControlPool& pool) {
    SetField(pool.Attrs[0], 0x20, 0, 1, kAttrNormal);
    for (int i = 1; i <= kWaveformPoints; ++i)
        SetField(pool.Attrs[size_t(i)], uint8_t(0x20 + i), 0, 7, kAttrNormal);
}

struct TuningSession : EmulatedSession {
    explicit TuningSession(Operation operation) : EmulatedSession(ConnectedDemoElements()), plug(Emulator()) {
        op = operation;
        SetSpeedCurveElements();
        FillMotionElements();
        if (op == Operation::CurveEightZone)
            Element("vSpeedCurveMethod").value = 3;
        DemoWaveformFields(Pool(kPoolWaveform));
        for (const char* name :
             {"cb_aAutoLeadAngleStartSpeed", "cb_aAutoLeadAngleStartAngle", "cb_aAutoLeadAngleSpeedInterval",
              "cb_aLeadAnglePolarity", "cb_aAutoLeadAngleChangeMode"})
            GiveItems(FixedControl(name), 16);
        for (int i = 0; i < kFlagCount; ++i)
            GiveItems(FixedControl(kFlagCombos[i]), i == 0 ? 8 : 2);
        generation = Emulator().Generation();
    }
    // A fresh chip holding the flags, the combos back at item 0, the fault armed.
    void Ready(const std::function<void(FaultPlan&)>& arm) {
        plug.on = false;
        firedBefore = StartFaultedRun(Emulator(), generation);
        Emulator().SetFlags(kChipFlags);
        Emulator().SetTemperature(kChipTemperature);
        for (const char* name : kFlagCombos)
            FixedControl(name).Select(0);
        FixedControl("cb_aAutoLeadAngleStartSpeed").Select(0);
        references = {};
        runMark = Mark();
        if (arm)
            arm(Emulator().Faults());
    }
    // Runs the operation; true when it reported success.
    bool Run() {
        switch (op) {
        case Operation::CurveFourZone:
        case Operation::CurveEightZone:
            return IsGood(WriteSpeedCurveToBuffer(SpeedCurveConstantsFromDef(),
                                                  TwoPointCurve(op == Operation::CurveEightZone)));
        case Operation::Waveform: {
            std::array<QString, kWaveformPoints> texts;
            for (int i = 0; i < kWaveformPoints; ++i)
                texts[size_t(i)] = QString::number(10 * (i + 1));
            return IsGood(WriteWaveform(Pool(kPoolWaveform), *WaveformWriteValues(1, texts)));
        }
        case Operation::LeadAngleSend: {
            LeadAngleEdits edits;
            edits.text = {"5.4", "-3", "7.5", "1", "1", "20", "-3"};
            return SendLeadAngle(edits, true, true).done;
        }
        case Operation::FlagReadBack:
            return ReadBackFlags(references) == kFlagCount;
        case Operation::ComboPick:
            FixedControl("cb_aAutoLeadAngleStartSpeed").Select(kPicked);
            return IsGood(WriteMotionCombo(kStartSpeedCombo, kPicked, references));
        case Operation::ClearFlags:
            return IsGood(ClearErrorFlags());
        case Operation::TestDuty:
            return SendTestDuty(37.5, false);
        }
        return false;
    }
    // The registers the clean run left, by offset.
    std::map<int, uint8_t> Registers(const std::vector<CommandRecord>& records) {
        std::map<int, uint8_t> held;
        for (const CommandRecord& r : records) {
            if (r.cdb[0] != 0xF7 || (r.cdb[1] != 0x01 && r.cdb[1] != 0x03))
                continue;
            const int offset = int(r.cdb[6]);
            // The curve's own registers: what the write-only switch before them does is not the write's.
            const bool curve = op == Operation::CurveFourZone || op == Operation::CurveEightZone;
            if (curve && offset < kCurveRegisters)
                continue;
            const int width = r.cdb[1] == 0x03 ? 2 : 1;
            for (int b = 0; b < width; ++b)
                if (op != Operation::CurveFourZone || !UnusedZoneRegister(offset + b))
                    held[offset + b] = Emulator().Chip().Stored(uint8_t(offset + b));
        }
        return held;
    }
    QString Judge(bool success, const std::map<int, uint8_t>& clean) {
        // Once no command reached the adapter after a change, all the run did was on the chip it began
        // with. A chip without supply answers its reads with zeros and starts its registers again from
        // their reset values, which nothing tells from data.
        const bool changed = AdapterChangeFired(Emulator(), firedBefore);
        // A pick the chip did not take puts the combo back on the item it last agreed on.
        const int shown = FixedControl("cb_aAutoLeadAngleStartSpeed").ItemIndex;
        if (op == Operation::ComboPick && shown != (success ? kPicked : 0))
            return QString("the combo shows item %1 after a pick that %2")
                .arg(shown)
                .arg(success ? "succeeded" : "failed");
        if (!success || changed || SupplyDropFired(Emulator(), firedBefore))
            return {};
        if (op == Operation::FlagReadBack) {
            for (int i = 0; i < kFlagCount; ++i)
                if (FixedControl(kFlagCombos[i]).ItemIndex != kShownFlags[i])
                    return QString("%1 shows %2, where the chip holds %3")
                        .arg(kFlagCombos[i])
                        .arg(FixedControl(kFlagCombos[i]).ItemIndex)
                        .arg(kShownFlags[i]);
            return {};
        }
        for (const auto& [offset, value] : clean) {
            const uint8_t now = Emulator().Chip().Stored(uint8_t(offset));
            if (now != value)
                return QString::asprintf(
                    "success with register 0x%02X at 0x%02X, where the write leaves 0x%02X", offset, now,
                    value);
        }
        return {};
    }

    Operation op;
    PlugEventsBetweenCommands plug;
    MotionComboReferences references{};
    uint64_t generation = 0;
    size_t firedBefore = 0;
    uint64_t runMark = 0;
};
} // namespace

void TuningRegistersFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("operation");
    QTest::newRow("speed curve, four zones") << int(Operation::CurveFourZone);
    QTest::newRow("speed curve, eight zones") << int(Operation::CurveEightZone);
    QTest::newRow("waveform") << int(Operation::Waveform);
    QTest::newRow("lead angle send") << int(Operation::LeadAngleSend);
    QTest::newRow("flag read back") << int(Operation::FlagReadBack);
    QTest::newRow("lead-angle combo pick") << int(Operation::ComboPick);
    QTest::newRow("clear error flag") << int(Operation::ClearFlags);
    QTest::newRow("test duty") << int(Operation::TestDuty);
}

void TuningRegistersFaultsTest::singleFaultSweep() {
    QFETCH(int, operation);
    TuningSession s{Operation(operation)};
    std::map<int, uint8_t> clean;
    const auto runOnce = [&](const std::function<void(FaultPlan&)>& arm) {
        s.Ready(arm);
        SweepCase run;
        run.success = s.Run();
        run.fired = s.Emulator().FaultsFired().size() > s.firedBefore;
        run.problem = CommandAfterAdapterChange(s.Emulator(), s.firedBefore, s.runMark);
        if (run.problem.isEmpty())
            run.problem = s.Judge(run.success, clean);
        return run;
    };
    QVERIFY(runOnce(nullptr).success);
    const std::vector<CommandRecord> sent = s.Since(s.runMark);
    clean = s.Registers(sent);
    QVERIFY(s.op == Operation::FlagReadBack || !clean.empty());
    QVERIFY(s.Judge(true, clean).isEmpty());
    qInfo("clean run: %d commands", int(sent.size()));
    s.Emulator().SetLogCapacity(1024);
    const SweepCounts counts = RunSweep(PositionAndFoundAgainKinds(sent.size(), s.plug), runOnce);
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_GUILESS_MAIN(TuningRegistersFaultsTest)
#include "tst_tuning_registers_faults.moc"
