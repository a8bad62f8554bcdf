#include "device/sg_transport.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
constexpr unsigned kDriverSense = 0x08; // sense data came back with a check condition: no error
constexpr unsigned kHostTimeOut = 0x03;
} // namespace

SgTransport::SgTransport(int fd, QString path) : fd_(fd), path_(std::move(path)) {}

SgTransport::~SgTransport() {
    ::close(fd_);
}

TransportResult SgTransport::Send(std::span<const uint8_t> cdb, std::span<uint8_t> data,
                                  DataDirection direction, uint32_t timeoutMs) {
    uint8_t command[16] = {};
    const size_t cdbLength = std::min<size_t>(cdb.size(), sizeof(command));
    std::copy_n(cdb.begin(), cdbLength, command);
    uint8_t sense[32] = {};

    sg_io_hdr_t header{};
    header.interface_id = 'S';
    header.cmd_len = static_cast<unsigned char>(cdbLength);
    header.cmdp = command;
    header.mx_sb_len = sizeof(sense);
    header.sbp = sense;
    header.dxfer_len = static_cast<unsigned>(data.size());
    header.dxferp = data.empty() ? nullptr : data.data();
    if (data.empty() || direction == DataDirection::None)
        header.dxfer_direction = SG_DXFER_NONE;
    else if (direction == DataDirection::In)
        header.dxfer_direction = SG_DXFER_FROM_DEV;
    else
        header.dxfer_direction = SG_DXFER_TO_DEV;
    header.timeout = timeoutMs;

    TransportResult result;
    if (::ioctl(fd_, SG_IO, &header) < 0) {
        result.refused = true;
        result.errorCode = errno;
        return result;
    }
    // A transport or driver failure never counts as a device answer.
    if (header.host_status != 0) {
        result.refused = true;
        result.errorCode = header.host_status == kHostTimeOut ? ETIMEDOUT : EIO;
        return result;
    }
    const unsigned driver = header.driver_status & 0x0F;
    if (driver != 0 && driver != kDriverSense) {
        result.refused = true;
        result.errorCode = EIO;
        return result;
    }
    result.status = header.status;
    return result;
}

std::shared_ptr<Transport> OpenSgNode(const QString& path, int& openError) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        openError = errno;
        return nullptr;
    }
    openError = 0;
    return std::make_shared<SgTransport>(fd, path);
}
