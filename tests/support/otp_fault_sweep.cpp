/*
 * Repeats an operation on the emulated adapter with faults armed at chosen places and sorts the
 * outcomes into successes, failures and problems. The functions that return SweepKind lists say
 * which fault goes where, and RunSweep walks their ranges through a runner the caller supplies.
 * StartFaultedRun readies the emulator for a run; JudgeOtpRun and the readers of the fired-fault
 * list judge what it did. PlugEventsBetweenCommands wraps opened nodes so that a re-plugged
 * adapter is found again in mid-operation. SweepSwapWindow is a sweep of its own, which measures
 * one run before it places its chip swaps.
 */
#include "otp_fault_sweep.h"

#include "base/message_pump.h"
#include "base/status.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/transport.h"
#include "device/vendor_commands.h"
#include "emulator/quadrel_emulator.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>

namespace {
constexpr uint64_t kSweepGuard = 100000; // an open-ended kind that keeps firing is a broken fault
} // namespace

QString SweepCounts::Summary() const {
    return QString("%1 cases, %2 with the fault fired, %3 successes with the chip right, %4 failures, %5 "
                   "problems")
        .arg(cases)
        .arg(fired)
        .arg(successes)
        .arg(failures)
        .arg(problems.size());
}

// A case lands in exactly one of problems, successes and failures, so the three add up to cases;
// fired is counted apart from them. The runner gets a function that arms the plan and must call it
// for the fault to be set.
SweepCounts RunSweep(const std::vector<SweepKind>& kinds, const SweepRun& run) {
    SweepCounts counts;
    for (const SweepKind& kind : kinds) {
        // A last of 0 marks an open-ended kind, which runs until its fault no longer fires; the
        // guard bounds one that keeps firing.
        const uint64_t last = kind.last ? kind.last : kSweepGuard;
        for (uint64_t i = kind.first; i <= last; ++i) {
            const SweepCase c = run([&](FaultPlan& plan) { kind.arm(plan, i); });
            // Comes before the counting, so the run that finds the end of an open-ended kind is no
            // case: faults firing at 1 to 5 give five cases, and the sixth run is dropped. In a
            // bounded kind a fault that did not fire still counts and is listed in unfired.
            if (!kind.last && !c.fired)
                break;
            ++counts.cases;
            counts.fired += c.fired ? 1 : 0;
            // QString::arg warns when the text has no placeholder, so the names of single-case
            // kinds are taken as they are.
            const QString name = kind.name.contains("%1") ? kind.name.arg(i) : kind.name;
            if (!c.fired)
                counts.unfired << name;
            if (!c.problem.isEmpty())
                counts.problems << name + ": " + c.problem;
            else if (c.success)
                ++counts.successes;
            else
                ++counts.failures;
        }
    }
    return counts;
}

// The commands argument is the length of a run without faults, which sets the last position. It
// must be at least 2 for the ranges to stay bounded, since RunSweep reads a last of 0 as
// open-ended. The supply kinds start at 0, one position earlier than the others, and the drop for
// good lasts commands + 1, longer than the run.
std::vector<SweepKind> PositionKinds(uint64_t commands) {
    // A change of the adapter or of the supply after the last command is no longer inside the run.
    const uint64_t inside = commands > 0 ? commands - 1 : 0;
    return {
        {"status 2 at command %1", [](FaultPlan& p, uint64_t n) { p.FailNth(n); }, 1, commands},
        {"refused command %1", [](FaultPlan& p, uint64_t n) { p.RefuseNth(n); }, 1, commands},
        {"unplugged after command %1", [](FaultPlan& p, uint64_t n) { p.UnplugAfter(n); }, 1, inside},
        {"re-plugged, same chip, after command %1", [](FaultPlan& p, uint64_t n) { p.ReplugAfter(n, false); },
         1, inside},
        {"re-plugged, fresh chip, after command %1", [](FaultPlan& p, uint64_t n) { p.ReplugAfter(n, true); },
         1, inside},
        {"supply dropped for one command after command %1",
         [](FaultPlan& p, uint64_t n) { p.SupplyDropAfter(n, 1); }, 0, inside},
        {"supply dropped for good after command %1",
         [commands](FaultPlan& p, uint64_t n) { p.SupplyDropAfter(n, commands + 1); }, 0, inside},
    };
}

// Both images must reach past the highest address given. Kinds with the range 1, 1 are a single
// case whose arm ignores the position. With a byte going from 0xFF to 0xA5 each bit gets four
// kinds, as exactly one of the two conditional ones applies, and the byte adds three more: 35 in
// all.
std::vector<SweepKind> OtpKinds(const QList<int>& addresses, const QByteArray& before,
                                const QByteArray& meant) {
    std::vector<SweepKind> kinds;
    for (const int address : addresses) {
        const auto a = static_cast<uint8_t>(address);
        const auto was = static_cast<uint8_t>(before.at(address));
        const auto must = static_cast<uint8_t>(meant.at(address));
        const QString at = QString::asprintf("byte 0x%02X", address);
        for (int bit = 0; bit < 8; ++bit) {
            const auto mask = static_cast<uint8_t>(1u << bit);
            const QString b = QString::asprintf(" bit %d", bit);
            kinds.push_back({at + b + " read wrong every time",
                             [a, mask](FaultPlan& p, uint64_t) { p.FlipOtpReadBits(a, mask, 1.0); }, 1, 1});
            kinds.push_back({at + b + " read wrong at its read %1",
                             [a, mask](FaultPlan& p, uint64_t n) { p.FlipNthOtpRead(a, mask, n, 1); }});
            kinds.push_back({at + b + " read wrong three times from its read %1",
                             [a, mask](FaultPlan& p, uint64_t n) { p.FlipNthOtpRead(a, mask, n, 3); }});
            // A bit stuck at 1 matters where the burn has to clear it: going from 0xFF to 0xA5,
            // that is bits 1, 3, 4 and 6.
            if ((was & mask) && !(must & mask))
                kinds.push_back({at + b + " stuck at 1",
                                 [a, mask](FaultPlan& p, uint64_t) { p.StuckOtpBits(a, mask, true); }, 1, 1});
            // The opposite choice: a bit that must stay 1 is the one a pulse can spoil by clearing
            // it, whether or not the byte's other bits change.
            if (must & mask)
                kinds.push_back({at + b + " cleared too by a pulse",
                                 [a, mask](FaultPlan& p, uint64_t) { p.OverProgramOtpBits(a, mask); }, 1, 1});
        }
        kinds.push_back({at + " pulse without effect, once",
                         [a](FaultPlan& p, uint64_t) { p.LyingWrite(LyingTarget::Otp, a, 1); }, 1, 1});
        kinds.push_back({at + " pulses without effect",
                         [a](FaultPlan& p, uint64_t) { p.LyingWrite(LyingTarget::Otp, a, -1); }, 1, 1});
        kinds.push_back({at + " every access fails",
                         [a](FaultPlan& p, uint64_t) {
                             FaultMatch match;
                             match.otpAddress = a;
                             p.FailWhere(match);
                         },
                         1, 1});
    }
    return kinds;
}

// The doubled percent sign leaves a literal %1 in the name, which RunSweep replaces with the pulse
// number. This gives 16 neighbour kinds and 7 address-bit kinds, each with one case per pulse, so
// pulses must not be 0, which would read as open-ended.
std::vector<SweepKind> PulseSideKinds(uint64_t pulses) {
    std::vector<SweepKind> kinds;
    for (const int delta : {-1, 1}) {
        for (int bit = 0; bit < 8; ++bit) {
            const auto mask = static_cast<uint8_t>(1u << bit);
            kinds.push_back({QString::asprintf("pulse %%1 also clears bit %d of the byte at %+d", bit, delta),
                             [delta, mask](FaultPlan& p, uint64_t n) { p.DisturbOnProgram(n, delta, mask); },
                             1, pulses});
        }
    }
    // Seven address bits span 0x00 to 0x7F. Across bit 2, for example, the partner of 0x10 is
    // 0x14.
    for (int line = 0; line < 7; ++line) {
        kinds.push_back({QString::asprintf("pulse %%1 also programs the byte across address bit %d", line),
                         [line](FaultPlan& p, uint64_t n) { p.DoubleSelectOnProgram(n, uint8_t(line)); }, 1,
                         pulses});
    }
    return kinds;
}

// Here the position is the number of matching writes let through first, so it starts at 0. The
// last of 0 makes the kind open-ended: RunSweep stops at the first skip that leaves no write to
// drop.
std::vector<SweepKind> DroppedWriteKinds(const QList<Write8>& writes) {
    std::vector<SweepKind> kinds;
    for (const Write8& w : writes) {
        for (const int times : {1, 3, 6}) {
            const QString name = QString::asprintf("%d write(s) of 0x%02X to register 0x%02X dropped after ",
                                                   times, w.value, w.offset) +
                                 "%1";
            kinds.push_back({name,
                             [w, times](FaultPlan& p, uint64_t skip) {
                                 p.DropRegisterWrites(w.offset, w.value, static_cast<int>(skip), times);
                             },
                             0, 0});
        }
    }
    return kinds;
}

// An event with a reason is a pulse that was held back; one is enough, and an empty list gives
// false.
bool PulseHeldBack(const std::vector<OtpEvent>& pulses) {
    return std::any_of(pulses.begin(), pulses.end(), [](const OtpEvent& e) { return !e.reason.isEmpty(); });
}

// Lists an address once, in the order of its first pulse.
QList<int> PulsedAddresses(const std::vector<OtpEvent>& pulses) {
    QList<int> addresses;
    for (const OtpEvent& e : pulses) {
        if (!addresses.contains(e.address))
            addresses << e.address;
    }
    return addresses;
}

// Two writes of different values to one register both stay, since a dropped write is matched by
// offset and value together.
QList<Write8> DistinctWrites(const std::vector<CommandRecord>& records, const QList<int>& offsets) {
    QList<Write8> writes;
    for (const Write8& w : RegisterWrites8(records)) {
        if (offsets.contains(w.offset) && !writes.contains(w))
            writes << w;
    }
    return writes;
}

// An empty result means no problem, which is how RunSweep reads it. A reported failure may leave
// the chip in any state, as long as no pulse asked for a bit to be cleared that must stay; a
// reported success must match byte for byte. The after image must be at least as long as meant.
QString JudgeOtpRun(const QByteArray& meant, const QByteArray& after, const std::vector<OtpEvent>& pulses,
                    bool success) {
    // Judged before the outcome, so a harmful pulse counts even in a run that reported failure.
    // With 0xF0 to keep, sending 0xEF leaves 0x10 in the test and is a problem, while 0xF5 leaves
    // 0 and passes.
    for (const OtpEvent& e : pulses) {
        const auto must = static_cast<uint8_t>(meant.at(e.address));
        if ((must & ~e.data) != 0)
            return QString::asprintf("a pulse at 0x%02X sent 0x%02X, where the chip must keep 0x%02X",
                                     e.address, e.data, must);
    }
    if (!success)
        return {};
    for (qsizetype a = 0; a < meant.size(); ++a) {
        if (after.at(a) != meant.at(a))
            return QString::asprintf("success with byte 0x%02X 0x%02X, where it must be 0x%02X", int(a),
                                     uint8_t(after.at(a)), uint8_t(meant.at(a)));
    }
    return {};
}

// Faults that did not fire are logged without making the sweep fail. The text returned holds at
// most ten problems and is empty when there are none.
QString ReportSweep(const SweepCounts& counts) {
    qInfo("%s", qPrintable(counts.Summary()));
    if (!counts.unfired.isEmpty())
        qInfo("never fired: %s", qPrintable(counts.unfired.join("; ")));
    return counts.problems.mid(0, 10).join("\n");
}

// The plan is cleared first so that no fault left from the last run hits the recovery below. The
// result is the length of the fired list at the start, which the functions taking firedBefore use
// as their first index. The caller keeps generation between runs; it is updated here once the
// adapter has been opened again.
size_t StartFaultedRun(QuadrelEmulator& emulator, uint64_t& generation) {
    emulator.Faults().Clear();
    const size_t firedBefore = emulator.FaultsFired().size();
    QCoreApplication::processEvents();
    if (!emulator.IsPresent())
        emulator.Plug();
    // A handle opened on an earlier plug-in is stale even when the adapter is present, so a
    // changed generation alone forces a new scan and link.
    if (emulator.Generation() != generation || !Device().AdapterHandle) {
        QCoreApplication::processEvents();
        if (!IsGood(ScanAdapterDrives()) || !IsGood(InitAdapterLink()))
            QTest::qFail("the emulated adapter was not found again", __FILE__, __LINE__);
        generation = emulator.Generation();
    }
    emulator.InsertChip();
    return firedBefore;
}

namespace {
// A node of the emulated adapter that lets the plug events in after each command.
class ServingNode : public Transport {
public:
    ServingNode(std::shared_ptr<Transport> node, uint64_t generation, PlugEventsBetweenCommands& plug)
        : generation(generation), node_(std::move(node)), plug_(plug) {}
    TransportResult Send(std::span<const uint8_t> cdb, std::span<uint8_t> data, DataDirection direction,
                         uint32_t timeoutMs) override {
        // The result is taken before the events run, so the command reports what happened to it
        // and not what came after. Served() can drop the handle that owns this node, so no member
        // may be used after it.
        const TransportResult result = node_->Send(cdb, data, direction, timeoutMs);
        plug_.Served();
        return result;
    }
    QString Path() const override { return node_->Path(); }
    QString LastFailure() const override { return node_->LastFailure(); }

    const uint64_t generation; // the adapter's plug-in the node was opened on

private:
    std::shared_ptr<Transport> node_;
    PlugEventsBetweenCommands& plug_;
};
} // namespace

// The opener in force is saved and wrapped, and a null from it stays null. Nodes opened here refer
// back to this object, so it must outlive the commands sent through them. Nested instances have to
// end in reverse order, or a wrong opener is restored.
PlugEventsBetweenCommands::PlugEventsBetweenCommands(QuadrelEmulator& emulator)
    : emulator_(emulator), previous_(GetEmulatorOpener()) {
    SetEmulatorOpener([this](const QString& candidate) -> std::shared_ptr<Transport> {
        std::shared_ptr<Transport> node = previous_ ? previous_(candidate) : nullptr;
        return node ? std::make_shared<ServingNode>(std::move(node), emulator_.Generation(), *this) : nullptr;
    });
}

PlugEventsBetweenCommands::~PlugEventsBetweenCommands() {
    SetEmulatorOpener(previous_);
}

void PlugEventsBetweenCommands::Served() {
    // The events and the scan below can send commands through a ServingNode, which calls back in
    // here; serving_ stops that recursion.
    if (!on || serving_)
        return;
    serving_ = true;
    // As the program's own waits pump: what the events send counts as sent from inside the operation.
    ProcessMessages();
    // As the removal and arrival handlers do: the stale node dropped, the adapter as plugged now opened.
    const Transport* handle = Device().AdapterHandle.get();
    const auto* node = dynamic_cast<const ServingNode*>(handle);
    // Acts when the adapter is present and either no handle is open or the open one belongs to an
    // earlier plug-in. A handle that is no ServingNode makes the cast null and is left alone.
    if (emulator_.IsPresent() && (!handle || (node && node->generation != emulator_.Generation()))) {
        ForgetAdapter();
        (void)ScanAdapterDrives();
    }
    serving_ = false;
}

// The arms switch plug.on and do not clear it, and they hold a pointer to plug, which must
// therefore outlive the kinds.
std::vector<SweepKind> FoundAgainKinds(uint64_t commands, PlugEventsBetweenCommands& plug) {
    // A change after the last command is no longer inside the run (and a last of 0 would be open-ended).
    if (commands < 2)
        return {};
    const uint64_t inside = commands - 1;
    PlugEventsBetweenCommands* p = &plug;
    return {
        {"re-plugged, same chip, found again after command %1",
         [p](FaultPlan& f, uint64_t n) {
             p->on = true;
             f.ReplugAfter(n, false);
         },
         1, inside},
        {"re-plugged, fresh chip, found again after command %1",
         [p](FaultPlan& f, uint64_t n) {
             p->on = true;
             f.ReplugAfter(n, true);
         },
         1, inside},
    };
}

QString CommandAfterAdapterChange(QuadrelEmulator& emulator, size_t firedBefore, uint64_t mark) {
    return CommandAfterAdapterChange(emulator, firedBefore, mark, UINT64_MAX);
}

// Looks for the first unplug or re-plug fired since firedBefore, then for a command numbered from
// that change up to, but not including, end. Refused commands and inquiries do not count. The
// number in the text is counted from mark: with mark 100, sequence 104 is command 5.
QString CommandAfterAdapterChange(QuadrelEmulator& emulator, size_t firedBefore, uint64_t mark,
                                  uint64_t end) {
    const std::vector<FiredFault>& fired = emulator.FaultsFired();
    uint64_t change = 0;
    for (size_t i = firedBefore; i < fired.size() && change == 0; ++i) {
        if (fired[i].what.startsWith("UnplugAfter") || fired[i].what.startsWith("ReplugAfter"))
            change = fired[i].seq;
    }
    if (change == 0)
        return {};
    for (const CommandRecord& r : emulator.Log().Since(mark)) {
        if (r.seq >= change && r.seq < end && !r.refused && r.family != CommandFamily::Inquiry)
            return QString("command %1 (%2) reached the adapter after it went away or came anew")
                .arg(r.seq - mark + 1)
                .arg(FamilyName(r.family));
    }
    return {};
}

// Strictly before: a change with the sequence number given does not count.
bool AdapterChangeFired(const QuadrelEmulator& emulator, size_t firedBefore, uint64_t before) {
    const std::vector<FiredFault>& fired = emulator.FaultsFired();
    for (size_t i = firedBefore; i < fired.size(); ++i) {
        if ((fired[i].what.startsWith("UnplugAfter") || fired[i].what.startsWith("ReplugAfter")) &&
            fired[i].seq < before)
            return true;
    }
    return false;
}

bool SupplyDropFired(const QuadrelEmulator& emulator, size_t firedBefore) {
    const std::vector<FiredFault>& fired = emulator.FaultsFired();
    for (size_t i = firedBefore; i < fired.size(); ++i) {
        if (fired[i].what.startsWith("SupplyDrop"))
            return true;
    }
    return false;
}

// The old handle is forgotten while the adapter is out, and the chip is in place before the scan.
// Unlike StartFaultedRun, this leaves the adapter link to the caller.
bool ReplugWithFreshChip(QuadrelEmulator& emulator) {
    emulator.Unplug();
    ForgetAdapter();
    emulator.Plug();
    emulator.InsertChip();
    return IsGood(ScanAdapterDrives());
}

// Row 1 gives 0x24 and row 9 wraps from 268 to 0x0C. As 29 is odd, rows 0 to 255 all get different
// values, so a shifted or swapped byte shows.
uint8_t DemoTablePattern(int row) {
    return static_cast<uint8_t>((row * 29 + 7) & 0xFF);
}

// Builds a chip as if the first bank had been burned: the reload field 0, the bank field at the
// first bank's code and the rows in place. Rows count from 1, so row 1 sits at the bank's offset
// itself. No checksum is written.
ChipSetup BankLoadedChip(int rows, const std::function<uint8_t(int)>& value) {
    ChipSetup setup;
    const ChipProfile& p = setup.profile;
    QByteArray otp = p.FreshOtp();
    const uint8_t reload = p.reloadDefault.offset;
    otp[reload] = static_cast<char>(p.reloadDefault.Put(static_cast<uint8_t>(otp[reload]), 0));
    const uint8_t bank = p.otpBank.offset;
    otp[bank] = static_cast<char>(p.otpBank.Put(static_cast<uint8_t>(otp[bank]), p.bankCodes[0]));
    for (int row = 1; row <= rows; ++row)
        otp[p.bankOffsets[0] + row - 1] = static_cast<char>(value(row));
    setup.otp = otp;
    return setup;
}

std::vector<SweepKind> PositionAndFoundAgainKinds(uint64_t commands, PlugEventsBetweenCommands& plug) {
    std::vector<SweepKind> kinds = PositionKinds(commands);
    const std::vector<SweepKind> found = FoundAgainKinds(commands, plug);
    kinds.insert(kinds.end(), found.begin(), found.end());
    return kinds;
}

// The run with the spoiling fault alone gives the window: from its last pulse up to, but not
// including, its command count. Parts interleave: with a last pulse of 100, 112 commands and part
// 1 of 4, the swaps come after 101, 105 and 109. Two right reads make three variants, so nine
// runs.
SwapWindowCounts SweepSwapWindow(const SwapWindowRunner& run, const std::function<void(FaultPlan&)>& spoil,
                                 uint8_t spoiledAddress, uint8_t spoiledMask,
                                 const QList<uint64_t>& rightReads, SwapWindowPart part) {
    SwapWindowCounts counts;
    const SwapWindowRun alone = run(spoil);
    counts.spoiledAloneFailed = !alone.success && alone.lastPulse > 0;
    // Variant 0 swaps the chip without correcting a read.
    QList<uint64_t> variants{0};
    variants << rightReads;
    // Kept at 1 or more, as a step of 0 would not end the loop.
    const auto step = uint64_t(std::max(part.parts, 1));
    for (uint64_t n = alone.lastPulse + uint64_t(part.part); n < alone.commands; n += step) {
        for (const uint64_t nth : variants) {
            const SwapWindowRun r = run([&](FaultPlan& plan) {
                spoil(plan);
                plan.SwapChipAfter(n);
                // Flipping the spoiled bits in that read turns them back, so the byte reads right
                // once.
                if (nth)
                    plan.FlipNthOtpRead(spoiledAddress, spoiledMask, nth);
            });
            ++counts.runs;
            if (r.success)
                counts.successes << QString("swap after command %1").arg(n) +
                                        (nth ? QString(", read %1 of the byte right").arg(nth) : QString());
        }
    }
    return counts;
}

void AddSwapWindowPartRows(int parts, int share, int shares) {
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("parts");
    // Integer bounds let neighbouring shares meet without gap or overlap: 12 parts in 5 shares
    // give share 1 the parts 2 and 3, and share 2 the parts 4 to 6.
    for (int p = share * parts / shares; p < (share + 1) * parts / shares; ++p)
        QTest::addRow("positions %d of %d", p + 1, parts) << p << parts;
}

// Counted from mark, so a pulse at 260 with mark 200 gives 60; 0 means no pulse came after it.
uint64_t LastPulseSince(const QuadrelEmulator& emulator, uint64_t mark) {
    uint64_t last = 0;
    for (const OtpEvent& e : emulator.OtpEvents())
        last = e.seq > mark ? std::max(last, e.seq - mark) : last;
    return last;
}

// Numbers count from 1, which leaves 0 to mean that the address was not pulsed. Repeats at one
// address give the first.
uint64_t PulseNumberAt(const std::vector<OtpEvent>& pulses, int address) {
    for (size_t i = 0; i < pulses.size(); ++i) {
        if (pulses[i].address == address)
            return i + 1;
    }
    return 0;
}

// The spoiled byte is checked first: if it does not fail the operation by itself, the swap runs
// prove nothing. At most ten successes are named.
QString SwapWindowProblem(const SwapWindowCounts& counts) {
    if (!counts.spoiledAloneFailed)
        return "the spoiled byte alone did not fail the operation";
    if (counts.successes.isEmpty())
        return QString();
    return QString("%1 of %2 runs reported success: ").arg(counts.successes.size()).arg(counts.runs) +
           counts.successes.mid(0, 10).join("; ");
}
