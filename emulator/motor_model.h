#pragma once

#include <cstdint>
#include <random>

class ChipModel;

struct MotorSettings {
    int poles = 4;                 // the motor's pole count
    double rpmAtFullOutput = 3000; // open-loop speed at 100 % output
    double tauMs = 300;            // first-order time constant, up and down
    bool instant = false;          // speed follows the target at once
    double noiseRpm = 0;           // uniform noise on reported speeds only
};

// What the chip's curve asks of the motor for the present input.
struct MotorTarget {
    double rpm = 0;
    double y = 0; // curve output: monitor counts in closed loop, output counts in open loop
    bool closedLoop = false;
    double outputDuty = 0; // 0..1
    int nRpsc = 4;         // monitor counts per revolution per second
};

// A fan motor behind the chip: the chip's speed curve turns the input duty into a target speed, and the
// speed follows it with one time constant.
class MotorModel {
public:
    MotorSettings& Settings() { return settings_; }
    const MotorSettings& Settings() const { return settings_; }

    // The next n speed reads report factor times the speed.
    void SpikeNextReads(int n, double factor = 2.1);

    // The chip side of the speed curve, from the chip's registers and the adapter's PWM output (0.1 %).
    MotorTarget Target(const ChipModel& chip, uint16_t pwmOutput) const;
    // Curve output for input counts X: monitor or output counts, or the eight-zone accumulator.
    double Curve(const ChipModel& chip, int x) const;
    static bool UsesEightZones(const ChipModel& chip);

    // Moves the speed towards the target over the time since the last step.
    void Step(int64_t nowMs, double targetRpm);
    double Rpm() const { return rpm_; }
    void SetRpm(double rpm) { rpm_ = rpm; }
    // The speed as a reading reports it: spikes and noise applied.
    double ReportedRpm(std::mt19937_64& rng);

private:
    MotorSettings settings_;
    double rpm_ = 0;
    int64_t lastMs_ = 0;
    bool started_ = false;
    int spikeReads_ = 0;
    double spikeFactor_ = 2.1;
};
