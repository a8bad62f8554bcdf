#pragma once

#include <chrono>
#include <cstdint>

// Time source of the emulator: the steady clock for the program, a hand-wound clock for tests, so that
// the motor model and the supply history replay exactly.
class EmuClock {
public:
    virtual ~EmuClock() = default;
    virtual int64_t NowMs() const = 0;
};

class SteadyEmuClock : public EmuClock {
public:
    int64_t NowMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

class ManualClock : public EmuClock {
public:
    int64_t NowMs() const override { return now_; }
    void Advance(int64_t ms) { now_ += ms; }

private:
    int64_t now_ = 0;
};
