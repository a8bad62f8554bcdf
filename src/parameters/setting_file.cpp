/*
 * Saves and loads setting files: a header, the burn-table entries with a checksum under [ICOTP],
 * and the values of the tuning pages. A save checks that the chip's identity is complete, composes
 * the text from the grid and writes it whole. A load parses the file into a SettingFileImage,
 * compares its header with the chip, matches the entries to the burn table, checks the sum and
 * only then writes the chip. Both go through the grid's file column and share the
 * settingFileBurnable flag, which is cleared before that column changes and set again only at a
 * successful end.
 */
#include "parameters/setting_file.h"

#include "base/delimited_split.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "base/whole_file_write.h"
#include "chip/chip_probes.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "config/model_catalogue.h"
#include "definitions/definitions_state.h"
#include "definitions/string_grid_model.h"
#include "device/device_state.h"
#include "device/register_access.h"
#include "parameters/chip_buffer_merge.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"

#include <QDate>
#include <QStringList>

#include <optional>
#include <vector>

const FamilyPartNumbers& FamilyParts() {
    // In order: the part names accepted in old-format files, the part number replaced by another
    // for such files, the chip numbers that count as 0 when the file says 0, and the one that
    // counts as 0 in any case. The last two matter only in AP Buffer Mode.
    static const FamilyPartNumbers parts{
        {"KM4D20", "KM4D21"}, {{{0x4D20, 0x4D21}}}, {0x4D30, 0x4D31}, 0x4D00};
    return parts;
}

namespace {
QString HeaderLine(const char* key, const QString& value) {
    // The key is padded to 16 characters, so "PartNum" gets nine spaces and "ReleaseVersion" two.
    // A key of 16 characters or more would run into its value, since leftJustified adds no gap
    // then.
    return QString(key).leftJustified(16, ' ') + value;
}

QString Text(const char* format, int n) {
    // The format must hold exactly one int conversion. With %02d, 5 becomes "05" and 100 stays
    // "100", so keys grow to three digits from entry 100 on.
    return QString::asprintf(format, n);
}

double DecimalValue(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw ConversionError(text, NumberKind::Real);
    return value;
}

QString MotionText(const QString& text) {
    // An empty edit is saved as 0, so the key always has a value in the file.
    return text.isEmpty() ? QString("0") : text;
}
} // namespace

SettingFileIdentity SettingFileIdentityOf(const DeviceState& device, const ConfigState& config,
                                          const ChipState& chip, const DefinitionsState& definitions) {
    SettingFileIdentity identity;
    // Both sources of the identity are collected here; SettingFileHeaderOf picks one of them by
    // this flag.
    identity.apBufferMode = device.ApBufferMode != 0;
    identity.modelSignature = config.ModelSignature;
    identity.alias = definitions.ModelInfo.Alias;
    identity.icPartNumber = chip.model.IcPartNumber;
    identity.icChipVersionText = chip.model.IcChipVersionText;
    identity.icCodeText = chip.model.IcCodeText;
    return identity;
}

std::optional<SettingFileHeader> SettingFileHeaderOf(const SettingFileIdentity& identity) {
    SettingFileHeader header;
    if (identity.apBufferMode) {
        const QStringList items = SplitDelimited(identity.modelSignature, ',');
        // The signature needs at least four comma-separated items, and the third must not be empty
        // because its first character becomes the chip version. For example "X,4D21,B2,5" gives
        // part name X, part number 4D21, version B and IC code 5.
        if (items.size() < 4 || items[2].isEmpty())
            return std::nullopt;
        header.partNum = items[0];
        header.icNum = items[1];
        header.chipVersion = items[2].left(1);
        header.icCode = items[3];
        return header;
    }
    header.partNum = identity.alias;
    // A part number that was never read becomes an empty text, which the test below refuses.
    header.icNum = identity.icPartNumber ? PartNumberText(*identity.icPartNumber) : QString();
    header.chipVersion = identity.icChipVersionText;
    header.icCode = identity.icCodeText;
    if (header.icNum.isEmpty() || header.chipVersion.isEmpty() || header.icCode.isEmpty())
        return std::nullopt;
    // Version and code are hexadecimal digits without a prefix. "A" gives 10 and passes; "0" and a
    // text that is no hexadecimal number both give 0, and no header is made.
    if (StrToIntDef("0x" + header.chipVersion, 0) == 0 || StrToIntDef("0x" + header.icCode, 0) == 0)
        return std::nullopt;
    return header;
}

SettingFileStamp CurrentSettingFileStamp() {
    // The date is today's, but __DATE__ and __TIME__ are fixed when this source is compiled, so
    // the version text stays the same for one build.
    return {QDate::currentDate().toString("yyyyMMdd"), QString("3.01 ") + __DATE__ + " " + __TIME__};
}

QByteArray ComposeSettingFile(StringGridModel& grid, int sourceColumn, const SettingFileHeader& header,
                              const SettingFileStamp& stamp, const SettingPageValues& pages, uint16_t& sum) {
    // Besides building the text, this copies the source column into the file column and returns
    // the sum, so the grid afterwards shows what the file holds.
    QStringList lines;
    lines << HeaderLine("PartNum", header.partNum) << HeaderLine("XMLVersion", "1.0")
          << HeaderLine("ICNum", header.icNum) << HeaderLine("ChipVersion", header.chipVersion)
          << HeaderLine("ICCode", header.icCode) << HeaderLine("ReleaseVersion", "0.2")
          << HeaderLine("ReleaseDate", stamp.releaseDate) << HeaderLine("APReversion", stamp.programVersion);
    lines << QString() << "[ICOTP]";
    sum = 0;
    // Entry n stands in grid row n + 1, as row 0 holds no entry. The loop ends at the entry limit
    // or at the last row, whichever comes first.
    for (int n = 0; n < kMaxSettingEntries && n + 1 < grid.RowCount(); ++n) {
        const int row = n + 1;
        const QString spec = grid.Cell(kOtpColSpec, row);
        // The first row without a spec ends the list: rows after such a gap are neither saved nor
        // added to the sum.
        if (spec.trimmed().isEmpty())
            break;
        const QString data = grid.Cell(sourceColumn, row);
        grid.SetCell(kOtpColFile, row, data);
        lines << Text("ADDRESS%02d=", n) + spec << Text("DATA%02d=", n) + data;
        // The sum wraps at 16 bits: 0xFFF0 plus 0x20 gives 0x0010. A cell that is no number throws
        // here, after the rows up to this one were already copied into the file column.
        sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(StrToInt(grid.Cell(kOtpColFile, row))));
    }
    lines << QString::asprintf("CS=0x%04X", sum);

    lines << QString() << "[SPEEDCURVE]";
    lines << Text("MOTOR_SPEED_MODE=%d", pages.motorSpeedMode)
          << Text("MOTOR_POLE_NUMBER=%d", pages.motorPoleNumber);
    for (int p = 0; p < 5; ++p) {
        // A point that is not shown gets no keys at all, neither speed nor duty.
        if (!pages.pointShown[static_cast<size_t>(p)])
            continue;
        const SpeedPointTexts& point = pages.points[static_cast<size_t>(p)];
        lines << Text("SET_SPEED%d_RPM=", p + 1) + point.rpm << Text("SET_SPEED%d_DUTY=", p + 1) + point.duty;
    }
    lines << "LD=" + pages.ld << "LD_OFF=" + pages.ldOff << "HD=" + pages.hd;
    lines << Text("LD_MOD=%d", pages.ldMod) << Text("HD_MOD=%d", pages.hdMod)
          << Text("LDOFF_MOD=%d", pages.ldOffMod);
    // An empty optional leaves its key out, and the loader reads a missing key back as no value
    // rather than as 0.
    if (pages.zeroDutyMod)
        lines << Text("ZERO_DUTY_MOD=%d", *pages.zeroDutyMod);
    if (pages.fullDutyMod)
        lines << Text("FULL_DUTY_MOD=%d", *pages.fullDutyMod);
    // The text goes through a number, so "2.5" is saved as 2.50, and a text that is no number
    // stops the save before a file is written.
    if (pages.zeroDutyOutputValue)
        lines << CFormat("ZERO_DUTY_OUTPUT_VALUE=%0.2f", DecimalValue(*pages.zeroDutyOutputValue));

    lines << QString() << "[PWMWAVE]"
          << "WAVEFORM_RATIO=" + pages.waveformRatio;
    lines << QString() << "[MOTION]";
    lines << "SET_MAX_SPEED=" + MotionText(pages.motion[0])
          << "SET_MAX_LEAD_ANGLE=" + MotionText(pages.motion[1])
          << "SET_MIN_SPEED=" + MotionText(pages.motion[2])
          << "SET_MIN_LEAD_ANGLE=" + MotionText(pages.motion[3]);
    lines << Text("SIGNED_EQMONITOR_VALUE=%d", pages.eqSigned ? 1 : 0);
    // Lines are parted by CR LF, with none after the last. The bytes are Latin-1, so a character
    // outside that set does not survive the save.
    return lines.join("\r\n").toLatin1();
}

SettingFileSave SaveSettingFile(const QString& path, StringGridModel& grid, int sourceColumn,
                                const SettingPageValues& pages, const SettingFileIdentity& identity,
                                uint8_t& settingFileBurnable) {
    SettingFileSave save;
    const std::optional<SettingFileHeader> header = SettingFileHeaderOf(identity);
    // Without a complete identity nothing is touched: the grid and the burnable flag keep what an
    // earlier load or save left there.
    if (!header)
        return save;
    // Column 1 is rewritten row by row: until the file stands, it is nothing a burn may take.
    settingFileBurnable = 0;
    uint16_t sum = 0;
    const QByteArray bytes =
        ComposeSettingFile(grid, sourceColumn, *header, CurrentSettingFileStamp(), pages, sum);
    // The checksum is filled in before the write, so the caller has it even when the file could
    // not be written.
    save.checksum = ChecksumText(sum);
    save.result = WriteWholeFile(path, bytes);
    if (IsGood(save.result))
        settingFileBurnable = 1;
    return save;
}

namespace {
// One entry of the register entry table: its field, its value and whether its ADDRESS named a
// burn-table row with a DATA value (only those reach the chip).
struct SettingEntry {
    REG_STRU field;
    uint16_t value = 0;
    bool matched = false;
};

// A text that is no number does not throw here. It is kept with its line and without a value, so
// that a file can be read to its end and the fault told later by FirstSettingFileError or by Take.
SettingNumber NumberAt(const SettingText& text, const char* section, const QString& key) {
    SettingNumber number;
    number.text = text.Value(section, key);
    number.line = text.Line(section, key);
    try {
        number.value = StrToInt(number.text);
    } catch (const ConversionError&) {
        number.value.reset();
    }
    return number;
}

// The value a load takes: the one read, or the conversion error of its text.
int32_t Take(const SettingNumber& number) {
    // Without a value the conversion is simply run again on the same text, to throw the error that
    // NumberAt held back.
    return number.value ? *number.value : StrToInt(number.text);
}

SettingFileError NumberError(const SettingFileImage& image, const SettingNumber& number) {
    // The ConversionError is built only for its wording and is not thrown.
    const OutsideFileRead refusal =
        ContentRefusal(image.path, ConversionError(number.text).what(), number.line);
    return SettingFileError{SettingFileErrorKind::NotANumber, image.path, number.line, refusal.message};
}

// What the identity check found: 0 when the file fits the chip, else the result with what does not fit
// and the line of the header key that says it (0 when the key is not there).
struct IdentityCheck {
    uint8_t result = kSetLoaded;
    QString what;
    int line = 0;
};

IdentityCheck Mismatch(const QString& what, int line, uint8_t result = kSetChipMismatch) {
    return IdentityCheck{result, what, line};
}

QString PartText(std::optional<uint16_t> part) {
    return part ? PartNumberText(*part) : QString("none");
}

// A read of the chip's identity whose command kept failing: nothing is known of the chip, so the file is
// neither taken nor refused as made for another one.
IdentityCheck UnreadIdentity(const char* field) {
    // The line is 0 as no line of the file is to blame. The result code also tells
    // WriteSettingFile to pass the reason on without naming the file.
    return Mismatch(QString("Reading the chip's %1 failed: nothing was loaded. Check the chip in its socket "
                            "and the adapter, then load the file again.")
                        .arg(field),
                    0, kSetWriteRegisterFail);
}

// A field of the chip's identity read for the check. A read that does not give what the file wants is read
// again until two reads in a row agree (at most four reads), as a read can come back wrong with a good
// status; nothing when a read failed or no two agreed. The AP Buffer's identity is the grid's: one read.
template <typename T>
std::optional<T> IdentityField(T (*read)(const ChipProbeSettings&), const ChipProbeSettings& probes,
                               std::optional<T> wanted, T failed) {
    T value = read(probes);
    // An empty wanted value equals no read, so the value must then be confirmed by a second one.
    if (probes.apBufferMode == 1 || value == wanted)
        return value;
    // Reads of 5, 7, 7 give 7; reads of 5, 7, 5, 7 give nothing, as no two neighbours agree. A
    // read that gives the failed marker ends the loop at once, without a value.
    for (int reads = 1; reads < 4 && value != failed; ++reads) {
        const T again = read(probes);
        if (again == value)
            return value;
        value = again;
    }
    return std::nullopt;
}

// The identity checks.
IdentityCheck CheckIdentity(const SettingFileImage& image, const SettingFileLoadSettings& settings,
                            const ChipProbeSettings& probes) {
    // Part number, IC code and chip version are checked in this order, and the first that does not
    // fit ends the check with its reason.
    const SettingFileHeaderText& file = image.header;
    const auto line = [&image](const char* key) { return image.text.Line("", key); };
    const QString& release = file.releaseVersion;
    // An old-format file without an ICNum has no number to compare with yet, so the chip's part
    // number then needs two reads that agree. 0xFFFF is the marker of a failed read.
    const std::optional<uint16_t> partRead = IdentityField<uint16_t>(
        ReadPartNumber, probes,
        release == "0.1" && file.icNum.isEmpty() ? std::nullopt : PartNumberOfText(file.icNum), 0xFFFF);
    // In AP Buffer Mode 0xFFFF is taken as a value like any other, since it comes from the grid
    // and not from a chip access.
    if (!partRead || (*partRead == 0xFFFF && probes.apBufferMode != 1))
        return UnreadIdentity("part number");
    uint16_t chipPart = *partRead;
    // Nothing for a text the chip's number is never written as: it fits no chip.
    std::optional<uint16_t> filePart = PartNumberOfText(file.icNum);
    const FamilyPartNumbers& family = FamilyParts();
    if (file.icNum.isEmpty() && release == "0.1") {
        const QString& partNum = file.partNum;
        bool listed = false;
        for (const char* name : family.oldFormatNames)
            listed = listed || partNum.trimmed() == name;
        // The name is compared trimmed, but its untrimmed length must be 6, because the digits are
        // cut out at a fixed place below. A listed name with a space in front is therefore
        // refused.
        if (partNum.size() != 6 || !listed) {
            return Mismatch(
                QString("its old-format part name \"%1\" is none this program reads.").arg(partNum),
                line("PartNum"), kSetNotSupported);
        }
        filePart = PartNumberOfText(partNum.mid(2, 4));
        // "KM4D20" gives 0x4D20, which is replaced by 0x4D21, so such a file fits a chip that
        // reports 0x4D21.
        for (const auto& [from, to] : family.oldFormatSubstitutions) {
            if (filePart == from)
                filePart = to;
        }
        if (filePart != chipPart) {
            return Mismatch(
                QString(
                    "it was made for part number %1 (old-format part name %2), the chip is part number %3.")
                    .arg(PartText(filePart), partNum, PartNumberText(chipPart)),
                line("PartNum"));
        }
    }
    if (probes.apBufferMode) {
        // 0x4D30 and 0x4D31 count as 0 only towards a file that says 0; a file that says 4D30
        // still has to find 0x4D30 itself.
        if (filePart == 0) {
            for (const uint16_t part : family.zeroWhenFileIsZero) {
                if (chipPart == part)
                    chipPart = 0;
            }
        }
        // This number becomes 0 whatever the file says, so in this mode it fits only a file whose
        // part number is 0.
        if (chipPart == family.alwaysZero)
            chipPart = 0;
    }
    // An empty filePart equals no chip number, so an unreadable part number ends up here as well.
    // The reasons below go from the most basic fault to the plain difference.
    if (filePart != chipPart) {
        // A file without a part number and without a checksum is no setting file at all.
        if (file.icNum.isEmpty() && image.checksum.text.isEmpty())
            return Mismatch("no checksum (CS) in [ICOTP]: not a setting file.", 0);
        if (file.icNum.isEmpty())
            return Mismatch("no part number in its header.", 0);
        if (!filePart) {
            return Mismatch(
                QString("its part number \"%1\" is no four-digit hexadecimal number.").arg(file.icNum),
                line("ICNum"));
        }
        return Mismatch(QString("it was made for part number %1, the chip is part number %2.")
                            .arg(PartText(filePart), PartNumberText(chipPart)),
                        line("ICNum"));
    }
    // The file's code is read as hexadecimal and cut to its low byte. A text that does not parse
    // becomes 255, the same value that marks a failed read.
    const std::optional<uint8_t> codeRead =
        IdentityField<uint8_t>(ReadIcCode, probes, uint8_t(StrToIntDef("0x" + file.icCode, 255) & 0xFF), 255);
    if (!codeRead || (*codeRead == 255 && probes.apBufferMode != 1))
        return UnreadIdentity("IC code");
    // The codes are compared as text: a chip code of 10 is written "A", so "0A" or "a" in the file
    // does not match.
    const QString chipCode = QString::asprintf("%X", *codeRead);
    if (chipCode != file.icCode) {
        // A file of release 0.1 is accepted with a different IC code, and its chip version is then
        // not looked at. When the codes agree, the version check below applies to it too.
        if (release == "0.1")
            return IdentityCheck{};
        return Mismatch(QString("it was made for IC code %1, the chip's IC code is %2.")
                            .arg(file.icCode.isEmpty() ? QString("none") : file.icCode, chipCode),
                        line("ICCode"));
    }
    const QString& fileVersion = file.chipVersion;
    const std::array<QString, 5>& accepted = settings.chipVersions;
    QStringList versions;
    for (size_t i = 0; i < accepted.size(); ++i) {
        // "00" marks the end of the model's list; entries after it are not compared.
        if (accepted[i] == "00")
            break;
        LogLine(QString("Set Chip Ver=%1, Group[%2]=%3").arg(fileVersion, QString::number(i), accepted[i]));
        if (fileVersion == accepted[i])
            return IdentityCheck{};
        versions << accepted[i];
    }
    return Mismatch(QString("its chip version %1 is none of the model's chip versions (%2).")
                        .arg(fileVersion.isEmpty() ? QString("none") : fileVersion,
                             versions.isEmpty() ? QString("none") : versions.join(", ")),
                    line("ChipVersion"));
}

std::optional<int> OptionalInt(const SettingText& text, const char* section, const char* key) {
    // A missing key and an empty value both give nothing. Only a text that is there and is no
    // number throws.
    const QString value = text.Value(section, key);
    if (value.isEmpty())
        return std::nullopt;
    return StrToInt(value);
}

std::optional<QString> OptionalText(const SettingText& text, const char* section, const char* key) {
    const QString value = text.Value(section, key);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// The file's copy of the image on a burn table, with the entry table a load writes.
struct FileCopy {
    ParameterImage image;
    std::vector<SettingEntry> entries;
    uint16_t sum = 0; // of the matched entries' values
    int rowless = 0;  // entries whose ADDRESS names no row of the table
    int firstRowlessLine = 0;
};

// Each entry's ADDRESS is looked for among the table's specs from the row matched last on; the row
// takes its DATA (text as stored, its low byte the data byte) when there is one. Throws the conversion
// error at an ADDRESS that is no register spec or a matched DATA that is no number.
FileCopy MatchFileEntries(const SettingFileImage& file, const ParameterImage& table) {
    FileCopy copy;
    // The matching works on a copy, so the caller's table keeps its values.
    copy.image = table;
    // The rows before and after the gap are searched as one list. The pointers lead into the
    // copy's own lists, so no row may be added or removed while they are in use.
    std::vector<ImageRow*> rows;
    for (auto* list : {&copy.image.rows, &copy.image.rowsAfterGap}) {
        for (ImageRow& row : *list)
            rows.push_back(&row);
    }
    size_t last = 0;
    for (const SettingFileEntry& fileEntry : file.entries) {
        SettingEntry entry;
        entry.field = ParseRegisterSpec(fileEntry.address);
        bool rowFound = false;
        // The search starts at the last matched row itself, not after it. A repeated ADDRESS
        // therefore hits the same row again, replaces its text and is summed a second time, while
        // an ADDRESS that stands higher in the table than the last match finds no row.
        for (size_t i = last; i < rows.size(); ++i) {
            if (rows[i]->spec != fileEntry.address)
                continue;
            rowFound = true;
            // A row found without DATA stays unmatched: it keeps the table's text, adds nothing to
            // the sum and does not count as rowless.
            if (!fileEntry.data.text.isEmpty()) {
                // The sum takes 16 bits, the row only the low byte: a DATA of 0x123 adds 0x123 to
                // the sum and leaves 0x23 as the data byte.
                entry.value = static_cast<uint16_t>(Take(fileEntry.data));
                rows[i]->text = fileEntry.data.text;
                rows[i]->value = static_cast<uint8_t>(entry.value & 0xFF);
                entry.matched = true;
                copy.sum = static_cast<uint16_t>(copy.sum + entry.value);
                last = i;
            }
            break;
        }
        // The counter goes up for each rowless entry, but the line is kept only for the first,
        // when the counter was still 0.
        if (!rowFound && copy.rowless++ == 0)
            copy.firstRowlessLine = fileEntry.addressLine;
        copy.entries.push_back(entry);
    }
    return copy;
}

// Why a file's CS does not hold: the two sums, and the entries a burn table of another model leaves out.
QString ChecksumReason(const SettingFileImage& image, const FileCopy& copy) {
    QString what = QString("its CS is %1, but its DATA values sum to %2")
                       .arg(image.checksum.text.trimmed(), ChecksumText(copy.sum));
    // Rowless entries are named because their values are missing from the sum, which by itself can
    // make a CS differ.
    if (copy.rowless > 0) {
        what += QString("; %1 of its ADDRESS entries (the first on line %2) name no row of the model's "
                        "burn table and are not counted")
                    .arg(copy.rowless)
                    .arg(copy.firstRowlessLine);
    }
    return ContentRefusal(image.path, what + ".", image.checksum.line).message;
}

// Writes the matched entries into the chip in table order; false when an access failed.
bool WriteEntries(const DeviceState& device, const std::vector<SettingEntry>& entries) {
    // With this adapter all matched bytes are put into the 256-byte buffer image and written in
    // one merge, so bytes without a matched entry are left as the merge supplies them.
    if (device.AdapterKind == 1) {
        const Success merged =
            ReadMergeWriteChipBuffer(device, [&](std::span<uint8_t, 256> image, OutsideWindowWrites&) {
                for (const SettingEntry& entry : entries) {
                    // The mask keeps the index inside the 256 bytes: address 0x1A5 goes to 0xA5.
                    // If two entries share a byte, the later one stands.
                    if (entry.matched)
                        image[entry.field.address & 0xFF] = static_cast<uint8_t>(entry.value & 0xFF);
                }
            });
        return IsGood(merged);
    }
    for (const SettingEntry& entry : entries) {
        if (!entry.matched)
            continue;
        // Other adapters get one register at a time with the full 16-bit value. The first failure
        // stops the loop, and the registers written before it keep their new values.
        if (!IsGood(WriteRegisterValue(entry.field, entry.value)))
            return false;
    }
    return true;
}
} // namespace

SettingFileRead ReadSettingFile(const QString& path) {
    SettingFileRead read;
    OutsideFileRead refusal;
    SettingText text = SettingText::Read(path, &refusal);
    // A refused file gives an error and no image, so a caller must look at the error before it
    // uses the image.
    if (!refusal.ok()) {
        read.error = SettingFileError{SettingFileErrorKind::Refused, path, refusal.line, refusal.message,
                                      refusal.refusal};
        return read;
    }
    SettingFileImage image;
    image.path = path;
    image.header = {text.Value("", "PartNum"),        text.Value("", "ICNum"),
                    text.Value("", "ChipVersion"),    text.Value("", "ICCode"),
                    text.Value("", "ReleaseVersion"), text.Value("", "ReleaseDate")};
    // The entries must be numbered without a gap from 00: with ADDRESS00 and ADDRESS02 in the
    // file, only the first is read.
    for (int n = 0; n < kMaxSettingEntries; ++n) {
        const QString addressKey = Text("ADDRESS%02d", n);
        SettingFileEntry entry;
        entry.address = text.Value("ICOTP", addressKey);
        if (entry.address.isEmpty())
            break;
        entry.addressLine = text.Line("ICOTP", addressKey);
        entry.data = NumberAt(text, "ICOTP", Text("DATA%02d", n));
        image.entries.push_back(std::move(entry));
    }
    // This is the key one past the last entry allowed. It is only noted here;
    // FirstSettingFileError and WriteSettingFile refuse the file for it.
    const QString extraKey = Text("ADDRESS%02d", kMaxSettingEntries);
    if (!text.Value("ICOTP", extraKey).isEmpty())
        image.extraEntryLine = text.Line("ICOTP", extraKey);
    image.checksum = NumberAt(text, "ICOTP", "CS");
    // The text is moved last, as the lookups above still read from it. The image keeps it for the
    // page values and the line numbers.
    image.text = std::move(text);
    read.image = std::move(image);
    return read;
}

std::optional<SettingFileError> FirstSettingFileError(const SettingFileImage& image) {
    // The checks run in a fixed order, not in the order of the lines: too many entries, then CS,
    // then the DATA values. No chip is needed for them.
    if (image.extraEntryLine > 0) {
        const QString what = QString("more than %1 ADDRESS entries.").arg(kMaxSettingEntries);
        return SettingFileError{SettingFileErrorKind::TooManyEntries, image.path, image.extraEntryLine,
                                ContentRefusal(image.path, what, image.extraEntryLine).message};
    }
    if (!image.checksum.value)
        return NumberError(image, image.checksum);
    for (const SettingFileEntry& entry : image.entries) {
        // Empty DATA passes, since MatchFileEntries leaves such an entry out.
        if (!entry.data.text.isEmpty() && !entry.data.value)
            return NumberError(image, entry.data);
    }
    return std::nullopt;
}

ParameterImage SettingFileCopy(const SettingFileImage& image, const ParameterImage& table) {
    // Only the matched image is handed back; the file's CS is not compared here. An ADDRESS or a
    // matched DATA that cannot be converted throws.
    return MatchFileEntries(image, table).image;
}

LoadedSpeedCurve ReadSpeedCurve(const SettingFileImage& image) {
    const SettingText& text = image.text;
    const auto value = [&text](const QString& key) { return text.Value("SPEEDCURVE", key); };
    LoadedSpeedCurve speed;
    // Mode and pole number are required: a text that is no number throws.
    speed.motorSpeedMode = StrToInt(value("MOTOR_SPEED_MODE").trimmed());
    speed.motorPoleNumber = StrToInt(value("MOTOR_POLE_NUMBER").trimmed());
    // The first two points are taken as they stand, even when their texts are empty; the caller
    // gets no sign of a missing one.
    for (int p = 0; p < 2; ++p) {
        speed.firstPoints[static_cast<size_t>(p)] = {value(Text("SET_SPEED%d_RPM", p + 1)).trimmed(),
                                                     value(Text("SET_SPEED%d_DUTY", p + 1)).trimmed()};
    }
    // A point is taken only after the one before it was.
    for (int p = 2; p < 5; ++p) {
        const QString rpm = value(Text("SET_SPEED%d_RPM", p + 1));
        // With speeds of 1200, 0 and 3000 for points 3 to 5, only point 3 is taken: the 0 ends the
        // loop and point 5 is not looked at.
        if (rpm.isEmpty() || StrToInt(rpm) <= 0)
            break;
        speed.morePoints[static_cast<size_t>(p - 2)] =
            SpeedPointTexts{rpm.trimmed(), value(Text("SET_SPEED%d_DUTY", p + 1)).trimmed()};
    }
    speed.ld = OptionalText(text, "SPEEDCURVE", "LD");
    speed.ldOff = OptionalText(text, "SPEEDCURVE", "LD_OFF");
    speed.hd = OptionalText(text, "SPEEDCURVE", "HD");
    // The order of these keys fixes the meaning of each place in mods: index 0 is LD_MOD, index 2
    // LDOFF_MOD and index 4 FULL_DUTY_MOD. Whoever applies them relies on it.
    const std::array<const char*, 5> modKeys{"LD_MOD", "HD_MOD", "LDOFF_MOD", "ZERO_DUTY_MOD",
                                             "FULL_DUTY_MOD"};
    for (size_t i = 0; i < modKeys.size(); ++i)
        speed.mods[i] = OptionalInt(text, "SPEEDCURVE", modKeys[i]);
    speed.zeroDutyOutputValue = OptionalText(text, "SPEEDCURVE", "ZERO_DUTY_OUTPUT_VALUE");
    return speed;
}

LoadedMotion ReadMotion(const SettingFileImage& image) {
    const SettingText& text = image.text;
    LoadedMotion motion;
    motion.waveformRatio = text.Value("PWMWAVE", "WAVEFORM_RATIO");
    const std::array<const char*, 4> keys{"SET_MAX_SPEED", "SET_MAX_LEAD_ANGLE", "SET_MIN_SPEED",
                                          "SET_MIN_LEAD_ANGLE"};
    // The four motion values stay text, and a missing key gives an empty one. Only the flag below
    // is converted here, so only it can throw.
    for (size_t i = 0; i < keys.size(); ++i)
        motion.motion[i] = text.Value("MOTION", keys[i]);
    motion.eqSigned = StrToInt(text.Value("MOTION", "SIGNED_EQMONITOR_VALUE")) != 0;
    return motion;
}

SettingFileLoadSettings SettingFileLoadSettingsOf(const ConfigState& config, const ChipState& chip) {
    return SettingFileLoadSettings{config.ProductionMode != 0, chip.model.ModelChipVersions};
}

SettingFileLoad WriteSettingFile(const SettingFileImage& image, StringGridModel& grid,
                                 const SettingFileLoadSettings& settings, const SettingFileLoadState& state) {
    SettingFileLoad load;
    // Cleared before the first check, so every return or exception on the way leaves the file
    // column marked as nothing to burn.
    state.settingFileBurnable = 0;
    const bool production = settings.productionMode;
    // The chip is compared before the grid is touched, so a file for another chip leaves the file
    // column as it was.
    const IdentityCheck identity = CheckIdentity(image, settings, state.probes);
    load.result = identity.result;
    if (identity.result != kSetLoaded) {
        // A read that failed is no fault of the file.
        load.reason = identity.result == kSetWriteRegisterFail
                          ? identity.what
                          : ContentRefusal(image.path, identity.what, identity.line).message;
        return load;
    }
    // The entry table holds 255 entries; a longer list is no file this program wrote.
    if (image.extraEntryLine > 0) {
        load.result = kSetNotSupported;
        load.reason =
            ContentRefusal(image.path, QString("more than %1 ADDRESS entries.").arg(kMaxSettingEntries),
                           image.extraEntryLine)
                .message;
        return load;
    }

    // The new image replaces the old one whole: no row of an earlier file survives into it. A value
    // that is no number is refused before column 1 changes.
    const FileCopy copy = MatchFileEntries(image, ParameterImage::FromGridColumn(grid, kOtpColSpec));
    EmptyColumn(grid, kOtpColFile);
    copy.image.ToGridColumn(grid, kOtpColFile);
    const std::vector<SettingEntry>& entries = copy.entries;
    const uint16_t sum = copy.sum;
    load.checksum = ChecksumText(sum);
    LogLine(load.checksum);
    // The CS is compared at full width with the 16-bit sum, so a CS above 0xFFFF cannot fit. On a
    // mismatch the file column already shows the new image, but it stays unburnable; the motion
    // values are handed out, the speed curve is not.
    if (Take(image.checksum) != sum) {
        load.result = kSetChecksumFail;
        load.reason = ChecksumReason(image, copy);
        load.pwmMotion = ReadMotion(image);
        return load;
    }
    // In production mode the load ends here: the image is ready to burn, no register is written
    // and no page values are returned.
    if (production) {
        state.settingFileBurnable = 1;
        return load;
    }
    // Every value the pages take is read before the first register write, so that a value that is no
    // number ends the load with the chip untouched.
    LoadedSpeedCurve speed = ReadSpeedCurve(image);
    load.pwmMotion = ReadMotion(image);
    // After a failed write the chip may hold part of the new values, so the image stays unburnable
    // even though its checksum was right.
    if (!WriteEntries(state.device, entries)) {
        load.result = kSetWriteRegisterFail;
        load.reason = ContentRefusal(image.path, "its image was not written whole into the chip.").message;
        return load;
    }
    // The speed curve is handed over only once the chip has taken the image, unlike the motion
    // values, which are already in the result when the write fails.
    load.speed = speed;
    state.settingFileBurnable = 1;
    return load;
}

SettingFileLoad LoadSettingFile(const QString& path, StringGridModel& grid, const StringGridModel& icInfoGrid,
                                const SettingFileLoadSettings& settings, const SettingFileLoadState& state) {
    // Cleared here as well, because the returns and the exception below leave before
    // WriteSettingFile would do it.
    state.settingFileBurnable = 0;
    // Outside production mode an empty cell in column 1, row 2 of the IC information grid ends the
    // load before the file is opened, and the result keeps its default values.
    if (icInfoGrid.Cell(1, 2).isEmpty() && !settings.productionMode)
        return SettingFileLoad{};
    // What is no regular file, or larger than a setting file can be, is refused with a message that
    // names it before anything is read or changed.
    const SettingFileRead read = ReadSettingFile(path);
    if (read.error) {
        LogLine("Load Setting File: " + read.error->message);
        // The refusal is put together again from the stored error so that ThrowIfRefused can raise
        // it. The message is logged first, since nothing after the throw runs.
        OutsideFileRead refusal;
        refusal.refusal = read.error->refusal;
        refusal.message = read.error->message;
        refusal.line = read.error->line;
        ThrowIfRefused(refusal);
    }
    return WriteSettingFile(*read.image, grid, settings, state);
}

bool LowDutyPairValid(const QString& ld, const QString& ldOff, int curveMethod, int lowDutyMode,
                      int lowDutyOffMode) {
    const int32_t low = StrToInt(ld);
    const int32_t off = StrToInt(ldOff);
    // With curve method 0 the low duty must be at least 3 above the off duty: 10 and 7 pass, 10
    // and 8 do not, unless both modes are 1. With other methods equal values are enough. A text
    // that is no number throws.
    if (curveMethod == 0)
        return low >= off + 3 || (lowDutyMode == 1 && lowDutyOffMode == 1);
    return low >= off;
}

QString SettingLoadFailureText(uint8_t result, const QString& reason) {
    const QString text = SettingLoadResultText(result);
    // The reason goes on a line of its own below the general text; an empty reason adds no blank
    // line.
    return reason.isEmpty() ? text : text + "\n" + reason;
}

QString SettingLoadResultText(uint8_t result) {
    // MessageText gets a key and the English wording for each code. A successful load and any code
    // not listed give an empty text, so a caller can tell that there is nothing to show.
    switch (result) {
    case kSetChecksumFail:
        return MessageText("load_set_checksum_fail",
                           "Checksum Is Not Correct! Setting File Is Not Reliable.");
    case kSetWriteRegisterFail:
        return MessageText("load_set_wr_reg_fail", "Access Register Abnormal!");
    case kSetIcInfoNotRead:
        return MessageText("load_set_ic_info_fail", "Press [Read IC Info] For More Data, Please.");
    case kSetChipMismatch:
        return MessageText("load_set_chip_incorrect", "IC ID Is Mismatched.");
    case kSetNotSupported:
        return MessageText("load_set_rev_not_support", "Setting File Not Supported.");
    case kSetCurveNotCorrect:
        return MessageText("load_set_file_curve_parameter_ng", "Setting File Speed Curve Not Correct!");
    default:
        return QString();
    }
}
