/*
 * Applies the entries of a parsed scan log to the Speed Curve page's values, in file order and in
 * place. Import takes over the speeds and collects chart points, while Close2Open empties the
 * output duties and refills them from the data lines. A malformed file arrives without entries, so
 * it leaves the page unchanged.
 */
#include "tuning/scan_import.h"

#include "base/program_log.h"
#include "base/text_utils.h"
#include "tuning/speed_readback.h"

#include <cmath>

namespace {

// Points are 1-based and rows 1 and 2 have no flag, so point 3 maps to shown[0].
bool RowShown(const ScanPageValues& page, int point) {
    return point <= 2 || page.shown[size_t(point - 3)];
}

// The header lines that both readers apply alike.
void ApplyCommon(const ScanLogParam& p, ScanPageValues& page) {
    switch (p.key) {
    case ScanLogParam::Pole:
        page.poleIndex = p.poleIndex;
        break;
    case ScanLogParam::PointDuty:
        page.val1[size_t(p.point - 1)] = p.value;
        break;
    case ScanLogParam::Ld:
        page.ld = p.value;
        break;
    case ScanLogParam::LdOff:
        page.ldOff = p.value;
        break;
    case ScanLogParam::Hd:
        page.hd = p.value;
        break;
    default:
        break;
    }
}

} // namespace

ImportResult ApplyScanImport(const ScanLogRead& read, ScanPageValues& page) {
    ImportResult result;
    for (const ScanLogEntry& e : read.entries) {
        if (e.isData) {
            const double x = e.data.inputDuty;
            const double y = e.data.speed;
            LogLine(CFormat("dAxisX=%f,dAxisY=%f", x, y));
            result.points.emplace_back(x, y);
            // Overwritten by each data line, not accumulated: speeds 3200 then 900 leave 1000, not
            // 3500.
            result.rightAxisMax = ImportAxisMax(y);
            LogLine(QString("Max Axis Right") + QString::number(result.rightAxisMax, 'f', 0));
            continue;
        }
        const ScanLogParam& p = e.param;
        if (p.key == ScanLogParam::Interval) {
            page.interval = p.value;
        } else if (p.key == ScanLogParam::PointRpm) {
            if (p.point >= 3)
                page.shown[size_t(p.point - 3)] = true;
            page.val0[size_t(p.point - 1)] = p.value;
        } else {
            ApplyCommon(p, page);
        }
    }
    return result;
}

bool ConvertCloseToOpen(const ScanLogRead& read, ScanPageValues& page) {
    for (const ScanLogEntry& e : read.entries) {
        if (!e.isData) {
            const ScanLogParam& p = e.param;
            if (p.key == ScanLogParam::PointRpm) {
                if (p.point >= 3)
                    page.shown[size_t(p.point - 3)] = true;
                // An empty text marks the point as still to be filled by the data lines below.
                page.val0[size_t(p.point - 1)].clear();
            } else if (p.key != ScanLogParam::Interval) {
                ApplyCommon(p, page);
            }
            continue;
        }
        LogLine(QString::asprintf("3Visible=%d, 4Visible=%d,5Visible=%d", int(page.shown[0]),
                                  int(page.shown[1]), int(page.shown[2])));
        // Searched afresh for each data line, so one line fills at most one point and the next
        // line moves on to the next empty one.
        int candidate = 0;
        for (int point = 1; point <= 5 && candidate == 0; ++point)
            if (RowShown(page, point) && page.val0[size_t(point - 1)].isEmpty())
                candidate = point;
        if (candidate == 0)
            continue;
        bool ok = false;
        const double inputDuty = page.val1[size_t(candidate - 1)].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(inputDuty))
            return false;
        const double x = e.data.inputDuty;
        // With input duty 30, a line at 29.9 is passed over and one at 30.0 fills the point. The
        // test for 100 matters only for input duties above 100, which no line up to 100 would
        // reach.
        if (x >= inputDuty || x == 100)
            page.val0[size_t(candidate - 1)] = GeneralFloatText(e.data.outputDuty.toDouble());
    }
    // After an "NA" line this is false, yet the duties filled before it stay on the page.
    return read.ok;
}
