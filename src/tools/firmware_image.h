#pragma once

#include "base/outside_file.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

constexpr uint32_t kFirmwareTagLength = 14;
constexpr uint32_t kFullSmallImageSize = 16384;  // full adapter, tag "ZORVEX"
constexpr uint32_t kFullLargeImageSize = 499712; // full adapter, tag "Zorvex"
constexpr uint32_t kLiteImageSize = 38912;       // Lite boot code
constexpr uint32_t kFullBlockSize = 61440;
constexpr uint32_t kLiteBlockSize = 512;

// No image is larger than the full adapter's large image: a larger file is refused before reading.
constexpr qint64 kMaxFirmwareImageSize = kFullLargeImageSize;

enum class FirmwareProtocol { Full, Lite };

// The tag an image of that size must hold: the full adapter's two images and the Lite image.
QByteArray FirmwareTagForSize(uint32_t size);

// The offset of the first whole occurrence of the tag inside the image; 0 when there is none (a tag
// at offset 0 counts as absent). The search never reads past the image.
uint32_t FindImageTag(const uint8_t* image, const uint8_t* tag, uint32_t imageLength, uint32_t tagLength);

// All bytes added into 16 bits, carries dropped.
uint16_t ImageSum(const QByteArray& image);

// The identification text behind the tag, up to its first zero byte (28 bytes at most); empty when the
// file cannot be read or holds no tag. Adapter kind 1 reads only the Lite image.
QString ReadImageInfoText(const QString& path, uint8_t adapterKind);
// The same on image bytes already read.
QString ImageInfoText(const QByteArray& image, uint8_t adapterKind);
// The size in bytes; 0 when the file cannot be opened or is no image file.
uint32_t GetImageFileSize(const QString& path);
// The last-write time as "%d/%02d/%02d %02d:%02d" in local time; empty when the file cannot be read.
QString GetImageFileTime(const QString& path);
// The image sum of a file, with a log line per complete 1,024-byte page; 0 when it cannot be opened.
uint16_t SumImageFile(const QString& path);
// The same on image bytes already read.
uint16_t SumImageBytes(const QByteArray& image);

struct ImageCheck {
    bool accepted = false;
    FirmwareProtocol protocol = FirmwareProtocol::Full;
    QString refusal; // a log text saying why it was refused
};
// Whether the adapter of that kind may take the image: its size must be one of the three, its tag
// must lie inside it, and the Lite image goes only to the Lite adapter (kind 1), which takes nothing
// else.
ImageCheck CheckFirmwareImage(const QByteArray& image, uint8_t adapterKind);
