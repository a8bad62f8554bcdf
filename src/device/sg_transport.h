#pragma once

#include "device/transport.h"

#include <functional>
#include <memory>

#include <scsi/sg.h>

// Issues one SG_IO request on a node: ioctl(fd, SG_IO, &header). The program's is the system call; a
// test gives the answer of a fake device through it.
using SgIoRequest = std::function<int(int fd, sg_io_hdr_t& header)>;

// An open SCSI generic node, driven with SG_IO.
class SgTransport final : public Transport {
public:
    SgTransport(int fd, QString path, SgIoRequest request = {});
    ~SgTransport() override;
    SgTransport(const SgTransport&) = delete;
    SgTransport& operator=(const SgTransport&) = delete;

    // A command counts as answered only when the request went through with host and driver status 0
    // and, for data-in, every byte asked for came back; a SCSI status other than good is passed on.
    // Each failure says why in LastFailure, for the sender to log once.
    TransportResult Send(std::span<const uint8_t> cdb, std::span<uint8_t> data, DataDirection direction,
                         uint32_t timeoutMs) override;
    QString Path() const override { return path_; }
    QString LastFailure() const override { return lastFailure_; }

private:
    int fd_;
    QString path_;
    SgIoRequest request_;
    QString lastFailure_;
};

// Opens a node for reading and writing; nothing when the open fails, and then openError holds errno.
std::shared_ptr<Transport> OpenSgNode(const QString& path, int& openError);
