#pragma once

#include <cstdint>
#include <functional>

class QTableView;
class QWidget;

// The parts of the main window's layout that LayoutPage arranges.
enum LayoutPart : unsigned {
    kLayoutPageSetUp = 1,     // page set-up after the pools were built or a DEF file was loaded
    kLayoutFormGeometry = 2,  // form geometry after a size change
    kLayoutSpeedCurveRows = 3 // the rows of the Speed Curve page for the loop mode and the method
};

// Arranges one part of the main window's pages; any other number does nothing.
void LayoutPage(unsigned part);
// The rows of part 1 that follow the DEF's attribute classes (the pool rows, the lead-angle, chip
// temperature and comm-trim rows), for a DEF loaded again for the model already shown: the rest of part 1
// belongs to a new model.
void LayoutPoolRows();

// What the layout asks of the pages above it, filled by the program when it builds the main window.
// The monitor's two are empty while no monitor exists; an empty one of the others is reported.
struct PageLayoutHooks {
    std::function<void(int loopMode)> applyLoopModeToMonitor;
    std::function<QWidget*()> monitorPowerSwitch; // nullptr without the monitor
    std::function<void()> zeroDutyModeChanged;
    std::function<void(const uint8_t* table, QTableView* grid)> fillTableGrid; // 1024 bytes
    std::function<void()> updateSpeedPointButtons;
    std::function<void()> layoutRegisterGrid;
};
PageLayoutHooks& PageLayoutHookSet();
