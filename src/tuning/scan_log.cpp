/*
 * Writes and reads the text form of a duty scan. The writers build lines without time stamps,
 * whereas the reader expects a stamp as the first token and counts positions from there.
 * ReadScanLog sends each line to DataLine or ParamLine and turns their outcome into an entry, a
 * skip, an early end or a refusal of the whole file. Changing a written line's wording or spacing
 * therefore means changing the token positions here too.
 */
#include "tuning/scan_log.h"

#include "base/delimited_split.h"
#include "base/text_utils.h"

#include <QFile>

#include <cmath>

namespace {

std::optional<double> Number(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A missing token reads as empty, so comparisons on short lines fail instead of indexing past the
// end.
QString Token(const QStringList& tokens, qsizetype n) {
    return n < tokens.size() ? tokens[n] : QString();
}

struct LineOutcome {
    enum Kind : uint8_t { Skip, Entry, StopNa, Bad } kind = Skip;
    ScanLogEntry entry;
    QString error;
};

LineOutcome Bad(const QString& why) {
    LineOutcome o;
    o.kind = LineOutcome::Bad;
    o.error = why;
    return o;
}

LineOutcome DataLine(const QStringList& tokens) {
    // Five tokens are the stamp plus the four values.
    if (tokens.size() < 5)
        return Bad("a data line needs four values");
    // Tested before the numbers are converted, as "NA" would otherwise count as malformed and
    // discard the entries already read.
    if (tokens[4].trimmed() == "NA") {
        LineOutcome o;
        o.kind = LineOutcome::StopNa;
        return o;
    }
    const auto x = Number(tokens[1].chopped(1));
    const auto y = Number(tokens[2]);
    const QString out = tokens[3].endsWith('%') ? tokens[3].chopped(1) : tokens[3];
    if (!x || !y || !Number(out))
        return Bad("a data line value is not a number");
    LineOutcome o;
    o.kind = LineOutcome::Entry;
    o.entry.isData = true;
    o.entry.data = {*x, *y, out};
    return o;
}

LineOutcome Param(ScanLogParam::Key key, const QString& value, int point = 0) {
    LineOutcome o;
    o.kind = LineOutcome::Entry;
    o.entry.param.key = key;
    o.entry.param.point = point;
    o.entry.param.value = value;
    return o;
}

LineOutcome ParamLine(const QString& line) {
    const QStringList t = SplitDelimited(line, ' ');
    const QString first = Token(t, 1);
    if (first == "Interval") {
        if (t.size() < 5)
            return Bad("the interval line has no value");
        const QString v = t[4];
        const qsizetype paren = v.indexOf('(');
        // "1000(ms)" gives "1000"; a value without a parenthesis gives an empty text, not an
        // error.
        return Param(ScanLogParam::Interval, paren < 0 ? QString() : v.left(paren));
    }
    if (first == "Pole" && Token(t, 2) == "Number") {
        bool ok = false;
        const int index = Token(t, 4).toInt(&ok);
        if (!ok)
            return Bad("the pole number is not an integer");
        // t[4] exists here: a missing token would have been empty and failed the integer
        // conversion above.
        LineOutcome o = Param(ScanLogParam::Pole, t[4]);
        o.entry.param.poleIndex = index;
        return o;
    }
    for (int p = 1; p <= 5; ++p) {
        const bool rpm = first == QString("SET_SPEED%1_RPM").arg(p);
        const bool duty = first == QString("SET_SPEED%1_DUTY").arg(p);
        if (!rpm && !duty)
            continue;
        if (t.size() < 4)
            return Bad("the point line has no value");
        return Param(rpm ? ScanLogParam::PointRpm : ScanLogParam::PointDuty, t[3], p);
    }
    // "LD = 5" and "LD Off = 5" share their first word, so the next token decides, and the value
    // sits one place further on in the second form.
    if (first == "LD" && t.size() < 3)
        return Bad("the LD line has no value");
    if (first == "LD" && Token(t, 2) == "=") {
        if (t.size() < 4)
            return Bad("the LD line has no value");
        return Param(ScanLogParam::Ld, t[3]);
    }
    if (first == "LD" && Token(t, 2) == "Off") {
        if (t.size() < 5)
            return Bad("the LD Off line has no value");
        return Param(ScanLogParam::LdOff, t[4]);
    }
    if (first == "HD") {
        if (t.size() < 4)
            return Bad("the HD line has no value");
        return Param(ScanLogParam::Hd, t[3]);
    }
    // The title, the loop mode and the column captions end up here and are skipped without an
    // error.
    return {};
}

} // namespace

QStringList ScanLogHeaderLines(const ScanLogHeader& h) {
    QStringList lines{"ITEM: Scan Speed Test", QString::asprintf("Interval Time = %d(ms)", h.intervalMs),
                      "Loop Mode = " + h.loopMode, QString::asprintf("Pole Number = %d", h.poleIndex)};
    // Rows 1 and 2 are always written, and counting stops at the first hidden row: with 3 and 5
    // shown but 4 hidden, only points 1 to 3 are written.
    int points = 2;
    while (points < 5 && h.shown[size_t(points - 2)])
        ++points;
    for (int p = 1; p <= points; ++p) {
        lines << QString("SET_SPEED%1_RPM = ").arg(p) + h.rpm[size_t(p - 1)];
        lines << QString("SET_SPEED%1_DUTY = ").arg(p) + h.duty[size_t(p - 1)];
    }
    lines << "LD = " + h.ld << "LD Off = " + h.ldOff << "HD = " + h.hd;
    lines << ", INDuty,  OUTRPM, OUTDuty, TarOUTDuty";
    return lines;
}

QString ScanDataLineText(double inputDuty, uint32_t averageRpm, double outputDuty) {
    // Duties 50 and 48.5 at speed 1500 give ",050.00%, 0001500, 048.50%, 048.50%". The percent
    // sign on the first value is what makes ReadScanLog treat the line as data.
    return CFormat(",%06.2f%%, %07u, %06.2f%%, %06.2f%%", inputDuty, averageRpm, outputDuty, outputDuty);
}

ScanLogRead ReadScanLog(const QStringList& lines) {
    ScanLogRead read;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (line.trimmed().isEmpty())
            break;
        const QStringList tokens = SplitDelimited(line, ',');
        if (tokens.size() < 2) {
            // Drops the entries gathered so far, so a caller never applies half of a damaged file.
            read = {};
            read.ok = false;
            read.errorLine = int(n + 1);
            read.error = "the line holds only a time stamp";
            return read;
        }
        const LineOutcome o = tokens[1].contains('%') ? DataLine(tokens) : ParamLine(line);
        if (o.kind == LineOutcome::StopNa) {
            read.ok = false;
            break;
        }
        if (o.kind == LineOutcome::Bad) {
            read = {};
            read.ok = false;
            read.errorLine = int(n + 1);
            read.error = o.error;
            return read;
        }
        if (o.kind == LineOutcome::Entry)
            read.entries.push_back(o.entry);
    }
    return read;
}

std::optional<QStringList> LoadScanLogLines(const QString& path, OutsideFileRead* refusal) {
    OutsideFileRead read = ReadOutsideFile(path, kMaxTextFileBytes);
    if (read.ok()) {
        // Latin-1 maps every byte to one character, so decoding cannot fail on odd bytes.
        QStringList lines = SplitTextLines(QString::fromLatin1(read.bytes));
        if (lines.size() <= kMaxScanLogLines)
            return lines;
        // Too many lines is reported through the same refusal as a failed read; refusal is left
        // untouched on success.
        read = TooManyRows(path, kMaxScanLogLines);
    }
    if (refusal)
        *refusal = std::move(read);
    return std::nullopt;
}

double ImportAxisMax(double speed) {
    // 1200 gives 2 whole steps and so 1500; an exact 1000 also gives 1500, which keeps the point
    // below the top of the axis.
    return std::trunc(speed * 0.002) * 500 + 500;
}
