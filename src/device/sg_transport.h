#pragma once

#include "device/transport.h"

#include <memory>

// An open SCSI generic node, driven with SG_IO.
class SgTransport final : public Transport {
public:
    SgTransport(int fd, QString path);
    ~SgTransport() override;
    SgTransport(const SgTransport&) = delete;
    SgTransport& operator=(const SgTransport&) = delete;

    TransportResult Send(std::span<const uint8_t> cdb, std::span<uint8_t> data, DataDirection direction,
                         uint32_t timeoutMs) override;
    QString Path() const override { return path_; }

private:
    int fd_;
    QString path_;
};

// Opens a node for reading and writing; nothing when the open fails, and then openError holds errno.
std::shared_ptr<Transport> OpenSgNode(const QString& path, int& openError);
