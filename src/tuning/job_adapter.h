#pragma once

#include <memory>

class Transport;

// The adapter a periodic job (the average speed, the duty scan, the speed-change test, the monitor's
// sampling) began on. The job's ticks are no device operation (one that greys the windows at every tick
// would take the keyboard focus away): a tick holds an adapter watch, which fails its further commands once
// the adapter changed under it, and a step's commands that change the chip (a duty, a test mode, the
// supply) run as one operation that keeps the windows enabled. The adapter may also change between two
// ticks, so each step asks this before it sends and again before it uses its readings. A step that finds
// another adapter open than the one its job began on, or none, counts as a failed reading: its readings
// would come from another adapter's chip and continue the first chip's results as one run.
class JobAdapter {
public:
    // The job begins on the adapter open now.
    void Begin();
    // Whether the adapter open now is not the one the job began on; false for a job never begun.
    bool Changed() const;

private:
    std::weak_ptr<Transport> adapter_;
    bool begun_ = false;
};
