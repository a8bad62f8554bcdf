#pragma once

#include "tools/firmware_image.h"

#include <QByteArray>

// Firmware images for the tests: a counting pattern with the tag of their size at an offset.
namespace firmware_images {

inline QByteArray Image(uint32_t size, uint32_t tagAt = 0x100, const QByteArray& behindTag = " FW B00E") {
    QByteArray image(static_cast<qsizetype>(size), 0);
    for (uint32_t i = 0; i < size; ++i)
        image[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    const QByteArray tag = FirmwareTagForSize(size);
    image.replace(tagAt, tag.size(), tag);
    image.replace(tagAt + tag.size(), behindTag.size() + 1, behindTag + QByteArray(1, '\0'));
    return image;
}

// The same image with its last bytes chosen so that all bytes add up to 0 modulo 65,536.
inline QByteArray ZeroSumImage(uint32_t size) {
    QByteArray image = Image(size);
    uint32_t sum = 0;
    for (qsizetype i = 0; i < image.size() - 300; ++i)
        sum += static_cast<uint8_t>(image[i]);
    uint32_t need = (65536 - sum % 65536) % 65536;
    for (qsizetype i = image.size() - 300; i < image.size(); ++i) {
        const uint8_t byte = static_cast<uint8_t>(std::min<uint32_t>(need, 255));
        image[i] = static_cast<char>(byte);
        need -= byte;
    }
    return image;
}

} // namespace firmware_images
