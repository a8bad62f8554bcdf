/*
 * Turns the four-zone speed curve held by a chip back into the numbers the page shows.
 * CurveSourceOf settles where fields are read, ReadZoneRegisters collects the raw zone values,
 * ReadSpeedGainRegisters inverts them into slopes, bases and end points, and ComputeReversedPage
 * formats those as texts and indexes for the caller to put into controls. A slope at or above the
 * end mark closes the zone list, so the later steps need the same mark that ReadZoneRegisters
 * stored in ChipCurve. Failed reads are logged rather than returned as errors.
 */
#include "tuning/speed_curve_rebuild.h"

#include "base/message_pump.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "chip/chip_probes.h"
#include "chip/otp_access.h"
#include "definitions/element_records.h"
#include "device/register_access.h"

#include <cmath>
#include <cstring>

namespace {
// Indexed by a zone's CurveOfs code, so the order of the entries matters: code 0 gives 2047 and
// code 3 gives 4.
constexpr std::array<int32_t, 4> kBaseTable = {2047, 256, 64, 4};
// Used for zone 1 when the part number is 0. Codes 0 and 1 are in range here; others get BaseOf's
// log line and base 0.
constexpr std::array<int32_t, 2> kBaseTablePart0 = {64, 4};

double Def(const char* name) {
    return double(Element(name).value);
}

double Pow2(double bits) {
    return std::pow(2.0, bits);
}

// The general number text of the page: shortest form, up to 15 significant digits.
QString Num(double v) {
    return QString::number(v, 'g', 15);
}

// The name doubles as the printf format, so it must hold exactly one %d: aSpeedSlope%d with 2
// gives aSpeedSlope2.
QString Numbered(const char* name, int n) {
    return QString::asprintf(name, n);
}

// A curve-offset code outside the table has no base: the zone is computed with base 0 and the log
// says so.
int32_t BaseOf(const int32_t* table, int size, int32_t code) {
    if (code >= 0 && code < size)
        return table[code];
    LogLine(QString::asprintf("CurveOfs=%d out of range", code));
    return 0;
}
} // namespace

CurveSource CurveSourceOf(uint8_t source) {
    CurveSource src;
    src.source = source;
    if (source != 0)
        return src;
    // The register source has returned by now, as its reads use the address in the element record
    // and need no bank.
    const ElementRecord& field = Element("aOTPBank");
    uint8_t byte = 0;
    LogIfFailed(ReadOtpByte(field, &byte), FailedStep(Step::ReadCurveOtpByte, "aOTPBank", field.name));
    const uint8_t bank = GetBitField8(field, &byte);
    if (bank == int(std::trunc(Def("vOTPBank1"))))
        src.bankOffset = uint32_t(std::trunc(Def("vTuningOTPBank1Offset")));
    else if (bank == int(std::trunc(Def("vOTPBank2"))))
        src.bankOffset = uint32_t(std::trunc(Def("vTuningOTPBank2Offset")));
    else
        LogLine(QString::asprintf("OTP bank %d unknown", bank));
    return src;
}

uint32_t ReadCurveField(const CurveSource& src, const QString& name, bool wide) {
    const ElementRecord& field = Element(name);
    uint8_t bytes[255] = {};
    if (src.source != 0) {
        LogIfFailed(ReadRegister(field, bytes), FailedStep(Step::ReadCurveRegister, name, field.name));
    } else {
        // The address is rebased on a copy, which leaves the element record itself unchanged. A
        // field 5 past vTuningOTPStartAddr is read 5 past the used bank's offset.
        REG_STRU otp = field;
        otp.address = src.bankOffset + field.address - uint32_t(std::trunc(Def("vTuningOTPStartAddr")));
        LogIfFailed(wide ? ReadOtpWord(otp, bytes) : ReadOtpByte(otp, bytes),
                    FailedStep(Step::ReadCurveOtp, name, field.name));
    }
    return wide ? GetBitField16(field, bytes) : GetBitField8(field, bytes);
}

uint16_t SlopeEndMark() {
    const ElementRecord& field = Element("aSpeedSlope1");
    const int width = int(field.msb) - int(field.lsb) + 1;
    // Widths up to 12 bits, and those a uint16_t cannot hold, use 4095; 13 bits give 8191 and 16
    // bits give 65535.
    if (width <= 12 || width > 16)
        return 4095;
    return uint16_t((1u << width) - 1);
}

// The first end mark closes the list even when smaller slopes follow: 100, 200, 4095, 50 with mark
// 4095 has length 2.
int ZoneListLength(const ZoneAsicTable& zones, uint16_t endMark) {
    int n = 0;
    while (n < 4 && zones[size_t(n)].A2Asic < endMark)
        ++n;
    return n;
}

ChipCurve ReadZoneRegisters(const CurveSource& src, const SpeedCurveConstants& c,
                            const ChipProbeSettings& probes) {
    ChipCurve chip;
    // Zones that slopeCount leaves unread keep A2Asic at 65535, which no end mark exceeds, so
    // ZoneListLength stops there at the latest.
    std::memset(static_cast<void*>(chip.zones.data()), 0xFF, sizeof(chip.zones));
    chip.partNumber = ReadPartNumber(probes);
    chip.endMark = SlopeEndMark();
    chip.loopMode = int(ReadCurveField(src, "aMotorSpeedModeControl", false));
    const uint32_t unit = ReadCurveField(src, "aSpeedUnit", false);
    // One unit code serves the whole curve. The factor becomes the divisor of the closed-loop
    // speeds, so the same output count means four times the RPM with 4 as with 16.
    const uint8_t rps = unit == uint32_t(std::trunc(c.speedUnit4Code)) ? 4 : 16;
    for (int n = 1; n <= 4; ++n) {
        if (!(c.slopeCount >= n))
            continue;
        ZONE_ASIC_VALUES& z = chip.zones[size_t(n - 1)];
        z.PartNum = chip.partNumber;
        z.A2Asic = uint16_t(ReadCurveField(src, Numbered("aSpeedSlope%d", n), true));
        z.A3Asic = uint16_t(ReadCurveField(src, Numbered("aSpeedGain%d", n), true));
        z.ZoneOfs = double(ReadCurveField(src, Numbered("aSpeedZoneOffset%d", n), false));
        z.CurveOfs = int32_t(ReadCurveField(src, Numbered("aSpeedCurveOffset%d", n), false));
        z.iRPSGain = rps;
        ProcessMessages();
        // An unused later zone reads slope 0 from the registers; zone 1 is a zone whatever it holds.
        if (n >= 2 && z.A2Asic == 0 && src.source != 0) {
            // The end mark in A2Asic is what makes ZoneListLength stop here; the other values are
            // filler, since a zone past the end is logged but not calculated.
            z.A2Asic = chip.endMark;
            z.A3Asic = chip.endMark;
            z.ZoneOfs = 255.0;
            z.CurveOfs = 255;
            z.iRPSGain = 255;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const ZONE_ASIC_VALUES& z = chip.zones[size_t(i)];
        LogLine(CFormat("idx = %d, PartNum = 0x%X, A2Asic = %d, A3Asic = %d, ZoneOfs = %0.0f, ", i, z.PartNum,
                        z.A2Asic, z.A3Asic, z.ZoneOfs));
    }
    return chip;
}

// With 9 bits, register 255 becomes 511, which is full duty (511 / 511), and register 0 becomes
// 256, about 50.1 percent. Up to 8 bits the register is the index.
double HdIndex(double hdBits, uint32_t reg) {
    return hdBits > 8 ? double(reg) + 256.0 : double(reg);
}

// Works in two passes over the listed zones: the first derives slope, gain, base and start of each
// zone, the second the high ends, which need the HD fraction and the neighbouring zone's start.
// Results past the list are left as the caller passed them. The pole count and each listed
// iRPSGain are divisors and must not be 0.
void ReadSpeedGainRegisters(const SpeedCurveConstants& c, const ZoneAsicTable& zones,
                            ZoneReverseTable& results, int pole, int loopMode, const CurveSource& src,
                            uint16_t endMark) {
    LogLine("iRPSGain==>>" + QString::number(zones[0].iRPSGain));
    const int n = ZoneListLength(zones, endMark);
    const bool closed = loopMode == int(std::trunc(c.closeCode));
    // Input-duty counts per step of the zone offset register; 15 input bits and 8 offset bits
    // would give 128.
    const double S = Pow2(c.inBits - c.zoneOffsetBits);
    const double poleRatio = c.defaultPole / double(pole);
    double hdFraction = 0;
    for (int i = 0; i < n; ++i) {
        const ZONE_ASIC_VALUES& z = zones[size_t(i)];
        ZONE_REVERSE_RESULT& r = results[size_t(i)];
        r.a2 = z.A2Asic / c.slopeGain / 32767.0 * 8.0;
        r.a3 = z.A3Asic / c.slopeGain / 32767.0 * 8.0;
        if (z.PartNum != 0) {
            r.b2 = BaseOf(kBaseTable.data(), int(kBaseTable.size()), z.CurveOfs);
            // The zone starts 3 counts after its offset, and the 3 is taken off again for the
            // fraction. With S 128 and offset 10, Xmin is 1283 and LDOffMin is 1280 / 255 / 128,
            // rounded to 0.03922.
            r.Xmin = uint32_t(std::trunc(std::trunc(z.ZoneOfs) * S + 3));
            r.LDOffMin = RoundToDecimals((r.Xmin - 3.0) / (Pow2(c.zoneOffsetBits) - 1.0) / S, 5);
        } else if (i == 0) {
            // For part number 0 the first zone starts from the LD Off register instead of a zone
            // offset register, and its base comes from the shorter table.
            r.b2 = BaseOf(kBaseTablePart0.data(), int(kBaseTablePart0.size()), z.CurveOfs);
            const double off = ReadCurveField(src, "aLowSpeedOffDutyIndex", false);
            const double percent = off * 100.0 / (Pow2(c.ldOffBits) - 1.0);
            r.LDOffMin = RoundToDecimals(percent * 0.01, 5);
            double h = (Pow2(c.ldOffBits) - 1.0) * r.LDOffMin;
            if (std::trunc(h) < h)
                h = std::trunc(h) + 1;
            h = Pow2(c.inBits - c.ldOffBits) * h;
            const double half = h * 0.5;
            r.Xmin = uint32_t(std::trunc(Pow2(c.inBits - c.ldOffBits) * half + 3));
        }
        if (i == 0) {
            LogLine("LD(Not Use)==>" + Num(r.LDOffMin));
            // Read once, at the first zone, and kept for the second pass, where the last zone ends
            // at HD.
            hdFraction =
                HdIndex(c.hdBits, ReadCurveField(src, "aHighSpeedDutyIndex", false)) / (Pow2(c.hdBits) - 1.0);
            LogLine("HD==>" + Num(hdFraction));
        }
        r.LowDuty = r.LDOffMin;
        r.HighSpeed = 0;
        // At Xmin the slope term is zero, which leaves b2 * a3 as the output. A product of 320 at
        // factor 16 is 20 turns per second, so 1200 RPM at pole ratio 1; in open loop a product of
        // 128 with 9 output bits gives 2500, meaning 25 percent.
        if (closed)
            r.LowSpeed = int32_t(std::trunc(r.b2 * r.a3 / z.iRPSGain * 60.0 * poleRatio));
        else
            r.LowSpeed = int32_t(std::trunc(r.b2 * r.a3 / Pow2(c.outBits) * 10000.0));
    }
    for (int i = n - 1; i >= 0; --i) {
        const ZONE_ASIC_VALUES& z = zones[size_t(i)];
        ZONE_REVERSE_RESULT& r = results[size_t(i)];
        const bool last = i == n - 1;
        const double plus = z.PartNum != 0 ? 3.0 : 0.0;
        if (closed && last) {
            // Closed loop snaps HD to a whole step of 255. With S 128, a fraction of 0.8 gives
            // step 204 and t = 26112 + 3 + 3 = 26118 when the part number is not 0, and HighDuty
            // comes out as 8000, meaning 80 percent.
            const double r8 = RoundToDecimals(255.0 * hdFraction, 0);
            const double h = (S * r8 + plus) / S;
            const double t = S * h + 3;
            r.HighDuty = RoundToDecimals((t - 3) / 255.0 / S, 2) * 10000.0;
            r.HighSpeed =
                int32_t(std::trunc(poleRatio * (((t - r.Xmin) * r.a2 + r.b2) * r.a3 / z.iRPSGain * 60.0)));
        } else if (!closed && last) {
            // Open loop keeps HD unrounded: a fraction of 0.501 stays at 127.755 steps, where
            // closed loop would take 128.
            const double h = 255.0 * hdFraction * S + plus;
            double t = 0;
            if (z.PartNum != 0) {
                t = S * (h / S) + 3;
                r.HighDuty = RoundToDecimals(hdFraction, 2) * 10000.0;
            } else {
                t = Pow2(c.inBits - c.zoneOffsetBits - 1) * (h * 0.5) + 3;
                r.HighDuty =
                    RoundToDecimals(t / (Pow2(c.ldOffBits) - 1.0) / Pow2(c.inBits - c.ldOffBits), 2) *
                    10000.0;
            }
            // Rounded as a fraction before scaling, so the open-loop end is a whole percent: 0.754
            // becomes 0.75 and then 7500.
            const double y = ((t - r.Xmin) * r.a2 + r.b2) * r.a3 / Pow2(c.outBits);
            r.HighSpeed = int32_t(std::trunc(RoundToDecimals(y, 2) * 10000.0));
        } else if (!closed) {
            r.HighDuty = double(results[size_t(i + 1)].LowSpeed);
        }
    }
}

// Evaluates the zone's straight line at the given duty, so ReadSpeedGainRegisters must have filled
// that zone first. The duty is not clamped to the zone: below Xmin the line is simply extended. In
// open loop the factor 0.1953125 equals 100 / 512, so an output of 256 counts gives 50 percent.
double ReverseZoneOutput(const SpeedCurveConstants& c, const ZoneAsicTable& zones,
                         const ZoneReverseTable& results, uint32_t pole, int loopIndex, double duty,
                         int zone) {
    const ZONE_REVERSE_RESULT& r = results[size_t(zone)];
    const double x = duty * 0.01 * double(int64_t(Pow2(c.inBits) - 1.0));
    const double y = ((x - r.Xmin) * r.a2 + r.b2) * r.a3;
    if (loopIndex == int(std::trunc(c.closeCode)))
        return RoundToDecimals(y, 2) / zones[size_t(zone)].iRPSGain * 60.0 * (c.defaultPole / double(pole));
    return RoundToDecimals(y * 0.1953125, 2);
}

CurvePageRegisters ReadCurvePageRegisters(const CurveSource& src) {
    CurvePageRegisters regs;
    regs.ld = ReadCurveField(src, "aLowSpeedDutyIndex", false);
    regs.ldOff = ReadCurveField(src, "aLowSpeedOffDutyIndex", false);
    regs.hd = ReadCurveField(src, "aHighSpeedDutyIndex", false);
    regs.lowDutyMode = int(ReadCurveField(src, "aLowDutyMode", false));
    regs.highDutyMode = int(ReadCurveField(src, "aHighDutyMode", false));
    regs.lowDutyOffMode = int(ReadCurveField(src, "aLowDutyOffMode1", false));
    // An element whose attrClass is 0 is not read and its field stays 0. ComputeReversedPage makes
    // the same test, so that 0 does not reach the page as a setting.
    if (Element("aZeroDutyMode").attrClass != 0)
        regs.zeroDutyMode = int(ReadCurveField(src, "aZeroDutyMode", false));
    if (Element("aFullDutyMode").attrClass != 0)
        regs.fullDutyMode = int(ReadCurveField(src, "aFullDutyMode", false));
    if (Element("aZeroDutyOutputValue").attrClass != 0 && src.source != 0)
        regs.zeroDutyOutput = ReadCurveField(src, "aZeroDutyOutputValue", false);
    return regs;
}

// The optional members stay empty where the page should keep what it has, so an unset value
// differs from a real 0.
ReversedPage ComputeReversedPage(const SpeedCurveConstants& c, const CurvePageRegisters& regs,
                                 const ChipCurve& chip, const ZoneReverseTable& results, int loopIndex,
                                 const CurveSource& src, bool zeroOutputEditEnabled) {
    ReversedPage page;
    // The whole percent is also the duty at which point 1 is evaluated below, so its speed belongs
    // to the LD text shown: with 8 bits, register 52 is 20.39 percent and both use 20.
    const double ldPercent = RoundToDecimals(regs.ld * 100.0 / (Pow2(c.ldBits) - 1.0), 0);
    page.ld = Num(ldPercent);
    page.ldOff = Num(RoundToDecimals(regs.ldOff * 100.0 / (Pow2(c.ldOffBits) - 1.0), 0));
    page.hd = Num(RoundToDecimals(HdIndex(c.hdBits, regs.hd) * 100.0 / (Pow2(c.hdBits) - 1.0), 0));
    page.lowDutyMode = regs.lowDutyMode;
    page.highDutyMode = regs.highDutyMode;
    page.lowDutyOffMode = regs.lowDutyOffMode;
    if (Element("aZeroDutyMode").attrClass != 0)
        page.zeroDutyMode = regs.zeroDutyMode;
    if (Element("aFullDutyMode").attrClass != 0)
        page.fullDutyMode = regs.fullDutyMode;
    if (Element("aZeroDutyOutputValue").attrClass != 0 && zeroOutputEditEnabled && src.source != 0)
        page.zeroDutyOutput =
            Num(RoundToDecimals(regs.zeroDutyOutput * 100.0 / (Pow2(c.zeroDutyOutputBits) - 1.0), 0));

    const bool closed = loopIndex == int(std::trunc(c.closeCode));
    // Closed-loop speeds are already RPM, while open-loop ones are hundredths of a percent, so
    // 2500 prints as 25.
    const auto speedText = [closed](double v) {
        return closed ? QString::asprintf("%u", uint32_t(int32_t(v))) : Num(RoundToDecimals(v * 0.01, 2));
    };
    const int n = ZoneListLength(chip.zones, chip.endMark);
    // Zone i ends at point i + 2, stored at index i + 1. Two zones therefore fill points 1 to 3
    // and request showing point 3; points 4 and 5 get neither values nor a show flag.
    for (int i = 0; i < 4 && i < n; ++i) {
        ProcessMessages();
        if (i == 0) {
            // Point 1 is the curve at LD, its speed scaled for a pole count of 4.
            const double v = ReverseZoneOutput(c, chip.zones, results, 4, loopIndex, ldPercent, 0);
            page.rows[0] = ReversedPage::Row{
                closed ? QString::asprintf("%i", int(std::trunc(v))) : Num(RoundToDecimals(v, 2)), page.ld};
        } else {
            if (!(c.slopeCount >= i + 1))
                break;
            page.show[size_t(i + 1)] = true;
        }
        ReversedPage::Row end;
        // Neighbouring zones share a point, so an inner zone ends where the next one starts. The
        // last zone has no successor and ends at HD.
        if (i < 3 && i + 1 < n) {
            end.val1 = Num(RoundToDecimals(results[size_t(i + 1)].LowDuty * 100.0, 2));
            end.val0 = speedText(results[size_t(i + 1)].LowSpeed);
        } else {
            end.val1 = Num(RoundToDecimals(results[size_t(i)].HighDuty * 0.01, 2));
            end.val0 = speedText(results[size_t(i)].HighSpeed);
        }
        page.rows[size_t(i + 1)] = end;
    }
    return page;
}

// Needs the end mark used for the calculation, or the lines would not match the zones that were
// filled.
void LogReverseResults(const ZoneAsicTable& zones, const ZoneReverseTable& results, uint16_t endMark) {
    const int n = ZoneListLength(zones, endMark);
    for (int i = 0; i < n; ++i) {
        const ZONE_REVERSE_RESULT& r = results[size_t(i)];
        LogLine(CFormat("i = %d, a2 = %0.5f, a3 = %0.5f, b2 = %d, Xmin = %d, LDOffMin = %0.5f, "
                        "LowDuty = %0.5f, LowSpeed = %d, HighDuty = %0.5f, HighSpeed = %d",
                        i, r.a2, r.a3, r.b2, int(r.Xmin), r.LDOffMin, r.LowDuty, r.LowSpeed, r.HighDuty,
                        r.HighSpeed));
    }
}
