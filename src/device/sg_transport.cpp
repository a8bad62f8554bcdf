/*
 * Carries SCSI commands to an sg node through the SG_IO ioctl and sorts the outcomes. OpenSgNode
 * hands its descriptor to an SgTransport, which closes it on destruction. Send checks the ioctl
 * result, host status, driver status, SCSI status and byte count in that order. Transport failures
 * and short reads come back as refused with an errno value, while a nonzero SCSI status is
 * returned as the device's own answer.
 */
#include "device/sg_transport.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
constexpr unsigned kHostTimeOut = 0x03;
constexpr unsigned kDriverSense = 0x08;
constexpr uint8_t kStatusCheckCondition = 0x02;

int SystemSgIo(int fd, sg_io_hdr_t& header) {
    return ::ioctl(fd, SG_IO, &header);
}

// The sense key of fixed or descriptor sense data, when the device gave any.
QString SenseText(const uint8_t* sense, unsigned length) {
    if (length < 3)
        return QString();
    // The top bit is a flag, not part of the response code. Descriptor formats 0x72 and 0x73 hold
    // the key in byte 1, fixed formats in byte 2, hence the minimum of three bytes.
    const uint8_t code = sense[0] & 0x7F;
    const uint8_t key = (code == 0x72 || code == 0x73) ? (sense[1] & 0x0F) : (sense[2] & 0x0F);
    return QString::asprintf(", sense key 0x%X", key);
}

TransportResult NotAnswered(int errorCode) {
    TransportResult result;
    result.refused = true;
    result.errorCode = errorCode;
    return result;
}
} // namespace

// Takes ownership of fd. An empty request selects the real ioctl.
SgTransport::SgTransport(int fd, QString path, SgIoRequest request)
    : fd_(fd), path_(std::move(path)), request_(request ? std::move(request) : SgIoRequest(SystemSgIo)) {}

SgTransport::~SgTransport() {
    if (fd_ >= 0)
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
    const bool dataIn = !data.empty() && direction == DataDirection::In;
    if (data.empty() || direction == DataDirection::None)
        header.dxfer_direction = SG_DXFER_NONE;
    else if (dataIn)
        header.dxfer_direction = SG_DXFER_FROM_DEV;
    else
        header.dxfer_direction = SG_DXFER_TO_DEV;
    header.timeout = timeoutMs;

    // Cleared first, so the text never describes an earlier send; a failed ioctl leaves it empty.
    lastFailure_.clear();
    // errno is passed on unchanged because SendThroughBuffer recognises a removed adapter by
    // ENODEV.
    if (request_(fd_, header) < 0)
        return NotAnswered(errno);
    // A transport or driver failure never counts as a device answer, whatever the data buffer holds.
    if (header.host_status != 0) {
        lastFailure_ =
            QString::asprintf("%s: SG_IO host status 0x%02X", qPrintable(path_), header.host_status);
        return NotAnswered(header.host_status == kHostTimeOut ? ETIMEDOUT : EIO);
    }
    const unsigned driver = header.driver_status;
    // The driver marks sense data that came with a check condition; the SCSI status below says it.
    const bool senseOfCheckCondition = driver == kDriverSense && header.status != 0;
    if (driver != 0 && !senseOfCheckCondition) {
        lastFailure_ = QString::asprintf("%s: SG_IO driver status 0x%02X", qPrintable(path_), driver);
        return NotAnswered(EIO);
    }
    TransportResult result;
    result.status = header.status;
    if (header.status != 0) {
        lastFailure_ =
            QString::asprintf("%s: SCSI status 0x%02X", qPrintable(path_), header.status) +
            (header.status == kStatusCheckCondition ? SenseText(sense, header.sb_len_wr) : QString());
        return result;
    }
    // Bytes that never came stay as the buffer held them: the answer is not the device's.
    if (dataIn && header.resid > 0) {
        lastFailure_ = QString::asprintf("%s: short data-in, %d of %u bytes", qPrintable(path_),
                                         static_cast<int>(header.dxfer_len) - header.resid, header.dxfer_len);
        return NotAnswered(EIO);
    }
    return result;
}

std::shared_ptr<Transport> OpenSgNode(const QString& path, int& openError) {
    // O_NONBLOCK makes a node held exclusively elsewhere fail at once instead of blocking the
    // open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        openError = errno;
        return nullptr;
    }
    openError = 0;
    return std::make_shared<SgTransport>(fd, path);
}
