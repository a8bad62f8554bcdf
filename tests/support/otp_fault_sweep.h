#pragma once

#include "emulated_session.h"

#include "device/transport.h"
#include "emulator/fault_plan.h"
#include "emulator/otp_engine.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A family of single faults swept over an operation: armed with an index from first to last, or, with
// last 0, until the fault no longer fires (past the last read or write it can reach in the run).
struct SweepKind {
    QString name; // "%1" takes the index
    std::function<void(FaultPlan&, uint64_t)> arm;
    uint64_t first = 1;
    uint64_t last = 0;
};

// What one faulted run of the operation gave.
struct SweepCase {
    bool fired = false;   // the armed fault acted at least once
    bool success = false; // the operation reported success
    QString problem;      // empty when the run is sound
};
using SweepRun = std::function<SweepCase(const std::function<void(FaultPlan&)>& arm)>;

struct SweepCounts {
    int cases = 0;
    int fired = 0;
    int successes = 0; // reported success, with everything right
    int failures = 0;
    QStringList problems; // "kind index: problem"
    QStringList unfired;  // the cases whose fault never acted
    QString Summary() const;
};
SweepCounts RunSweep(const std::vector<SweepKind>& kinds, const SweepRun& run);
// Logs the sweep's counts and the cases whose fault never acted; gives the first ten problems, empty when
// there are none, for the test's verdict.
QString ReportSweep(const SweepCounts& counts);

class QuadrelEmulator;
// Readies the next faulted run: the faults cleared, the adapter plugged in and found again when the run
// before took it away or brought it anew (generation follows), and a fresh chip in the socket. Gives the
// count of faults fired so far, since the emulator keeps them across a clear.
size_t StartFaultedRun(QuadrelEmulator& emulator, uint64_t& generation);

// Faults at each command position 1..commands of a clean run: a failed status, a refusal, an unplug, a
// re-plug with the same chip and with a fresh one, a chip supply drop over the next command and over the
// rest of the run.
std::vector<SweepKind> PositionKinds(uint64_t commands);

// The adapter's removal and arrival served between two commands, as the program's pumped waits serve
// them (the Lite adapter's pause after each command, Read IC Info's pump before each one): while on, the
// nodes the program opens let the event queue run after each command answered, and an adapter that came
// anew meanwhile is found again at once, as the arrival handler finds it, so that the next command goes
// to it. Installed for the object's life.
class PlugEventsBetweenCommands {
public:
    explicit PlugEventsBetweenCommands(QuadrelEmulator& emulator);
    ~PlugEventsBetweenCommands();
    PlugEventsBetweenCommands(const PlugEventsBetweenCommands&) = delete;
    PlugEventsBetweenCommands& operator=(const PlugEventsBetweenCommands&) = delete;

    bool on = false;
    // Called by the nodes after each command.
    void Served();

private:
    QuadrelEmulator& emulator_;
    std::function<std::shared_ptr<Transport>(const QString&)> previous_;
    bool serving_ = false;
};

// PositionKinds' re-plugs, each found again before the next command (plug.on while armed): the
// operation's next commands reach the adapter, and with a fresh chip another chip.
std::vector<SweepKind> FoundAgainKinds(uint64_t commands, PlugEventsBetweenCommands& plug);
// PositionKinds, then FoundAgainKinds: every fault at each command position of an operation whose
// program serves the adapter's removal and arrival between its commands.
std::vector<SweepKind> PositionAndFoundAgainKinds(uint64_t commands, PlugEventsBetweenCommands& plug);

// Whether a fault that took the adapter away or brought it anew (an unplug, a re-plug) fired since
// firedBefore, acting before the command numbered before.
bool AdapterChangeFired(const QuadrelEmulator& emulator, size_t firedBefore, uint64_t before = UINT64_MAX);
// Whether the chip's supply dropped since firedBefore.
bool SupplyDropFired(const QuadrelEmulator& emulator, size_t firedBefore);

// The adapter unplugged and plugged in again with a fresh chip, and found again, as the removal and
// arrival handlers do between two ticks of a job. False when it was not found again.
bool ReplugWithFreshChip(QuadrelEmulator& emulator);

// The demo model's burn table (8008_0040..8008_006F), and a value for each of its rows that differs from
// the rows beside it and from a blank byte.
inline constexpr int kDemoTableRows = 48;
uint8_t DemoTablePattern(int row);

// A chip whose OTP bank 1 holds value(1..rows) from its first parameter byte on, marked to load that bank
// into its register buffer at power-up: buffer and bank hold the same copy, which a fresh chip does not.
ChipSetup BankLoadedChip(int rows, const std::function<uint8_t(int)>& value);

// The first command of the run (from the log mark on) that reached the adapter after a fault took it away
// or brought it anew, the found-again scan's identification aside: "" when none did. The operation's
// later commands must be refused before they reach the adapter.
QString CommandAfterAdapterChange(QuadrelEmulator& emulator, size_t firedBefore, uint64_t mark);
// The same among the commands before the log mark end: a click whose handler pumps the events after its
// operation ended serves the adapter's arrival then, whose handler's commands are no longer the click's.
QString CommandAfterAdapterChange(QuadrelEmulator& emulator, size_t firedBefore, uint64_t mark, uint64_t end);

// Faults of the OTP path at the bytes a clean run programs (meant differs from before there, or a pulse
// reached it): each bit of each byte read wrong every time, once at each read and three reads in a row
// from each read; a pulse at the byte without effect once and always; each bit the run clears stuck at 1;
// each bit the run keeps at 1 cleared too by a pulse at the byte; every access to the byte failing.
std::vector<SweepKind> OtpKinds(const QList<int>& addresses, const QByteArray& before,
                                const QByteArray& meant);

// Program pulses 1..pulses of a run, each in turn also changing another byte while its own comes out
// right: program disturb of the byte before or after it (each bit), a double select of the byte one
// address bit away (each of bits 0..6).
std::vector<SweepKind> PulseSideKinds(uint64_t pulses);

// Register writes acknowledged and dropped, one, three and six in a row, after each count of such
// writes that went through: each distinct 8-bit write (offset, value) given, as a clean run sends them to
// the OTP control, address and write-data registers.
std::vector<SweepKind> DroppedWriteKinds(const QList<Write8>& writes);

// Whether a pulse was held back by a chip fault (a stuck bit, a lying write): such faults show in the
// pulse's reason rather than in the emulator's list of faults fired.
bool PulseHeldBack(const std::vector<OtpEvent>& pulses);
// The bytes a clean run's pulses reached, in order of first use.
QList<int> PulsedAddresses(const std::vector<OtpEvent>& pulses);
// The distinct 8-bit writes of a command log to the given register offsets, in order of first use.
QList<Write8> DistinctWrites(const std::vector<CommandRecord>& records, const QList<int>& offsets);

// An OTP operation judged: no pulse sends a 0 where the chip must keep a 1 (nothing outside what the
// operation means is ever programmed by it), and a success comes only with every byte of the chip what
// the operation means. Empty when sound.
QString JudgeOtpRun(const QByteArray& meant, const QByteArray& after, const std::vector<OtpEvent>& pulses,
                    bool success);

// What one run of an OTP operation gave, its commands counted from the arming of its faults.
struct SwapWindowRun {
    bool success = false;
    uint64_t commands = 0;  // the commands the operation sent
    uint64_t lastPulse = 0; // the command of its last program pulse (0: none)
};
using SwapWindowRunner = std::function<SwapWindowRun(const std::function<void(FaultPlan&)>& arm)>;
struct SwapWindowCounts {
    int runs = 0;
    bool spoiledAloneFailed = false; // the spoil by itself was found
    QStringList successes;           // "swap after command N[, read K of the byte right]"
};
// One part of a swap window's positions, so that a long window runs as several short test functions:
// part p of parts takes every parts-th position from the last pulse on, starting p after it. The parts
// 0..parts-1 together take every position once, each a spread over the whole window.
struct SwapWindowPart {
    int part = 0;
    int parts = 1;
};
// Two faults at the end of an OTP operation: the chip spoiled at a byte the operation never writes (spoil
// arms it, a program disturb), then another chip put into the socket, the adapter kept, after each command
// (of the part given) from the operation's last program pulse to its end, each swap alone and with the
// spoiled byte's nth read coming back right, for each nth in rightReads (a third fault). run arms its
// faults on a fresh chip and runs the operation once. No run may report success: the chip the operation
// wrote is wrong, and the one in the socket unwritten.
SwapWindowCounts SweepSwapWindow(const SwapWindowRunner& run, const std::function<void(FaultPlan&)>& spoil,
                                 uint8_t spoiledAddress, uint8_t spoiledMask,
                                 const QList<uint64_t>& rightReads, SwapWindowPart part = {});
// The parts a swap-window test function's rows take, one row each ("positions p of parts"): of the
// parts, share s of shares takes parts s*parts/shares to (s+1)*parts/shares - 1, so that a window too long
// for one test program runs in several, shares 0..shares-1 together taking every part.
void AddSwapWindowPartRows(int parts, int share = 0, int shares = 1);
// What is wrong with a swap window's runs, "" when nothing: the spoil alone not found, or runs that
// reported success.
QString SwapWindowProblem(const SwapWindowCounts& counts);
// The command (counted from mark) of the last program pulse a run sent, 0 when none.
uint64_t LastPulseSince(const QuadrelEmulator& emulator, uint64_t mark);
// The number (from 1) of the first program pulse at the address among a run's pulses, 0 when none.
uint64_t PulseNumberAt(const std::vector<OtpEvent>& pulses, int address);
// A SwapWindowRunner of an operation on a session of the fixture: each run builds a fresh one, readies it
// (ready), arms the faults and runs the operation (run, true when it reported success).
template <class Fixture, class Ready, class Run> SwapWindowRunner SwapWindowRunnerOf(Ready ready, Run run) {
    return [ready, run](const std::function<void(FaultPlan&)>& arm) {
        Fixture session;
        ready(session);
        const uint64_t mark = session.Mark();
        arm(session.emulator->Faults());
        SwapWindowRun r;
        r.success = run(session);
        r.commands = session.Mark() - mark;
        r.lastPulse = LastPulseSince(*session.emulator, mark);
        return r;
    };
}
