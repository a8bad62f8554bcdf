#include "chip/read_protect_probe.h"

#include "definitions/element_records.h"
#include "device/register_access.h"

uint8_t ProbeReadProtect() {
    const ElementRecord& field = Element("cVerifyReadProtect");
    const uint8_t pattern = 0xAA;
    WriteRegister(field, &pattern);
    uint8_t bytes[4] = {0, 0, 0, 0};
    ReadRegister(field, bytes);
    return bytes[0] == 0 ? 1 : 0;
}
