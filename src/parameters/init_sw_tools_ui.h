#pragma once

class QAbstractButton;
class QWidget;

// The Initial SW Setting page's direct OTP tools: the four comm-trim "Burn OTP" buttons and "Read OTP",
// "Disable OTP Read Protect", "Disable I2C Interface" and "Check OTP Blank".
struct InitSwToolsControls {
    QAbstractButton* btn_comm0_trim = nullptr;
    QAbstractButton* btn_comm1_trim = nullptr;
    QAbstractButton* btn_comm2_trim = nullptr;
    QAbstractButton* btn_comm3_trim = nullptr;
    QAbstractButton* btn_comm_trim_read_back_otp = nullptr;
    QAbstractButton* btn_disable_read_protect = nullptr;
    QAbstractButton* btn_disable_i2c_interface = nullptr;
    QAbstractButton* btn_check_otp_blank = nullptr;
    QWidget* gb_tools = nullptr;
};
InitSwToolsControls BindInitSwToolsControls(QWidget* root);

void ConnectInitSwTools(const InitSwToolsControls& c);

namespace InitSwTools {
// Writes the comm-trim byte of area 0..3 into OTP.
void btn_comm_trimClick(int area);
void btn_comm_trim_read_back_otpClick();
void btn_disable_read_protectClick(const InitSwToolsControls& c);
void btn_disable_i2c_interfaceClick();
// Checks every OTP byte for blank, with the progress box, and saves the report of a used OTP.
void btn_check_otp_blankClick();
} // namespace InitSwTools
