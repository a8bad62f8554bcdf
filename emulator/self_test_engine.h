#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

enum class SelfTestOutcome { Ran, BadTable };

struct SelfTestReply {
    uint8_t status = 0;
    QByteArray in;
};

// Runs the command table that the program wrote into adapter RAM and fills the result table, one record
// per failing site. Each item's block goes through the adapter's own dispatcher.
class SelfTestEngine {
public:
    using Dispatch = std::function<SelfTestReply(const std::array<uint8_t, 12>& cdb, uint32_t length)>;

    static constexpr int kTableSize = 1024;
    static constexpr int kMaxRecords = 14;

    // Site s fails at queue item m with the code, whatever the chip answers.
    void FailSite(int site, uint8_t item, uint8_t code);
    void ClearForcedFailures() { forced_.clear(); }

    SelfTestOutcome Run(const uint8_t* commandTable, uint8_t* resultTable, int cycles,
                        const Dispatch& dispatch);
    int RunCount() const { return runs_; }

private:
    struct Forced {
        int site;
        uint8_t item;
        uint8_t code;
    };
    std::vector<Forced> forced_;
    int runs_ = 0;
};
