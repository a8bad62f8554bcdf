/*
 * Runs WriteAdapterSetTable against an emulated adapter and checks the stored table byte by byte,
 * on the full and the lite persona. A TableSession identifies the demo model, fills the stored
 * table with a known pattern and keeps a copy in seeded, so that written bytes can be told from
 * kept ones. A request brings either a callback that loads grid column 3 or the path of a setting
 * file; a good write then reads the stored table, writes it once and reads it back. Options and
 * chip versions live in program-wide state, which the tests set after the session is built and
 * before the write. The failure tests compare the stored table with the seed and search the
 * command log from a mark taken just before the write.
 */
#include "base/text_utils.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "config/model_catalogue.h"
#include "definitions/definitions_state.h"
#include "definitions/string_grid_model.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "identification_fixture.h"
#include "parameters/adapter_set_table.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"

#include <QFile>
#include <QTest>

// The adapter set table: its byte layout over the stored table, the transfer on both adapters, and
// the reads that must all succeed before anything reaches the adapter.
class AdapterSetTableTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds the rows for a test in the slot of the same name ending in _data and runs the
    // test once for each row, here once per persona.
    void chipCopyLayout_data();
    void chipCopyLayout();
    void fileSourceTakesTheFileIdentity();
    void chipVersionZeroBecomesA();
    void optionBytes_data();
    void optionBytes();
    void versionBytesFromTheGivenVersions();
    void sharedLowByteAndWideValues();
    void failedReadsWriteNothing_data();
    void failedReadsWriteNothing();
    void valueThatIsNoNumberWritesNothing();
    void writeTheAdapterDidNotKeepFails_data();
    void writeTheAdapterDidNotKeepFails();
    void chipIdentityMustReadTheSameTwice_data();
    void chipIdentityMustReadTheSameTwice();
    void versionToBytes_data();
    void versionToBytes();
    void lcmPairCodes();
};

namespace {
constexpr int kRows = 48; // the demo burn table, 8008_0040..8008_006F

// A connected, identified demo chip together with a stored table whose contents are known
// beforehand. qFail in the constructor records the failure but does not leave it, so the seeding
// below still runs.
struct TableSession : IdentificationFixture {
    explicit TableSession(Persona persona = Persona::Full) : IdentificationFixture(persona) {
        if (IdentifyCore().error)
            QTest::qFail("the demo model was not identified", __FILE__, __LINE__);
        // A reference, so the loop fills the emulator's own table and not a copy of it.
        QByteArray& stored = emulator->SettingImage();
        // The seed changes from byte to byte, so a byte that should be kept but was zeroed or
        // moved shows up. It starts A5, A2, AB, B0, and since 7 is odd no value repeats within 256
        // bytes.
        for (int i = 0; i < stored.size(); ++i)
            stored[i] = static_cast<char>(0xA5 ^ (i * 7));
        seeded = stored;
    }
    StringGridModel& Grid() { return *Parameters().otp_grid; }
    // The write as the burn page makes it: the options and the state are the program's.
    AdapterTableWrite Write(AdapterTableRequest request) {
        // Replaces whatever options the request held. A test with options of its own has to call
        // WriteAdapterSetTable directly, as optionBytes does.
        request.options = AdapterTableOptionsOf(Config());
        // The versions handed over are the program's own array, so a first version "0" that the
        // write turns into "A" stays changed in Chip(); chipVersionZeroBecomesA relies on this.
        return WriteAdapterSetTable(
            Grid(), request,
            {ChipProbeSettingsOf(Config(), Device(), Chip()), Chip().model.ModelChipVersions});
    }
    // at() gives a char, which may be signed; without the cast a byte such as 0xA5 could compare
    // as a negative number.
    uint8_t Stored(int i) { return static_cast<uint8_t>(emulator->SettingImage().at(i)); }
    // A request for the IC OTP copy whose load fills column 3 with the values.
    AdapterTableRequest OtpRequest(std::function<uint8_t(int)> value) {
        AdapterTableRequest request;
        request.source = kTransferOtp;
        request.icInfoPartName = "ZX4D21-DEMO";
        request.date = "20261214";
        // The callback keeps a pointer to the session, so the request must not outlive it.
        request.loadSourceColumn = [this, value]() -> std::optional<QString> {
            // Table index i belongs to grid row i + 1.
            for (int i = 0; i < kRows; ++i)
                Grid().SetCell(kOtpColOtp, i + 1, QString::asprintf("0x%02X", value(i)));
            // Lets a test prove that one write loads the source column exactly once.
            ++loads;
            // A text means the column was loaded. An empty optional would tell the write that the
            // load failed, as in failedReadsWriteNothing.
            return ChecksumText(ColumnChecksum(Grid(), kOtpColOtp));
        };
        return request;
    }
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(home->File(name));
        // A short write counts as a failure too, so a test never goes on with a truncated setting
        // file.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            QTest::qFail("the test file could not be written", __FILE__, __LINE__);
        return file.fileName();
    }
    // The set-table reads and writes since the mark, in order.
    std::vector<CommandRecord> TableCommands(uint64_t mark) {
        // Leaves out the other commands of a write, such as the register reads for the chip's
        // identity, so that tests can index the table commands directly.
        std::vector<CommandRecord> table;
        for (const CommandRecord& record : Since(mark)) {
            if (record.family == CommandFamily::MemRead || record.family == CommandFamily::MemWrite)
                table.push_back(record);
        }
        return table;
    }
    // True for the first MemWrite found, whatever its status: an attempt that the adapter refused
    // counts as well.
    bool WroteToAdapter(uint64_t mark) {
        for (const CommandRecord& record : Since(mark)) {
            if (record.family == CommandFamily::MemWrite)
                return true;
        }
        return false;
    }

    // What the stored table must still equal after a write that failed.
    QByteArray seeded;
    int loads = 0;
};

// Kept to 8 bits: index 0 gives 0x30, 41 gives 0xFD, and 42 wraps to 0x02. The 48 values used all
// differ and none is 0, so a shifted row or a zero fill cannot pass.
uint8_t Value(int i) {
    return static_cast<uint8_t>(0x30 + 5 * i);
}
} // namespace

void AdapterSetTableTest::chipCopyLayout_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("size");
    QTest::newRow("full") << static_cast<int>(Persona::Full) << kSetTableSize;
    // The lite table ends at 512 bytes, so the checks from byte 3840 on apply to the full adapter
    // only.
    QTest::newRow("lite") << static_cast<int>(Persona::Lite) << 512;
}

// The layout checked here: bytes 0 and 1 kept, 2 and 3 the part number, 4 to 8 the chip versions,
// 9 the IC code, 10 to 15 fixed values, options and the display pair, 16 to 79 four text lines of
// 16 characters, then the OTP image from byte 112.
void AdapterSetTableTest::chipCopyLayout() {
    QFETCH(int, persona);
    QFETCH(int, size);
    TableSession s(static_cast<Persona>(persona));
    // The three options get the different values 1, 0 and 2, so bytes 11, 12 and 14 cannot be
    // swapped without a failure.
    Config().CloseReadProtect = 1;
    Config().EnableI2cAfterBurn = 0;
    Config().EqcMode = 2;
    // Copied before the write, because the write can change the first entry in place.
    const std::array<QString, 5> versions = Chip().model.ModelChipVersions;
    const uint64_t mark = s.Mark();
    AdapterTableRequest request = s.OtpRequest(Value);
    request.lcmComboIndex = 1; // a chip copy always shows the default pair
    const AdapterTableWrite write = s.Write(request);
    QVERIFY(IsGood(write.result));
    QVERIFY(write.message.isEmpty());
    QVERIFY(write.lcmComboToDefault);
    QCOMPARE(s.loads, 1);

    // One read of the stored table, one write of it and one read back, each the whole table.
    const std::vector<CommandRecord> table = s.TableCommands(mark);
    QCOMPARE(table.size(), size_t{3});
    const uint8_t kind = persona == static_cast<int>(Persona::Lite) ? 1 : 0;
    QCOMPARE(table[0].cdb, SettingImageBlock(kAccessRead, kind));
    QCOMPARE(table[1].cdb, SettingImageBlock(kAccessWrite, kind));
    QCOMPARE(int(table[1].length), size);
    QCOMPARE(table[1].out.size(), size);
    QCOMPARE(table[2].cdb, SettingImageBlock(kAccessRead, kind));
    QCOMPARE(int(table[2].length), size);

    // A 16-bit sum of the byte values. With the six values that wrapped in Value it comes to
    // 0x1908.
    uint16_t sum = 0;
    for (int i = 0; i < kRows; ++i)
        sum = static_cast<uint16_t>(sum + Value(i));
    QCOMPARE(write.checksum, ChecksumText(sum));
    QCOMPARE(s.emulator->SettingImage().size(), size);
    QCOMPARE(s.Stored(0), uint8_t(s.seeded[0]));
    QCOMPARE(s.Stored(1), uint8_t(s.seeded[1]));
    QCOMPARE(s.Stored(2), uint8_t{0x4D});
    QCOMPARE(s.Stored(3), uint8_t{0x21});
    // A version is read as hexadecimal text, so "1F" is stored as 0x1F; an empty one is stored as
    // 0.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(s.Stored(4 + i), uint8_t(versions[static_cast<size_t>(i)].isEmpty()
                                              ? 0
                                              : StrToInt("0x" + versions[static_cast<size_t>(i)])));
    QCOMPARE(s.Stored(9), uint8_t{0x06});
    QCOMPARE(s.Stored(10), uint8_t{0x70});
    QCOMPARE(s.Stored(11), uint8_t{1});
    QCOMPARE(s.Stored(12), uint8_t{0});
    // The pair code for index 0, although the request asked for index 1, which would give 0x34.
    QCOMPARE(s.Stored(13), uint8_t{0x12});
    QCOMPARE(s.Stored(14), uint8_t{2});
    QCOMPARE(s.Stored(15), uint8_t{0});
    const QByteArray lines = s.emulator->SettingImage().mid(16, 64);
    const QString cs = ChecksumText(sum);
    // The first six characters of the part name, four spaces and the six characters of the
    // checksum fill the 16 places exactly.
    QCOMPARE(lines.mid(0, 16), ("ZX4D21    " + cs).toLatin1());
    QCOMPARE(lines.mid(16, 16), QByteArray("20261214 PPP-FFF"));
    QCOMPARE(lines.mid(32, 16), (cs + " PPPPP-FFF").toLatin1());
    QCOMPARE(lines.mid(48, 16), QByteArray("20261214 PPP-FFF"));
    // Image byte nn lies at 112 + nn, so the burn table 0x40..0x6F fills bytes 176 to 223. Bytes
    // 80 to 111 give a negative nn and, like the rest of the image, must be 0 and not the seed.
    for (int i = 80; i < std::min(size, 3840); ++i) {
        const int nn = i - 112;
        const uint8_t expected = nn >= 0x40 && nn < 0x40 + kRows ? Value(nn - 0x40) : 0;
        QCOMPARE(s.Stored(i), expected);
    }
    // A good write also shows the values in the grid's column for the adapter table.
    for (int i = 0; i < kRows; ++i)
        QCOMPARE(s.Grid().Cell(kOtpColQuadrel, i + 1), QString::asprintf("0x%02X", Value(i)));
    // Past the image the full table keeps its old bytes, apart from 4080 and 4081. Those hold 3
    // and 1, the pair that versionToBytes_data expects for "3.01 ".
    if (size == kSetTableSize) {
        for (int i = 3840; i < 4080; ++i)
            QCOMPARE(s.Stored(i), uint8_t(s.seeded[i]));
        QCOMPARE(s.Stored(4080), uint8_t{3});
        QCOMPARE(s.Stored(4081), uint8_t{1});
        for (int i = 4082; i < 4096; ++i)
            QCOMPARE(s.Stored(i), uint8_t(s.seeded[i]));
    }
}

// With a file as the source, the part number and the IC code come from the file's header lines and
// the display lines from the request. The same session is then written again with the request
// changed step by step.
void AdapterSetTableTest::fileSourceTakesTheFileIdentity() {
    TableSession s;
    const QString path =
        s.WriteFile("table.Set", "PartNum         DRV-A\r\nXMLVersion      1.0\r\n"
                                 "ICNum           5A5A\r\nChipVersion     1\r\n"
                                 "ICCode          00\r\nReleaseVersion  0.2\r\n\r\n[ICOTP]\r\n");
    // This request has no load callback, so the file column has to be filled before the write.
    for (int i = 0; i < kRows; ++i)
        s.Grid().SetCell(kOtpColFile, i + 1, QString::asprintf("0x%02X", Value(i)));
    AdapterTableRequest request;
    request.source = kTransferFile;
    request.settingFilePath = path;
    request.fileLcmLines = {"LINE ONE", "LINE TWO", "LINE THREE", "a name longer than sixteen.Set"};
    request.lcmComboIndex = 1;
    const AdapterTableWrite write = s.Write(request);
    QVERIFY(IsGood(write.result));
    // Unlike a chip copy, a file source leaves the chosen display pair alone.
    QVERIFY(!write.lcmComboToDefault);
    QCOMPARE(s.Stored(2), uint8_t{0x5A});
    QCOMPARE(s.Stored(3), uint8_t{0x5A});
    QCOMPARE(s.Stored(9), uint8_t{0x0F}); // an IC code "00" is stored as F
    QCOMPARE(s.Stored(13), uint8_t{0x34});
    // A line longer than 16 characters is cut, so the next field is not overrun.
    QCOMPARE(s.emulator->SettingImage().mid(64, 16), QByteArray("a name longer th"));
    // A short line is padded with zero bytes. The explicit length 16 is needed, since QByteArray
    // would otherwise stop at the first zero of the literal.
    QCOMPARE(s.emulator->SettingImage().mid(16, 16), QByteArray("LINE ONE\0\0\0\0\0\0\0\0", 16));
    QCOMPARE(s.Stored(112 + 0x40), Value(0));

    // A hidden display memo sets the pair back to "Default"; the Production page's combo box counts
    // while the IC OTP page's tab is hidden.
    request.lcmMemoVisible = false;
    QVERIFY(IsGood(s.Write(request).result));
    QCOMPARE(s.Stored(13), uint8_t{0x12});
    request.otpTabVisible = false;
    request.lcmMemoVisible = true;
    request.mpLcmComboIndex = 1;
    QVERIFY(IsGood(s.Write(request).result));
    QCOMPARE(s.Stored(13), uint8_t{0x34});

    // An old-format file names no part number: the zero part number.
    request.settingFilePath = s.WriteFile("old.Set", "PartNum         KM4D21\r\nReleaseVersion  0.1\r\n");
    QVERIFY(IsGood(s.Write(request).result));
    QCOMPARE(s.Stored(2), uint8_t{0});
    QCOMPARE(s.Stored(3), uint8_t{0});
}

// The digit 0 is replaced in both places: byte 4 becomes 0x0A and the program's own model keeps
// "A" after the write.
void AdapterSetTableTest::chipVersionZeroBecomesA() {
    TableSession s;
    const QString path = s.WriteFile("v0.Set", "ICNum           4D21\r\nICCode          6\r\n");
    Chip().model.ModelChipVersions[0] = "0";
    AdapterTableRequest request;
    request.source = kTransferFile;
    request.settingFilePath = path;
    QVERIFY(IsGood(s.Write(request).result));
    QCOMPARE(s.Stored(4), uint8_t{0x0A});
    QCOMPARE(Chip().model.ModelChipVersions[0], QString("A"));
}

void AdapterSetTableTest::optionBytes_data() {
    QTest::addColumn<int>("closeReadProtect");
    QTest::addColumn<int>("enableI2c");
    QTest::addColumn<int>("eqcMode");
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("close read protect") << 1 << 0 << 0;
    QTest::newRow("I2C after burn") << 0 << 1 << 0;
    QTest::newRow("EQC mode 2") << 0 << 0 << 2;
    QTest::newRow("all, EQC mode 255") << 1 << 1 << 255;
}

// Bytes 11, 12 and 14 are the request's options, whatever the INI options of the program say; the
// bytes around them keep their meaning.
void AdapterSetTableTest::optionBytes() {
    QFETCH(int, closeReadProtect);
    QFETCH(int, enableI2c);
    QFETCH(int, eqcMode);
    TableSession s;
    // The program's options are made to differ from the request's in each row, for example EQC
    // mode 2 ^ 0x5A = 0x58. A byte taken from Config() would therefore fail.
    Config().CloseReadProtect = uint8_t(closeReadProtect ^ 1);
    Config().EnableI2cAfterBurn = uint8_t(enableI2c ^ 1);
    Config().EqcMode = uint8_t(eqcMode ^ 0x5A);
    AdapterTableRequest request = s.OtpRequest(Value);
    request.options = {uint8_t(closeReadProtect), uint8_t(enableI2c), uint8_t(eqcMode)};
    // Called directly, because TableSession::Write would overwrite the options under test.
    const AdapterTableWrite write = WriteAdapterSetTable(
        s.Grid(), request, {ChipProbeSettingsOf(Config(), Device(), Chip()), Chip().model.ModelChipVersions});
    QVERIFY(IsGood(write.result));
    QCOMPARE(s.Stored(10), uint8_t{0x70});
    QCOMPARE(int(s.Stored(11)), closeReadProtect);
    QCOMPARE(int(s.Stored(12)), enableI2c);
    QCOMPARE(s.Stored(13), uint8_t{0x12});
    QCOMPARE(int(s.Stored(14)), eqcMode);
    QCOMPARE(s.Stored(15), uint8_t{0});
}

// Bytes 4 to 8 are the versions given; a first version "0" is stored and kept as "A" in them alone.
void AdapterSetTableTest::versionBytesFromTheGivenVersions() {
    TableSession s;
    // Kept to show that the replacement of "0" reaches only the array passed in, not the chip
    // model.
    const std::array<QString, 5> model = Chip().model.ModelChipVersions;
    // Covers the first-entry "0", a single digit, two digits, a "00" outside the first place,
    // which stays 0, and an empty text, which is also stored as 0.
    std::array<QString, 5> versions{"0", "B", "1F", "00", ""};
    const QString path = s.WriteFile("v.Set", "ICNum           4D21\r\nICCode          6\r\n");
    AdapterTableRequest request;
    request.source = kTransferFile;
    request.settingFilePath = path;
    QVERIFY(IsGood(
        WriteAdapterSetTable(s.Grid(), request, {ChipProbeSettingsOf(Config(), Device(), Chip()), versions})
            .result));
    QCOMPARE(s.Stored(4), uint8_t{0x0A});
    QCOMPARE(s.Stored(5), uint8_t{0x0B});
    QCOMPARE(s.Stored(6), uint8_t{0x1F});
    QCOMPARE(s.Stored(7), uint8_t{0x00});
    QCOMPARE(s.Stored(8), uint8_t{0x00});
    QCOMPARE(versions[0], QString("A"));
    QCOMPARE(Chip().model.ModelChipVersions, model);
}

void AdapterSetTableTest::sharedLowByteAndWideValues() {
    TableSession s;
    // Two rows for byte 0x41: the later row wins the table byte, both enter the sum; 0x1FF is 0xFF.
    s.Grid().SetRowCount(std::max(s.Grid().RowCount(), kRows + 2));
    s.Grid().SetCell(kOtpColSpec, kRows + 1, "DEFAULT,8008_0041,1[7:0]h");
    // Index 1 is grid row 2, the table's regular row for byte 0x41.
    AdapterTableRequest request = s.OtpRequest([](int i) { return static_cast<uint8_t>(i == 1 ? 0x11 : 0); });
    // The original callback is copied first, so the replacement can run it and then change single
    // cells.
    auto fill = request.loadSourceColumn;
    request.loadSourceColumn = [&]() {
        (void)fill();
        s.Grid().SetCell(kOtpColOtp, kRows + 1, "0x22");
        s.Grid().SetCell(kOtpColOtp, 1, "0x1FF");
        // This text does not reach the result. The checksum is summed anew from the column's low
        // bytes: 0x11 + 0x22 + 0xFF = 0x132.
        return std::optional<QString>("0x0000");
    };
    const AdapterTableWrite write = s.Write(request);
    QVERIFY(IsGood(write.result));
    QCOMPARE(s.Stored(112 + 0x41), uint8_t{0x22});
    QCOMPARE(s.Stored(112 + 0x40), uint8_t{0xFF});
    QCOMPARE(write.checksum, ChecksumText(0x11 + 0x22 + 0xFF));
}

void AdapterSetTableTest::failedReadsWriteNothing_data() {
    QTest::addColumn<int>("failure");
    QTest::newRow("stored table read") << 0;
    QTest::newRow("part number read") << 1;
    QTest::newRow("chip version read") << 2;
    QTest::newRow("source column load") << 3;
    QTest::newRow("setting file missing") << 4;
}

// Breaks one input per row: the stored table, the part number, the version, the source column or
// the setting file. Each must end in the same message with no table write sent, and the grid
// column for the adapter must keep its old text.
void AdapterSetTableTest::failedReadsWriteNothing() {
    QFETCH(int, failure);
    TableSession s;
    AdapterTableRequest request = s.OtpRequest(Value);
    FaultMatch match;
    switch (failure) {
    case 0:
        match.family = CommandFamily::MemRead;
        s.emulator->Faults().FailWhere(match);
        break;
    case 1:
        match.family = CommandFamily::RegRead16;
        s.emulator->Faults().FailWhere(match);
        break;
    case 2:
        match.family = CommandFamily::RegRead8;
        s.emulator->Faults().FailWhere(match);
        break;
    case 3:
        // An empty optional is how the callback reports a failed load.
        request.loadSourceColumn = [] { return std::optional<QString>(); };
        break;
    default:
        request.source = kTransferFile;
        request.settingFilePath = s.home->File("missing.Set");
        break;
    }
    const QString column4 = s.Grid().Cell(kOtpColQuadrel, 1);
    const uint64_t mark = s.Mark();
    const AdapterTableWrite write = s.Write(request);
    QVERIFY(!IsGood(write.result));
    QCOMPARE(write.message, QString("Burn To Quadrel Fail!"));
    QVERIFY(!s.WroteToAdapter(mark));
    QCOMPARE(s.emulator->SettingImage(), s.seeded);
    QCOMPARE(s.Grid().Cell(kOtpColQuadrel, 1), column4);
}

void AdapterSetTableTest::writeTheAdapterDidNotKeepFails_data() {
    QTest::addColumn<int>("persona");
    QTest::newRow("full") << static_cast<int>(Persona::Full);
    QTest::newRow("lite") << static_cast<int>(Persona::Lite);
}

// An adapter that acknowledges the write and keeps its old table would burn chips on its own from that
// old table: the read-back finds it.
void AdapterSetTableTest::writeTheAdapterDidNotKeepFails() {
    QFETCH(int, persona);
    TableSession s(static_cast<Persona>(persona));
    const bool lite = persona == static_cast<int>(Persona::Lite);
    // The two adapters keep the table at different addresses, so the fault has to name the right
    // region or it would not hit the write.
    s.emulator->Faults().LyingWrite(LyingTarget::AdapterRegion,
                                    lite ? kLiteSettingImageAddress : kFullSettingImageAddress);
    const uint64_t mark = s.Mark();
    const AdapterTableWrite write = s.Write(s.OtpRequest(Value));
    QVERIFY(!IsGood(write.result));
    QCOMPARE(write.message, QString("Burn To Quadrel Fail!"));
    QCOMPARE(s.emulator->SettingImage(), s.seeded);
    // The write itself reports status 0, so only the comparison with the third command, the
    // read-back, can reveal the failure.
    const std::vector<CommandRecord> table = s.TableCommands(mark);
    QCOMPARE(table.size(), size_t{3});
    QCOMPARE(table[1].family, CommandFamily::MemWrite);
    QCOMPARE(table[1].status, uint8_t{0}); // acknowledged
    QCOMPARE(table[2].family, CommandFamily::MemRead);
}

// A text that is no number leaves the write as a ConversionError and not as a bad result, so a
// caller has to be ready to catch it. It must come before the table write and before the adapter's
// column is filled.
void AdapterSetTableTest::valueThatIsNoNumberWritesNothing() {
    TableSession s;
    AdapterTableRequest request = s.OtpRequest(Value);
    auto fill = request.loadSourceColumn;
    request.loadSourceColumn = [&]() {
        // The checksum is taken while the column is still valid. The load therefore succeeds and
        // the bad text in row 7 is met by the write itself.
        const auto cs = fill();
        s.Grid().SetCell(kOtpColOtp, 7, "0x1Z");
        return cs;
    };
    const uint64_t mark = s.Mark();
    QVERIFY_THROWS_EXCEPTION(ConversionError, s.Write(request));
    QVERIFY(!s.WroteToAdapter(mark));
    QVERIFY(s.Grid().Cell(kOtpColQuadrel, 1).isEmpty());
}

// The chip's identity goes into every chip the adapter then burns on its own: it is read twice, and a
// read that differs (one misread of the IC code, one read while the chip had no supply) or a chip that
// does not answer (version 0) writes nothing. Commands: 1 the stored table, 2..8 the first identity
// read (part number, version, then the IC code's OTP byte), 9..15 the second.
void AdapterSetTableTest::chipIdentityMustReadTheSameTwice_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("IC code misread at its first read") << 0;
    QTest::newRow("IC code misread at its second read") << 1;
    QTest::newRow("no supply while the first version is read") << 2;
    QTest::newRow("no supply from the first identity read on") << 3;
    QTest::newRow("no supply while the second part number is read") << 4;
}

void AdapterSetTableTest::chipIdentityMustReadTheSameTwice() {
    QFETCH(int, fault);
    TableSession s;
    FaultPlan& faults = s.emulator->Faults();
    switch (fault) {
    case 0:
        // Flips bit 0 of the byte at OTP address 0x01 on its first read only, so the two identity
        // reads disagree.
        faults.FlipNthOtpRead(0x01, 0x01, 1);
        break;
    case 1:
        faults.FlipNthOtpRead(0x01, 0x02, 2);
        break;
    case 2:
        // Two commands pass, then one runs without supply: command 3, the first version read.
        faults.SupplyDropAfter(2, 1);
        break;
    case 3:
        // Both identity reads now run without supply and can agree with each other, so the
        // comparison alone would accept them. The version 0 is what rejects the chip.
        faults.SupplyDropAfter(1, 1000);
        break;
    default:
        // Eight commands pass, so the drop hits command 9, which opens the second identity read.
        faults.SupplyDropAfter(8, 1);
        break;
    }
    const uint64_t mark = s.Mark();
    const AdapterTableWrite write = s.Write(s.OtpRequest(Value));
    // Without a fired fault the failure below would prove nothing about the double read.
    QVERIFY(!s.emulator->FaultsFired().empty());
    QVERIFY(!IsGood(write.result));
    QCOMPARE(write.message, QString("Burn To Quadrel Fail!"));
    QVERIFY(!s.WroteToAdapter(mark));
    QCOMPARE(s.emulator->SettingImage(), s.seeded);
}

void AdapterSetTableTest::versionToBytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::newRow("program version") << "3.01 " << 3 << 1;
    // Two digits after the point are used and the rest dropped: "12.345" gives 12 and 34.
    QTest::newRow("two digits") << "12.345" << 12 << 34;
    QTest::newRow("empty keeps") << "" << 0xEE << 0xEF;
}

void AdapterSetTableTest::versionToBytes() {
    QFETCH(QString, text);
    QFETCH(int, high);
    QFETCH(int, low);
    // Marker values, so the empty text can be seen to leave both bytes untouched.
    std::array<uint8_t, 2> bytes{0xEE, 0xEF};
    VersionToBytes(text, bytes);
    QCOMPARE(int(bytes[0]), high);
    QCOMPARE(int(bytes[1]), low);
    QVERIFY_THROWS_EXCEPTION(ConversionError, VersionToBytes("x.01", bytes));
}

void AdapterSetTableTest::lcmPairCodes() {
    QCOMPARE(LcmPairCode(0), uint8_t{0x12});
    QCOMPARE(LcmPairCode(1), uint8_t{0x34});
    // The name is cut to six characters and followed by four spaces, so "ABCDEFGH" gives "ABCDEF
    // " before the checksum. The second and fourth lines are the same.
    const auto lines = ChipCopyLcmLines("ABCDEFGH", "0x1234", "20260101");
    QCOMPARE(lines[0], QString("ABCDEF    0x1234"));
    QCOMPARE(lines[1], QString("20260101 PPP-FFF"));
    QCOMPARE(lines[2], QString("0x1234 PPPPP-FFF"));
    QCOMPARE(lines[3], QString("20260101 PPP-FFF"));
}

// Runs with a QCoreApplication only, so nothing here may create a widget. The moc file is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(AdapterSetTableTest)
#include "tst_adapter_set_table.moc"
