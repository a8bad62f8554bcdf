#pragma once

#include <QByteArray>

#include <cstdint>

// The adapter's own memory: the stored setting image (flash, kept over plugs) and the RAM that holds the
// self-test tables (zeroed at each plug).
class AdapterMemory {
public:
    static constexpr uint32_t kFullImageAddress = 0x0007F000;
    static constexpr uint32_t kFullImageSize = 4096;
    static constexpr uint32_t kLiteImageAddress = 0x0800FC00;
    static constexpr uint32_t kLiteImageSize = 512;
    static constexpr uint32_t kRamAddress = 0x0000F800;
    static constexpr uint32_t kRamSize = 2048;
    static constexpr uint32_t kResultTable = 0xF800;
    static constexpr uint32_t kCommandTable = 0xFC00;
    static constexpr uint32_t kCommandSecondHalf = 0xFE00;

    AdapterMemory();

    // The bytes address..address+length when they lie inside one region the adapter has; else nullptr.
    uint8_t* Region(uint32_t address, uint32_t length, bool lite);

    QByteArray& FullImage() { return fullImage_; }
    QByteArray& LiteImage() { return liteImage_; }
    QByteArray& Ram() { return ram_; }
    uint8_t* CommandTable() {
        return reinterpret_cast<uint8_t*>(ram_.data()) + (kCommandTable - kRamAddress);
    }
    uint8_t* ResultTable() { return reinterpret_cast<uint8_t*>(ram_.data()); }
    void ClearRam() { ram_.fill(0); }

private:
    QByteArray fullImage_;
    QByteArray liteImage_;
    QByteArray ram_;
};
