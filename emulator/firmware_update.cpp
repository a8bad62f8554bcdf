/*
 * Gathers firmware blocks and checks the Lite image. Lite blocks may arrive in any order:
 * StoreLiteBlock pads a gap with zeros and marks what came, and LiteSum uses those marks to tell a
 * real zero block from a missing one.
 */
#include "emulator/firmware_update.h"

uint16_t FirmwareUpdate::Sum16(const QByteArray& bytes) {
    uint16_t sum = 0;
    for (char c : bytes)
        sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(c));
    return sum;
}

void FirmwareUpdate::StoreLiteBlock(uint8_t number, const uint8_t* data) {
    const int end = (number + 1) * static_cast<int>(kLiteBlockSize);
    if (liteBuffer.size() < end)
        liteBuffer.append(QByteArray(end - liteBuffer.size(), 0));
    if (liteArrived.size() < static_cast<size_t>(number) + 1)
        liteArrived.resize(number + 1, false);
    std::copy(data, data + kLiteBlockSize, liteBuffer.begin() + number * kLiteBlockSize);
    liteArrived[number] = true;
    ++liteBlocksReceived;
}

// The sum is returned even when complete is false, so it counts only once the flag has been looked
// at.
uint16_t FirmwareUpdate::LiteSum(uint8_t last, bool* complete) const {
    *complete = liteArrived.size() > last;
    for (size_t i = 0; *complete && i <= last; ++i)
        *complete = liteArrived[i];
    return Sum16(LiteImage(last));
}

QByteArray FirmwareUpdate::LiteImage(uint8_t last) const {
    return liteBuffer.left((last + 1) * static_cast<int>(kLiteBlockSize));
}

// Drops the blocks in progress but keeps received, the last accepted image.
void FirmwareUpdate::Clear() {
    fullBuffer.clear();
    fullBlocksReceived = 0;
    liteBuffer.clear();
    liteArrived.clear();
    liteBlocksReceived = 0;
}
