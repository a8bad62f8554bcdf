/*
 * Keeps the counts, depths and flags of running device operations and adapter watches in the one
 * state that Base() returns. Each guard object saves what it replaces when built and puts it back
 * or merges it when destroyed, so guards must end in the reverse order of their start. Comparing
 * the present event depth with the recorded one tells a guard's own code from events pumped inside
 * it.
 */
#include "base/device_operation.h"

#include "base/base_state.h"
#include "base/program_log.h"

#include <QThread>

namespace {
// How deep in events the code runs now: the message pumps around it and the event loops under it.
int EventDepth() {
    return Base().PumpDepth + QThread::currentThread()->loopLevel();
}
} // namespace

DeviceOperation::DeviceOperation(LinkChange linkChange, OperationControls controls)
    : expectedWas_(Base().LinkChangeExpected), greys_(controls == OperationControls::Greyed) {
    BaseState& base = Base();
    const bool first = base.DeviceOperations == 0;
    ++base.DeviceOperations;
    if (first) {
        ++base.DeviceOperationSerial;
        base.DeviceOperationDepth = EventDepth();
        base.LinkChangeExpected = linkChange == LinkChange::Expected;
    } else if (linkChange == LinkChange::Expected) {
        // A nested operation can only add the expectation; one that asks for EndsOperation leaves
        // the outer one's as it is.
        base.LinkChangeExpected = true;
    }
    // Raised on the step from 0 to 1: a second greying operation inside the first stays silent.
    if (greys_ && ++base.GreyingOperations == 1)
        emit DeviceOperationNotifier().Started();
}

DeviceOperation::~DeviceOperation() {
    BaseState& base = Base();
    if (base.DeviceOperations > 0)
        --base.DeviceOperations;
    if (greys_ && base.GreyingOperations > 0)
        --base.GreyingOperations;
    base.LinkChangeExpected = expectedWas_;
    // The counts and the expectation are settled first, so a directly called slot already sees no
    // operation running.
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

bool DeviceOperationKeepsControls() {
    return DeviceOperationRunning() && Base().GreyingOperations == 0;
}

AdapterWatch::AdapterWatch()
    : depthWas_(Base().AdapterWatchDepth), changedWas_(Base().AdapterWatchChanged),
      loggedWas_(Base().AdapterWatchRefusalLogged) {
    BaseState& base = Base();
    base.AdapterWatchDepth = EventDepth();
    // A nested watch starts unchanged, so an earlier change does not refuse its commands.
    base.AdapterWatchChanged = false;
    base.AdapterWatchRefusalLogged = false;
}

AdapterWatch::~AdapterWatch() {
    BaseState& base = Base();
    // A change under an inner watch happened under the outer one too.
    const bool changed = base.AdapterWatchChanged;
    base.AdapterWatchDepth = depthWas_;
    base.AdapterWatchChanged = changedWas_ || changed;
    base.AdapterWatchRefusalLogged = loggedWas_;
}

void NoteAdapterChange() {
    if (Base().AdapterWatchDepth >= 0)
        Base().AdapterWatchChanged = true;
}

bool RefusedByAdapterWatch() {
    BaseState& base = Base();
    // After a change, a watch taken at depth 1 refuses at depth 1, while a handler pumped at depth
    // 2 still sends.
    if (base.AdapterWatchDepth < 0 || !base.AdapterWatchChanged || EventDepth() != base.AdapterWatchDepth)
        return false;
    if (!base.AdapterWatchRefusalLogged) {
        base.AdapterWatchRefusalLogged = true;
        LogLine("Command Refused, Quadrel Changed During Operation");
    }
    return true;
}

DeviceOperationEvents& DeviceOperationNotifier() {
    static DeviceOperationEvents events;
    return events;
}
