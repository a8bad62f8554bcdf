#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// Receive state of the two firmware-update protocols.
class FirmwareUpdate {
public:
    // Full adapter: the buffer the blocks are appended to.
    QByteArray fullBuffer;
    int fullBlocksReceived = 0;
    // Lite boot code: blocks stored at their number and which ones arrived.
    QByteArray liteBuffer;
    std::vector<bool> liteArrived;
    int liteBlocksReceived = 0;
    // The last image accepted by either protocol.
    QByteArray received;

    static constexpr uint32_t kFullBlockSize = 61440;
    static constexpr uint32_t kFullMaxImage = 512 * 1024;
    static constexpr uint32_t kLiteBlockSize = 512;

    static uint16_t Sum16(const QByteArray& bytes);
    void StoreLiteBlock(uint8_t number, const uint8_t* data);
    // The 16-bit sum of blocks 0..last, and whether every one of them arrived.
    uint16_t LiteSum(uint8_t last, bool* complete) const;
    QByteArray LiteImage(uint8_t last) const;
    void Clear();
};
