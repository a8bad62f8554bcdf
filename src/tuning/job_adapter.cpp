#include "tuning/job_adapter.h"

#include "device/device_state.h"

void JobAdapter::Begin() {
    adapter_ = Device().AdapterHandle;
    begun_ = true;
}

bool JobAdapter::Changed() const {
    // A re-plugged adapter is opened anew: the handle the job began on is gone or no longer the open one.
    if (!begun_)
        return false;
    const std::shared_ptr<Transport>& open = Device().AdapterHandle;
    return !open || adapter_.lock() != open;
}
