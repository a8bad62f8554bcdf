#pragma once

#include "base/outside_file.h"
#include "base/status.h"
#include "chip/chip_probes.h"
#include "parameters/parameter_image.h"
#include "parameters/setting_text.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class StringGridModel;
struct ChipState;
struct ConfigState;
struct DefinitionsState;
struct DeviceState;

// The chip identity of a setting file's header.
struct SettingFileHeader {
    QString partNum;
    QString icNum;
    QString chipVersion;
    QString icCode;
};

// What a header line says besides the identity: the release date ("yyyymmdd") and the program's
// version text with its build stamp.
struct SettingFileStamp {
    QString releaseDate;
    QString programVersion;
};

struct SpeedPointTexts {
    QString rpm;
    QString duty;
};

// The Speed Curve, Output PWM and Motion Control page settings a setting file carries, as the pages
// show them (the form handler collects them and applies what a load gives back).
struct SettingPageValues {
    int motorSpeedMode = 0;
    int motorPoleNumber = 0;
    std::array<SpeedPointTexts, 5> points;
    // Points 3 to 5 are written only while the page shows them; points 1 and 2 always.
    std::array<bool, 5> pointShown{true, true, false, false, false};
    QString ld;
    QString ldOff;
    QString hd;
    int ldMod = 0;
    int hdMod = 0;
    int ldOffMod = 0;
    std::optional<int> zeroDutyMod;             // when that combo box is shown
    std::optional<int> fullDutyMod;             // when that combo box is shown
    std::optional<QString> zeroDutyOutputValue; // when that edit is shown
    QString waveformRatio;
    std::array<QString, 4> motion; // max speed, max lead angle, min speed, min lead angle
    bool eqSigned = false;
};

// The family's part numbers that the reader looks up: the old-format names, their substitutions and
// the part numbers that count as "0000" in AP Buffer Mode.
struct FamilyPartNumbers {
    std::array<const char*, 2> oldFormatNames;
    std::array<std::pair<uint16_t, uint16_t>, 1> oldFormatSubstitutions;
    std::array<uint16_t, 2> zeroWhenFileIsZero;
    uint16_t alwaysZero;
};
const FamilyPartNumbers& FamilyParts();

// Files beyond this size are no setting files; the reader refuses them before reading.
constexpr qint64 kMaxSettingFileBytes = kMaxTextFileBytes;
// Entries of the register entry table.
constexpr int kMaxSettingEntries = 255;

// What a saved file's header is made of: in AP Buffer Mode the chosen model's signature
// ("part,ic,version,code,..."), otherwise the model's alias and the identity texts of the chip read.
struct SettingFileIdentity {
    bool apBufferMode = false;
    QString modelSignature;
    QString alias;
    std::optional<uint16_t> icPartNumber;
    QString icChipVersionText;
    QString icCodeText;
};
SettingFileIdentity SettingFileIdentityOf(const DeviceState& device, const ConfigState& config,
                                          const ChipState& chip, const DefinitionsState& definitions);

// The header identity of the chip (in AP Buffer Mode, of the model signature); none when no chip
// identity is known.
std::optional<SettingFileHeader> SettingFileHeaderOf(const SettingFileIdentity& identity);
// Today's date and this program's version text.
SettingFileStamp CurrentSettingFileStamp();

// The file's bytes: the header, [ICOTP] from the source column (copied into column 1 as it goes),
// then the page sections. Throws ConversionError at a source cell that is no number (column 1 then
// holds the rows copied so far). sum receives the 16-bit wrapping sum of the DATA values.
QByteArray ComposeSettingFile(StringGridModel& grid, int sourceColumn, const SettingFileHeader& header,
                              const SettingFileStamp& stamp, const SettingPageValues& pages, uint16_t& sum);

struct SettingFileSave {
    Success result = Success::Failed;
    QString checksum; // "0x%04X" of the written image; empty when nothing was written
};
// Writes the file whole (a temporary file renamed over the target). Failed without a chip identity
// or when the file could not be written; an existing file is then kept as it was. A saved file makes
// column 1 burnable (settingFileBurnable 1); it is 0 while column 1 is rewritten.
SettingFileSave SaveSettingFile(const QString& path, StringGridModel& grid, int sourceColumn,
                                const SettingPageValues& pages, const SettingFileIdentity& identity,
                                uint8_t& settingFileBurnable);

// Results of LoadSettingFile.
enum SettingLoadResult : uint8_t {
    kSetLoaded = 0,
    kSetChecksumFail = 1,
    kSetWriteRegisterFail = 2,
    kSetIcInfoNotRead = 3,
    kSetChipMismatch = 4,
    kSetNotSupported = 5,
    kSetCurveNotCorrect = 7, // the button's own result
};

// [SPEEDCURVE] as a load applies it: absent items leave their control as it is.
struct LoadedSpeedCurve {
    int motorSpeedMode = 0;
    int motorPoleNumber = 0;
    std::array<SpeedPointTexts, 2> firstPoints;
    std::array<std::optional<SpeedPointTexts>, 3> morePoints; // points 3..5 that the load shows
    std::optional<QString> ld;
    std::optional<QString> ldOff;
    std::optional<QString> hd;
    // LD_MOD, HD_MOD, LDOFF_MOD, ZERO_DUTY_MOD, FULL_DUTY_MOD.
    std::array<std::optional<int>, 5> mods;
    std::optional<QString> zeroDutyOutputValue;
};

// [PWMWAVE] and [MOTION].
struct LoadedMotion {
    QString waveformRatio;
    std::array<QString, 4> motion;
    bool eqSigned = false;
};

struct SettingFileLoad {
    uint8_t result = kSetIcInfoNotRead;
    QString checksum;                      // shown in edit_file_cs once the image was read
    std::optional<LoadedSpeedCurve> speed; // result 0 outside production mode
    std::optional<LoadedMotion> pwmMotion; // once the identity passed (results 0, 1, 2)
    // A failed load's file, named with what the load found ("File \"...\", line n: ..."); empty for 0.
    QString reason;
};

// A number of a setting file: its text, the line it stands on (0 when the key is absent) and its
// value (none when the text is no number).
struct SettingNumber {
    QString text;
    int line = 0;
    std::optional<int32_t> value;
};

// One entry of [ICOTP]: the register spec text of ADDRESSnn and the value of DATAnn.
struct SettingFileEntry {
    QString address;
    int addressLine = 0;
    SettingNumber data;
};

// The header lines of a setting file as written.
struct SettingFileHeaderText {
    QString partNum;
    QString icNum;
    QString chipVersion;
    QString icCode;
    QString releaseVersion;
    QString releaseDate;
};

// A setting file as read: its header, its register entries up to the first ADDRESS without a value,
// its CS and the lines the page sections are read from.
struct SettingFileImage {
    QString path;
    SettingFileHeaderText header;
    std::vector<SettingFileEntry> entries;
    int extraEntryLine = 0; // the line of ADDRESS255, which no entry table holds; 0 when absent
    SettingNumber checksum;
    SettingText text;
};

// What is wrong with a setting file, with the file and line named in the message.
enum class SettingFileErrorKind : uint8_t { Refused, TooManyEntries, NotANumber };
struct SettingFileError {
    SettingFileErrorKind kind = SettingFileErrorKind::Refused;
    QString path;
    int line = 0; // 0 when there is none
    QString message;
    OutsideFileRefusal refusal = OutsideFileRefusal::NotItsFormat; // why a file was refused
};

struct SettingFileRead {
    std::optional<SettingFileImage> image;
    std::optional<SettingFileError> error; // set when the file was refused (no image then)
};

// Reads the file and nothing else: no window, no state and no chip is touched. A file that is no
// regular file or is larger than a setting file can be is refused.
SettingFileRead ReadSettingFile(const QString& path);

// The first thing in the image that a load cannot take: more entries than the table holds, then the
// CS or a DATA value that is no number (absent values are not looked at). Nothing when it is whole.
std::optional<SettingFileError> FirstSettingFileError(const SettingFileImage& image);

// The file's copy of the parameter image on a burn table (ParameterImage::FromGridColumn of column 0):
// a row whose spec an ADDRESS names (looked for from the row matched last on) holds that entry's DATA,
// its text as the file stores it; the other rows have no value. Throws the conversion error at an
// ADDRESS that is no register spec or a matched DATA that is no number.
ParameterImage SettingFileCopy(const SettingFileImage& image, const ParameterImage& table);

// [SPEEDCURVE] and [PWMWAVE]/[MOTION] of a read file. Throw ConversionError at a value that is no number.
LoadedSpeedCurve ReadSpeedCurve(const SettingFileImage& image);
LoadedMotion ReadMotion(const SettingFileImage& image);

// What a load follows; none of it changes while it runs.
struct SettingFileLoadSettings {
    bool productionMode = false;         // PRODUCTION_MODE: the image goes to column 1, not into the chip
    std::array<QString, 5> chipVersions; // the model's accepted chip versions; "00" ends the list
};
SettingFileLoadSettings SettingFileLoadSettingsOf(const ConfigState& config, const ChipState& chip);

// The state a load reads and updates.
struct SettingFileLoadState {
    // The chip identity reads. Its AP Buffer Mode is the program's own, as is the device state: the
    // register access and the transport below read the same fields.
    ChipProbeSettings probes;
    const DeviceState& device;
    uint8_t& settingFileBurnable; // 1 once column 1 holds a load that passed whole
};

// The write of a read file: checks the chip identity, fills column 1 of the grid (emptied first) and,
// outside production mode, writes the image into the chip when its CS matches. Only entries whose
// ADDRESS names a burn-table row reach the chip. Column 1 becomes burnable only when the load passed
// whole. Throws ConversionError at a value that is no number, before the first register write.
SettingFileLoad WriteSettingFile(const SettingFileImage& image, StringGridModel& grid,
                                 const SettingFileLoadSettings& settings, const SettingFileLoadState& state);

// The button's load: refused without the IC information (outside production mode), then the file read
// (a refused file throws OutsideFileError naming it) and written as above.
SettingFileLoad LoadSettingFile(const QString& path, StringGridModel& grid, const StringGridModel& icInfoGrid,
                                const SettingFileLoadSettings& settings, const SettingFileLoadState& state);

// The low-duty pair check of a loaded speed curve: LD at least LD_OFF + 3 for curve method 0 (unless
// both low-duty modes are item 1), at least LD_OFF for any other method. Throws ConversionError.
bool LowDutyPairValid(const QString& ld, const QString& ldOff, int curveMethod, int lowDutyMode,
                      int lowDutyOffMode);

// The warning text of a result (empty for 0).
QString SettingLoadResultText(uint8_t result);
// The box of a failed load: the result's text, then on its own line the file and what was found.
QString SettingLoadFailureText(uint8_t result, const QString& reason);
