/*
 * Builds a demo production set in two forms, the text of a set file and a ready
 * ProductionBurnInput, and runs a burn with the current session's settings. Both forms take their
 * row addresses from DemoRowAddress, while their default values follow separate formulas. Config,
 * Base, Device, Chip and Parameters are read at the moment of the call, so the session has to be
 * set up first.
 */
#include "demo_production_set.h"

#include "base/base_state.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "device/device_state.h"
#include "parameters/parameters_state.h"

#include <QStringList>

namespace {
// Row 0 gives "TUNE40,8008_0040,1[7:0]h" and row 47 ends at TUNE6F.
QString DemoRowAddress(int row) {
    return QString::asprintf("TUNE%02X,8008_00%02X,1[7:0]h", 0x40 + row, 0x40 + row);
}
} // namespace

QList<uint8_t> DemoSetFileValues() {
    QList<uint8_t> values;
    // The cast wraps at 256: row 20 is 253, row 21 is 264 and becomes 8.
    for (int i = 0; i < kDemoSetRows; ++i)
        values << static_cast<uint8_t>(0x21 + 11 * i);
    return values;
}

QByteArray DemoProductionSetFile(const QList<uint8_t>& values, const QString& checksum,
                                 const QMap<int, QString>& dataInstead) {
    QStringList lines = {"PartNum         ZX4D21",
                         "XMLVersion      1.0",
                         "ICNum           4D21",
                         "ChipVersion     2",
                         "ICCode          6",
                         "ReleaseVersion  0.2",
                         "ReleaseDate     20261214",
                         "APReversion     3.01",
                         "",
                         "[ICOTP]"};
    unsigned sum = 0;
    for (int i = 0; i < values.size(); ++i) {
        sum += values[i];
        lines << QString::asprintf("ADDRESS%02d=", i) + DemoRowAddress(i);
        lines << QString::asprintf("DATA%02d=", i) +
                     dataInstead.value(i, QString::asprintf("0x%02X", values[i]));
    }
    // Any empty checksum text, null or not, selects the computed sum, cut to 16 bits and written
    // as four hex digits.
    lines << "CS=" + (checksum.isEmpty() ? QString::asprintf("0x%04X", sum & 0xFFFF) : checksum);
    return lines.join("\r\n").toLatin1();
}

uint8_t DemoBurnValue(int row) {
    // Wraps like the file values: row 12 gives 247, row 13 gives 260 and becomes 4. As 13 is odd,
    // no two of the 48 rows share a value.
    return static_cast<uint8_t>(0x5B + 13 * row);
}

ProductionBurnInput DemoProductionBurnInput() {
    std::vector<uint8_t> values;
    for (int i = 0; i < kDemoSetRows; ++i)
        values.push_back(DemoBurnValue(i));
    return DemoProductionBurnInput(values);
}

ProductionBurnInput DemoProductionBurnInput(const std::vector<uint8_t>& values) {
    ProductionBurnInput input;
    for (size_t i = 0; i < values.size(); ++i) {
        input.addresses << DemoRowAddress(int(i));
        input.data << QString::asprintf("0x%02X", values[i]);
    }
    input.icNum = "4D21";
    input.chipVersion = "2";
    input.icCode = "6";
    input.releaseVersion = "0.2";
    input.iniPath = Config().IniFilePath;
    input.exeFolder = Base().ExeFolder;
    return input;
}

ProductionBurnResult BurnOnSession(const ProductionBurnInput& input, OtpChipAccess& chip,
                                   const ProductionBurnHooks& hooks) {
    return ProductionBurn(input, ChipProbeSettingsOf(Config(), Device(), Chip()), *Chip().ic_info_grid,
                          Parameters().MaxOtpAddress, chip, hooks);
}
