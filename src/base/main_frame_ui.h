#pragma once

#include <array>

class QTabWidget;
class QWidget;

// The pages of the main window, in tab order.
enum SheetIndex : int {
    kSheetOtp = 0,
    kSheetSpeed,
    kSheetPwm,
    kSheetMotion,
    kSheetProtection,
    kSheetInitParam,
    kSheetProduct,
    kSheetFlash,
    kSheetRegister,
    kSheetSelftest,
    kSheetCount
};

// What every layer may know of the main window: the window itself and its page control.
struct MainFrame {
    QWidget* window = nullptr;          // the main window: parent of popups, boxes and dialogs
    QTabWidget* SheetControl = nullptr; // the page control
    std::array<QWidget*, kSheetCount> sheets{};
    QTabWidget* pc_register = nullptr;
    QWidget* img_logo = nullptr;
    QWidget* Sheet(int index) const;
};

// Filled by app/ when the main window is built, emptied when it is destroyed.
MainFrame& Frame();
