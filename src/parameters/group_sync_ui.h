#pragma once

#include "parameters/def_default_writers.h"

#include <functional>

class QMenu;
class QTabWidget;
class QWidget;

// The page popup of the parameter pages and the page control it acts on.
struct GroupSyncControls {
    QTabWidget* SheetControl = nullptr;
    QMenu* sheet_popup = nullptr; // optional
};
GroupSyncControls BindGroupSyncControls(QWidget* root);
// The live window's popup; empty while there is no window.
GroupSyncControls& GroupSyncPage();

// The page handlers above this folder that the popup and the NORMAL default writers run, filled by the
// program's wiring.
struct GroupSyncHooks {
    std::function<void()> readBackEq;        // Motion Control "Read Back" of the EQ
    std::function<void()> readBackFlag;      // Motion Control "Read Back" of the flags
    std::function<void()> speedCurveRefresh; // Speed Curve "Refresh"
    std::function<void()> speedCurveWrite;   // Speed Curve "Wr Param To Buffer"
    std::function<void()> showApBuffer;      // shows the AP Buffer viewer
    // The Speed Curve and Output PWM page handlers that the NORMAL default writers run, as the Speed
    // Curve page builds them.
    std::function<NormalDefaultsHooks()> normalDefaults;
};
GroupSyncHooks& GroupSyncHookSet();

// Change handlers of the parameter-page pool combo boxes; the row is the combo box's Tag.
// GroupParamChange writes the picked item through to the chip; CommTrimParamSelect only takes it.
void GroupParamChange(int poolGroup, int tag);
void CommTrimParamSelect(int tag);

// The page popup's items: Refresh Status, Send To Buffer, Send All To Buffer, Ap Buffer Check.
void RefreshStatus1Click(const GroupSyncControls& c);
void SendToBuffer1Click(const GroupSyncControls& c);
void SendAllToBuffer1Click(const GroupSyncControls& c);
void APBufferCheck1Click(const GroupSyncControls& c);
// Runs the popup items' handlers when they are picked.
void ConnectSheetPopup(const GroupSyncControls& c);

// The waveform ratio that edit_shrink shows.
double ShownWaveformRatio();
// The Speed Curve and Output PWM page handlers that the NORMAL default writers run (the normalDefaults
// hook's; none when the program left it empty, which is reported).
NormalDefaultsHooks PageDefaultsHooks();
