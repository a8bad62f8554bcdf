#include "base/device_operation.h"

#include "base/base_state.h"

#include <QThread>

namespace {
// How deep in events the code runs now: the message pumps around it and the event loops under it.
int EventDepth() {
    return Base().PumpDepth + QThread::currentThread()->loopLevel();
}
} // namespace

DeviceOperation::DeviceOperation(LinkChange linkChange) : expectedWas_(Base().LinkChangeExpected) {
    BaseState& base = Base();
    const bool first = base.DeviceOperations == 0;
    ++base.DeviceOperations;
    if (first) {
        ++base.DeviceOperationSerial;
        base.DeviceOperationDepth = EventDepth();
        base.LinkChangeExpected = linkChange == LinkChange::Expected;
        emit DeviceOperationNotifier().Started();
    } else if (linkChange == LinkChange::Expected) {
        base.LinkChangeExpected = true;
    }
}

DeviceOperation::~DeviceOperation() {
    BaseState& base = Base();
    if (base.DeviceOperations > 0)
        --base.DeviceOperations;
    base.LinkChangeExpected = expectedWas_;
    if (base.DeviceOperations == 0)
        emit DeviceOperationNotifier().Ended();
}

bool DeviceOperationRunning() {
    return Base().DeviceOperations > 0;
}

uint64_t DeviceOperationSerial() {
    return DeviceOperationRunning() ? Base().DeviceOperationSerial : 0;
}

bool InsideOperationEvents() {
    return DeviceOperationRunning() && EventDepth() > Base().DeviceOperationDepth;
}

bool DeviceOperationExpectsLinkChange() {
    return Base().LinkChangeExpected;
}

DeviceOperationEvents& DeviceOperationNotifier() {
    static DeviceOperationEvents events;
    return events;
}
