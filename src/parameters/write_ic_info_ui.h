#pragma once

struct OtpControls;

// "Write IC Info": after a confirmation writes the IC-information combo values into the OTP.
void btn_write_ic_infoClick(const OtpControls& c);

// Hooks the Write IC Info button to its handler.
void ConnectWriteIcInfo(const OtpControls& c);
