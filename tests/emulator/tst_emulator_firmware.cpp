/*
 * Flashes an emulated device through two update protocols and checks the status bytes, the stored
 * image, the revision and the removal and arrival signals. The Full protocol streams 61,440-byte
 * blocks and ends with a command that carries the image sum. The Lite protocol polls until the
 * boot code answers, then takes numbered 512-byte blocks and a final command that returns a sum.
 * Commands go to a handle from Open() or straight to the emulator, which is a transport itself.
 * Device signals arrive once the event loop runs, so the tests call processEvents before they
 * expect one.
 */
#include "device/device_events.h"
#include "emulator/quadrel_emulator.h"
#include "raw_block.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

namespace {
const std::vector<uint8_t> kInquiry = Block({0x12, 0, 0, 0, 0x24});

// As 31 is odd, 256 bytes in a row hold every byte value once, and the seed just shifts where the
// pattern starts. For the sizes used here, all multiples of 256, the sum thus depends on the size
// alone: 1,024 bytes are four runs of 32,640, which is 0xFE00 modulo 65,536.
QByteArray Image(int size, int seed) {
    QByteArray image(size, 0);
    for (int i = 0; i < size; ++i)
        image[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    return image;
}

uint16_t Sum(const QByteArray& bytes) {
    uint16_t sum = 0;
    // char may be signed, so the inner cast makes 0xFF add 255 and not -1. The total wraps at
    // 65,536 to fit the two sum bytes of the closing commands.
    for (char c : bytes)
        sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(c));
    return sum;
}

// The full protocol: 61,440-byte blocks, then the last part with the image sum. Gives the last status.
uint8_t FlashFull(Transport& link, const QByteArray& image, uint16_t sum) {
    // 499,712 bytes give 8 whole blocks (491,520 bytes) and a last part of 8,192, so the size byte
    // below is 8. An image under 61,440 bytes gives 0 blocks and travels whole in the closing
    // command, with size byte 16 for 16,384 bytes.
    const int blocks = image.size() / 61440;
    for (int j = 0; j < blocks; ++j) {
        const uint8_t status = Status(SendOut(
            link, Block({0xFA, 0x00, 0x01, 0x00, 0x00, j == 0 ? 0x00 : 0xFF}), image.mid(j * 61440, 61440)));
        // Leaving at the first bad status means that no later block and no closing command is
        // sent, which the block count in failedAndCorruptBlocks depends on.
        if (status != 0)
            return status;
    }
    const QByteArray part = blocks == 0 ? image : image.mid(blocks * 61440);
    return Status(SendOut(
        link,
        Block({0xFA, 0x00, 0x01, 0x01, 0x00, static_cast<int>(part.size() / 1024), sum >> 8, sum & 0xFF}),
        part));
}

QByteArray Poll(Transport& link) {
    return SendIn(link, Block({0xFA, 0x00, 0x01}), 4).data;
}

// Blocks 0..n-1 of the Lite image, skipping one block number when asked.
void SendLiteBlocks(Transport& link, const QByteArray& image, int skip = -1) {
    for (int n = 0; n * 512 < image.size(); ++n) {
        // QCOMPARE returns from the function it stands in, so a failure ends this helper and not
        // the calling test. That plain return is also why the helper is void.
        if (n != skip)
            QCOMPARE(Status(SendOut(link, Block({0xFA, 0x00, n, 0x00, 0x00, 0xFF}), image.mid(n * 512, 512))),
                     0);
    }
}

// The parameter last is the number of the last block, not the count: 38,912 bytes make 76 blocks,
// so it is 75. The sum goes out high byte first.
RawReply LiteFinal(Transport& link, int last, uint16_t sum) {
    return SendIn(link, Block({0xFA, 0x00, last, 0x00, 0x00, 0x88, sum >> 8, sum & 0xFF}), 4);
}
} // namespace

class EmulatorFirmwareTest : public QObject {
    Q_OBJECT
private slots:
    void fullUpdate();
    void fullSixteenKilobytes();
    void fullBadSumEmptiesTheBuffer();
    void bootPersonaBecomesFull();
    void failedAndCorruptBlocks();
    void liteUpdateReenumerates();
    void liteSameHandle();
    void liteNeverBoots();
    void liteMissingBlockStaysInBoot();
};

void EmulatorFirmwareTest::fullUpdate() {
    QuadrelEmulator emu(Persona::Full);
    // A spy records only what is emitted after it is built, so it has to exist before the update
    // starts.
    QSignalSpy arrival(&DeviceNotifier(), &DeviceEvents::Arrival);
    std::shared_ptr<Transport> link = emu.Open();
    const QByteArray image = Image(499712, 1);
    QCOMPARE(FlashFull(*link, image, Sum(image)), 0);
    QCOMPARE(emu.ReceivedFirmware(), image);
    QCOMPARE(emu.Log().Count(CommandFamily::FwBlock), 8);
    QCOMPARE(emu.Log().Count(CommandFamily::FwLast), 1);
    // The update invalidates the handle it was sent through. A new handle from Open() works at
    // once, and no arrival is signalled for it.
    const RawReply stale = SendIn(*link, kInquiry, 36);
    QVERIFY(stale.result.refused);
    QCOMPARE(stale.result.errorCode, ENODEV);
    std::shared_ptr<Transport> fresh = emu.Open();
    QCOMPARE(SendIn(*fresh, kInquiry, 36).data.mid(32, 4), QByteArray("B00E"));
    QCoreApplication::processEvents();
    QCOMPARE(arrival.count(), 0);
    QVERIFY(emu.Events().empty());
}

void EmulatorFirmwareTest::fullSixteenKilobytes() {
    QuadrelEmulator emu(Persona::FullTooOld);
    emu.Options().revisionAfterUpdate = "B010";
    const QByteArray image = Image(16384, 2);
    QCOMPARE(FlashFull(emu, image, Sum(image)), 0);
    QCOMPARE(emu.ReceivedFirmware(), image);
    QCOMPARE(emu.Revision(), QByteArray("B010"));
}

void EmulatorFirmwareTest::fullBadSumEmptiesTheBuffer() {
    QuadrelEmulator emu(Persona::Full);
    const QByteArray image = Image(16384, 3);
    // The sum of 16,384 pattern bytes is 0xE000, so 0xE001 is sent here. The refusal must leave no
    // stored image, an empty buffer and the old revision.
    QCOMPARE(FlashFull(emu, image, static_cast<uint16_t>(Sum(image) + 1)), 2);
    QVERIFY(emu.ReceivedFirmware().isEmpty());
    QVERIFY(emu.Firmware().fullBuffer.isEmpty());
    QCOMPARE(emu.Revision(), QByteArray("B00D"));
    // The second try succeeds only if nothing of the first one is still counted, as the image is
    // sent again from its start.
    QCOMPARE(FlashFull(emu, image, Sum(image)), 0);
}

void EmulatorFirmwareTest::bootPersonaBecomesFull() {
    for (Persona boot : {Persona::FullBoot, Persona::FullBootByRev}) {
        QuadrelEmulator emu(boot);
        const QByteArray image = Image(16384, 4);
        QCOMPARE(FlashFull(emu, image, Sum(image)), 0);
        QCOMPARE(emu.CurrentPersona(), Persona::Full);
        const QByteArray inquiry = SendIn(emu, kInquiry, 36).data;
        QCOMPARE(inquiry.mid(8, 8), QByteArray("Zorvex  "));
        QCOMPARE(inquiry.mid(32, 4), QByteArray("B00E"));
    }
}

void EmulatorFirmwareTest::failedAndCorruptBlocks() {
    const QByteArray image = Image(499712, 5);
    {
        QuadrelEmulator emu(Persona::Full);
        emu.Faults().FailFwBlock(1);
        QCOMPARE(FlashFull(emu, image, Sum(image)), 2);
        // Fault indexes start at 0: block 0 passes, block 1 fails, and both are in the log.
        QCOMPARE(emu.Log().Count(CommandFamily::FwBlock), 2);
    }
    {
        QuadrelEmulator emu(Persona::Full);
        emu.Faults().CorruptFwBlock(0);
        QCOMPARE(FlashFull(emu, image, Sum(image)), 2);
        QVERIFY(emu.ReceivedFirmware().isEmpty());
    }
}

void EmulatorFirmwareTest::liteUpdateReenumerates() {
    QuadrelEmulator emu(Persona::Lite);
    QSignalSpy arrival(&DeviceNotifier(), &DeviceEvents::Arrival);
    QSignalSpy removal(&DeviceNotifier(), &DeviceEvents::RemoveComplete);
    std::shared_ptr<Transport> link = emu.Open();
    QCOMPARE(Poll(*link), QByteArray("MAIN"));
    // The poll still answers MAIN, but the device is already gone when it returns. The removal
    // signal is held back until the event loop runs, hence the count of 0 on the next line.
    QVERIFY(!emu.IsPresent());
    QCOMPARE(removal.count(), 0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(removal.count(), 1);
    QCOMPARE(arrival.count(), 1);
    QVERIFY(SendIn(*link, kInquiry, 36).result.refused);

    // The old handle stays refused after the arrival, so the boot code has to be reached through a
    // new one.
    std::shared_ptr<Transport> boot = emu.Open();
    QCOMPARE(SendIn(*boot, kInquiry, 36).data.mid(8, 16), QByteArray("BRAVOLT BootCode"));
    QCOMPARE(Poll(*boot), QByteArray("BOOT"));
    const QByteArray image = Image(38912, 6);
    SendLiteBlocks(*boot, image);
    const uint16_t sum = Sum(image);
    const RawReply final = LiteFinal(*boot, 75, sum);
    QCOMPARE(Status(final), 0);
    // The reply gives the sum low byte first, the reverse of the command. Here the sum is 0xB400,
    // so the four bytes are 00 B4 00 00.
    QCOMPARE(Byte(final, 0), sum & 0xFF);
    QCOMPARE(Byte(final, 1), sum >> 8);
    QCOMPARE(final.data.mid(2), QByteArray(2, 0));
    QCOMPARE(emu.ReceivedFirmware(), image);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(removal.count(), 2);
    QCOMPARE(arrival.count(), 2);
    std::shared_ptr<Transport> app = emu.Open();
    const QByteArray inquiry = SendIn(*app, kInquiry, 36).data;
    QCOMPARE(inquiry.mid(16, 16), QByteArray("Quadrel  Lite   "));
    QCOMPARE(inquiry.mid(32, 4), QByteArray("C002"));
    // Two removals and two arrivals: one pair for the jump to the boot code, one for the return to
    // the application.
    QCOMPARE(emu.Events().size(), size_t(4));
}

void EmulatorFirmwareTest::liteSameHandle() {
    QuadrelEmulator emu(Persona::Lite);
    // With this option the jump happens behind the open handle, so the same link goes on to talk
    // to the boot code and no device event is recorded.
    emu.Options().liteJump = LiteJump::SameHandle;
    emu.Options().liteAfterUpdate = LiteAfterUpdate::StayInBoot;
    std::shared_ptr<Transport> link = emu.Open();
    QCOMPARE(Poll(*link), QByteArray("MAIN"));
    QCOMPARE(SendIn(*link, kInquiry, 36).data.mid(8, 8), QByteArray("BRAVOLT "));
    const QByteArray image = Image(1024, 7);
    SendLiteBlocks(*link, image);
    QCOMPARE(Status(LiteFinal(*link, 1, Sum(image))), 0);
    QCOMPARE(emu.ReceivedFirmware(), image);
    QCoreApplication::processEvents();
    QVERIFY(emu.Events().empty());
    QCOMPARE(Poll(*link), QByteArray("BOOT"));
}

void EmulatorFirmwareTest::liteNeverBoots() {
    QuadrelEmulator emu(Persona::Lite);
    emu.Faults().NeverBoot();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(Poll(emu), QByteArray("MAIN"));
    QVERIFY(emu.IsPresent());
    QCOMPARE(emu.CurrentPersona(), Persona::Lite);
}

void EmulatorFirmwareTest::liteMissingBlockStaysInBoot() {
    QuadrelEmulator emu(Persona::LiteBoot);
    const QByteArray image = Image(2048, 8);
    SendLiteBlocks(emu, image, 2);
    const RawReply final = LiteFinal(emu, 3, Sum(image));
    QCOMPARE(Status(final), 0);
    // The status is 0 even though block 2 is missing, so the returned sum is the host's sign of
    // failure. The full image sums to 0xFC00 and the three blocks sent to 0xFD00. One differing
    // byte is enough, hence the "or".
    QVERIFY(Byte(final, 0) != (Sum(image) & 0xFF) || Byte(final, 1) != (Sum(image) >> 8));
    QVERIFY(emu.ReceivedFirmware().isEmpty());
    QCoreApplication::processEvents();
    QVERIFY(emu.Events().empty());
    QCOMPARE(emu.CurrentPersona(), Persona::LiteBoot);
}

QTEST_GUILESS_MAIN(EmulatorFirmwareTest)
#include "tst_emulator_firmware.moc"
