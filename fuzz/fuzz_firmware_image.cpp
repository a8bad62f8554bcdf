// A firmware image file: its checks, its tag search and its identification text.
#include "target_support.h"
#include "tools/firmware_image.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzStart(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshState();
    const QByteArray image(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (uint8_t kind : {uint8_t{0}, uint8_t{1}, uint8_t{2}})
        (void)CheckFirmwareImage(image, kind);
    // The search runs over a buffer of exactly the input's size, so any read past it is a finding.
    const std::vector<uint8_t> exact(data, data + size);
    for (uint32_t tagSize : {kFullSmallImageSize, kFullLargeImageSize, kLiteImageSize}) {
        const QByteArray tag = FirmwareTagForSize(tagSize);
        (void)FindImageTag(exact.data(), reinterpret_cast<const uint8_t*>(tag.constData()),
                           static_cast<uint32_t>(exact.size()), kFirmwareTagLength);
    }
    if (size >= 2)
        (void)FindImageTag(exact.data(), exact.data() + size / 2, static_cast<uint32_t>(size / 2),
                           static_cast<uint32_t>(size - size / 2));
    const QString path = FuzzFile(data, size);
    (void)ReadImageInfoText(path, 0);
    (void)ReadImageInfoText(path, 1);
    (void)SumImageFile(path);
    return 0;
}
