#pragma once

#include "parameters/adapter_set_table.h"
#include "parameters/lcm_lines_ui.h"
#include "parameters/otp_page_ui.h"

#include <QString>

#include <cstdint>

class QAbstractButton;
class QRadioButton;
class QWidget;

// Burn and Compare with the IC OTP page and the display-line previews they reach.
struct BurnCompareControls {
    QWidget* window = nullptr;          // held from painting while the IC Buffer is burned
    QWidget* gb_burn_compare = nullptr; // optional
    QAbstractButton* btn_burn = nullptr;
    QAbstractButton* btn_compare = nullptr;
    QRadioButton* rdo_to_tester = nullptr; // optional
    OtpControls otp;
    LcmLinesControls lcm;
};
BurnCompareControls BindBurnCompareControls(QWidget* root, const OtpControls& otp,
                                            const LcmLinesControls& lcm);
// The live window's controls; empty while there is no window.
BurnCompareControls& BurnComparePage();

// Burn copies the parameter image from the copy checked among the source radios to the copy checked
// among the target radios; Compare loads both into the image grid, which paints where they differ.
void btn_burnClick(const BurnCompareControls& c);
void btn_compareClick(const BurnCompareControls& c);

// Hooks the Burn and Compare buttons to their handlers.
void ConnectBurnCompare(const BurnCompareControls& c);

// Writes the copy of the source column into the Quadrel's set table with the window's display lines
// and line-pair choices (source 1: the setting file whose image is in column 1); shows the table's
// checksum in edit_quadrel_cs.
AdapterTableWrite WriteAdapterSetTableFromWindow(const BurnCompareControls& c, uint8_t source,
                                                 const QString& settingFilePath);
