/*
 * Reads OTP byte by byte, judging blankness on the way, and turns the collected bytes into report
 * text, then file bytes.
 */
#include "parameters/init_sw_tools.h"

#include "chip/otp_access.h"
#include "device/register_access.h"

#include <QStringEncoder>

OtpBlankCheck CheckOtpBlank(int size, const BlankCheckProgress& progress) {
    OtpBlankCheck check;
    for (int offset = 0; offset < size; ++offset) {
        const REG_STRU field = RegisterField(kChipRegisterBase + static_cast<uint32_t>(offset), 1, 0, 7);
        uint8_t byte = 0;
        // Earlier bytes stay in the result and blank may still be true, so callers must test
        // completed first.
        if (!IsGood(ReadOtpByte(field, &byte)))
            return check;
        check.bytes.push_back(byte);
        if (byte != 0xFF)
            check.blank = false;
        if (progress) {
            // Rounds to nearest: a size of 3 gives 33, 67 and 100.
            const int percent = static_cast<int>(100.0 * (offset + 1) / size + 0.5);
            progress(offset, byte, check.blank, percent);
        }
    }
    // A size of 0 skips the loop and also ends completed and blank, with no bytes.
    check.completed = true;
    return check;
}

QString OtpBlankReportText(const QDateTime& when, const std::vector<uint8_t>& bytes) {
    QString text = "ITEM: OTP Check Report, Date:" + when.toString("yyyy/MM/dd,hh:mm:ss") + "\r\n";
    // Two digits are the minimum width: offset 256 prints as Data[100].
    for (size_t offset = 0; offset < bytes.size(); ++offset)
        text += QString::asprintf("Data[%02X]=%02Xh\r\n", static_cast<unsigned>(offset), bytes[offset]);
    return text;
}

QByteArray OtpBlankReportBytes(const QString& text) {
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}
