#include "parameters/read_ic_info.h"

#include "base/text_utils.h"

namespace {
constexpr uint8_t kStateChipVersion = 6;
constexpr uint8_t kStateIcCode = 9;
} // namespace

QString ModelCheckErrorText(uint8_t state, const QString& text, const QString& partNumberHex,
                            const QString& chipVersionHex, const QString& icCodeHex) {
    if (state != kStateChipVersion && state != kStateIcCode)
        return text;
    return QString::asprintf("%s\n(%06d%02d%02d)", qUtf8Printable(text), HexTextToInt(partNumberHex),
                             HexTextToInt(chipVersionHex), HexTextToInt(icCodeHex));
}
