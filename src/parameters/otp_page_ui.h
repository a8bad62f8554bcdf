#pragma once

#include <cstdint>

class TiStart;

// The IC OTP page's image grid: the painting of compared copies, Clear All, the transfer radios and
// the three load buttons.
void ConnectOtpPage(TiStart* window);

// Shows the refusal to dump (0), compare (1) or burn (2) a read-protected chip; 1 when the operation
// must not go on.
uint8_t ReportReadProtected(uint8_t kind);

namespace IcOtpPage {
void btn_clearClick();
void btn_from_ic_bufferClick();
void btn_ic_otpClick();
void btn_quadrelClick();
// The transfer code of the checked radio on each panel; 0 when none is checked.
uint8_t CheckedSource();
uint8_t CheckedTarget();
} // namespace IcOtpPage
