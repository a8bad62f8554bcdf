#include "parameters/adapter_set_table.h"

#include "base/program_log.h"
#include "base/stopwatch.h"
#include "base/text_utils.h"
#include "base/uninterruptible_operation.h"
#include "chip/chip_probes.h"
#include "chip/otp_access.h"
#include "config/config_state.h"
#include "config/model_catalogue.h"
#include "definitions/element_records.h"
#include "definitions/string_grid_model.h"
#include "device/device_state.h"
#include "device/register_access.h"
#include "device/vendor_commands.h"
#include "parameters/ic_info.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameter_image.h"
#include "parameters/setting_text.h"

#include <algorithm>
#include <vector>

void VersionToBytes(const QString& version, std::span<uint8_t, 2> bytes) {
    if (version.isEmpty())
        return;
    const qsizetype point = version.indexOf('.');
    const QString major = point < 0 ? version : version.left(point);
    const QString minor = point < 0 ? QString() : version.mid(point + 1, 2);
    const int32_t high = StrToInt(major.trimmed());
    const int32_t low = StrToInt(minor.trimmed());
    bytes[0] = static_cast<uint8_t>(high);
    bytes[1] = static_cast<uint8_t>(low);
}

uint8_t LcmPairCode(int itemIndex) {
    const int x = 2 * itemIndex + 2;
    return static_cast<uint8_t>((x * 17 + 240) % 256);
}

std::array<QString, 4> ChipCopyLcmLines(const QString& partName, const QString& checksum,
                                        const QString& date) {
    return {partName.left(6) + " " + "   " + checksum, date + " PPP-FFF", checksum + " PPPPP-FFF",
            date + " PPP-FFF"};
}

namespace {
struct TableIdentity {
    uint16_t partNumber = 0;
    QString chipVersion;
    QString icCode;
    bool operator==(const TableIdentity&) const = default;
};

// The identity from the setting file's header; none when the file cannot be read.
std::optional<TableIdentity> FileIdentity(const QString& path, const QString& firstChipVersion) {
    OutsideFileRead refusal;
    const SettingText text = SettingText::Read(path, &refusal);
    if (!refusal.ok())
        return std::nullopt;
    TableIdentity identity;
    // A file without ICNum (the old format) names no part number: 0 is the zero part number.
    const QString icNum = text.Value("", "ICNum");
    identity.partNumber = icNum.isEmpty() ? 0 : static_cast<uint16_t>(HexTextToInt(icNum));
    identity.icCode = text.Value("", "ICCode");
    identity.chipVersion = firstChipVersion;
    return identity;
}

// The chip's registers and IC code once; none when a read failed.
std::optional<TableIdentity> ReadChipIdentity() {
    TableIdentity identity;
    uint8_t bytes[4] = {};
    const REG_STRU& partField = Element("aChipPartNum");
    if (!IsGood(ReadRegister(partField, bytes)))
        return std::nullopt;
    identity.partNumber = GetBitField16(partField, bytes);
    uint8_t versionBytes[4] = {};
    const REG_STRU& versionField = Element("aChipVersion");
    if (!IsGood(ReadRegister(versionField, versionBytes)))
        return std::nullopt;
    identity.chipVersion = QString::asprintf("%X", GetBitField8(versionField, versionBytes));
    uint8_t codeBytes[4] = {};
    const REG_STRU& codeField = Element("aICCode");
    if (!IsGood(ReadOtpByte(codeField, codeBytes)))
        return std::nullopt;
    identity.icCode = QString::asprintf("%X", GetBitField8(codeField, codeBytes));
    return identity;
}

// The identity read from the chip; none when a read failed, since a table with a made-up identity would
// let the adapter burn chips it was never meant for. The chip is read twice and both must agree, and a
// chip version 0 names no chip: a chip that stopped answering reads zeros, and one misread would go into
// every chip the adapter then burns on its own.
std::optional<TableIdentity> ChipIdentity(const AdapterTableRequest& request,
                                          const ChipProbeSettings& probes) {
    if (probes.apBufferMode) {
        TableIdentity identity;
        const uint16_t part = ReadPartNumber(probes);
        if (part == 0xFFFF)
            return std::nullopt;
        const bool zeroModel =
            request.icInfoPartName.mid(2, 4) == QString::asprintf("%X", kZeroPartNumberModel);
        identity.partNumber = zeroModel ? 0 : part;
        identity.chipVersion = QString::asprintf("%X", DetectChip(probes, 0, 0));
        identity.icCode = request.icInfoIcCode;
        return identity;
    }
    const std::optional<TableIdentity> identity = ReadChipIdentity();
    if (!identity)
        return std::nullopt;
    const std::optional<TableIdentity> again = ReadChipIdentity();
    if (!again)
        return std::nullopt;
    if (*again != *identity || identity->chipVersion == "0") {
        LogLine("Read Chip Identity Fail");
        return std::nullopt;
    }
    return identity;
}

uint8_t HexByte(const QString& text) {
    return text.isEmpty() ? 0 : static_cast<uint8_t>(StrToInt("0x" + text));
}

AdapterTableWrite Stopped(AdapterTableWrite write) {
    write.result = Success::Failed;
    write.message = "Burn To Quadrel Fail!";
    return write;
}
} // namespace

AdapterTableOptions AdapterTableOptionsOf(const ConfigState& config) {
    return {config.CloseReadProtect, config.EnableI2cAfterBurn, config.EqcMode};
}

AdapterTableWrite WriteAdapterSetTable(StringGridModel& grid, const AdapterTableRequest& request,
                                       const AdapterTableState& state) {
    const UninterruptibleOperation writing;
    AdapterTableWrite write;
    uint32_t started = 0;
    StopwatchStart(started);
    std::vector<uint8_t> image(kSetTableSize, 0);
    if (!IsGood(AccessAdapterSettingImage(kAccessRead, image.data())))
        return Stopped(write);

    const uint8_t source = request.source;
    if (source < kTransferFile || source > kTransferQuadrel)
        return Stopped(write);
    std::optional<TableIdentity> identity;
    if (source == kTransferFile) {
        write.lcmComboToDefault = !request.lcmMemoVisible;
        identity = FileIdentity(request.settingFilePath, state.chipVersions[0]);
    } else {
        identity = ChipIdentity(request, state.probes);
    }
    if (!identity)
        return Stopped(write);
    std::array<QString, 5>& versions = state.chipVersions;
    if (identity->chipVersion == "0") {
        identity->chipVersion = "A";
        versions[0] = "A";
    }
    if (identity->icCode == "00")
        identity->icCode = "F";

    image[2] = static_cast<uint8_t>(identity->partNumber >> 8);
    image[3] = static_cast<uint8_t>(identity->partNumber & 0xFF);
    for (size_t i = 0; i < versions.size(); ++i)
        image[4 + i] = HexByte(versions[i]);
    image[9] = HexByte(identity->icCode);
    image[10] = kSetTableDataOffset;
    image[11] = request.options.closeReadProtect;
    image[12] = request.options.enableI2cAfterBurn;

    write.lcmLines = request.fileLcmLines;
    if (source != kTransferFile) {
        std::optional<QString> checksum = request.quadrelChecksum;
        if (source != kTransferQuadrel)
            checksum = request.loadSourceColumn ? request.loadSourceColumn() : std::nullopt;
        if (!checksum)
            return Stopped(write);
        write.lcmLines = ChipCopyLcmLines(request.icInfoPartName, *checksum, request.date);
        write.lcmComboToDefault = true;
    }

    const int pairIndex = request.otpTabVisible ? (write.lcmComboToDefault ? 0 : request.lcmComboIndex)
                                                : request.mpLcmComboIndex;
    image[13] = LcmPairCode(pairIndex);
    image[14] = request.options.eqcMode;
    image[15] = 0;
    std::fill(image.begin() + kSetTableLcmOffset, image.begin() + kSetTableClearedEnd, uint8_t{0});
    for (size_t line = 0; line < write.lcmLines.size(); ++line) {
        const QByteArray text = write.lcmLines[line].toLatin1().left(kSetTableLcmLineLength);
        std::copy(text.begin(), text.end(),
                  image.begin() + kSetTableLcmOffset + static_cast<int>(line) * kSetTableLcmLineLength);
    }

    // The source copy is taken as its image before column 4 changes, so that a text that is no number
    // leaves it whole.
    const ParameterImage copy = ParameterImage::FromGridColumn(grid, source);
    for (const auto* rows : {&copy.rows, &copy.rowsAfterGap}) {
        for (const ImageRow& row : *rows) {
            if (row.value)
                image[static_cast<size_t>(kSetTableDataOffset + (row.address & 0xFF))] = *row.value;
        }
    }
    copy.ToGridColumn(grid, kOtpColQuadrel, true);
    write.checksum = ChecksumText(copy.ValueSum());
    VersionToBytes("3.01 ", std::span<uint8_t, 2>(image.data() + kSetTableVersionOffset, 2));

    write.result = AccessAdapterSettingImage(kAccessWrite, image.data());
    // The adapter burns chips on its own from this table: a write it acknowledged but did not keep would
    // go unseen until chips came out wrong, so the table is read back and every byte compared.
    if (IsGood(write.result)) {
        std::vector<uint8_t> stored(kSetTableSize, 0);
        const size_t kept = Device().AdapterKind == 1 ? kLiteSettingImageSize : kFullSettingImageSize;
        if (!IsGood(AccessAdapterSettingImage(kAccessRead, stored.data())) ||
            !std::equal(image.begin(), image.begin() + static_cast<long>(kept), stored.begin())) {
            LogLine("Quadrel Table Read Back Differs");
            write = Stopped(write);
        }
    }
    LogLine(QString::asprintf("Table Write Time %d(ms)", static_cast<int>(StopwatchElapsed(started))));
    return write;
}
