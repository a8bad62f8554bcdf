/*
 * Runs the production burn of the demo set on the emulated chip and examines what it left in the
 * OTP and in the command log. ProductionSwapWindowProblem() builds on this: a burn without faults
 * gives the number of the pulse to disturb, and the sweep then repeats the burn on a new session
 * for each run.
 */
#include "production_session.h"

#include "base/program_log.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "emulator/quadrel_emulator.h"

#include <QTest>

namespace {
constexpr uint8_t kOtpModeOffset = 0x80;
} // namespace

ProductionBurnResult ProductionSession::Burn() {
    OtpChipAccess chip(ChipProbeSettingsOf(Config(), Device(), Chip()));
    ProductionBurnHooks hooks;
    hooks.supplyOff = [this] {
        // The copy is taken before the supply goes off, so it holds what the burn had written by
        // then; it stays empty if the burn never calls the hook.
        otpAtSwitchOff = emulator->Otp();
        LogIfFailed(SetTesterBoardPower(kSupplyOff), Step::Turn12VPowerOff);
    };
    return BurnOnSession(input, chip, hooks);
}

uint8_t ProductionSession::Otp(int address) const {
    return static_cast<uint8_t>(emulator->Otp().at(address));
}

bool ProductionSession::BankHoldsSet(int offset) const {
    return HoldsSet(emulator->Otp(), offset);
}

// An offset of 0x10 needs bit 4 of byte 0x02 set and the checksum at 0x0E; another offset needs
// that bit clear and the checksum at 0x0F. Only the sum's low byte counts: 0x1234 is stored as
// 0x34.
bool ProductionSession::HoldsSet(const QByteArray& otp, int offset) {
    unsigned sum = 0;
    for (int i = 0; i < kDemoSetRows; ++i) {
        if (static_cast<uint8_t>(otp.at(offset + i)) != DemoBurnValue(i))
            return false;
        sum += DemoBurnValue(i);
    }
    const uint8_t usedBank = (static_cast<uint8_t>(otp.at(0x02)) >> 4) & 1;
    return usedBank == (offset == 0x10 ? 1 : 0) &&
           static_cast<uint8_t>(otp.at(offset == 0x10 ? 0x0E : 0x0F)) == static_cast<uint8_t>(sum);
}

void ProductionSession::InsertChipWith(const QList<QPair<int, uint8_t>>& bytes) {
    ChipSetup setup;
    // Bytes not listed keep their fresh values, and an address listed twice takes the later one.
    QByteArray otp = setup.profile.FreshOtp();
    for (const auto& [address, value] : bytes)
        otp[address] = static_cast<char>(value);
    setup.otp = otp;
    emulator->InsertChip(setup);
}

int ProductionSession::OtpDataWrites(uint64_t mark) const {
    int n = 0;
    for (const CommandRecord& r : emulator->Log().Since(mark))
        n += r.family == CommandFamily::RegWrite8 && r.cdb[6] == 0x02 ? 1 : 0;
    return n;
}

// Searches the whole log, not from a mark, and keeps the low three bits: 0x85 gives 5.
int ProductionSession::LastOtpMode() const {
    const std::vector<CommandRecord> writes = emulator->Log().RegisterWrites(kOtpModeOffset);
    return writes.empty() ? -1 : static_cast<uint8_t>(writes.back().out.at(0)) & 0x07;
}

void ProductionSession::AddIniLinesAfter(const QString& key, const QStringList& lines) {
    QStringList text = LoadIniText(Config().IniFilePath);
    int at = -1;
    // The last line that starts with key wins.
    for (int i = 0; i < text.size(); ++i)
        at = text[i].startsWith(key) ? i : at;
    // Without a match this fails the test and returns before the file is saved.
    QVERIFY(at >= 0);
    for (int i = 0; i < lines.size(); ++i)
        text.insert(at + 1 + i, lines[i]);
    SaveIniText(Config().IniFilePath, text);
}

QString ProductionSwapWindowProblem(SwapWindowPart part) {
    uint64_t pulseAt3F = 0;
    {
        ProductionSession s;
        const ProductionBurnResult clean = s.Burn();
        if (clean.status != "PASS, Write OTP OK!")
            return "the production burn without a fault ended: " + clean.status;
        // The number holds for the sweep's runs too, since each burns the same input on a new
        // session.
        pulseAt3F = PulseNumberAt(s.emulator->OtpEvents(), 0x3F);
    }
    if (pulseAt3F == 0)
        return "the production burn without a fault sent no pulse at 0x3F";
    // The disturb reaches one byte past the pulse's own, 0x3F + 1 = 0x40, with mask 0x01.
    const SwapWindowCounts counts = SweepSwapWindow(
        SwapWindowRunnerOf<ProductionSession>([](ProductionSession&) {},
                                              [](ProductionSession& s) { return s.Burn().result == 1; }),
        [pulseAt3F](FaultPlan& plan) { plan.DisturbOnProgram(pulseAt3F, 1, 0x01); }, 0x40, 0x01, {3, 4},
        part);
    qInfo("%d chips", counts.runs);
    return SwapWindowProblem(counts);
}
