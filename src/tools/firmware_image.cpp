/*
 * Recognises firmware images by their size and by a tag inside them, and works out their
 * checksums, identification text and file details. The size picks the tag, the search turns the
 * tag into an offset, and that offset either leads to the text or lets an image through for an
 * adapter kind. Functions that take a path read the file under the common size limit and pass the
 * bytes to their in-memory counterparts. Nothing is remembered between calls.
 */
#include "tools/firmware_image.h"

#include "base/message_pump.h"
#include "base/outside_file.h"
#include "base/program_log.h"

#include <QDateTime>
#include <QFileInfo>

#include <cstring>
#include <utility>

namespace {

// The parts add up to 3 + 1 + 4 + 6 = 14 bytes, which is kFirmwareTagLength; a maker word of
// another length would no longer fit the length the searches compare.
QByteArray FullTag(char version, const char* maker) {
    // The explicit lengths are needed because the literals hold zero bytes, where a plain C string
    // would end.
    QByteArray tag("\x05\x80\x00", 3);
    tag.append(version);
    tag.append(QByteArray("\x5B\x00\x00\x00", 4));
    tag.append(maker);
    return tag;
}

QByteArray ReadWholeFile(const QString& path, bool* ok) {
    OutsideFileRead read = ReadOutsideFile(path, kMaxFirmwareImageSize);
    *ok = read.ok();
    return std::move(read.bytes);
}

} // namespace

QByteArray FirmwareTagForSize(uint32_t size) {
    if (size == kFullSmallImageSize)
        return FullTag('\x33', "ZORVEX");
    if (size == kLiteImageSize)
        return QByteArray("Zorvex  Quadix");
    // Every remaining size gets the large image's tag, so getting a tag does not mean that the
    // size is supported.
    return FullTag('\x32', "Zorvex");
}

uint32_t FindImageTag(const uint8_t* image, const uint8_t* tag, uint32_t imageLength, uint32_t tagLength) {
    if (tagLength == 0 || imageLength < tagLength)
        return 0;
    // The last start tried is imageLength - tagLength: with 20 bytes and a 14-byte tag, i runs
    // from 0 to 6.
    for (uint32_t i = 0; i + tagLength <= imageLength; ++i) {
        if (std::memcmp(image + i, tag, tagLength) == 0)
            return i;
    }
    return 0;
}

uint16_t ImageSum(const QByteArray& image) {
    uint16_t sum = 0;
    for (char c : image)
        sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(c));
    return sum;
}

QString ReadImageInfoText(const QString& path, uint8_t adapterKind) {
    bool ok = false;
    const QByteArray image = ReadWholeFile(path, &ok);
    if (!ok)
        return {};
    return ImageInfoText(image, adapterKind);
}

QString ImageInfoText(const QByteArray& image, uint8_t adapterKind) {
    const uint32_t size = static_cast<uint32_t>(image.size());
    QByteArray tag;
    uint32_t behind = 0;
    if (adapterKind == 1) {
        if (size != kLiteImageSize)
            return {};
        tag = FirmwareTagForSize(kLiteImageSize);
    } else {
        // Sizes other than the small one are searched for the large tag, so a text may come back
        // for an image that CheckFirmwareImage refuses.
        tag = FirmwareTagForSize(size == kFullSmallImageSize ? kFullSmallImageSize : kFullLargeImageSize);
        behind = 8; // the text starts at the maker word of the tag
    }
    const uint32_t at =
        FindImageTag(reinterpret_cast<const uint8_t*>(image.constData()),
                     reinterpret_cast<const uint8_t*>(tag.constData()), size, kFirmwareTagLength);
    if (at == 0)
        return {};
    // A full tag found at 100 gives the text from 108 on, starting with the maker word; mid()
    // returns fewer than 28 bytes near the end of the image.
    const QByteArray text = image.mid(at + behind, 28);
    const qsizetype zero = text.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? text : text.left(zero));
}

uint32_t GetImageFileSize(const QString& path) {
    qint64 size = 0;
    if (!CheckOutsideFile(path, kMaxFirmwareImageSize, &size).ok())
        return 0;
    // The cast loses nothing, as the check has already limited the size to kMaxFirmwareImageSize.
    return static_cast<uint32_t>(size);
}

QString GetImageFileTime(const QString& path) {
    if (!CheckOutsideFile(path, kMaxFirmwareImageSize).ok())
        return {};
    const QDateTime time = QFileInfo(path).lastModified().toLocalTime();
    if (!time.isValid())
        return {};
    const QDate d = time.date();
    return QString::asprintf("%d/%02d/%02d %02d:%02d", d.year(), d.month(), d.day(), time.time().hour(),
                             time.time().minute());
}

uint16_t SumImageFile(const QString& path) {
    bool ok = false;
    const QByteArray image = ReadWholeFile(path, &ok);
    if (!ok)
        return 0;
    return SumImageBytes(image);
}

uint16_t SumImageBytes(const QByteArray& image) {
    uint16_t sum = 0;
    uint16_t pageSum = 0;
    for (qsizetype i = 0; i < image.size(); ++i) {
        const uint8_t byte = static_cast<uint8_t>(image[i]);
        sum = static_cast<uint16_t>(sum + byte);
        pageSum = static_cast<uint16_t>(pageSum + byte);
        // Only complete pages are logged: 2,500 bytes give pages 1 and 2, and the last 452 bytes
        // count in the returned sum alone.
        if ((i + 1) % 1024 == 0) {
            LogLine(QString::asprintf("Page=%d,CS=%04X", static_cast<int>((i + 1) / 1024), pageSum));
            pageSum = 0;
        }
        PumpMessages();
    }
    return sum;
}

ImageCheck CheckFirmwareImage(const QByteArray& image, uint8_t adapterKind) {
    const uint32_t size = static_cast<uint32_t>(image.size());
    if (size != kFullSmallImageSize && size != kFullLargeImageSize && size != kLiteImageSize)
        return {false, FirmwareProtocol::Full, QString("Image Size %1 Not Supported").arg(size)};
    // The size check has to come first, since the tag lookup would treat an unknown size as the
    // large image.
    const QByteArray tag = FirmwareTagForSize(size);
    if (FindImageTag(reinterpret_cast<const uint8_t*>(image.constData()),
                     reinterpret_cast<const uint8_t*>(tag.constData()), size, kFirmwareTagLength) == 0)
        return {false, FirmwareProtocol::Full, "Image Tag Not Found"};
    const bool liteImage = size == kLiteImageSize;
    if (adapterKind == 1 && !liteImage)
        return {false, FirmwareProtocol::Lite, "the Lite Quadrel takes only the Lite image"};
    // The Lite image is boot-code firmware: the full adapter's protocol would flash it as its own.
    if (adapterKind != 1 && liteImage)
        return {false, FirmwareProtocol::Full, "the full Quadrel refuses the Lite image"};
    return {true, liteImage ? FirmwareProtocol::Lite : FirmwareProtocol::Full, {}};
}
