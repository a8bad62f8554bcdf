#include "emulator/quadrel_emulator.h"
#include "otp_burn_session.h"

#include <QTest>

// The OTP burn of the demo image with one read gone wrong at each read of a byte in turn: a program of its
// own, as the sweep of every read and bit takes long under the sanitizers.
class OtpBurnSingleMisreadsTest : public QObject {
    Q_OBJECT
private slots:
    void singleMisreadNeverFailsAGoodChip_data();
    void singleMisreadNeverFailsAGoodChip();
};

// One read gone wrong, in any one bit, at each read a burn of a fresh chip makes of byte 0 (reload
// default), byte 2 (used bank, read protection), byte 3 (never written), the bank-1 checksum byte and the
// first bank byte: the snapshot reads until two reads agree, and every verify clears a byte that differs
// once the four reads after it hold, so each burn ends "Write OTP OK!" in bank 1 with the chip holding the
// image; no misread programs a bit or fails the good chip.
void OtpBurnSingleMisreadsTest::singleMisreadNeverFailsAGoodChip_data() {
    QTest::addColumn<int>("address");
    for (int address : {0x00, 0x02, 0x03, 0x0E, 0x10})
        QTest::addRow("byte 0x%02X", address) << address;
}

void OtpBurnSingleMisreadsTest::singleMisreadNeverFailsAGoodChip() {
    QFETCH(int, address);
    int burns = 0;
    for (uint64_t nth = 1;; ++nth) {
        bool fired = true;
        for (int bit = 0; bit < 8 && fired; ++bit) {
            BurnSession s;
            s.emulator->Faults().FlipNthOtpRead(uint8_t(address), uint8_t(1u << bit), nth);
            const BurnReport report = s.Burn();
            fired = !s.emulator->FaultsFired().empty();
            if (!fired)
                break;
            ++burns;
            const QString where = QString::asprintf("read %d, bit %d: ", int(nth), bit);
            QVERIFY2(report.text == "Write OTP OK!", qPrintable(where + report.text));
            QCOMPARE(report.bank, 1);
            QCOMPARE(HexOf(s.emulator->Otp()), HexOf(ChipAfterBurn(true, true)));
            QCOMPARE(report.verify.differencesConfirmed, 0);
        }
        if (!fired)
            break;
    }
    QVERIFY(burns >= 3 * 8); // the snapshot's two reads and the final verify at least
}

QTEST_GUILESS_MAIN(OtpBurnSingleMisreadsTest)
#include "tst_otp_burn_single_misreads.moc"
