/*
 * Burns the demo image into an emulated chip through the OTP burn engine and checks the outcome by
 * stored bytes and by the pulses sent. The session's constructor prepares what a burn reads: the
 * identified model, the address limit, the supply and the grid column. ChipAfterBurn builds the
 * chip a good burn leaves, and WrongByte extends it for bank 2. The swap-window check takes one
 * clean burn to learn where its fault belongs, then leaves the runs to SweepSwapWindow.
 */
#include "otp_burn_session.h"

#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/string_grid_model.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "emulator/quadrel_emulator.h"
#include "parameters/parameters_state.h"

#include <QTest>

BurnSession::BurnSession() {
    const IdentificationResult identified = IdentifyCore();
    if (identified.error)
        QTest::qFail("the demo model was not identified", __FILE__, __LINE__);
    UpdateMaxOtpAddress(Parameters().MaxOtpAddress);
    SupplyOtpVoltage(*emulator);
    StringGridModel& grid = *Parameters().otp_grid;
    // Grid rows are filled from 1 while demo rows count from 0, so DemoBurnValue(0) goes into row
    // 1. Image() and Burn() read this same column 1.
    for (int i = 0; i < kDemoTableRows; ++i)
        grid.SetCell(1, i + 1, QString::asprintf("0x%02X", DemoBurnValue(i)));
}

ParameterImage BurnSession::Image() const {
    return ParameterImage::FromGridColumn(*Parameters().otp_grid, 1);
}

// The chip access is built anew for each burn, so it takes the settings as they stand at the call.
BurnReport BurnSession::Burn(const BankSelection& selection) {
    OtpChipAccess chip(ChipProbeSettingsOf(Config(), Device(), Chip()));
    return BurnOtp(*Parameters().otp_grid, 1, BankGeometryFromDefinitions(Parameters().MaxOtpAddress),
                   selection, kDemoPart, chip);
}

BankSelection BurnSession::Auto() {
    BankSelection s;
    s.entryFound = true;
    return s;
}

// The cast is needed because QByteArray holds char: where char is signed, a stored 0xFE would come
// out as -2.
uint8_t BurnSession::Otp(int address) const {
    return static_cast<uint8_t>(emulator->Otp().at(address));
}

// Keeps the order of the events and their repeats: an address pulsed twice is listed twice.
QList<int> BurnSession::ProgrammedAddresses() const {
    QList<int> addresses;
    for (const OtpEvent& e : emulator->OtpEvents())
        addresses << e.address;
    return addresses;
}

QList<int> BurnSession::OtpModes(uint64_t mark) const {
    QList<int> modes;
    for (const CommandRecord& r : Since(mark)) {
        if (r.family == CommandFamily::RegWrite8 && r.cdb[6] == 0x80)
            modes << (r.out.at(0) & 0x07);
    }
    return modes;
}

// The sum is cut to its low byte, so a total of 0x1234 would give 0x34.
uint8_t DemoBurnChecksum() {
    uint32_t sum = 0;
    for (int i = 0; i < kDemoTableRows; ++i)
        sum += DemoBurnValue(i);
    return static_cast<uint8_t>(sum);
}

void CompareBank(const BurnSession& s, int offset) {
    for (int i = 0; i < kDemoTableRows; ++i)
        QCOMPARE(s.Otp(offset + i), DemoBurnValue(i));
}

QByteArray ChipAfterBurn(bool checksum, bool reloadCleared) {
    QByteArray otp = ChipSetup().profile.FreshOtp();
    for (int i = 0; i < kDemoTableRows; ++i)
        otp[0x10 + i] = static_cast<char>(DemoBurnValue(i));
    if (checksum)
        otp[0x0E] = static_cast<char>(DemoBurnChecksum());
    if (reloadCleared)
        otp[0x00] = static_cast<char>(otp.at(0x00) & ~0x01);
    return otp;
}

QString HexOf(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

QString WrongByte(const QByteArray& otp, int bank) {
    QByteArray want = ChipAfterBurn(true, true);
    // A burn into bank 2 adds the second image copy, its checksum at 0x0F and the bank byte to
    // what bank 1 expects.
    if (bank == 2) {
        for (int i = 0; i < kDemoTableRows; ++i)
            want[0x40 + i] = static_cast<char>(DemoBurnValue(i));
        want[0x0F] = static_cast<char>(DemoBurnChecksum());
        want[0x02] = static_cast<char>(0xE1);
    }
    for (int a = 0; a < otp.size(); ++a) {
        const bool abandoned = bank == 2 && (a == 0x0E || (a >= 0x10 && a < 0x10 + kDemoTableRows));
        if (!abandoned && otp.at(a) != want.at(a))
            return QString::asprintf("OTP 0x%02X expected 0x%02X found 0x%02X", a, uint8_t(want.at(a)),
                                     uint8_t(otp.at(a)));
    }
    return QString();
}

// An address outside both banks, both checksums and bytes 0 and 2 leaves meant false, so it is
// reported whatever its data.
QString StrayPulse(const std::vector<OtpEvent>& events) {
    for (const OtpEvent& e : events) {
        bool meant = false;
        if (e.address >= 0x10 && e.address < 0x10 + kDemoTableRows)
            meant = e.data == DemoBurnValue(e.address - 0x10);
        else if (e.address >= 0x40 && e.address < 0x40 + kDemoTableRows)
            meant = e.data == DemoBurnValue(e.address - 0x40);
        else if (e.address == 0x0E || e.address == 0x0F)
            meant = e.data == DemoBurnChecksum();
        else if (e.address == 0x00)
            meant = e.data == 0xFE;
        else if (e.address == 0x02)
            meant = e.data == 0xFF || e.data == 0xEF; // the used-bank field alone: code 1 or 0
        if (!meant)
            return QString::asprintf("OTP 0x%02X programmed with 0x%02X", e.address, e.data);
    }
    return QString();
}

// The clean burn sits in its own scope so that its session is gone before the sweep creates
// others. Its pulse number at 0x3F places the disturbance, whose delta of 1 hits 0x40.
QString BurnSwapWindowProblem(SwapWindowPart part) {
    uint64_t pulseAt3F = 0;
    {
        BurnSession s;
        const BurnReport clean = s.Burn();
        if (clean.result != 1)
            return "the burn without a fault ended: " + clean.text;
        pulseAt3F = PulseNumberAt(s.emulator->OtpEvents(), 0x3F);
    }
    if (pulseAt3F == 0)
        return "the burn without a fault sent no pulse at 0x3F";
    const SwapWindowCounts counts = SweepSwapWindow(
        SwapWindowRunnerOf<BurnSession>([](BurnSession&) {},
                                        [](BurnSession& s) { return s.Burn().result == 1; }),
        [pulseAt3F](FaultPlan& plan) { plan.DisturbOnProgram(pulseAt3F, 1, 0x01); }, 0x40, 0x01, {3, 4},
        part);
    qInfo("%d burns", counts.runs);
    return SwapWindowProblem(counts);
}
