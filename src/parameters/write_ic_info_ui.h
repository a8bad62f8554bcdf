#pragma once

class TiStart;

// "Write IC Info": after a confirmation writes the IC-information combo values into the OTP.
void btn_write_ic_infoClick(TiStart* window);

// Hooks the Write IC Info button to its handler.
void ConnectWriteIcInfo(TiStart* window);
