#pragma once

#include "demo_production_set.h"
#include "identification_fixture.h"
#include "otp_fault_sweep.h"

#include "parameters/otp_burn_engine.h"
#include "parameters/parameter_image.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

// The OTP burn engine's tests against the emulated demo chip: the demo burn table (kDemoTableRows rows,
// 8008_0040..8008_006F) holds DemoBurnValue(row) in the File column, burned for the demo part number.
inline constexpr uint16_t kDemoPart = 0x4D21;

// The demo model identified on the emulated chip, its OTP geometry known and the demo image in the
// File column.
struct BurnSession : IdentificationFixture {
    BurnSession();
    ParameterImage Image() const;
    BurnReport Burn(const BankSelection& selection = Auto());
    static BankSelection Auto();
    uint8_t Otp(int address) const;
    QList<int> ProgrammedAddresses() const;
    // The OTP mode values written, in order.
    QList<int> OtpModes(uint64_t mark) const;
};

// The checksum of the demo image: the sum of its values.
uint8_t DemoBurnChecksum();
// The bank at offset holds the demo image.
void CompareBank(const BurnSession& s, int offset);
// The whole OTP of a fresh demo chip after a burn into bank 1 that wrote the checksum or not and cleared
// the reload-default bit (byte 0 bit 0) or not.
QByteArray ChipAfterBurn(bool checksum, bool reloadCleared);
QString HexOf(const QByteArray& bytes);
// The first byte of a fresh demo chip burned into the bank that does not hold what it must ("" when all
// do); bank 1's bytes and checksum are not judged after a move into bank 2.
QString WrongByte(const QByteArray& otp, int bank);
// A program pulse the burn never means: a byte of a bank or a checksum with another value, or bytes 0
// and 2 with anything but their fields changed. "" when there is none.
QString StrayPulse(const std::vector<OtpEvent>& events);

// The swap window's parts of a burn: the programs that sweep it take each a share of these.
inline constexpr int kBurnSwapWindowParts = 12;
// Two faults at the end of a burn of a fresh chip: the pulse at the last bank-1 byte also clears bit 0 of
// byte 0x40 (bank 2's first, which a burn into bank 1 never writes), and another chip is put into the
// socket after each command (of the part given) from the last pulse to the end of the burn, alone and with
// byte 0x40 read right at the final verify's first or second whole read (its third and fourth reads). No
// burn may end "Write OTP OK!": the chip burned is wrong at 0x40 and the one in the socket blank, so a
// difference cleared by re-reads that reached it must not count. Gives what went wrong, "" when nothing.
QString BurnSwapWindowProblem(SwapWindowPart part);
