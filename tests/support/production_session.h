#pragma once

#include "demo_production_set.h"
#include "identification_fixture.h"
#include "otp_fault_sweep.h"

#include "parameters/production_burn.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>

// The production burn of the demo set (DemoProductionBurnInput) on the emulated demo chip behind the
// tester board.
struct ProductionSession : IdentificationFixture {
    ProductionBurnInput input = DemoProductionBurnInput();
    QByteArray otpAtSwitchOff; // the chip's OTP when the burn switched the board off

    ProductionBurnResult Burn();
    uint8_t Otp(int address) const;
    bool BankHoldsSet(int offset) const;
    // The set, its checksum and the used-bank code of the bank at offset (0x10 or 0x40) are in the OTP.
    static bool HoldsSet(const QByteArray& otp, int offset);
    // A chip whose OTP bytes are pre-programmed.
    void InsertChipWith(const QList<QPair<int, uint8_t>>& bytes);
    // The writes of the OTP data register since mark.
    int OtpDataWrites(uint64_t mark) const;
    // The OTP mode last written, -1 when none was.
    int LastOtpMode() const;
    // Inserts the lines after the line that starts with key: after the slot-19 keys, the INI file's
    // [MODEL] section then holds a slot 20.
    void AddIniLinesAfter(const QString& key, const QStringList& lines);
};

// The swap window's parts of a production burn: the programs that sweep it take each a share of these.
inline constexpr int kProductionSwapWindowParts = 8;
// Two faults at the end of a production burn of a fresh chip: the pulse at the last bank-1 byte also clears
// bit 0 of byte 0x40 (bank 2's first, which a burn into bank 1 never writes), and another chip is put into
// the socket after each command (of the part given) from the last pulse to the end of the burn, alone and
// with byte 0x40 read right at the final verify's first or second whole read (its third and fourth reads).
// No chip may PASS: the chip burned is wrong at 0x40 and the one in the socket blank, so a difference
// cleared by re-reads that reached it must not count. Gives what went wrong, "" when nothing.
QString ProductionSwapWindowProblem(SwapWindowPart part);
