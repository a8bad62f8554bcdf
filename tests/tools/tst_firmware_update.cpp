/*
 * Runs the firmware image checks, the update routine and the set table clear against an emulated
 * adapter, with no window involved. Most update tests follow one path: build an image, write it to
 * the session's home folder, take a mark in the command log, run the update, then compare the
 * commands logged since the mark and the image the emulator received. Faults are set on the
 * emulator after the session has connected, so they hit the step under test and not the opening of
 * the link. What the update leaves behind about the adapter is read from the shared Device()
 * state, which the connection or a drive scan has to fill first.
 */
#include "emulated_session.h"
#include "fault_matches.h"
#include "firmware_images.h"
#include "self_test_files.h"

#include "base/base_state.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/quadrel_transport.h"
#include "device/vendor_commands.h"
#include "tools/firmware_image.h"
#include "tools/firmware_update.h"

#include <QTest>

using namespace firmware_images;

namespace {

// A file that cannot be written ends the whole run. If the test went on, the update would return
// NotFlashed for the missing file, and a test that expects a refusal would pass for the wrong
// reason.
QString WriteImage(EmulatedSession& session, const QByteArray& image, const QString& name = "fw.Bin") {
    const QString path = session.Home().File(name);
    if (!self_test_files::WriteFile(path, image))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Options for a session that opens its adapter at the start. A test that needs the adapter
// unopened takes these options and turns connect off again before it builds the session.
SessionOptions Connected(Persona persona) {
    SessionOptions options;
    options.persona = persona;
    options.connect = true;
    // The Lite jump keeps the handle: no window here reopens the adapter after a re-enumeration.
    options.prepare = [](QuadrelEmulator& emu) { emu.Options().liteJump = LiteJump::SameHandle; };
    return options;
}

// The adapter kinds the checks and the update take as a plain number. The rows of checks_data also
// use 2, for no adapter at all.
constexpr uint8_t kFullAdapter = 0;
constexpr uint8_t kLiteAdapter = 1;

// The target each persona is detected as.
FirmwareTarget TargetOf(Persona persona) {
    // A full adapter that is too old still counts as full here, and every other persona falls to
    // the Lite kind. Only LiteBoot sets the boot code flag, so a Lite adapter that entered its
    // boot code during a test needs the flag given by hand if the update is to know of it.
    const bool full = persona == Persona::Full || persona == Persona::FullTooOld;
    return {full ? kFullAdapter : kLiteAdapter, persona == Persona::LiteBoot};
}

// Keeps the order in which the commands were sent, so an index into the result is a position in
// the transfer.
std::vector<CommandRecord> FirmwareBlocks(const std::vector<CommandRecord>& records) {
    std::vector<CommandRecord> blocks;
    for (const CommandRecord& r : records) {
        // The 0xFA opcode is shared by data blocks, the final command and the Lite polls, so
        // counts for a Lite adapter include its polls. Where the difference matters, the tests
        // look at the record's family.
        if (r.cdb[0] == 0xFA)
            blocks.push_back(r);
    }
    return blocks;
}

} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name, which Qt Test
// then runs once for each row. A new column has to be added in the first and fetched in the second
// under the same name and type.
class FirmwareUpdateTest : public QObject {
    Q_OBJECT

private slots:
    void tagSearchStaysInsideTheImage_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<uint32_t>("offset");
        QTest::newRow("middle") << QByteArray("xxABCDyy") << QByteArray("ABCD") << 2u;
        QTest::newRow("at the end") << QByteArray("xxxxABCD") << QByteArray("ABCD") << 4u;
        // The search returns 0 both for a missing tag and for one at the very start, so callers
        // cannot tell the two apart. The image checks keep to this and refuse an image with its
        // tag at 0.
        QTest::newRow("at 0 counts as absent") << QByteArray("ABCDxxxx") << QByteArray("ABCD") << 0u;
        // The tag stands at 1 and again at 5; the first one wins.
        QTest::newRow("first of two") << QByteArray("xABCDABCD") << QByteArray("ABCD") << 1u;
        // Bytes 5 to 7 match the first three letters, and the fourth would be byte 8, one past the
        // end of the eight-byte image.
        QTest::newRow("cut at the end") << QByteArray("xxxxxABC") << QByteArray("ABCD") << 0u;
        // The sizes are unsigned, so a last start position computed as 2 - 4 would wrap to
        // 4294967294 and send the search far outside the buffer.
        QTest::newRow("image shorter than tag") << QByteArray("AB") << QByteArray("ABCD") << 0u;
        // An empty vector may hand out a null pointer, so the search must return before it reads
        // anything.
        QTest::newRow("empty image") << QByteArray() << QByteArray("ABCD") << 0u;
    }
    void tagSearchStaysInsideTheImage() {
        QFETCH(QByteArray, image);
        QFETCH(QByteArray, tag);
        QFETCH(uint32_t, offset);
        // The image lives in a buffer of exactly its size, so a search past its end is a sanitizer finding.
        std::vector<uint8_t> exact(image.begin(), image.end());
        QCOMPARE(FindImageTag(exact.data(), reinterpret_cast<const uint8_t*>(tag.constData()),
                              static_cast<uint32_t>(exact.size()), static_cast<uint32_t>(tag.size())),
                 offset);
    }

    void tags() {
        // Each of the three tags is 14 bytes long. The two full tags hold eight binary bytes with
        // zeros among them, then six letters, so they have to be handled with an explicit length
        // and never as C strings.
        QCOMPARE(FirmwareTagForSize(kFullSmallImageSize), QByteArray::fromHex("058000335B000000") + "ZORVEX");
        QCOMPARE(FirmwareTagForSize(kFullLargeImageSize), QByteArray::fromHex("058000325B000000") + "Zorvex");
        QCOMPARE(FirmwareTagForSize(kLiteImageSize), QByteArray("Zorvex  Quadix"));
        // A size that fits no image gets the tag of the large full image. Getting a tag back
        // therefore does not mean the size is accepted; the checks have to test the size
        // themselves.
        QCOMPARE(FirmwareTagForSize(1000), FirmwareTagForSize(kFullLargeImageSize));
    }

    void checks_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("protocol");
        QTest::newRow("16 KB, full") << Image(kFullSmallImageSize) << 0 << true
                                     << int(FirmwareProtocol::Full);
        QTest::newRow("488 KB, full")
            << Image(kFullLargeImageSize) << 0 << true << int(FirmwareProtocol::Full);
        // Without an adapter a full image still passes and goes by the full protocol, while the
        // Lite image below is refused.
        QTest::newRow("16 KB, none") << Image(kFullSmallImageSize) << 2 << true
                                     << int(FirmwareProtocol::Full);
        QTest::newRow("Lite, Lite") << Image(kLiteImageSize) << 1 << true << int(FirmwareProtocol::Lite);
        QTest::newRow("Lite, full") << Image(kLiteImageSize) << 0 << false << 0;
        QTest::newRow("Lite, none") << Image(kLiteImageSize) << 2 << false << 0;
        QTest::newRow("16 KB, Lite") << Image(kFullSmallImageSize) << 1 << false << 0;
        // One byte too many is enough for a refusal: the size has to match exactly, not just reach
        // a minimum.
        QTest::newRow("other size") << Image(kFullSmallImageSize + 1) << 0 << false << 0;
        QTest::newRow("empty") << QByteArray() << 0 << false << 0;
        QByteArray noTag = Image(kFullSmallImageSize);
        // The tag starts at 0x100 and its letters follow eight binary bytes, so index 9 is the O
        // of ZORVEX. One wrong byte inside the tag must be enough to lose the match.
        noTag[0x100 + 9] = 'z';
        QTest::newRow("no tag") << noTag << 0 << false << 0;
        QTest::newRow("tag at 0") << Image(kFullSmallImageSize, 0) << 0 << false << 0;
        // The first 16 KB of a large image have an accepted size but carry the large image's tag.
        // Size and tag have to belong together; either one alone is not enough.
        QTest::newRow("other size's tag")
            << Image(kFullLargeImageSize).left(kFullSmallImageSize) << 0 << false << 0;
    }
    void checks() {
        QFETCH(QByteArray, image);
        QFETCH(int, kind);
        QFETCH(bool, accepted);
        QFETCH(int, protocol);
        const ImageCheck check = CheckFirmwareImage(image, static_cast<uint8_t>(kind));
        QCOMPARE(check.accepted, accepted);
        // An accepted image names its protocol and a refused one gives a reason. The 0 in the
        // protocol column of the refused rows is a filler that is never compared.
        if (accepted)
            QCOMPARE(int(check.protocol), protocol);
        else
            QVERIFY(!check.refusal.isEmpty());
    }

    void fileItems() {
        // No adapter is needed here; the session only provides the folder for the files.
        EmulatedSession session({.adapter = false});
        const QString full = WriteImage(session, Image(kFullSmallImageSize, 0x200, " Quadrel B00E"), "a.Bin");
        // For a full image the text starts at the letters of the tag and leaves out the eight
        // binary bytes before them.
        QCOMPARE(ReadImageInfoText(full, 0), QString("ZORVEX Quadrel B00E"));
        // The same file asked for as a Lite image gives no text, so the page has nothing to show
        // for an image of the wrong kind.
        QCOMPARE(ReadImageInfoText(full, 1), QString());
        const QString lite =
            WriteImage(session, Image(kLiteImageSize, 0x300, " C002 lite boot image text"), "b.Bin");
        // 28 bytes from the tag itself.
        QCOMPARE(ReadImageInfoText(lite, 1), QString("Zorvex  Quadix C002 lite boo"));
        QCOMPARE(GetImageFileSize(lite), kLiteImageSize);
        QCOMPARE(GetImageFileSize(session.Home().File("none.Bin")), 0u);
        QCOMPARE(ReadImageInfoText(session.Home().File("none.Bin"), 0), QString());
        // Only the form of the time is checked, since the file is written during the run and its
        // time differs from run to run.
        QVERIFY(QRegularExpression("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d$")
                    .match(GetImageFileTime(lite))
                    .hasMatch());
        QCOMPARE(GetImageFileTime(session.Home().File("none.Bin")), QString());
        QCOMPARE(SumImageFile(lite), ImageSum(Image(kLiteImageSize, 0x300, " C002 lite boot image text")));
        // A missing file sums to 0, which is also the sum of a valid zero-sum image. The sum alone
        // therefore cannot tell whether the file was read.
        QCOMPARE(SumImageFile(session.Home().File("none.Bin")), uint16_t{0});
        // The sum adds single bytes into 16 bits: 255 + 255 + 1 = 511, which is 0x01FF.
        QCOMPARE(ImageSum(QByteArray::fromHex("FFFF01")), uint16_t{0x01FF});
    }

    void sendCdbBufferedWithoutAdapter() {
        EmulatedSession session({.adapter = false});
        std::array<uint8_t, 4> data{1, 2, 3, 4};
        // With no adapter the call reports status 2 and leaves the caller's buffer as it was, even
        // though the direction is data in.
        QCOMPARE(StatusByte(SendCdbBuffered(LitePollBlock(), data.data(), 4, kDataIn)), uint8_t{2});
        QCOMPARE(data, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    }

    void fullSmallImage() {
        EmulatedSession session(Connected(Persona::Full));
        const QByteArray image = Image(kFullSmallImageSize);
        const uint16_t sum = ImageSum(image);
        const uint64_t mark = session.Mark();
        QList<int> progress;
        QCOMPARE(UpdateAdapterFirmware(WriteImage(session, image), TargetOf(Persona::Full),
                                       [&](int p) { progress << p; }),
                 FirmwareOutcome::Flashed);
        const std::vector<CommandRecord> blocks = FirmwareBlocks(session.Since(mark));
        QCOMPARE(blocks.size(), size_t{1});
        // A 16 KB image fits into the final command alone. Byte 3 is 1 for the final part, byte 5
        // is its size in KB (16384 / 1024 = 0x10), and bytes 6 and 7 are the sum of the whole
        // image, high byte first.
        QCOMPARE(blocks[0].cdb,
                 (Cdb{0xFA, 0x00, 0x01, 0x01, 0x00, 0x10, uint8_t(sum >> 8), uint8_t(sum), 0, 0, 0, 0}));
        QCOMPARE(blocks[0].out, image);
        // Progress is told for the parts before the final one, and here there are none.
        QVERIFY(progress.isEmpty());
        QCOMPARE(session.Emulator().ReceivedFirmware(), image);
        // The adapter was looked for again and found with its new revision.
        QVERIFY(Device().AdapterHandle);
        QCOMPARE(Device().AdapterVersionText, QString("B00E"));
    }

    void fullLargeImage() {
        EmulatedSession session(Connected(Persona::Full));
        const QByteArray image = Image(kFullLargeImageSize);
        const uint16_t sum = ImageSum(image);
        const uint64_t mark = session.Mark();
        QList<int> progress;
        QCOMPARE(UpdateAdapterFirmware(WriteImage(session, image), TargetOf(Persona::Full),
                                       [&](int p) { progress << p; }),
                 FirmwareOutcome::Flashed);
        const std::vector<CommandRecord> blocks = FirmwareBlocks(session.Since(mark));
        QCOMPARE(blocks.size(), size_t{9});
        // Eight parts of 61440 bytes make 491520, which leaves 499712 - 491520 = 8192 bytes for
        // the ninth. These parts carry no sum, and byte 5 is 0x00 in the first and 0xFF in the
        // others.
        for (int j = 0; j < 8; ++j) {
            QCOMPARE(blocks[size_t(j)].cdb,
                     (Cdb{0xFA, 0x00, 0x01, 0x00, 0x00, uint8_t(j == 0 ? 0x00 : 0xFF), 0, 0, 0, 0, 0, 0}));
            QCOMPARE(blocks[size_t(j)].out, image.mid(j * 61440, 61440));
        }
        // The same final command as for the small image, with 8 in byte 5 for the remaining 8 KB.
        // The sum covers all nine parts, not only this one.
        QCOMPARE(blocks[8].cdb,
                 (Cdb{0xFA, 0x00, 0x01, 0x01, 0x00, 0x08, uint8_t(sum >> 8), uint8_t(sum), 0, 0, 0, 0}));
        QCOMPARE(blocks[8].out, image.mid(491520));
        // Part j reports j * 10 and the final part reports nothing, so the callback never gets 100
        // from the update itself.
        QCOMPARE(progress, (QList<int>{0, 10, 20, 30, 40, 50, 60, 70}));
        QCOMPARE(session.Emulator().ReceivedFirmware(), image);
    }

    void zeroSumImageIsFlashed() {
        EmulatedSession session(Connected(Persona::Full));
        const QByteArray image = ZeroSumImage(kFullSmallImageSize);
        // Zero is a proper sum for a whole image and must not be taken as a sign of a failed read.
        QCOMPARE(ImageSum(image), uint16_t{0});
        QVERIFY(CheckFirmwareImage(image, 0).accepted);
        const uint64_t mark = session.Mark();
        // The empty braces are a progress callback with no target, which the update has to accept
        // without calling it.
        QCOMPARE(UpdateAdapterFirmware(WriteImage(session, image), TargetOf(Persona::Full), {}),
                 FirmwareOutcome::Flashed);
        QCOMPARE(FirmwareBlocks(session.Since(mark)).at(0).cdb[6], uint8_t{0});
        QCOMPARE(session.Emulator().ReceivedFirmware(), image);
    }

    void liteImage() {
        EmulatedSession session(Connected(Persona::Lite));
        const QByteArray image = Image(kLiteImageSize);
        const uint16_t sum = ImageSum(image);
        const uint64_t mark = session.Mark();
        QList<int> progress;
        QCOMPARE(UpdateAdapterFirmware(WriteImage(session, image), TargetOf(Persona::Lite),
                                       [&](int p) { progress << p; }),
                 FirmwareOutcome::Flashed);
        const std::vector<CommandRecord> blocks = FirmwareBlocks(session.Since(mark));
        // Two polls, 76 data blocks of 512 bytes and one final command. The first poll is answered
        // by the application and the second by the boot code it jumped to.
        QCOMPARE(blocks.size(), size_t{2 + 76 + 1});
        QCOMPARE(blocks[0].cdb, (Cdb{0xFA, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(blocks[0].in, QByteArray("MAIN"));
        QCOMPARE(blocks[1].in, QByteArray("BOOT"));
        for (int k = 0; k < 76; ++k) {
            // Byte 2 is the block's index and byte 5 is 0xFF. Only byte 5 sets block 1 apart from
            // a poll, which has the same 1 in byte 2 and 0 in byte 5.
            QCOMPARE(blocks[size_t(2 + k)].cdb, (Cdb{0xFA, 0x00, uint8_t(k), 0, 0, 0xFF, 0, 0, 0, 0, 0, 0}));
            QCOMPARE(blocks[size_t(2 + k)].out, image.mid(k * 512, 512));
        }
        // The final command repeats the index of the last block, 75, with 0x88 in byte 5, and it
        // alone carries the sum.
        QCOMPARE(blocks[78].cdb,
                 (Cdb{0xFA, 0x00, 75, 0, 0, 0x88, uint8_t(sum >> 8), uint8_t(sum), 0, 0, 0, 0}));
        // One report for each data block; the polls and the final command report nothing, and the
        // last value stays below 100.
        QCOMPARE(progress.size(), 76);
        QCOMPARE(progress.last(), 97);
        QCOMPARE(session.Emulator().ReceivedFirmware(), image);
    }

    // An adapter known to run its boot code is not asked to jump: its first poll is poll 2. One found in
    // its boot code after its detection costs the jump poll, not the update.
    void adapterAlreadyInBootSkipsTheJump_data() {
        QTest::addColumn<bool>("inBootCode");
        QTest::addColumn<int>("polls");
        QTest::newRow("known in boot code") << true << 1;
        QTest::newRow("boot code not known") << false << 2;
    }
    void adapterAlreadyInBootSkipsTheJump() {
        QFETCH(bool, inBootCode);
        QFETCH(int, polls);
        // The boot code takes no link opening: the drive scan alone finds it.
        SessionOptions options = Connected(Persona::LiteBoot);
        options.connect = false;
        EmulatedSession session(options);
        QVERIFY(IsGood(ScanAdapterDrives()));
        // The scan leaves the adapter in Device(). The update is given only a path, a target and a
        // callback, so the scan has to come first.
        QCOMPARE(Device().AdapterBootCode, uint8_t{1});
        const QByteArray image = Image(kLiteImageSize);
        const uint64_t mark = session.Mark();
        // The target is written out instead of taken from TargetOf, which would set the boot code
        // flag for this persona in both rows.
        QCOMPARE(UpdateAdapterFirmware(WriteImage(session, image), {kLiteAdapter, inBootCode}, {}),
                 FirmwareOutcome::Flashed);
        QCOMPARE(session.Emulator().Log().Count(CommandFamily::LitePoll, mark), polls);
        QCOMPARE(session.Emulator().ReceivedFirmware(), image);
    }

    void neverBootSendsNoBlock() {
        EmulatedSession session(Connected(Persona::Lite));
        session.Emulator().Faults().NeverBoot();
        const uint64_t mark = session.Mark();
        QCOMPARE(
            UpdateAdapterFirmware(WriteImage(session, Image(kLiteImageSize)), TargetOf(Persona::Lite), {}),
            FirmwareOutcome::NotFlashed);
        const std::vector<CommandRecord> blocks = FirmwareBlocks(session.Since(mark));
        // Four polls without an answer from the boot code, then the update gives up. Polls share
        // their opcode with data blocks, so the loop below checks the family to show that no image
        // data went out.
        QCOMPARE(blocks.size(), size_t{4});
        for (const CommandRecord& r : blocks)
            QCOMPARE(r.family, CommandFamily::LitePoll);
    }

    // A block lost on the way fails the update; the adapter stays in its boot code and takes a second one.
    void liteFailureThenSecondUpdate_data() {
        QTest::addColumn<bool>("corrupt");
        QTest::newRow("failed block") << false;
        QTest::newRow("corrupted block") << true;
    }
    void liteFailureThenSecondUpdate() {
        QFETCH(bool, corrupt);
        EmulatedSession session(Connected(Persona::Lite));
        const QByteArray image = Image(kLiteImageSize);
        const QString path = WriteImage(session, image);
        if (corrupt)
            session.Emulator().Faults().CorruptFwBlock(30);
        else
            session.Emulator().Faults().FailFwBlock(30);
        const uint64_t mark = session.Mark();
        QCOMPARE(UpdateAdapterFirmware(path, TargetOf(Persona::Lite), {}), FirmwareOutcome::NotFlashed);
        const std::vector<CommandRecord> blocks = FirmwareBlocks(session.Since(mark));
        // Where sending stops is checked only for the failed block. For a corrupted one the test
        // asks only that the update fails.
        if (!corrupt) {
            // Blocks 0..30 were sent, the last one failed; nothing after it, no final command.
            QCOMPARE(blocks.back().cdb[2], uint8_t{30});
            QCOMPARE(blocks.back().family, CommandFamily::LiteBlock);
        }
        // The emulator hands out an image only once it has taken a whole one, so the 30 good
        // blocks leave nothing here.
        QVERIFY(session.Emulator().ReceivedFirmware().isEmpty());
        QCOMPARE(session.Emulator().CurrentPersona(), Persona::LiteBoot);
        // The faults must go before the second try, or the same block could fail again.
        session.Emulator().Faults().Clear();
        // The target still says the adapter is not in its boot code, although it is by now. That
        // costs one extra poll, as in adapterAlreadyInBootSkipsTheJump, and the image is sent
        // again from its first block.
        QCOMPARE(UpdateAdapterFirmware(path, TargetOf(Persona::Lite), {}), FirmwareOutcome::Flashed);
        QCOMPARE(session.Emulator().ReceivedFirmware(), image);
    }

    void fullFailureThenSecondUpdate() {
        EmulatedSession session(Connected(Persona::Full));
        const QByteArray image = Image(kFullLargeImageSize);
        const QString path = WriteImage(session, image);
        session.Emulator().Faults().FailFwBlock(3);
        const uint64_t mark = session.Mark();
        QCOMPARE(UpdateAdapterFirmware(path, TargetOf(Persona::Full), {}), FirmwareOutcome::NotFlashed);
        const std::vector<CommandRecord> blocks = FirmwareBlocks(session.Since(mark));
        // Blocks count from 0, so a fault on block 3 ends the transfer after four of the nine
        // commands, the last one with status 2.
        QCOMPARE(blocks.size(), size_t{4});
        QCOMPARE(blocks.back().status, uint8_t{2});
        QVERIFY(session.Emulator().ReceivedFirmware().isEmpty());
        session.Emulator().Faults().Clear();
        QCOMPARE(UpdateAdapterFirmware(path, TargetOf(Persona::Full), {}), FirmwareOutcome::Flashed);
        QCOMPARE(session.Emulator().ReceivedFirmware(), image);
    }

    // The image went in and stays in: an adapter that does not answer the drive scan after it is told as
    // not found again, never as a failed flash.
    void fullAdapterNotFoundAfterTheImage() {
        EmulatedSession session(Connected(Persona::Full));
        const QByteArray image = Image(kFullSmallImageSize);
        // The session is already connected when Inquiry starts to fail, so the image goes over as
        // usual and only the search after it finds nothing.
        session.Emulator().Faults().FailWhere(FamilyOnly(CommandFamily::Inquiry));
        QCOMPARE(UpdateAdapterFirmware(WriteImage(session, image), TargetOf(Persona::Full), {}),
                 FirmwareOutcome::FlashedNotFound);
        QCOMPARE(session.Emulator().ReceivedFirmware(), image);
        QVERIFY(!Device().AdapterHandle);
    }

    void linkFailureSendsNoBlock() {
        EmulatedSession session(Connected(Persona::Full));
        session.Emulator().Faults().LinkSignatureMismatch();
        const uint64_t mark = session.Mark();
        QCOMPARE(UpdateAdapterFirmware(WriteImage(session, Image(kFullSmallImageSize)),
                                       TargetOf(Persona::Full), {}),
                 FirmwareOutcome::NotFlashed);
        // Only firmware commands are ruled out here, because trying to open the link may itself
        // send commands. A refused image is held to the stricter rule of an empty log.
        QVERIFY(FirmwareBlocks(session.Since(mark)).empty());
    }

    // A refused image sends nothing at all to the adapter.
    void refusedImageSendsNothing_data() {
        QTest::addColumn<int>("persona");
        QTest::addColumn<QByteArray>("image");
        QByteArray noTag = Image(kFullSmallImageSize);
        // Zeroing the first byte of the tag, which stands at 0x100, leaves an image of the right
        // size with no tag in it.
        noTag[0x100] = 0;
        QTest::newRow("size") << int(Persona::Full) << Image(kFullSmallImageSize).left(16000);
        QTest::newRow("tag") << int(Persona::Full) << noTag;
        QTest::newRow("Lite image, full adapter") << int(Persona::Full) << Image(kLiteImageSize);
        QTest::newRow("full image, Lite adapter") << int(Persona::Lite) << Image(kFullSmallImageSize);
    }
    void refusedImageSendsNothing() {
        QFETCH(int, persona);
        QFETCH(QByteArray, image);
        EmulatedSession session(Connected(static_cast<Persona>(persona)));
        const QString path = WriteImage(session, image);
        const uint64_t mark = session.Mark();
        QCOMPARE(UpdateAdapterFirmware(path, TargetOf(static_cast<Persona>(persona)), {}),
                 FirmwareOutcome::NotFlashed);
        QVERIFY(session.Since(mark).empty());
        // A file that does not exist ends like a refused image. The mark is still the first one,
        // so the last check covers both calls.
        QCOMPARE(UpdateAdapterFirmware(session.Home().File("missing.Bin"),
                                       TargetOf(static_cast<Persona>(persona)), {}),
                 FirmwareOutcome::NotFlashed);
        QVERIFY(session.Since(mark).empty());
    }

    void clearSetTableKeepsTheRest() {
        EmulatedSession session(Connected(Persona::Full));
        QByteArray& stored = session.Emulator().SettingImage();
        // The pattern runs from 0xA0 to 0xAC and is never 0, so each cleared byte shows. Its
        // period of 13 does not divide 256, so data written back at a shifted page would show as
        // well.
        for (int i = 0; i < stored.size(); ++i)
            stored[i] = static_cast<char>(0xA0 + i % 13);
        // A copy is needed because stored refers to the emulator's own image, which the clear
        // changes.
        const QByteArray before = stored;
        QVERIFY(ClearAdapterSetTable(kFullAdapter).Cleared());
        const QByteArray after = session.Emulator().SettingImage();
        QCOMPARE(after.left(2), before.left(2));
        // The clear covers bytes 2 to 255. The two bytes before them and everything from 256 on
        // must come back unchanged.
        QCOMPARE(after.mid(2, 254), QByteArray(254, 0));
        QCOMPARE(after.mid(256), before.mid(256));
    }

    // A read that failed leaves nothing to write back: the table stays as it was.
    void clearSetTableAfterFailedRead() {
        EmulatedSession session(Connected(Persona::Full));
        QByteArray& stored = session.Emulator().SettingImage();
        stored.fill(char(0x5A));
        session.Emulator().Faults().FailWhere(FamilyOnly(CommandFamily::MemRead));
        const uint64_t mark = session.Mark();
        QVERIFY(ClearAdapterSetTable(kFullAdapter).failedStep == FailedStep(Step::ReadSetTable));
        // Writing after a failed read would put a buffer that never held the table into the
        // adapter, so no write may follow.
        QCOMPARE(session.Emulator().Log().Count(CommandFamily::MemWrite, mark), 0);
        QCOMPARE(session.Emulator().SettingImage(), QByteArray(4096, char(0x5A)));
    }

    void clearSetTableOnlyOnTheFullAdapter() {
        EmulatedSession session(Connected(Persona::Lite));
        const uint64_t mark = session.Mark();
        // An adapter without this table counts as cleared with no command sent, so a caller need
        // not treat the Lite kind as a failure.
        QVERIFY(ClearAdapterSetTable(kLiteAdapter).Cleared());
        QVERIFY(session.Since(mark).empty());
    }
};

// The guiless main creates a QCoreApplication, so these tests run without a display; a test that
// needs widgets cannot be added here.
QTEST_GUILESS_MAIN(FirmwareUpdateTest)
#include "tst_firmware_update.moc"
