/*
 * Decides whether the chip is read-protected by a write and then a read of the same register
 * field, and logs the SCSI status when either access fails.
 */
#include "chip/read_protect_probe.h"

#include "base/program_log.h"
#include "definitions/element_records.h"
#include "device/register_access.h"

ReadProtectState ProbeReadProtect() {
    const ElementRecord& field = Element("cVerifyReadProtect");
    const uint8_t pattern = 0xAA;
    // Without the pattern in place the register reads back whatever it held, which says nothing.
    if (const ScsiStatus status = WriteRegister(field, &pattern); !IsGood(status)) {
        LogLine(QString("Read Protect Probe: write failed, status %1").arg(StatusByte(status)));
        return ReadProtectState::ReadFailed;
    }
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (const ScsiStatus status = ReadRegister(field, bytes); !IsGood(status)) {
        LogLine(QString("Read Protect Probe: read failed, status %1").arg(StatusByte(status)));
        return ReadProtectState::ReadFailed;
    }
    // The byte is not compared with the pattern: a readback of 0xAA and one of 0x01 both count as
    // not protected.
    return bytes[0] == 0 ? ReadProtectState::Protected : ReadProtectState::NotProtected;
}
