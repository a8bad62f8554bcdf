#pragma once

#include <QObject>

#include <cstdint>

// Whether a change of the adapter link (a removal or an arrival) ends the operation. Only the firmware
// update expects one: the adapter re-enumerates into and out of its boot code under it.
enum class LinkChange { EndsOperation, Expected };

// Whether the windows grey the controls for the operation. A short operation that a control held down
// starts again and again (a step button repeating) keeps them enabled: a disabled button is released.
// Its commands are guarded as any operation's; the clicks, keys and wheel turns that reach the windows
// while it pumps are dropped (device_operation_ui), so they start nothing that the transport would
// refuse halfway.
enum class OperationControls { Greyed, Kept };

// Held for the whole of an operation that talks to the adapter (Read IC Info, a burn, a chip copy
// read, a set-table or firmware write). The busy flags and the uninterruptible operations take one.
// While the outermost one lives:
// - only its own commands reach the adapter: the transport refuses a command sent from an event that
//   one of its waits pumped (a click, a timer, another window's handler);
// - the windows disable the controls that could start another command (DeviceOperationNotifier()), or,
//   for an operation that keeps them (OperationControls::Kept), drop the input pumped inside it;
// - after a removal or arrival of the adapter every further command of it fails without reaching the
//   adapter, so nothing continues it on another adapter or chip;
// - a signal that asks the program to end waits for it.
class DeviceOperation {
public:
    explicit DeviceOperation(LinkChange linkChange = LinkChange::EndsOperation,
                             OperationControls controls = OperationControls::Greyed);
    ~DeviceOperation();
    DeviceOperation(const DeviceOperation&) = delete;
    DeviceOperation& operator=(const DeviceOperation&) = delete;

private:
    bool expectedWas_;
    bool greys_;
};

bool DeviceOperationRunning();
// The running operation's number (0 when none); a new one for every outermost operation.
uint64_t DeviceOperationSerial();
// Whether the code running now is an event pumped inside the running operation rather than the
// operation itself: pumped as the operation waits, or inside a nested event loop (a modal box).
bool InsideOperationEvents();
// Whether the running operation expects the adapter to re-enumerate under it.
bool DeviceOperationExpectsLinkChange();
// Whether operations run and none of them greys the controls.
bool DeviceOperationKeepsControls();

// Started: raised when the first device operation that greys the controls starts (inside one that keeps
// them too). Ended: raised when the last device operation of either kind ends.
class DeviceOperationEvents : public QObject {
    Q_OBJECT
signals:
    void Started();
    void Ended();
};

DeviceOperationEvents& DeviceOperationNotifier();

// Held for one tick of the periodic jobs, which is no device operation: the windows keep their controls
// and their input (keys typed into the monitor while it samples). Once the open adapter changed under it,
// its own further commands fail without reaching the adapter, so that a step does not go on reading
// another chip; the events pumped inside it send as they would outside it. Watches may nest.
class AdapterWatch {
public:
    AdapterWatch();
    ~AdapterWatch();
    AdapterWatch(const AdapterWatch&) = delete;
    AdapterWatch& operator=(const AdapterWatch&) = delete;

private:
    int depthWas_;
    bool changedWas_;
    bool loggedWas_;
};

// The open adapter changed (a removal or an arrival): a held watch's further commands fail.
void NoteAdapterChange();
// Whether a command sent now is to fail: the code running now is a held watch's own (not an event pumped
// inside it) and the open adapter changed under the watch. The first refusal of a watch is logged.
bool RefusedByAdapterWatch();
