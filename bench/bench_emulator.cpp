// Commands per second straight into the emulated adapter, without the host's transport layer: the
// cost the emulator adds under every device test and soak.
#include "emulator/quadrel_emulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {
// Pads the command with zeros to 12 bytes: Block({0xE1}) is 0xE1 and eleven zeros. More than 12
// values would write past the end of the vector.
std::vector<uint8_t> Block(std::initializer_list<int> bytes) {
    std::vector<uint8_t> cdb(12, 0);
    size_t i = 0;
    for (int b : bytes)
        cdb[i++] = static_cast<uint8_t>(b);
    return cdb;
}

// The buffer is allocated before the clock starts and reused by every send, so its cost stays out
// of the figure. What Send returns is not looked at: a refused command counts like an accepted
// one.
void Measure(const char* name, QuadrelEmulator& emu, const std::vector<uint8_t>& cdb, DataDirection dir,
             uint32_t length, int count) {
    std::vector<uint8_t> data(length, 0);
    emu.SetLogCapacity(1024);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i)
        emu.Send(cdb, data, dir, 7000);
    const double seconds = t.nsecsElapsed() / 1e9;
    // Both figures come from the same time: 200000 commands in 0.1 s are 2000000 commands/s and
    // 0.50 us each.
    std::printf("%-34s %10.0f commands/s  %8.2f us/command\n", name, count / seconds, seconds * 1e6 / count);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Each persona gets a fresh emulator, but the measurements within one share it and its state.
    for (Persona persona : {Persona::Full, Persona::Lite}) {
        QuadrelEmulator emu(persona);
        const char* kind = persona == Persona::Full ? "full" : "Lite";
        std::printf("== %s adapter\n", kind);
        Measure("register read 8-bit", emu, Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x14, 0, 0, 4}),
                DataDirection::In, 4, 200000);
        Measure("register write 8-bit", emu, Block({0xF7, 0x01, 0x00, 0x80, 0x08, 0x00, 0x14, 0, 0, 4}),
                DataDirection::Out, 4, 200000);
        Measure("OTP data read", emu, Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x03, 0, 0, 4}),
                DataDirection::In, 4, 200000);
        Measure("speed monitor read 16-bit", emu, Block({0xF7, 0x02, 0x00, 0x80, 0x08, 0x00, 0x16, 0, 0, 4}),
                DataDirection::In, 4, 200000);
        // In the 0xF7 blocks bytes 8 and 9 match the length argument, high byte first: 0x01, 0x00
        // is 256. Change both together.
        Measure("IC Buffer read 256", emu, Block({0xF7, 0x00, 0x09, 0, 0, 0, 0, 0, 0x01, 0x00}),
                DataDirection::In, 256, 50000);
        Measure("tester status", emu, Block({0xF8, 0x0F, 0x00, 0x01}), DataDirection::In, 4, 200000);
        if (persona == Persona::Full)
            Measure("setting image read 4096", emu,
                    Block({0xF7, 0x04, 0x07, 0x00, 0x07, 0xF0, 0x00, 0, 0x10, 0x00}), DataDirection::In, 4096,
                    20000);
        Measure("rejected block", emu, Block({0xE1}), DataDirection::In, 4, 200000);
    }
    return 0;
}
