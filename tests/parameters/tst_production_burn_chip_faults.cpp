#include "base/program_log.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "demo_production_set.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "identification_fixture.h"
#include "parameters/production_burn.h"

#include <QTest>

// The production burn against chip faults that leave every byte it writes right and change another one:
// only the whole chip read after the last write can find them, and the chip then fails naming the byte.
class ProductionBurnChipFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void pulseThatAlsoChangesAnotherByte_data();
    void pulseThatAlsoChangesAnotherByte();
};

namespace {
uint8_t Checksum() {
    unsigned sum = 0;
    for (int i = 0; i < kDemoSetRows; ++i)
        sum += DemoBurnValue(i);
    return static_cast<uint8_t>(sum);
}

// A fresh demo chip after a good production burn into bank 1: the set, its checksum, the I2C
// wait-bypass bit (byte 0 bit 3) cleared.
QByteArray ChipAfterBurn() {
    QByteArray otp = ChipSetup().profile.FreshOtp();
    for (int i = 0; i < kDemoSetRows; ++i)
        otp[0x10 + i] = static_cast<char>(DemoBurnValue(i));
    otp[0x0E] = static_cast<char>(Checksum());
    otp[0x00] = static_cast<char>(otp.at(0x00) & ~0x08);
    return otp;
}

struct ProductionSession : IdentificationFixture {
    ProductionBurnResult Burn() {
        OtpChipAccess chip(ChipProbeSettingsOf(Config(), Device(), Chip()));
        ProductionBurnHooks hooks;
        hooks.supplyOff = [] { LogIfFailed(SetTesterBoardPower(kSupplyOff), Step::Turn12VPowerOff); };
        return BurnOnSession(DemoProductionBurnInput(), chip, hooks);
    }
};
} // namespace

// Program disturb of a neighbour (its masked bits cleared) or a double select through one address line
// (the pulse's data ANDed into the byte one address bit away), at one pulse of the burn: 1..48 write
// bank 1, 49 the checksum, 50 the I2C bit (the used-bank field already names bank 1 and gets none).
void ProductionBurnChipFaultsTest::pulseThatAlsoChangesAnotherByte_data() {
    QTest::addColumn<bool>("disturb");
    QTest::addColumn<int>("pulse");
    QTest::addColumn<int>("parameter"); // disturb: the distance; double select: the address bit
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("other"); // the byte changed beside the pulse's own
    QTest::addColumn<int>("found"); // what it holds then
    QTest::newRow("disturb of the bank 2 checksum") << true << 1 << -1 << 0x80 << 0x0F << 0x7F;
    QTest::newRow("disturb of a written byte")
        << true << 8 << -1 << 0x01 << 0x16 << (DemoBurnValue(6) & 0xFE);
    QTest::newRow("disturb of bank 2") << true << 48 << 1 << 0x04 << 0x40 << 0xFB;
    QTest::newRow("double select into bank 2") << false << 1 << 6 << 0 << 0x50 << int(DemoBurnValue(0));
    QTest::newRow("double select outside the banks") << false << 50 << 3 << 0 << 0x08 << 0xF7;
}

void ProductionBurnChipFaultsTest::pulseThatAlsoChangesAnotherByte() {
    QFETCH(bool, disturb);
    QFETCH(int, pulse);
    QFETCH(int, parameter);
    QFETCH(int, mask);
    QFETCH(int, other);
    QFETCH(int, found);
    ProductionSession s;
    if (disturb)
        s.emulator->Faults().DisturbOnProgram(uint64_t(pulse), parameter, uint8_t(mask));
    else
        s.emulator->Faults().DoubleSelectOnProgram(uint64_t(pulse), uint8_t(parameter));
    const ProductionBurnResult r = s.Burn();
    QCOMPARE(s.emulator->FaultsFired().size(), size_t(1));
    QByteArray want = ChipAfterBurn();
    const QString text = QString::asprintf("Verify OTP Fail, Address=0x%02X, Expected=0x%02X, Found=0x%02X",
                                           other, uint8_t(want.at(other)), found);
    QCOMPARE(r.status, text);
    QCOMPARE(r.result, uint8_t(0));
    QCOMPARE(r.step, 10);
    QCOMPARE(r.bank, 1);
    // The burn wrote the set once and nothing more: the chip differs in the other byte only.
    want[other] = static_cast<char>(found);
    QCOMPARE(QString::fromLatin1(s.emulator->Otp().toHex(' ')), QString::fromLatin1(want.toHex(' ')));
}

QTEST_GUILESS_MAIN(ProductionBurnChipFaultsTest)
#include "tst_production_burn_chip_faults.moc"
