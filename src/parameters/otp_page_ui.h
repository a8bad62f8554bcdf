#pragma once

#include <cstdint>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QWidget;

// The IC OTP page's controls that its handlers use.
struct OtpControls {
    QTabWidget* SheetControl = nullptr;
    QWidget* sheet_otp = nullptr;
    QTableView* otp_grid = nullptr;        // optional
    QTableView* ic_info_grid = nullptr;    // optional
    QWidget* gb_load_parameters = nullptr; // optional
    QWidget* gb_info_window = nullptr;     // optional
    QLineEdit* tntedit_setting_file_name = nullptr;
    QLineEdit* edit_file_cs = nullptr;
    QLineEdit* edit_buffer_cs = nullptr;
    QLineEdit* edit_otp_cs = nullptr;
    QLineEdit* edit_quadrel_cs = nullptr;
    QWidget* edit_velmora_msg = nullptr; // optional
    QLabel* lbl_checksum = nullptr;      // optional
    QAbstractButton* btn_clear = nullptr;
    QAbstractButton* btn_from_ic_buffer = nullptr;
    QAbstractButton* btn_ic_otp = nullptr;
    QAbstractButton* btn_quadrel = nullptr;
    QAbstractButton* btn_write_ic_info = nullptr;
    QPushButton* btn_burn = nullptr; // optional
    QRadioButton* rdo_from_file = nullptr;
    QRadioButton* rdo_from_buffer = nullptr;
    QRadioButton* rdo_from_otp = nullptr;
    QRadioButton* rdo_from_quadrel = nullptr;
    QRadioButton* rdo_to_file = nullptr;
    QRadioButton* rdo_to_buffer = nullptr;
    QRadioButton* rdo_to_otp = nullptr;
    QRadioButton* rdo_to_quadrel = nullptr;
};
OtpControls BindOtpControls(QWidget* root);
// The live window's page; empty while there is no window.
OtpControls& OtpPage();

// The IC OTP page's image grid: the painting of compared copies, Clear All, the transfer radios and
// the three load buttons.
void ConnectOtpPage(const OtpControls& c);

// Shows the refusal to dump (0), compare (1) or burn (2) a read-protected chip; 1 when the operation
// must not go on.
uint8_t ReportReadProtected(uint8_t kind);

namespace IcOtpPage {
void btn_clearClick(const OtpControls& c);
void btn_from_ic_bufferClick(const OtpControls& c);
void btn_ic_otpClick(const OtpControls& c);
void btn_quadrelClick(const OtpControls& c);
// The transfer code of the checked radio on each panel; 0 when none is checked.
uint8_t CheckedSource(const OtpControls& c);
uint8_t CheckedTarget(const OtpControls& c);
// The same on the live window's page, for callers outside the page's handlers.
void btn_clearClick();
uint8_t CheckedSource();
uint8_t CheckedTarget();
} // namespace IcOtpPage
