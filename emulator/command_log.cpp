/*
 * Keeps a history of commands in memory and answers queries over it. Append numbers each record,
 * writes it to the optional record file and then trims the deque to its capacity, so the file can
 * hold more than memory does. The queries scan the retained records from oldest to newest; several
 * take a lower sequence bound, for which a caller can save Mark() before the commands it wants to
 * examine.
 */
#include "emulator/command_log.h"

#include <QFile>

QString FamilyName(CommandFamily family) {
    // Indexed by the enum's numeric value, so the names must keep the order and number of
    // CommandFamily.
    static const char* const kNames[] = {
        "Inquiry",      "LinkOpen",     "RegRead8",  "RegRead16", "RegWrite8",  "RegWrite16",
        "MemRead",      "MemWrite",     "BufRead",   "BufWrite",  "SelectId",   "OtpRead",
        "Socket",       "SocketOutput", "Interface", "PwmOutput", "SpeedCount", "TesterPrepare",
        "TesterStatus", "ForceI2c",     "Tester12V", "Buzzer",    "Supply",     "FwBlock",
        "FwLast",       "LitePoll",     "LiteBlock", "LiteFinal", "Rejected"};
    return QString::fromLatin1(kNames[static_cast<int>(family)]);
}

// Constructor and destructor are defined here because the unique_ptr needs the complete QFile
// type, which the header only forward-declares.
CommandLog::CommandLog() = default;
CommandLog::~CommandLog() = default;

bool CommandLog::RecordTo(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    // Replaced only after a successful open, so a failed call leaves an earlier recording running.
    record_ = std::move(file);
    return true;
}

void CommandLog::Append(CommandRecord record) {
    record.seq = nextSeq_++;
    // Must precede the move below, which leaves the record's contents unspecified.
    if (record_)
        record_->write((DumpLine(record) + '\n').toUtf8());
    records_.push_back(std::move(record));
    if (capacity_ > 0) {
        while (records_.size() > capacity_)
            records_.pop_front();
    }
}

void CommandLog::SetCapacity(size_t n) {
    capacity_ = n;
    if (capacity_ > 0) {
        while (records_.size() > capacity_)
            records_.pop_front();
    }
}

void CommandLog::Clear() {
    // The numbering, capacity and record file stay, so marks taken earlier remain valid.
    records_.clear();
}

std::vector<CommandRecord> CommandLog::Since(uint64_t mark) const {
    std::vector<CommandRecord> result;
    for (const CommandRecord& r : records_) {
        // Records already dropped by the ring are absent from the result, even if their numbers
        // are at or above the mark.
        if (r.seq >= mark)
            result.push_back(r);
    }
    return result;
}

int CommandLog::Count(CommandFamily family, uint64_t since) const {
    int n = 0;
    for (const CommandRecord& r : records_) {
        if (r.seq >= since && r.family == family)
            ++n;
    }
    return n;
}

int CommandLog::Count(const Predicate& predicate) const {
    int n = 0;
    for (const CommandRecord& r : records_) {
        if (predicate(r))
            ++n;
    }
    return n;
}

std::vector<CommandFamily> CommandLog::Families(uint64_t since) const {
    std::vector<CommandFamily> result;
    for (const CommandRecord& r : records_) {
        if (r.seq >= since)
            result.push_back(r.family);
    }
    return result;
}

std::vector<CommandRecord> CommandLog::RegisterWrites(uint8_t offset) const {
    std::vector<CommandRecord> result;
    for (const CommandRecord& r : records_) {
        // Bytes 3 to 6 hold the address, high byte first: offset 0x10 matches 80 08 00 10. A
        // 16-bit write is matched by its start address alone, so one starting at 0x0F is not found
        // under 0x10.
        if ((r.family == CommandFamily::RegWrite8 || r.family == CommandFamily::RegWrite16) &&
            r.cdb[3] == 0x80 && r.cdb[4] == 0x08 && r.cdb[5] == 0x00 && r.cdb[6] == offset)
            result.push_back(r);
    }
    return result;
}

std::vector<CommandRecord> CommandLog::Find(const std::vector<uint8_t>& cdbPrefix) const {
    std::vector<CommandRecord> result;
    for (const CommandRecord& r : records_) {
        // A prefix longer than the 12-byte block matches nothing; an empty one matches every
        // record.
        bool match = cdbPrefix.size() <= r.cdb.size();
        for (size_t i = 0; match && i < cdbPrefix.size(); ++i)
            match = r.cdb[i] == cdbPrefix[i];
        if (match)
            result.push_back(r);
    }
    return result;
}

namespace {
QString HexBytes(const QByteArray& bytes, int limit) {
    QString text;
    const int n = std::min<int>(bytes.size(), limit);
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            text += ' ';
        text += QString::asprintf("%02X", static_cast<uint8_t>(bytes[i]));
    }
    // With a limit of 16, 20 bytes print as the first 16 followed by " ... (20 bytes)".
    if (bytes.size() > limit)
        text += QString::asprintf(" ... (%d bytes)", static_cast<int>(bytes.size()));
    return text;
}
} // namespace

QString CommandLog::DumpLine(const CommandRecord& r) {
    QString line = QString::asprintf("%04llu", static_cast<unsigned long long>(r.seq));
    for (uint8_t b : r.cdb)
        line += QString::asprintf(" %02X", b);
    const char* dir = r.dir == DataDirection::In ? "in" : r.dir == DataDirection::Out ? "out" : "none";
    line += QString::asprintf(" %s %u ", dir, r.length);
    line += QString::fromUtf8("\u2192 ");
    // A refused command shows its error code in place of the status byte.
    if (r.refused)
        line += QString::asprintf("refused %d", r.errorCode);
    else
        line += QString::number(r.status);
    if (!r.out.isEmpty())
        line += " out [" + HexBytes(r.out, 16) + "]";
    if (!r.in.isEmpty())
        line += " [" + HexBytes(r.in, 16) + "]";
    line += " " + FamilyName(r.family);
    return line;
}

QString CommandLog::Dump(uint64_t since) const {
    QString text;
    for (const CommandRecord& r : records_) {
        if (r.seq >= since)
            text += DumpLine(r) + '\n';
    }
    return text;
}
