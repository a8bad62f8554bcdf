#pragma once

#include "device/transport.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QFile;

// What a command block was taken for; Rejected for every block the adapter refused to take.
enum class CommandFamily {
    Inquiry,
    LinkOpen,
    RegRead8,
    RegRead16,
    RegWrite8,
    RegWrite16,
    MemRead,
    MemWrite,
    BufRead,
    BufWrite,
    SelectId,
    OtpRead,
    Socket,
    SocketOutput,
    Interface,
    PwmOutput,
    SpeedCount,
    TesterPrepare,
    TesterStatus,
    ForceI2c,
    Tester12V,
    Buzzer,
    Supply,
    FwBlock,
    FwLast,
    LitePoll,
    LiteBlock,
    LiteFinal,
    Rejected
};

QString FamilyName(CommandFamily family);

struct CommandRecord {
    uint64_t seq = 0; // running count since construction, from 1
    std::array<uint8_t, 12> cdb{};
    DataDirection dir = DataDirection::None;
    uint32_t length = 0;
    uint32_t timeoutMs = 0;
    int64_t timeMs = 0;
    QByteArray out; // data-out bytes as sent
    QByteArray in;  // data-in bytes as delivered (empty when nothing was written)
    uint8_t status = 0;
    bool refused = false;
    int errorCode = 0;
    CommandFamily family = CommandFamily::Rejected;
};

// Every command that reached the emulator, refused ones included.
class CommandLog {
public:
    using Predicate = std::function<bool(const CommandRecord&)>;

    // Gives the record the next sequence number.
    void Append(CommandRecord record);
    // A ring of the last n records (0: unlimited); the sequence numbers keep counting.
    void SetCapacity(size_t n);
    // Appends every record from now on as its dump line to the file, one line at a time, so that what a
    // program sent can be read after it ended. False when the file cannot be opened.
    bool RecordTo(const QString& path);

    CommandLog();
    ~CommandLog();
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;
    void Clear();

    uint64_t Mark() const { return nextSeq_; } // the sequence number the next record gets
    uint64_t Total() const { return nextSeq_ - 1; }
    const std::deque<CommandRecord>& Records() const { return records_; }
    const CommandRecord* Last() const { return records_.empty() ? nullptr : &records_.back(); }

    std::vector<CommandRecord> Since(uint64_t mark) const;
    int Count(CommandFamily family, uint64_t since = 0) const;
    int Count(const Predicate& predicate) const;
    std::vector<CommandFamily> Families(uint64_t since = 0) const;
    // Single-register writes (F7 01 / F7 03) to 0x80080000 + offset.
    std::vector<CommandRecord> RegisterWrites(uint8_t offset) const;
    std::vector<CommandRecord> Find(const std::vector<uint8_t>& cdbPrefix) const;
    // Hex lines for failure messages.
    QString Dump(uint64_t since = 0) const;
    static QString DumpLine(const CommandRecord& record);

private:
    std::deque<CommandRecord> records_;
    size_t capacity_ = 0;
    uint64_t nextSeq_ = 1;
    std::unique_ptr<QFile> record_;
};
