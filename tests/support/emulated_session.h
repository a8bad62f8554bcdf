#pragma once

#include "scripted_dialogs.h"
#include "test_home.h"

#include "emulator/quadrel_emulator.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

// What one emulated session starts with.
struct SessionOptions {
    Persona persona = Persona::Full;
    bool adapter = true;       // the emulated adapter is the first drive candidate; without it none is found
    bool chip = true;          // the demo chip sits behind the adapter
    bool demoHome = false;     // the home folder is a copy of the demo home (INI, XML/, ...)
    bool connect = false;      // scan the drives and open the link before the test runs
    bool demoElements = false; // the demo model's element records, as its DEF fills them
    // The chip programs OTP only while the tester board supplies 7.5 V, as a real one does: a write made
    // on the 12 V supply leaves the chip as it was. The demo-chip fixtures the OTP flows run on set it.
    bool strictOtpSupply = false;
    // Faults and other emulator settings, applied before the drive scan.
    std::function<void(QuadrelEmulator&)> prepare = nullptr;
};

// A connected emulated adapter and the demo model's element records: the start of most engine tests.
SessionOptions ConnectedDemoElements();
// A connected emulated adapter of the given persona.
SessionOptions ConnectedTo(Persona persona);
// The demo home folder and the demo model's element records, adapter not yet connected.
SessionOptions DemoHomeElements();

// A fresh program state, a private home folder, the scripted dialog service and the emulated adapter
// as the only drive candidate, for one test case; everything is undone when it goes, even when a
// check failed halfway. Device waits take no time.
class EmulatedSession {
public:
    explicit EmulatedSession(const SessionOptions& options = {});
    virtual ~EmulatedSession();
    EmulatedSession(const EmulatedSession&) = delete;
    EmulatedSession& operator=(const EmulatedSession&) = delete;

    QuadrelEmulator& Emulator() { return *emulator_; }
    ScriptedDialogs& Dialogs() { return *dialogs_; }
    TestHome& Home() { return *home_; }
    // Command-log position now, and the blocks sent since a position.
    uint64_t Mark() const;
    std::vector<CommandRecord> Since(uint64_t mark) const;

private:
    std::unique_ptr<TestHome> home_;
    std::unique_ptr<QTemporaryDir> nodes_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::shared_ptr<QuadrelEmulator> emulator_;
};

// One 8-bit register write: the offset from the chip's register base and the value.
struct Write8 {
    uint8_t offset;
    uint8_t value;
    bool operator==(const Write8&) const = default;
};
char* toString(const Write8& w);

// The 8-bit register writes of a command log: F7 01, the address big-endian in bytes 3..6, the value in
// the first data byte.
QList<Write8> RegisterWrites8(const std::vector<CommandRecord>& records);

// The adapter's PWM outputs commanded in a command log, in 0.1 %: F8 0C 10 10 .. VH VL 04 00.
QList<int> PwmOutputs(const std::vector<CommandRecord>& records);

// A closed-loop curve at 16 RPS from 500 RPM at 20 % to 2500 RPM at 100 % (zone 1 only), with the duty
// limits LD 20 %, LD Off 15 % and HD 100 %, straight into the emulated chip's registers.
void StoreDemoSpeedCurve(ChipModel& chip);

// The tester board switched to the 7.5 V supply the chip programs on, as the OTP page's burn and Write IC
// Info switch it before their engines run: for a test that runs an engine without that page.
void SupplyOtpVoltage(QuadrelEmulator& emulator);

// A wait or time-out of a test: the time a quiet workstation needs with room to spare, longer on a shared
// CI machine (CI set) and on a machine whose CPUs this test shares with other work. A time-out guards
// against a hang; a slow machine must make a test slower, never red.
int ScaledTimeout(int ms);
