#pragma once

#include "device/quadrel_transport.h"
#include "device/transport.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

// A recording stand-in for one open adapter: answers INQUIRY, register reads and writes of a plain
// register file and the tester board's status, and records every command byte by byte.
class FakeAdapter : public Transport {
public:
    struct Command {
        Cdb cdb{};
        DataDirection dir = DataDirection::None;
        uint32_t length = 0;
        QByteArray out;
        QByteArray in;
        uint8_t status = 0;
        bool refused = false;
    };
    // Returns a status to answer with (the data already filled), or nothing for the default answer.
    using Hook = std::function<std::optional<uint8_t>(const Cdb&, std::span<uint8_t>, DataDirection)>;

    FakeAdapter() { SetInquiry("Zorvex  ", "Quadrel         ", "B00D"); }

    void SetInquiry(const QByteArray& vendor, const QByteArray& product, const QByteArray& revision) {
        inquiry.fill(0);
        const uint8_t head[8] = {0x00, 0x80, 0x04, 0x02, 0x1F, 0x00, 0x00, 0x00};
        std::memcpy(inquiry.data(), head, 8);
        std::memcpy(inquiry.data() + 8, vendor.constData(), std::min<size_t>(8, vendor.size()));
        std::memcpy(inquiry.data() + 16, product.constData(), std::min<size_t>(16, product.size()));
        std::memcpy(inquiry.data() + 32, revision.constData(), std::min<size_t>(4, revision.size()));
    }

    TransportResult Send(std::span<const uint8_t> cdbBytes, std::span<uint8_t> data, DataDirection direction,
                         uint32_t timeoutMs) override {
        Command command;
        std::copy_n(cdbBytes.begin(), 12, command.cdb.begin());
        command.dir = direction;
        command.length = static_cast<uint32_t>(data.size());
        lastTimeoutMs = timeoutMs;
        if (direction == DataDirection::Out)
            command.out =
                QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
        TransportResult result;
        ++count;
        // The numbered command's repeats, sent right after it with the same block, fail as it did: the
        // command fails on every send.
        const bool repeat = failsAgain && failedLast_ == count - 1 && !log.empty() &&
                            log.back().cdb == command.cdb && log.back().dir == direction;
        const bool refuseNow = refuse || (refuseAt != 0 && count == refuseAt) || (repeat && refusedLast_);
        const bool failNow = !refuseNow && ((failAt != 0 && count == failAt) || (repeat && !refusedLast_));
        failedLast_ = refuseNow || failNow ? count : 0;
        refusedLast_ = refuseNow;
        if (refuseNow) {
            result.refused = true;
            result.errorCode = refuseErrno;
            command.refused = true;
            log.push_back(command);
            return result;
        }
        std::optional<uint8_t> status;
        if (hook)
            status = hook(command.cdb, data, direction);
        if (!status)
            status = Answer(command.cdb, data, direction);
        if (failNow)
            status = failStatus;
        result.status = *status;
        command.status = *status;
        if (direction == DataDirection::In)
            command.in =
                QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
        log.push_back(command);
        return result;
    }

    QString Path() const override { return "fake"; }

    std::vector<Command> log;
    std::array<uint8_t, 36> inquiry{};
    std::map<uint32_t, uint8_t> registers; // by full address
    uint8_t testerStatus = 0;
    bool testerPresent = true;
    uint8_t supplyReply = 0x01;
    bool refuse = false;
    int refuseErrno = 19;
    int refuseAt = 0; // refuse the n-th command (from 1)
    int failAt = 0;   // answer the n-th command (from 1) with failStatus
    uint8_t failStatus = 2;
    // Whether the repeats of the refused or failed command fail too; off: only the one send fails.
    bool failsAgain = true;
    int count = 0;
    uint32_t lastTimeoutMs = 0;
    Hook hook;

private:
    int failedLast_ = 0; // the send that was refused or failed last, 0 when the last one went through
    bool refusedLast_ = false;

    uint8_t Answer(const Cdb& cdb, std::span<uint8_t> data, DataDirection direction) {
        if (cdb[0] == 0x12) {
            std::copy_n(inquiry.begin(), std::min<size_t>(data.size(), inquiry.size()), data.begin());
            return 0;
        }
        if (cdb[0] == 0xF7 && cdb[2] == 0x00) {
            const uint32_t address =
                uint32_t(cdb[3]) << 24 | uint32_t(cdb[4]) << 16 | uint32_t(cdb[5]) << 8 | cdb[6];
            const bool wide = (cdb[1] & 0x02) != 0;
            if ((cdb[1] & 0x01) == 0) {
                data[0] = registers[address];
                if (wide)
                    data[1] = registers[address + 1];
            } else {
                registers[address] = data[0];
                if (wide)
                    registers[address + 1] = data[1];
            }
            return 0;
        }
        if (cdb[0] == 0xF8 && cdb[1] == 0x0F) {
            if (!testerPresent)
                return 2;
            if (cdb[3] == 0x01 && !data.empty())
                data[0] = testerStatus;
            else if (cdb[3] == 0x06 && !data.empty())
                data[0] = supplyReply;
            return 0;
        }
        if (cdb[0] == 0xF8 && (cdb[1] == 0x0A || cdb[1] == 0x0B) && cdb[2] != 0x21 && cdb[2] != 0xF0)
            return testerPresent ? 0 : 2;
        return 0;
    }
};

inline QByteArray CdbBytes(const Cdb& cdb) {
    return QByteArray(reinterpret_cast<const char*>(cdb.data()), 12);
}

inline QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Command blocks written as hex text, each in the spaced upper-case form the checks compare.
inline QByteArrayList HexList(std::initializer_list<const char*> blocks) {
    QByteArrayList list;
    for (const char* block : blocks)
        list << Hex(block).toHex(' ').toUpper();
    return list;
}
