#pragma once

#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;

// The IC information grid of the IC OTP page and the controls its helpers reach.
struct IcInfoGridControls {
    QTableView* ic_info_grid = nullptr;
    QLabel* lbl_checksum = nullptr;         // optional
    QWidget* gb_info_window = nullptr;      // optional
    QLineEdit* edit_velmora_msg = nullptr;  // optional
    QAbstractButton* btn_pwr_off = nullptr; // optional
};
IcInfoGridControls BindIcInfoGridControls(QWidget* root);
// The live window's grid; empty while there is no window.
IcInfoGridControls& IcInfoGridPage();

// What emptying the chip view reaches outside its folder, filled by the program's wiring.
struct IcInfoGridHooks {
    // Clears the flags of the session with the chip.
    std::function<void()> resetSessionFlags;
};
IcInfoGridHooks& IcInfoGridHookSet();

// Gives the IC information grid its fixed size: 250 x 355 pixels, two columns of 122 and 14 rows.
void SetUpIcInfoGrid();

// Fits the grid to the rows the last IC-information read wrote and puts each shown IC-information
// combo box over its row.
void ShowIcInfoRows();

// Empties the IC OTP page after a failed read and switches a present tester board's supply off.
void ClearIcView();

// Empties the tester-board message field.
void ClearTesterMessage();

// The checksum label's caption, which names the bank-checksum row of the grid.
QString ChecksumCaption();
