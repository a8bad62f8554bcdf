#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The OTP blank check of the Initial SW Setting tools: every OTP byte read, blank meaning 0xFF.
struct OtpBlankCheck {
    bool completed = false; // every byte was read
    bool blank = true;      // no byte read so far differs from 0xFF
    std::vector<uint8_t> bytes;
};

// Progress of the check after each byte: the offset, the byte, whether all bytes so far were blank,
// and the gauge position trunc(100 * (offset + 1) / size + 0.5).
using BlankCheckProgress = std::function<void(int offset, uint8_t byte, bool blankSoFar, int percent)>;

// Reads OTP offsets 0 to size - 1 through the register path (the OTP byte address is the offset's low
// byte, so offsets past 255 read from byte 0 again); a failed read ends the check incomplete.
OtpBlankCheck CheckOtpBlank(int size, const BlankCheckProgress& progress = {});

// The report of a check: "ITEM: OTP Check Report, Date:yyyy/mm/dd,hh:mm:ss", then "Data[%02X]=%02Xh"
// per byte, each line ended by CR LF.
QString OtpBlankReportText(const QDateTime& when, const std::vector<uint8_t>& bytes);
// The report as its file holds it: UTF-16LE with a byte-order mark.
QByteArray OtpBlankReportBytes(const QString& text);
