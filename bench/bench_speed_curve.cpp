// A five-point four-zone Refresh and an eight-zone table, each the best of several runs of 1000; then
// Refresh plus "Wr Param To Buffer" on the demo model against the emulator (device waits take no time):
// host time per call and the vendor commands sent, next to the number prescribed: a register read and a
// write per field the write covers (a field without an address sends nothing), plus what leaving the
// OTP write-only mode sends, counted on its own.
#include "base/program_log.h"
#include "chip/chip_probes.h"
#include "config/config_state.h"
#include "definitions/element_records.h"
#include "identification_fixture.h"
#include "tuning/speed_curve_8zone.h"
#include "tuning/speed_curve_refresh.h"
#include "tuning/speed_curve_write.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {
// Keeps the shortest run, which other load on the machine disturbs least. The result is for one
// whole call of f, so callers that loop 1000 times inside f divide by 1000 themselves. With runs
// at zero the starting 1e12 comes back.
template <class F> double BestMs(F f, int runs) {
    double best = 1e12;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Fixed constants let the refresh timing in main run without loaded definitions;
// MeasureRefreshAndWrite takes its constants from the definitions instead.
SpeedCurveConstants Demo() {
    SpeedCurveConstants c;
    c.method = 1;
    c.defaultPole = 4;
    c.inBits = 10;
    c.outBits = 9;
    c.zoneOffsetBits = 8;
    c.slopeBits = 16;
    c.gainBits = 16;
    c.slopeGain = 1.0;
    c.openCode = 0;
    c.closeCode = 1;
    c.speedBits = 16;
    c.ldBits = c.ldOffBits = c.hdBits = 8;
    return c;
}
// Register commands of the fields the four-zone write covers, or the nine eight-zone points.
int PrescribedWriteCommands(bool eightZone) {
    int fields = 0;
    const auto count = [&fields](const QString& name) { fields += Element(name).address != 0 ? 1 : 0; };
    if (eightZone) {
        for (int k = 0; k <= 8; ++k)
            count(QString("aIntpolSpeedCurveDuty%1").arg(k));
        // Two commands per field, the read and the write: nine points that all have an address
        // give 18.
        return 2 * fields;
    }
    if (Element("aMotorSpeedModeControl").attrClass == kAttrNormal)
        count("aMotorSpeedModeControl");
    for (const char* name : {"aLowSpeedDutyIndex", "aLowSpeedOffDutyIndex", "aHighSpeedDutyIndex"})
        count(name);
    // Four zones times four names make 16 fields. With every other field counted as well the total
    // is 27, or 54 commands.
    for (int n = 1; n <= 4; ++n)
        for (const char* pattern :
             {"aSpeedSlope%1", "aSpeedGain%1", "aSpeedZoneOffset%1", "aSpeedCurveOffset%1"})
            count(QString(pattern).arg(n));
    for (const char* name : {"aSpeedUnit", "aLowDutyMode", "aHighDutyMode", "aLowDutyOffMode1"})
        count(name);
    // These three are left out when their class is kAttrSkip, even if they have an address.
    for (const char* name : {"aZeroDutyMode", "aFullDutyMode", "aZeroDutyOutputValue"})
        if (Element(name).attrClass != kAttrSkip)
            count(name);
    return 2 * fields;
}

// Counts the commands of one call first and times 200 further calls afterwards, so the count is
// per call and the first call's extra cost stays out of the time. A model that is not identified
// ends it with a message only; main's exit code does not change.
void MeasureRefreshAndWrite(const SpeedCurveInputs& page) {
    IdentificationFixture fixture(Persona::Full);
    const IdentificationResult result = fixture.IdentifyCore();
    if (result.state != 0) {
        std::printf("the demo model was not identified (state %d)\n", result.state);
        return;
    }
    fixture.emulator->SetLogCapacity(100000);
    // Leaving write-only mode is measured alone here, so that the report can show its commands as
    // a separate addend beside the prescribed number.
    uint64_t mark = fixture.emulator->Log().Mark();
    LogIfFailed(DisableWriteOnly(Config().BypassDisableWriteOnly == 1), Step::DisableWriteOnly);
    const uint64_t writeOnly = fixture.emulator->Log().Mark() - mark;

    const SpeedCurveConstants constants = SpeedCurveConstantsFromDef();
    ZoneTable table{};
    std::array<uint8_t, 9> asic{};
    std::array<double, 9> steps{};
    StringGridModel grid(2, 8);
    // The table, steps and grid are captured by reference and reused by every call. The refresh
    // has to come first, because its table is what gets copied into the write's inputs.
    const auto refreshAndWrite = [&] {
        const RefreshResult r = RefreshSpeedCurve(constants, page, table, asic, steps, grid);
        SpeedCurveWriteInputs in;
        in.table = table;
        in.feedbackIndex = page.feedbackIndex;
        in.ld = page.points.ld;
        in.ldOff = page.points.ldOff;
        in.hd = page.points.hd;
        in.zeroDutyOutput = "0";
        in.zeroDutyOutputEnabled = true;
        in.pointShown = {true, true, true};
        // A refresh that did not complete short-circuits the write, so nothing is sent to the
        // buffer and the call counts as failed.
        return r.completed && IsGood(WriteSpeedCurveToBuffer(constants, in));
    };
    // Marked again, so that the commands sent above are not counted a second time.
    mark = fixture.emulator->Log().Mark();
    const bool ok = refreshAndWrite();
    const uint64_t commands = fixture.emulator->Log().Mark() - mark;

    constexpr int kCalls = 200;
    QElapsedTimer timer;
    timer.start();
    // Results are dropped here; the FAILED note in the report reflects only the counted call.
    for (int i = 0; i < kCalls; ++i)
        refreshAndWrite();
    // Nanoseconds to microseconds, then per call: 20,000,000 ns over 200 calls is 100 us.
    const double us = static_cast<double>(timer.nsecsElapsed()) / 1e3 / kCalls;
    std::printf(
        "refresh + write, 5 points: %10.1f us/call  %4llu vendor commands (prescribed %d + %llu to leave "
        "write-only)%s\n",
        us, static_cast<unsigned long long>(commands), PrescribedWriteCommands(false),
        static_cast<unsigned long long>(writeOnly), ok ? "" : " (FAILED)");
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SpeedCurveInputs page;
    page.poleText = "4";
    page.feedbackIndex = 1;
    page.curveModeIndex = 1;
    const char* rows[5][2] = {{"500", "20"}, {"1000", "40"}, {"1600", "60"}, {"2100", "80"}, {"2500", "100"}};
    for (int i = 0; i < 5; ++i)
        page.points.rows[size_t(i)] = {true, rows[i][0], rows[i][1]};
    page.points.ld = "20";
    page.points.ldOff = "15";
    page.points.hd = "100";
    ZoneTable table{};
    std::array<uint8_t, 9> asic{};
    std::array<double, 9> steps{};
    StringGridModel grid(2, 8);
    // Shared by both timings below. After one failure the && skips the remaining calls, so times
    // printed with FAILED do not measure full batches.
    bool completed = true;
    const double refreshMs = BestMs(
        [&] {
            for (int i = 0; i < 1000; ++i)
                completed = completed && RefreshSpeedCurve(Demo(), page, table, asic, steps, grid).completed;
        },
        5);
    // Nine outputs bound eight zones. They are not monotonic: the value falls from 70 to 55 before
    // it rises to 100.
    const std::array<double, 9> outputs = {10, 20, 40, 42, 50, 55, 70, 55, 100};
    const double tableMs = BestMs(
        [&] {
            for (int i = 0; i < 1000; ++i)
                completed = completed && ComputeZoneTable(9, outputs, asic, steps) == 0;
        },
        5);
    std::printf("four-zone refresh, 5 points: %.4f ms each%s\n", refreshMs / 1000,
                completed ? "" : " (FAILED)");
    std::printf("eight-zone table: %.4f ms each\n", tableMs / 1000);
    // Runs last, on a fixture and tables of its own, so it cannot disturb the two timings above.
    MeasureRefreshAndWrite(page);
    return completed ? 0 : 1;
}
