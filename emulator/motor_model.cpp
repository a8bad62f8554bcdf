/*
 * Turns the input duty into a motor speed and the speed into a reading. Target scales the input to
 * counts, applies the low and high duty limits and sends the result through Curve, whose output it
 * converts to rpm and output duty. Step then moves the held speed towards that rpm, and
 * ReportedRpm adds spikes and noise to a copy, so a disturbed reading never feeds back into the
 * motion.
 */
#include "emulator/motor_model.h"

#include "emulator/chip_model.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kOffsetBase[4] = {2047, 256, 64, 4};
}

void MotorModel::SpikeNextReads(int n, double factor) {
    spikeReads_ = n;
    spikeFactor_ = factor;
}

bool MotorModel::UsesEightZones(const ChipModel& chip) {
    const ChipProfile& p = chip.Profile();
    return p.curveMethod == 3 && (chip.Stored(p.modeOffset) & 0x04) == 0;
}

double MotorModel::Curve(const ChipModel& chip, int x) const {
    const ChipProfile& p = chip.Profile();
    if (UsesEightZones(chip)) {
        // Each zone adds its step, in 64ths with bit 7 as the sign, for the part of x that lies
        // inside it. With a start byte of 10, codes 0x40 and 0xC0 and x = 200, the sum is 20 + 127
        // * 1.0 - 73 * 1.0 = 74; later zones add nothing.
        const int xi = std::clamp(x, 0, 1023);
        double acc = 2.0 * chip.Stored(p.intpolDutyStart);
        for (int zone = 0; zone < 8; ++zone) {
            const int lo = zone == 0 ? 0 : 128 * zone - 1;
            const int hi = 128 * (zone + 1) - 1;
            const uint8_t code = chip.Stored(static_cast<uint8_t>(p.intpolDutyStart + 1 + zone));
            double step = (code & 0x7F) / 64.0;
            if (code & 0x80)
                step = -step;
            acc += step * std::clamp(xi - lo, 0, hi - lo);
        }
        return acc;
    }
    const int s = 1 << (p.inBits - p.zoneOffsetBits);
    int chosen = -1;
    int chosenXmin = 0;
    int firstZoneXmin = 0;
    for (int n = 0; n < 4 && n < p.slopeCount; ++n) {
        const uint16_t slope = chip.Stored16(static_cast<uint8_t>(p.slopeOffset + 4 * n));
        const uint16_t gain = chip.Stored16(static_cast<uint8_t>(p.slopeOffset + 2 + 4 * n));
        const int start = chip.Stored(static_cast<uint8_t>(p.zoneOffsetStart + n));
        const int xmin = p.curveMethod == 0 ? start * s / 2 : start * s + 3;
        if (n == 0)
            firstZoneXmin = xmin;
        // A pair of all ones is not a usable zone, but zone 0's start was already noted above for
        // the fallback.
        if (slope == 0xFFFF && gain == 0xFFFF)
            continue;
        // The last usable zone in register order that starts at or below x wins, even if an
        // earlier one starts higher.
        if (xmin <= x) {
            chosen = n;
            chosenXmin = xmin;
        }
    }
    // Below every usable start the line of zone 0 is extended downwards; x - chosenXmin may then
    // be negative, which is why the result is held at 0 or more.
    if (chosen < 0) {
        chosen = 0;
        chosenXmin = firstZoneXmin;
    }
    const double g = p.slopeGain;
    const double a2 = chip.Stored16(static_cast<uint8_t>(p.slopeOffset + 4 * chosen)) * 8.0 / (32767.0 * g);
    const double a3 =
        chip.Stored16(static_cast<uint8_t>(p.slopeOffset + 2 + 4 * chosen)) * 8.0 / (32767.0 * g);
    const int b2 = kOffsetBase[chip.Stored(static_cast<uint8_t>(p.curveOffsetStart + chosen)) & 0x03];
    return std::max(0.0, ((x - chosenXmin) * a2 + b2) * a3);
}

MotorTarget MotorModel::Target(const ChipModel& chip, uint16_t pwmOutput) const {
    MotorTarget t;
    const ChipProfile& p = chip.Profile();
    const uint8_t mode = chip.Stored(p.modeOffset);
    t.nRpsc = (mode & 0x02) ? 16 : 4;
    t.closedLoop = (mode & 0x01) != 0;
    // Without a powered chip the target is rpm 0, but nRpsc and closedLoop are already filled in
    // because the monitor values are scaled with them.
    if (!chip.Present() || !chip.Powered())
        return t;
    const int r = (1 << p.inBits) - 1;
    const int duty = chip.DutyTestInput();
    // A duty test input is already in counts and overrides the PWM output, which is in tenths of a
    // percent: with 10 input bits, 500 becomes 500 * 1023 / 1000 = 511.
    int x = duty >= 0 ? std::min(duty, r) : std::min<int>(pwmOutput, 1000) * r / 1000;

    const auto counts = [r](uint8_t reg) { return static_cast<int>(reg * static_cast<long>(r) / 255); };
    const int ld = counts(chip.Stored(p.lowDutyOffset));
    const int ldOff = counts(chip.Stored(p.lowDutyOffOffset));
    const int hd = counts(chip.Stored(p.highDutyOffset));
    const uint8_t modes = chip.Stored(p.dutyModesOffset);
    const bool eight = UsesEightZones(chip);
    if (eight)
        t.closedLoop = false;
    // A high limit at full scale switches the limit off. Otherwise mode bit 1 chooses between
    // holding at the limit (clear) and jumping to full input (set).
    if (hd < r && x >= hd) {
        x = (modes & 0x02) == 0 ? hd : r;
    } else if (x < ld) {
        const bool stop = (modes & 0x01) != 0 || ((modes & 0x04) == 0 && x < ldOff);
        if (stop)
            return t;
        x = ld;
    }
    t.y = Curve(chip, x);
    const double pd = p.defaultPole;
    const double pm = settings_.poles;
    if (eight) {
        t.outputDuty = std::clamp(t.y / ((1 << p.outBits) - 1), 0.0, 1.0);
        t.rpm = t.outputDuty * settings_.rpmAtFullOutput;
    } else if (t.closedLoop) {
        // y / nRpsc is revolutions per second at the chip's default pole count. With y = 200,
        // nRpsc 4 and equal poles this gives 3000 rpm.
        t.rpm = pm > 0 ? t.y / t.nRpsc * 60.0 * pd / pm : 0;
        t.outputDuty = settings_.rpmAtFullOutput > 0 ? std::min(1.0, t.rpm / settings_.rpmAtFullOutput) : 0;
    } else {
        t.outputDuty = std::clamp(t.y / (1 << p.outBits), 0.0, 1.0);
        t.rpm = t.outputDuty * settings_.rpmAtFullOutput;
    }
    return t;
}

// The distance to the target shrinks by exp(-dt / tau): from 0 towards 3000 with tau 300, a step
// of 300 ms reaches about 1896. Unless the speed is instant, the first call only sets the time
// base, and a clock that did not advance leaves the speed alone.
void MotorModel::Step(int64_t nowMs, double targetRpm) {
    if (settings_.instant || settings_.tauMs <= 0) {
        rpm_ = targetRpm;
    } else if (started_ && nowMs > lastMs_) {
        const double dt = static_cast<double>(nowMs - lastMs_);
        rpm_ = targetRpm + (rpm_ - targetRpm) * std::exp(-dt / settings_.tauMs);
    }
    started_ = true;
    lastMs_ = nowMs;
}

double MotorModel::ReportedRpm(std::mt19937_64& rng) {
    double rpm = rpm_;
    if (spikeReads_ > 0) {
        --spikeReads_;
        rpm *= spikeFactor_;
    }
    if (settings_.noiseRpm > 0) {
        const double u = static_cast<double>(rng()) / 18446744073709551616.0;
        rpm += (2.0 * u - 1.0) * settings_.noiseRpm;
    }
    return std::max(0.0, rpm);
}
