#pragma once

class TiStart;

// The Initial SW Setting page's direct OTP tools: the four comm-trim "Burn OTP" buttons and "Read OTP",
// "Disable OTP Read Protect", "Disable I2C Interface" and "Check OTP Blank".
void ConnectInitSwTools(TiStart* window);

namespace InitSwTools {
// Writes the comm-trim byte of area 0..3 into OTP.
void btn_comm_trimClick(int area);
void btn_comm_trim_read_back_otpClick();
void btn_disable_read_protectClick();
void btn_disable_i2c_interfaceClick();
} // namespace InitSwTools
