/*
 * Backs three address ranges of the adapter with byte arrays and turns an address and length into
 * a pointer into one of them, or null.
 */
#include "emulator/adapter_memory.h"

AdapterMemory::AdapterMemory()
    : fullImage_(kFullImageSize, static_cast<char>(0xFF)),
      liteImage_(kLiteImageSize, static_cast<char>(0xFF)), ram_(kRamSize, 0) {}

uint8_t* AdapterMemory::Region(uint32_t address, uint32_t length, bool lite) {
    const auto inside = [address, length](uint32_t start, uint32_t size) {
        // The end is summed in 64 bits, so an address near 0xFFFFFFFF cannot wrap round and pass.
        return address >= start &&
               static_cast<uint64_t>(address) + length <= static_cast<uint64_t>(start) + size;
    };
    if (!lite && inside(kFullImageAddress, kFullImageSize))
        return reinterpret_cast<uint8_t*>(fullImage_.data()) + (address - kFullImageAddress);
    if (lite && inside(kLiteImageAddress, kLiteImageSize))
        return reinterpret_cast<uint8_t*>(liteImage_.data()) + (address - kLiteImageAddress);
    if (inside(kRamAddress, kRamSize))
        return reinterpret_cast<uint8_t*>(ram_.data()) + (address - kRamAddress);
    return nullptr;
}
