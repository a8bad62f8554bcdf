/*
 * Walks each site through the table's queue of item numbers, once per cycle, until an item fails.
 * The item's record supplies the 12-byte block handed to the dispatcher and the limits that the
 * reply's words must keep. The first failure ends that site and fills its 32-byte result record. A
 * passing site writes nothing, so whatever its record held before the run stays there.
 */
#include "emulator/self_test_engine.h"

namespace {
uint16_t BigEndian16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Only 0xF7 and 0xF8 blocks have their length read; a zero length or another opcode gives 4, and
// 512 is the cap.
uint32_t ItemLength(const uint8_t* cdb) {
    uint32_t length = 0;
    if (cdb[0] == 0xF7)
        length = BigEndian16(cdb + 8);
    else if (cdb[0] == 0xF8)
        length = cdb[10];
    if (length == 0)
        length = 4;
    return std::min<uint32_t>(length, 512);
}
} // namespace

void SelfTestEngine::FailSite(int site, uint8_t item, uint8_t code) {
    forced_.push_back({site, item, code});
}

SelfTestOutcome SelfTestEngine::Run(const uint8_t* c, uint8_t* t, int cycles, const Dispatch& dispatch) {
    // A wrong tag at either end returns before the run is counted or a result is written.
    if (c[0] != 'S' || c[1] != 'T' || c[1022] != 'S' || c[1023] != 'T')
        return SelfTestOutcome::BadTable;
    ++runs_;
    const int sites = c[15] == 0x0F ? 4 : 8;
    for (int s = 0; s < sites; ++s) {
        bool failed = false;
        for (int cycle = 0; cycle < cycles && !failed; ++cycle) {
            for (int q = 16; q < 64 && c[q] != 0 && !failed; ++q) {
                const uint8_t m = c[q];
                uint8_t code = 0;
                std::vector<uint16_t> values;
                if (m > kMaxRecords) {
                    code = 0xFF;
                } else {
                    // Item numbers count from 1, so item 14 starts at 64 + 64 * 13 = 896.
                    const uint8_t* record = c + 64 + 64 * (m - 1);
                    std::array<uint8_t, 12> cdb{};
                    std::copy(record, record + 12, cdb.begin());
                    const SelfTestReply reply = dispatch(cdb, ItemLength(record));
                    const int count = std::min<int>(record[17], 12);
                    for (int j = 0; j < count; ++j) {
                        const int lo = 2 * j;
                        const uint8_t b0 = lo < reply.in.size() ? static_cast<uint8_t>(reply.in[lo]) : 0;
                        const uint8_t b1 =
                            lo + 1 < reply.in.size() ? static_cast<uint8_t>(reply.in[lo + 1]) : 0;
                        // Reply words are little-endian, unlike the limits and the reported
                        // values: bytes 34 12 give 0x1234. Bytes beyond a short reply count as
                        // zero.
                        values.push_back(static_cast<uint16_t>(b0 | (b1 << 8)));
                    }
                    if (reply.status != 0) {
                        code = reply.status;
                    } else {
                        for (int j = 0; j < count; ++j) {
                            const uint16_t high = BigEndian16(record + 18 + 4 * j);
                            const uint16_t low = BigEndian16(record + 20 + 4 * j);
                            if (values[j] > high || values[j] < low)
                                code = 0x01;
                        }
                    }
                }
                // Forced codes are applied last, after the block was sent: they replace the
                // measured code, the latest match wins, and a zero code makes the item pass.
                for (const Forced& f : forced_) {
                    if (f.site == s && f.item == m)
                        code = f.code;
                }
                if (code == 0)
                    continue;
                failed = true;
                uint8_t* r = t + 16 + 32 * s;
                const uint32_t reported = static_cast<uint32_t>(cycle + 1);
                r[0] = static_cast<uint8_t>(reported >> 24);
                r[1] = static_cast<uint8_t>(reported >> 16);
                r[2] = static_cast<uint8_t>(reported >> 8);
                r[3] = static_cast<uint8_t>(reported);
                r[4] = m;
                r[5] = code;
                for (size_t j = 0; j < values.size(); ++j) {
                    r[6 + 2 * j] = static_cast<uint8_t>(values[j] >> 8);
                    r[7 + 2 * j] = static_cast<uint8_t>(values[j]);
                }
            }
        }
    }
    return SelfTestOutcome::Ran;
}
