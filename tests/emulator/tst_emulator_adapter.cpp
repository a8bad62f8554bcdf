/*
 * Drives an emulated USB-style adapter with raw 12-byte command blocks and checks the status, the
 * returned bytes, the emulator's state and its command log. Blocks go through the SendIn and
 * SendOut helpers or the register helpers, either to the emulator itself or to a link taken from
 * Open or from the installed opener. Buffers for reads are pre-filled with 0xEE, so a check can
 * tell bytes the emulator wrote from bytes it left alone. Tests build their own emulator, but the
 * device notifier, the installed opener and the environment variables are shared by the whole
 * process, so tests that touch them have to drain queued events or undo their changes.
 */
#include "device/device_events.h"
#include "device/link_signature.h"
#include "emulator/quadrel_emulator.h"
#include "raw_block.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Persona values travel through QVariant-based test data, so the type has to be known to the
// meta-type system before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(Persona)

namespace {
// Builds the block that opens the link: F0 01, the signature from byte 2 on, and AA in the last
// byte. The signature has to fit in bytes 2 to 10, because the copy is bounded only by the
// signature's own length and byte 11 is overwritten afterwards.
std::vector<uint8_t> LinkOpenBlock() {
    std::vector<uint8_t> cdb(12, 0);
    cdb[0] = 0xF0;
    cdb[1] = 0x01;
    std::copy(kLinkSignature.begin(), kLinkSignature.end(), cdb.begin() + 2);
    cdb[11] = 0xAA;
    return cdb;
}

// Byte 4 is the reply length the block asks for: 0x24 is 36, the same as the buffer length passed
// with it in the tests.
const std::vector<uint8_t> kInquiry = Block({0x12, 0, 0, 0, 0x24});
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. Adding a test means declaring it under
// private slots, since a plain method would not be run.
class EmulatorAdapterTest : public QObject {
    Q_OBJECT
private slots:
    void inquiry_data();
    void inquiry();
    void inquiryFails();
    void inquiryTextsByteByByte();
    void personaBlocks_data();
    void personaBlocks();
    void linkOpen();
    void rejectedBlocksChangeNothing_data();
    void rejectedBlocksChangeNothing();
    void selectIdAndInterfaceLengths();
    void adapterMemoryRegions_data();
    void adapterMemoryRegions();
    void settingImageKeptAcrossPlug();
    void commandLogRecords();
    void commandLogRing();
    void plugAndUnplugRaiseEvents();
    void staleLinksAreRefused();
    void failNthAndRefuseNth();
    void failWhereCountsDown();
    void shortReplyLeavesTail();
    void unplugAfterCommand();
    void adapterMemoryFaults();
    void randomFaultsReplay();
    void installFromEnvironment();
    void programEmulatorKeepsItsLastRecordsAndWritesEveryOne();
};

// The texts are written with their padding, because the reply has fixed fields of 8, 16 and 4
// bytes. "Too old" rows differ from their normal persona in the revision alone, B00C against B00D
// and C000 against C001.
void EmulatorAdapterTest::inquiry_data() {
    QTest::addColumn<Persona>("persona");
    QTest::addColumn<QByteArray>("vendor");
    QTest::addColumn<QByteArray>("product");
    QTest::addColumn<QByteArray>("revision");
    QTest::newRow("full") << Persona::Full << QByteArray("Zorvex  ") << QByteArray("Quadrel         ")
                          << QByteArray("B00D");
    QTest::newRow("full too old") << Persona::FullTooOld << QByteArray("Zorvex  ")
                                  << QByteArray("Quadrel         ") << QByteArray("B00C");
    QTest::newRow("lite") << Persona::Lite << QByteArray("Zorvex  ") << QByteArray("Quadrel  Lite   ")
                          << QByteArray("C001");
    QTest::newRow("lite too old") << Persona::LiteTooOld << QByteArray("Zorvex  ")
                                  << QByteArray("Quadrel  Lite   ") << QByteArray("C000");
    QTest::newRow("lite boot") << Persona::LiteBoot << QByteArray("BRAVOLT ")
                               << QByteArray("BootCode        ") << QByteArray("C001");
    // Shares product and revision with the full persona, so only the vendor text tells them apart.
    // The next row is the reverse case: vendor and product match, and only the revision differs.
    QTest::newRow("full boot") << Persona::FullBoot << QByteArray("KORLAN  ")
                               << QByteArray("Quadrel         ") << QByteArray("B00D");
    QTest::newRow("boot by revision") << Persona::FullBootByRev << QByteArray("Zorvex  ")
                                      << QByteArray("Quadrel         ") << QByteArray("CB01");
    QTest::newRow("foreign") << Persona::Foreign << QByteArray("ATA     ") << QByteArray("Generic Disk    ")
                             << QByteArray("1.00");
}

// Splits the 36-byte reply into an 8-byte header and the three text fields at offsets 8, 16 and
// 32. In the header, 0x1F at byte 4 counts the bytes that follow it: 31 plus the first 5 gives 36.
void EmulatorAdapterTest::inquiry() {
    QFETCH(Persona, persona);
    QFETCH(QByteArray, vendor);
    QFETCH(QByteArray, product);
    QFETCH(QByteArray, revision);
    QuadrelEmulator emu(persona);
    const RawReply r = SendIn(emu, kInquiry, 36);
    QCOMPARE(Status(r), 0);
    QCOMPARE(r.data.left(8), QByteArray::fromHex("008004021F000000"));
    QCOMPARE(r.data.mid(8, 8), vendor);
    QCOMPARE(r.data.mid(16, 16), product);
    QCOMPARE(r.data.mid(32, 4), revision);
    QCOMPARE(emu.Log().Last()->family, CommandFamily::Inquiry);
}

// A failing inquiry must leave the caller's buffer as it was, so all 36 bytes still hold the 0xEE
// fill. The log files it under Rejected although the block itself is the ordinary inquiry.
void EmulatorAdapterTest::inquiryFails() {
    QuadrelEmulator emu(Persona::InquiryFails);
    const RawReply r = SendIn(emu, kInquiry, 36);
    QCOMPARE(Status(r), 2);
    QCOMPARE(r.data, QByteArray(36, static_cast<char>(0xEE)));
    QCOMPARE(emu.Log().Last()->family, CommandFamily::Rejected);
}

// Covers how a text is fitted to its field: a short one is padded with spaces, a long one is cut,
// and case and zero bytes are kept.
void EmulatorAdapterTest::inquiryTextsByteByByte() {
    QuadrelEmulator emu(Persona::Full);
    emu.SetVendor("zorvex");
    // The length is passed explicitly because the constructor would otherwise stop at the zero
    // byte and lose "rel".
    emu.SetProduct(QByteArray("Quad\0rel", 8));
    emu.SetRevision("B1");
    const RawReply r = SendIn(emu, kInquiry, 36);
    QCOMPARE(r.data.mid(8, 8), QByteArray("zorvex  "));
    QCOMPARE(r.data.mid(16, 16), QByteArray("Quad\0rel        ", 16));
    QCOMPARE(r.data.mid(32, 4), QByteArray("B1  "));
    // Ten characters for a field of eight, so the last two are dropped.
    emu.SetVendor("Zorvexxxxx");
    QCOMPARE(SendIn(emu, kInquiry, 36).data.mid(8, 8), QByteArray("Zorvexxx"));
    // Setting a persona brings its own texts back, even when it is the persona the emulator
    // already has.
    emu.SetPersona(Persona::Full);
    QCOMPARE(SendIn(emu, kInquiry, 36).data.mid(8, 8), QByteArray("Zorvex  "));
}

// Each bool says whether the persona takes that kind of block. The last two columns are separate
// because both lite personas and the lite boot persona answer the poll, while only the lite boot
// persona takes the 512-byte data block.
void EmulatorAdapterTest::personaBlocks_data() {
    QTest::addColumn<Persona>("persona");
    QTest::addColumn<bool>("linkOpen");
    QTest::addColumn<bool>("chipRegister");
    QTest::addColumn<bool>("board");
    QTest::addColumn<bool>("litePoll");
    QTest::addColumn<bool>("liteBlock");
    QTest::newRow("full") << Persona::Full << true << true << true << false << false;
    QTest::newRow("full too old") << Persona::FullTooOld << true << true << true << false << false;
    QTest::newRow("lite") << Persona::Lite << true << true << true << true << false;
    QTest::newRow("lite too old") << Persona::LiteTooOld << true << true << true << true << false;
    QTest::newRow("full boot") << Persona::FullBoot << true << false << false << false << false;
    QTest::newRow("boot by revision") << Persona::FullBootByRev << true << false << false << false << false;
    QTest::newRow("lite boot") << Persona::LiteBoot << false << false << false << true << true;
    QTest::newRow("foreign") << Persona::Foreign << false << false << false << false << false;
}

// Sends five blocks to one emulator in a fixed order, so each block meets the state left by those
// before it. The poll comes after the data block, which means the lite boot row also checks that
// polling works once a block has been taken.
void EmulatorAdapterTest::personaBlocks() {
    QFETCH(Persona, persona);
    QFETCH(bool, linkOpen);
    QFETCH(bool, chipRegister);
    QFETCH(bool, board);
    QFETCH(bool, litePoll);
    QFETCH(bool, liteBlock);
    QuadrelEmulator emu(persona);
    emu.Options().liteJump = LiteJump::SameHandle;
    // Maps a table entry to the status expected: 0 for a block that is taken, 2 for one that is
    // rejected.
    const auto expect = [](bool taken) { return taken ? 0 : 2; };
    QCOMPARE(Status(SendIn(emu, LinkOpenBlock(), 0)), expect(linkOpen));
    QCOMPARE(Status(SendIn(emu, Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x08, 0, 0x00, 0x04}), 4)),
             expect(chipRegister));
    QCOMPARE(Status(SendIn(emu, Block({0xF8, 0x0F, 0x00, 0x01}), 4)), expect(board));
    QCOMPARE(Status(SendOut(emu, Block({0xFA, 0x00, 0x03, 0x00, 0x00, 0xFF}), QByteArray(512, 1))),
             expect(liteBlock));
    const RawReply poll = SendIn(emu, Block({0xFA, 0x00, 0x01}), 4);
    QCOMPARE(Status(poll), expect(litePoll));
}

// Follows the link from closed to open. A block with a wrong signature leaves it closed but is
// still logged as LinkOpen, not Rejected, so the log shows what was attempted.
void EmulatorAdapterTest::linkOpen() {
    QuadrelEmulator emu;
    QVERIFY(!emu.LinkOpen());
    std::vector<uint8_t> wrong = LinkOpenBlock();
    // Flips one bit inside the signature's area, leaving the F0 01 start and the AA end intact, so
    // only the signature comparison can turn the block down.
    wrong[9] ^= 0x01;
    QCOMPARE(Status(SendIn(emu, wrong, 0)), 2);
    QVERIFY(!emu.LinkOpen());
    QCOMPARE(emu.Log().Last()->family, CommandFamily::LinkOpen);
    QCOMPARE(Status(SendIn(emu, LinkOpenBlock(), 0)), 0);
    QVERIFY(emu.LinkOpen());
    // With this fault set, even the correct signature that was accepted just above gets status 2.
    emu.Faults().LinkSignatureMismatch();
    QCOMPARE(Status(SendIn(emu, LinkOpenBlock(), 0)), 2);
}

// The direction column is cast straight to DataDirection by the test. Rows use 0 without data, 1
// for reads and 2 for data-out, so the numbers must stay in step with that enum.
void EmulatorAdapterTest::rejectedBlocksChangeNothing_data() {
    QTest::addColumn<QByteArray>("cdb");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("length");
    const auto hex = [](const char* text) { return QByteArray::fromHex(text); };
    QTest::newRow("unknown family") << hex("E1000000000000000000000000") << 1 << 4;
    // The same register read as in the next two rows except for 01 in byte 10, so a block must be
    // matched on its trailing bytes too.
    QTest::newRow("unnamed byte set") << hex("F700008008000800000401") << 1 << 4;
    // This block and the next are a valid 4-byte register read; what is wrong is the direction
    // here and the buffer length of 2 in the row below.
    QTest::newRow("register read as data-out") << hex("F7000080080008000004") << 2 << 4;
    QTest::newRow("register read of 2 bytes") << hex("F7000080080008000004") << 1 << 2;
    // Offset 0x10 plus length 0x100 ends at 0x110, past the 256-byte buffer. The same read from
    // offset 0 is accepted, as failWhereCountsDown shows.
    QTest::newRow("buffer beyond 256") << hex("F7000900000010000100") << 1 << 256;
    QTest::newRow("memory outside regions") << hex("F7040700001000000200") << 1 << 512;
    // Starts at 0xFF00, inside readable memory, but 512 bytes run on to 0x10100. The whole range
    // has to fit, not just its start.
    QTest::newRow("memory across regions") << hex("F704070000FF00000200") << 1 << 512;
    QTest::newRow("status with no data") << hex("F80F0001") << 0 << 0;
    QTest::newRow("supply mode 3") << hex("F80F000603") << 1 << 4;
    QTest::newRow("buzzer 00 with value") << hex("F80F00050001") << 0 << 0;
    QTest::newRow("output 27") << hex("F80B202701") << 0 << 0;
}

// Sends each bad block to a fresh emulator and checks that nothing moved: not the caller's buffer,
// the window or the supply, and no reply bytes in the log.
void EmulatorAdapterTest::rejectedBlocksChangeNothing() {
    QFETCH(QByteArray, cdb);
    QFETCH(int, direction);
    QFETCH(int, length);
    QuadrelEmulator emu;
    std::vector<uint8_t> block(12, 0);
    // Rows give only the bytes that matter; the rest of the 12-byte block stays zero, and the
    // minimum keeps a longer row from running past its end.
    std::copy(cdb.begin(), cdb.begin() + std::min<qsizetype>(cdb.size(), 12), block.begin());
    QByteArray buffer(length, static_cast<char>(0xEE));
    const QByteArray window = emu.Window();
    const TransportResult r =
        emu.Send(block, std::span<uint8_t>(reinterpret_cast<uint8_t*>(buffer.data()), length),
                 static_cast<DataDirection>(direction), 7000);
    // A rejected block is delivered and answered with status 2. That differs from a refusal, where
    // the transport itself reports an error and there is no status to read.
    QVERIFY(!r.refused);
    QCOMPARE(r.status, 2);
    QCOMPARE(buffer, QByteArray(length, static_cast<char>(0xEE)));
    QCOMPARE(emu.Window(), window);
    QCOMPARE(emu.Tester().supply, TesterSupply::V12);
    QVERIFY(emu.Log().Last()->in.isEmpty());
}

// The full and lite personas want different data lengths for the same commands: none on full, one
// byte on lite. The wrong length gets status 2.
void EmulatorAdapterTest::selectIdAndInterfaceLengths() {
    QuadrelEmulator full(Persona::Full);
    QCOMPARE(Status(SendIn(full, Block({0xF8, 0x0A, 0x21, 0, 0, 0, 0, 0, 0, 7}), 1)), 2);
    QCOMPARE(Status(SendIn(full, Block({0xF8, 0x0A, 0x21, 0, 0, 0, 0, 0, 0, 7}), 0)), 0);
    // The ID is taken from byte 9 of the block.
    QCOMPARE(full.SelectedId(), 7);
    QCOMPARE(Status(SendIn(full, Block({0xF8, 0x0C, 0x00, 0x03}), 0)), 0);
    QCOMPARE(full.Interface(), AdapterInterface::Pwm);

    QuadrelEmulator lite(Persona::Lite);
    QCOMPARE(Status(SendIn(lite, Block({0xF8, 0x0A, 0x21, 0, 0, 0, 0, 0, 0, 5}), 0)), 2);
    const RawReply r = SendIn(lite, Block({0xF8, 0x0A, 0x21, 0, 0, 0, 0, 0, 0, 5}), 1);
    QCOMPARE(Status(r), 0);
    // The reply byte must really be written, since an untouched buffer would read 0xEE.
    QCOMPARE(Byte(r, 0), 0);
    QCOMPARE(lite.SelectedId(), 5);
    // The two personas also code the interface differently: Pwm is 00 03 in bytes 2 and 3 on full,
    // but 10 10 on lite.
    QCOMPARE(Status(SendIn(lite, Block({0xF8, 0x0C, 0x10, 0x10}), 1)), 0);
    QCOMPARE(lite.Interface(), AdapterInterface::Pwm);
    QCOMPARE(Status(SendIn(lite, Block({0xF8, 0x0C, 0x00, 0x00}), 1)), 0);
    QCOMPARE(lite.Interface(), AdapterInterface::I2c);
}

// Each persona has its setting image at its own address, and the other persona's address is
// rejected. The RAM rows probe the upper end of the range near 0xFFFF.
void EmulatorAdapterTest::adapterMemoryRegions_data() {
    QTest::addColumn<Persona>("persona");
    QTest::addColumn<uint32_t>("address");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("status");
    QTest::newRow("full image") << Persona::Full << 0x0007F000u << 4096 << 0;
    // Ends exactly at the image's limit, 0x7FE00 + 0x200 = 0x80000, and is accepted. The next row
    // asks for 1024 bytes, reaching 0x80200, and is rejected as a whole.
    QTest::newRow("full image tail") << Persona::Full << 0x0007FE00u << 512 << 0;
    QTest::newRow("full image overrun") << Persona::Full << 0x0007FE00u << 1024 << 2;
    QTest::newRow("lite image on full") << Persona::Full << 0x0800FC00u << 512 << 2;
    QTest::newRow("lite image") << Persona::Lite << 0x0800FC00u << 512 << 0;
    QTest::newRow("full image on lite") << Persona::Lite << 0x0007F000u << 4096 << 2;
    QTest::newRow("result table") << Persona::Lite << 0x0000F800u << 512 << 0;
    QTest::newRow("command table") << Persona::Full << 0x0000FE00u << 512 << 0;
    QTest::newRow("past the ram") << Persona::Lite << 0x0000FF00u << 512 << 2;
}

// Writes a pattern and reads it back through the same address, so an accepted row proves both
// directions and a rejected one proves that reading is barred as well as writing.
void EmulatorAdapterTest::adapterMemoryRegions() {
    QFETCH(Persona, persona);
    QFETCH(uint32_t, address);
    QFETCH(int, length);
    QFETCH(int, status);
    QuadrelEmulator emu(persona);
    // Builds a write (0x05) or read (0x04) block with the address big-endian in bytes 3 to 6 and
    // the length in bytes 8 and 9. For 4096 bytes at 0x0007F000 that gives 00 07 F0 00, a zero,
    // then 10 00.
    const auto block = [&](int op) {
        return Block({0xF7, op, 0x07, static_cast<int>(address >> 24),
                      static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 8) & 0xFF),
                      static_cast<int>(address & 0xFF), 0, length >> 8, length & 0xFF});
    };
    // The pattern steps by 7, so it takes 256 bytes to repeat and data shifted by a few bytes
    // would not compare equal.
    QByteArray pattern(length, 0);
    for (int i = 0; i < length; ++i)
        pattern[i] = static_cast<char>(i * 7 + 3);
    QCOMPARE(Status(SendOut(emu, block(0x05), pattern)), status);
    const RawReply back = SendIn(emu, block(0x04), length);
    QCOMPARE(Status(back), status);
    if (status == 0)
        QCOMPARE(back.data, pattern);
    else
        QCOMPARE(back.data, QByteArray(length, static_cast<char>(0xEE)));
}

// Plugging in again acts like a power cycle: the setting image survives, while RAM goes back to
// zero. The image starts as all 0xFF, 4096 bytes on full and 512 on lite.
void EmulatorAdapterTest::settingImageKeptAcrossPlug() {
    QuadrelEmulator emu(Persona::Full);
    QCOMPARE(emu.SettingImage(), QByteArray(4096, static_cast<char>(0xFF)));
    emu.SettingImage()[0] = 0x12;
    emu.Memory().Ram()[5] = 0x34;
    emu.Plug();
    // Plug queues its arrival event. Delivering it here keeps it from turning up in a later test
    // that counts events.
    QCoreApplication::processEvents();
    QCOMPARE(emu.SettingImage().at(0), 0x12);
    QCOMPARE(emu.Memory().Ram().at(5), 0);
    QuadrelEmulator lite(Persona::Lite);
    QCOMPARE(lite.SettingImage().size(), 512);
}

// Checks what the log stores for one write and one read, and the queries over it. The manual clock
// makes the time stamp exact: advanced by 42, so the record says 42.
void EmulatorAdapterTest::commandLogRecords() {
    auto clock = std::make_shared<ManualClock>();
    QuadrelEmulator emu(Persona::Full, clock);
    clock->Advance(42);
    // Commands sent after this point are the ones that Since, Count and Families return for the
    // mark.
    const uint64_t mark = emu.Log().Mark();
    WriteReg8(emu, 0x14, 0x01);
    const RawReply r = SendIn(emu, Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x14, 0x00, 0x00, 0x04}), 4);
    QCOMPARE(Status(r), 0);
    const std::vector<CommandRecord> records = emu.Log().Since(mark);
    QCOMPARE(records.size(), size_t(2));
    QCOMPARE(records[0].family, CommandFamily::RegWrite8);
    // The register helpers send 4 bytes even for an 8-bit register, with the value in the first,
    // hence 01 00 00 00 for the value 1.
    QCOMPARE(records[0].out, QByteArray::fromHex("01000000"));
    QCOMPARE(records[0].dir, DataDirection::Out);
    QCOMPARE(records[1].in, QByteArray::fromHex("01000000"));
    QCOMPARE(records[1].timeMs, 42);
    QCOMPARE(records[1].timeoutMs, 7000u);
    QCOMPARE(records[1].seq, records[0].seq + 1);
    QCOMPARE(emu.Log().Count(CommandFamily::RegRead8, mark), 1);
    QCOMPARE(emu.Log().Families(mark),
             (std::vector<CommandFamily>{CommandFamily::RegWrite8, CommandFamily::RegRead8}));
    QCOMPARE(emu.Log().RegisterWrites(0x14).size(), size_t(1));
    // Matches on the leading bytes of the block. The write starts with F7 01, so only the read is
    // found.
    QCOMPARE(emu.Log().Find({0xF7, 0x00}).size(), size_t(1));
    const QString line = CommandLog::DumpLine(records[1]);
    // The line holds the sequence number padded to four digits, all 12 block bytes, the direction
    // and length, then the status and the data. Only the start is compared, so whatever follows
    // the data is left open.
    QVERIFY2(line.startsWith(QString::asprintf("%04llu F7 00 00 80 08 00 14 00 00 04 00 00 in 4 ",
                                               static_cast<unsigned long long>(records[1].seq)) +
                             QString::fromUtf8("\u2192 0 [01 00 00 00]")),
             qPrintable(line));
}

// With room for 3 records, 5 commands leave numbers 3, 4 and 5. Total still counts the dropped
// ones, and the numbering does not restart.
void EmulatorAdapterTest::commandLogRing() {
    QuadrelEmulator emu;
    emu.SetLogCapacity(3);
    for (int i = 0; i < 5; ++i)
        ReadReg8(emu, static_cast<uint8_t>(i));
    QCOMPARE(emu.Log().Records().size(), size_t(3));
    QCOMPARE(emu.Log().Records().front().seq, 3u);
    QCOMPARE(emu.Log().Total(), 5u);
}

// Events reach the notifier only when the event loop runs, so the counts are checked both before
// and after processEvents.
void EmulatorAdapterTest::plugAndUnplugRaiseEvents() {
    QuadrelEmulator emu;
    QSignalSpy arrival(&DeviceNotifier(), &DeviceEvents::Arrival);
    QSignalSpy removal(&DeviceNotifier(), &DeviceEvents::RemoveComplete);
    emu.Unplug();
    QVERIFY(!emu.IsPresent());
    QCOMPARE(removal.count(), 0); // queued, never inside the call
    QCoreApplication::processEvents();
    QCOMPARE(removal.count(), 1);
    QVERIFY(!emu.Open());
    // While unplugged, a send is refused with ENODEV instead of being answered with a status.
    QCOMPARE(SendIn(emu, kInquiry, 36).result.errorCode, ENODEV);

    // Selects an ID on an absent adapter; after the next plug the selected ID must be 0, not 3.
    SendIn(emu, Block({0xF8, 0x0A, 0x21, 0, 0, 0, 0, 0, 0, 3}), 0);
    emu.Plug(Persona::Lite);
    QCOMPARE(arrival.count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(arrival.count(), 1);
    QVERIFY(emu.IsPresent());
    QCOMPARE(emu.SelectedId(), 0);
    QCOMPARE(SendIn(emu, kInquiry, 36).data.mid(16, 16), QByteArray("Quadrel  Lite   "));
    QCOMPARE(emu.Events().size(), size_t(2));
    QCOMPARE(emu.Events()[0].kind, PlugEventKind::Unplug);
    QCOMPARE(emu.Events()[1].kind, PlugEventKind::Plug);
}

// A link belongs to the plug session it was opened in. Plugging again makes it stale even without
// an unplug first, and the caller has to open a new one. Refused sends are still logged, marked as
// refused.
void EmulatorAdapterTest::staleLinksAreRefused() {
    QuadrelEmulator emu;
    std::shared_ptr<Transport> link = emu.Open();
    QVERIFY(link);
    QCOMPARE(link->Path(), QString("emulator"));
    QCOMPARE(Status(SendIn(*link, kInquiry, 36)), 0);
    emu.Plug();
    const RawReply stale = SendIn(*link, kInquiry, 36);
    QVERIFY(stale.result.refused);
    QCOMPARE(stale.result.errorCode, ENODEV);
    QVERIFY(emu.Log().Last()->refused);
    std::shared_ptr<Transport> fresh = emu.Open();
    QCOMPARE(Status(SendIn(*fresh, kInquiry, 36)), 0);
    QCoreApplication::processEvents();
}

// Counts start when the fault is set, so the write before it is not included. The reads after it
// are numbers 1 to 4: number 2 gets status 2, number 3 is refused, and 1 and 4 work. A command
// that fails still counts towards the other fault's number.
void EmulatorAdapterTest::failNthAndRefuseNth() {
    QuadrelEmulator emu;
    WriteReg8(emu, 0x14, 0x01);
    emu.Faults().FailNth(2);
    emu.Faults().RefuseNth(3);
    QCOMPARE(ReadReg8(emu, 0x14), 0x01);
    const RawReply failed = SendIn(emu, Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x14, 0, 0, 4}), 4);
    QCOMPARE(Status(failed), 2);
    QCOMPARE(failed.data, QByteArray(4, static_cast<char>(0xEE)));
    const RawReply refused = SendIn(emu, Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x14, 0, 0, 4}), 4);
    QVERIFY(refused.result.refused);
    // An injected refusal reports ETIMEDOUT, which sets it apart from the ENODEV of an unplugged
    // adapter.
    QCOMPARE(refused.result.errorCode, ETIMEDOUT);
    QCOMPARE(ReadReg8(emu, 0x14), 0x01);
    QCOMPARE(emu.FaultsFired().size(), size_t(2));

    emu.Faults().FailNth(1);
    QCOMPARE(WriteReg8(emu, 0x14, 0x02), 2);
    QCOMPARE(ReadReg8(emu, 0x14), 0x01); // a failed command changes nothing
}

// The count goes down only on commands that match. With 2 for register 0x14, the write to 0x15
// passes without using one up, and the third write to 0x14 goes through.
void EmulatorAdapterTest::failWhereCountsDown() {
    QuadrelEmulator emu;
    FaultMatch match;
    match.registerOffset = 0x14;
    emu.Faults().FailWhere(match, 2);
    QCOMPARE(WriteReg8(emu, 0x14, 0x01), 2);
    QCOMPARE(WriteReg8(emu, 0x15, 0x01), 0);
    QCOMPARE(WriteReg8(emu, 0x14, 0x01), 2);
    QCOMPARE(WriteReg8(emu, 0x14, 0x01), 0);

    FaultMatch buffer;
    buffer.family = CommandFamily::BufRead;
    // A count of -1 does not run out and lasts until Clear; the final argument replaces the usual
    // failure status 2 with 4.
    emu.Faults().FailWhere(buffer, -1, 4);
    QCOMPARE(Status(SendIn(emu, Block({0xF7, 0x00, 0x09, 0, 0, 0, 0, 0, 0x01, 0x00}), 256)), 4);
    QCOMPARE(Status(SendIn(emu, Block({0xF7, 0x00, 0x09, 0, 0, 0, 0, 0, 0x01, 0x00}), 256)), 4);
    emu.Faults().Clear();
    QCOMPARE(Status(SendIn(emu, Block({0xF7, 0x00, 0x09, 0, 0, 0, 0, 0, 0x01, 0x00}), 256)), 0);
}

// A short reply still reports status 0. Only the first byte arrives, the other three keep the 0xEE
// fill, and the log records just the byte that was delivered, so a caller cannot detect the
// shortfall from the status.
void EmulatorAdapterTest::shortReplyLeavesTail() {
    QuadrelEmulator emu;
    FaultMatch match;
    match.family = CommandFamily::RegRead16;
    emu.Faults().ShortReply(match, 1);
    const RawReply r = SendIn(emu, Block({0xF7, 0x02, 0x00, 0x80, 0x08, 0x00, 0x0A, 0, 0, 4}), 4);
    QCOMPARE(Status(r), 0);
    QCOMPARE(Byte(r, 0), 0x21);
    QCOMPARE(r.data.mid(1), QByteArray(3, static_cast<char>(0xEE)));
    QCOMPARE(emu.Log().Last()->in, QByteArray::fromHex("21"));
}

// The command that triggers the unplug still completes: with 2 set, the second inquiry returns 0
// and the adapter is gone straight after it. The open link is then refused with ENODEV.
void EmulatorAdapterTest::unplugAfterCommand() {
    QuadrelEmulator emu;
    QSignalSpy removal(&DeviceNotifier(), &DeviceEvents::RemoveComplete);
    std::shared_ptr<Transport> link = emu.Open();
    emu.Faults().UnplugAfter(2);
    QCOMPARE(Status(SendIn(*link, kInquiry, 36)), 0);
    QCOMPARE(Status(SendIn(*link, kInquiry, 36)), 0);
    QVERIFY(!emu.IsPresent());
    const RawReply after = SendIn(*link, kInquiry, 36);
    QVERIFY(after.result.refused);
    QCOMPARE(after.result.errorCode, ENODEV);
    QCoreApplication::processEvents();
    QCOMPARE(removal.count(), 1);
}

// Contrasts two faults on the setting image: a write that reports success but stores nothing, and
// one that reports failure and stores nothing.
void EmulatorAdapterTest::adapterMemoryFaults() {
    QuadrelEmulator emu(Persona::Full);
    // Writes the whole 4096-byte image at 0x0007F000 in a single command.
    const auto write = [&emu](const QByteArray& image) {
        return Status(SendOut(emu, Block({0xF7, 0x05, 0x07, 0x00, 0x07, 0xF0, 0x00, 0, 0x10, 0x00}), image));
    };
    // The address lies inside the written range, not at its start, and that is enough to match.
    // The entire write is dropped, not only the byte at 0x7F100, and the count of 1 lets the next
    // write through.
    emu.Faults().LyingWrite(LyingTarget::AdapterRegion, 0x0007F100, 1);
    QCOMPARE(write(QByteArray(4096, 0x11)), 0);
    QCOMPARE(emu.SettingImage(), QByteArray(4096, static_cast<char>(0xFF)));
    QCOMPARE(write(QByteArray(4096, 0x11)), 0);
    QCOMPARE(emu.SettingImage(), QByteArray(4096, 0x11));

    FaultMatch match;
    match.adapterAddress = 0x0007F000;
    emu.Faults().FailWhere(match, 1);
    QCOMPARE(write(QByteArray(4096, 0x22)), 2);
    QCOMPARE(emu.SettingImage(), QByteArray(4096, 0x11));
}

// Random faults must depend on the seed alone, so that a failing run can be repeated from its
// number. The same seed has to give the same trace, OTP contents, fired faults and command total.
void EmulatorAdapterTest::randomFaultsReplay() {
    const auto run = [](uint64_t seed) {
        // A manual clock keeps real time out of the run.
        QuadrelEmulator emu(Persona::Full, std::make_shared<ManualClock>());
        RandomFaultSettings settings;
        settings.seed = seed;
        settings.statusFailure = 0.1;
        settings.otpReadFlip = 0.1;
        settings.lyingOtpWrite = 0.2;
        settings.stuckOtpBits = 4;
        settings.unplugFrom = 150;
        settings.unplugTo = 190;
        emu.Faults().Random(settings);
        emu.InsertChip();
        QByteArray trace;
        // Writing and reading back one address takes 3 + 3 commands, so the 48 addresses would
        // need 288. An unplug set between 150 and 190 therefore ends the loop early.
        for (int a = 0x10; a < 0x40 && emu.IsPresent(); ++a) {
            WriteOtp(emu, static_cast<uint8_t>(a), static_cast<uint8_t>(a * 3));
            trace.append(static_cast<char>(ReadOtp(emu, static_cast<uint8_t>(a))));
        }
        QStringList fired;
        for (const FiredFault& f : emu.FaultsFired())
            fired << QString("%1@%2").arg(f.what).arg(f.seq);
        return std::make_tuple(trace, emu.Otp(), fired, emu.Log().Total());
    };
    const auto first = run(11);
    QCOMPARE(run(11), first);
    // A different seed must change the outcome; without this check, a generator that ignored the
    // seed would pass.
    QVERIFY(run(12) != first);
    QVERIFY(!std::get<2>(first).isEmpty());
    QVERIFY(std::get<3>(first) >= 150 && std::get<3>(first) <= 191);
    // The runs unplug their emulators, so their queued events are delivered here instead of in a
    // later test.
    QCoreApplication::processEvents();
}

// Checks that the adapter name in the environment picks the persona, and that the opener answers
// to that name but returns null for a real device path.
void EmulatorAdapterTest::installFromEnvironment() {
    // A failed QVERIFY returns from the test at once, so the opener and the variable are cleared
    // by a guard rather than at the end, where later tests could inherit them.
    const auto undo = qScopeGuard([] {
        SetEmulatorOpener(nullptr);
        qunsetenv("KESTRUM_ADAPTER");
    });
    qputenv("KESTRUM_ADAPTER", "");
    QVERIFY(!InstallEmulatorFromEnvironment());
    qputenv("KESTRUM_ADAPTER", "emulator-lite");
    QVERIFY(InstallEmulatorFromEnvironment());
    std::shared_ptr<Transport> link = GetEmulatorOpener()("emulator-lite");
    QVERIFY(link);
    QCOMPARE(link->Path(), QString("emulator-lite"));
    QCOMPARE(SendIn(*link, kInquiry, 36).data.mid(16, 16), QByteArray("Quadrel  Lite   "));
    QVERIFY(!GetEmulatorOpener()("/dev/sg0"));
}

// The program's emulator samples for hours: its log in memory keeps only the last records, while the
// record file a real-session test reads gets every command and the sequence numbers keep counting.
void EmulatorAdapterTest::programEmulatorKeepsItsLastRecordsAndWritesEveryOne() {
    // Declared first so that it is destroyed last, after the record file opened below has been
    // closed.
    QTemporaryDir dir;
    const QString recordPath = dir.filePath("commands.txt");
    const auto undo = qScopeGuard([] {
        SetEmulatorOpener(nullptr);
        qunsetenv("KESTRUM_ADAPTER");
        qunsetenv("KESTRUM_EMULATOR_RECORD");
    });
    qputenv("KESTRUM_ADAPTER", "emulator");
    qputenv("KESTRUM_EMULATOR_RECORD", recordPath.toLocal8Bit());
    const std::shared_ptr<QuadrelEmulator> emulator = InstallEmulatorFromEnvironment();
    QVERIFY(emulator);
    std::shared_ptr<Transport> link = GetEmulatorOpener()("emulator");
    QVERIFY(link);
    constexpr int kBeyond = 100;
    // Goes 100 commands past the capacity, so records 1 to 100 drop out of memory and the oldest
    // one kept is number 101.
    const int sent = int(kProgramEmulatorLogCapacity) + kBeyond;
    for (int i = 0; i < sent; ++i)
        QCOMPARE(SendIn(*link, kInquiry, 36).result.status, uint8_t(0));
    QCOMPARE(emulator->Log().Total(), uint64_t(sent));
    QCOMPARE(emulator->Log().Records().size(), kProgramEmulatorLogCapacity);
    QCOMPARE(emulator->Log().Records().front().seq, uint64_t(kBeyond + 1));
    QCOMPARE(emulator->Log().Last()->seq, uint64_t(sent));
    link.reset();
    // The emulator is still alive at this point, so the lines must already be in the file without
    // waiting for it to be destroyed.
    QFile record(recordPath);
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = record.readAll().split('\n');
    QCOMPARE(lines.size(), sent + 1); // the last line end leaves an empty piece
    QVERIFY(lines.first().startsWith("0001 12 00"));
    // Numbers in the file are padded to four digits, so comparing with the plain number relies on
    // sent being at least 1000.
    QVERIFY(lines[sent - 1].startsWith(QByteArray::number(sent) + " 12 00"));
}

// Creates a QCoreApplication, which processEvents needs, without requiring a display. The moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(EmulatorAdapterTest)
#include "tst_emulator_adapter.moc"
