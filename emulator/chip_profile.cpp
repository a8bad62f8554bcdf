/*
 * Supplies the default chip profile and builds OTP images, dropping factory bytes that lie beyond
 * otpSize.
 */
#include "emulator/chip_profile.h"

QByteArray ChipProfile::FreshOtp() const {
    QByteArray otp(otpSize, static_cast<char>(0xFF));
    for (const auto& [address, value] : factoryBytes) {
        if (address < otpSize)
            otp[address] = static_cast<char>(value);
    }
    return otp;
}

ChipProfile DemoChipProfile() {
    return ChipProfile();
}
