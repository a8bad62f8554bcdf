/*
 * Loads, searches and stores an INI text that is Base64-encoded line by line on disk and held as
 * plain lines in memory. A lookup works on the list alone, so a written key reaches the file only
 * when the caller saves that list afterwards. A path without a readable file gets the default
 * lines, which already hold every slot key, because a lookup replaces lines and adds none. A
 * separate 16-bit byte sum serves for comparing files.
 */
#include "config/ini_store.h"

#include "base/base64_codec.h"
#include "base/delimited_split.h"
#include "base/dialog_service.h"
#include "base/message_pump.h"
#include "base/message_texts.h"
#include "base/outside_file.h"
#include "base/program_log.h"
#include "base/text_utils.h"

#include <QSaveFile>

// The base class gets the UTF-8 form; the member keeps the QString for the log and the dialogs.
IniFileError::IniFileError(const QString& text) : OperationError(text.toStdString()), text(text) {}

// Unlike QString::trimmed, this also drops control characters such as code 1 and keeps a no-break
// space. A text of nothing but such characters gives the empty text.
QString TrimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QStringList LoadIniText(const QString& path) {
    const OutsideFileRead read = ReadOutsideFile(path, kMaxIniFileBytes);
    if (!read.ok())
        throw IniFileError(read.message);
    const QStringList stored = SplitTextLines(DecodeTextFile(read.bytes));
    QStringList plain;
    plain.reserve(stored.size());
    // Lines are decoded one by one, and each decoded byte becomes one character of code 0 to 255.
    for (const QString& line : stored)
        plain << QString::fromLatin1(Base64Decode(line));
    return plain;
}

void SaveIniText(const QString& path, const QStringList& iniText) {
    QString text;
    // Latin-1 mirrors the decoding in LoadIniText, so characters up to code 255 survive a save and
    // a load.
    for (const QString& line : iniText)
        text += Base64Encode(line.toLatin1()) + "\r\n";
    QByteArray bytes("\xFF\xFE", 2);
    // The size counts 16-bit units, hence the factor 2 for bytes.
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw IniFileError(QString("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    // After a short write commit is not reached, and QSaveFile then drops its temporary file.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw IniFileError(QString("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}

QString IniLookup(QStringList& iniText, uint8_t writeFlag, const QString& section, const QString& key,
                  const QString& value) {
    // This comes before the found test, so an empty list gives neither the default nor "FAIL".
    if (iniText.isEmpty())
        return QString();
    const bool anySection = TrimControls(section).isEmpty();
    bool inSection = false;
    bool found = false;
    QString result;
    for (QString& line : iniText) {
        const QString trimmed = TrimControls(line);
        if (anySection) {
            inSection = true;
        } else if (!inSection) {
            // The name may come with or without its brackets: "MISC" and "[MISC]" both match the
            // line "[MISC]". The header line itself is then skipped, so it does not count as the
            // end of the section below.
            if (trimmed.contains(section) && trimmed.contains('[') && trimmed.contains(']'))
                inSection = true;
            PumpMessages();
            continue;
        }
        // A blank line ends the section, so keys behind one are not found.
        if (line == "(null)" || trimmed.isEmpty())
            break;
        // The key matches anywhere in a line and the first match wins. START_PAGE finds its own
        // line because that line stands before START_PAGE_CS, so the order of keys within a
        // section matters.
        if (trimmed.contains(key)) {
            const QStringList items = SplitDelimited(trimmed, '=');
            found = true;
            if (writeFlag) {
                // The loop variable is a reference, so this changes the caller's list in place.
                line = items.value(0) + "=" + value;
                result = "PASS";
            } else {
                // A bare key line has no value item; it reads as the empty text like "KEY=".
                result = items.value(1);
            }
            break;
        }
        if (trimmed.contains('[') && trimmed.contains(']')) {
            LogLine("Touch Section Bound");
            break;
        }
        PumpMessages();
    }
    if (!found)
        return writeFlag ? QString("FAIL") : value;
    return result;
}

uint16_t FileChecksum16(const QString& path) {
    // Only a regular file of at most the XML readers' size is summed: a FIFO would block the sum and a
    // device would feed it for ever. A file the XML loaders would refuse sums as one that is missing.
    const OutsideFileRead read = ReadOutsideFile(path, kMaxXmlFileBytes);
    if (!read.ok()) {
        // A file that cannot be opened gives 0 without a log line; the other refusals are logged.
        if (read.refusal != OutsideFileRefusal::CannotOpen)
            LogLine(read.message);
        return 0;
    }
    // The pump itself runs the queue at most every 10 ms; asking it every 1 KiB instead of after every
    // byte keeps the window just as responsive without a clock read per byte.
    constexpr qsizetype kPumpStride = 1024;
    uint16_t sum = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(read.bytes.constData());
    const qsizetype n = read.bytes.size();
    for (qsizetype begin = 0; begin < n; begin += kPumpStride) {
        const qsizetype end = std::min(n, begin + kPumpStride);
        // The sum wraps at 65536: 65535 plus a byte of 2 gives 1.
        for (qsizetype i = begin; i < end; ++i)
            sum = static_cast<uint16_t>(sum + data[i]);
        PumpMessages();
    }
    return sum;
}

QStringList DefaultIniLines() {
    QStringList lines{"[SHEET]",
                      "TAB_INITIAL_PARAMETER_SETTING_ENABLE=0",
                      "TAB_FLASH_BIN_ENABLE=0",
                      "TAB_REGISTER_ACCESS_ENABLE=0",
                      "TAB_SELFTEST_ENABLE=0",
                      "[PRODUCTION]",
                      "PRODUCTION_MODE=0",
                      "CLOSE_READ_PROTECT=1",
                      "ENABLE_I2C_AFTER_BURN=0",
                      "EQC_MODE=0",
                      "LCM_DISPYLAY=1",
                      "DISABLE_I2C_TIMEOUT=0",
                      "[MISC]",
                      "DIRECT_WR_BUFFER=1",
                      "AP_BUFFER_CHECK=0",
                      "BYPASS_DISABLE_WRITE_ONLY=0",
                      "PWM_SUPPORT=0",
                      "BUZZER_RELAY=1",
                      "12V_FREQ=1",
                      "DEBUG_LOG=0",
                      "USE_LAST_FOLDER=0",
                      "START_PAGE=",
                      "START_PAGE_CS=",
                      "[MODEL]"};
    // Twenty slots of eight keys, DEF_FILE00 to ALIAS19, give 160 empty lines.
    for (int slot = 0; slot < 20; ++slot) {
        for (const char* key :
             {"DEF_FILE", "DEF_CS", "XML_FILE", "XML_CS", "PART_NUM", "CHIP_VER", "IC_CODE", "ALIAS"})
            lines << QString::asprintf("%s%02d=", key, slot);
    }
    // A preset holds its type, mode and alias and then its sixteen points, separated by commas.
    lines << "[WAVEFORM]"
          << "WAVE00=Sin_1,0,SIN001,25,50,74,97,120,141,161,180,196,211,224,235,243,249,252,253"
          << "WAVE01=Sin_1,0,SIN002,79,111,136,156,173,188,201,212,222,230,237,242,247,250,251,252"
          << "WAVE02=Sin_1,0,SIN003,36,72,107,143,179,214,230,240,253,253,253,253,253,253,253,253"
          << "WAVE03=Sin_1,0,SIN004,29,58,85,110,134,157,176,194,209,222,232,240,247,251,252,253"
          << "WAVE04=Sin_1,0,SIN005,33,64,95,123,149,172,192,208,221,232,240,245,249,252,253,253"
          << "WAVE05=Asy_0,0,ASY001,50,100,253,236,225,212,197,180,162,142,120,98,74,50,20,0"
          << "WAVE06=Asy_0,0,ASY002,253,253,253,253,253,253,253,253,253,253,253,253,253,253,253,253";
    // WAVE07 to WAVE99 stay empty, which makes 100 presets, as many as ConfigState has room for.
    for (int n = 7; n < 100; ++n)
        lines << QString::asprintf("WAVE%02d=", n);
    return lines;
}

void WriteDefaultIni(const QString& path) {
    SaveIniText(path, DefaultIniLines());
}

Success EnsureIniFile(const QString& iniPath) {
    if (FileIsReadable(iniPath)) {
        LogLine("FileExist");
        // Something that is there but no INI file the program can read (a pipe, a device, a huge file)
        // is the user's: it is named and left as it is, and the program does not start on it.
        const OutsideFileRead check = CheckOutsideFile(iniPath, kMaxIniFileBytes);
        if (check.ok())
            return Success::Done;
        LogLine(check.message);
        ShowError(MessageTexts().error, check.message);
        return Success::Failed;
    }
    LogLine("FileNotExist");
    try {
        WriteDefaultIni(iniPath);
    } catch (const IniFileError& e) {
        LogLine(e.text);
        ShowError(MessageTexts().error, e.text);
    }
    // A failed write of the default file also ends here, so the caller goes on after the message.
    return Success::Done;
}
