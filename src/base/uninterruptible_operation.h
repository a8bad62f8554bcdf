#pragma once

#include "base/device_operation.h"

// Held for the whole of an operation that leaves a chip or the adapter spoiled when cut off half way (an
// OTP write, a production burn, a set-table write, a firmware update). The main window's close waits
// for it, since closing switches the tester supply off and releases the instance lock. It is a device
// operation all along.
class UninterruptibleOperation {
public:
    explicit UninterruptibleOperation(LinkChange linkChange = LinkChange::EndsOperation)
        : device_(linkChange) {}
    UninterruptibleOperation(const UninterruptibleOperation&) = delete;
    UninterruptibleOperation& operator=(const UninterruptibleOperation&) = delete;

private:
    DeviceOperation device_;
};
