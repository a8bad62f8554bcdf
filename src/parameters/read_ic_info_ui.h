#pragma once

#include <functional>

class QAbstractButton;
class QLabel;
class QTabWidget;
class QWidget;
class TiAPBuffer;

// The Read IC Info button and the controls of the main window its run changes.
struct ReadIcInfoControls {
    QWidget* window = nullptr; // set to its minimum size when a new model's pages are laid out
    QTabWidget* SheetControl = nullptr;
    QAbstractButton* btn_read_ic_info = nullptr;
    QLabel* lbl_checksum = nullptr;                // optional
    QAbstractButton* btn_pwr_off = nullptr;        // optional
    QAbstractButton* btn_from_ic_buffer = nullptr; // optional
    QAbstractButton* rdo_from_buffer = nullptr;    // optional
    QAbstractButton* rdo_to_buffer = nullptr;      // optional
    QWidget* chkbox_use_last_dir = nullptr;        // optional
};
ReadIcInfoControls BindReadIcInfoControls(QWidget* root);
// The live window's controls; empty while there is no window.
ReadIcInfoControls& ReadIcInfoPage();

// What Read IC Info asks of the pages above this folder and of the program shell, filled by the
// program's wiring.
struct ReadIcInfoHooks {
    // The page shown, remembered by the page switching before the pages are laid out anew.
    std::function<void(int page)> rememberShownPage;
    // The speed-control mode combo box set to the mode and the Speed Curve axes following it.
    std::function<void(int mode)> showSpeedControlMode;
    // The Speed Curve point edits take input again.
    std::function<void()> unlockSpeedPoints;
    // "Duty Mode" on Motion Control's duty button.
    std::function<void()> resetDutyModeCaption;
    // Clears the flags of the session with the chip.
    std::function<void()> resetSessionFlags;
    // The AP buffer viewer; nullptr while it does not exist.
    std::function<TiAPBuffer*()> apBufferViewer;
};
ReadIcInfoHooks& ReadIcInfoHookSet();

// The connect action: finds the chip, loads its model, rebuilds the pages, reads the IC information,
// writes the DEF defaults and takes the chip's state as the reference for later edits.
void btn_read_ic_infoClick(const ReadIcInfoControls& c);

// Hooks the Read IC Info button to its handler.
void ConnectReadIcInfo(const ReadIcInfoControls& c);
