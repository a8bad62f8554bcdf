/*
 * Reads the identity and OTP fields of the connected chip into a caption/value grid, and checks
 * later whether the same chip is still there. IcInfoReader runs numbered steps in a fixed order.
 * Each step either writes rows at a shared row counter or returns false, which ends the whole
 * read, and ReadIcInfo logs the step that stopped it. Pool combo boxes are laid over the rows, so
 * their recorded row numbers and the counter have to move together. RecheckChipIdentity sets the
 * interface first, then compares repeated reads with the stored signature and may refresh three
 * rows of the same grid.
 */
#include "parameters/ic_info.h"

#include "base/delimited_split.h"
#include "base/message_pump.h"
#include "base/program_log.h"
#include "base/stopwatch.h"
#include "chip/chip_probes.h"
#include "chip/chip_state.h"
#include "chip/otp_access.h"
#include "config/config_state.h"
#include "config/model_catalogue.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "device/quadrel_transport.h"
#include "device/tester_board.h"
#include "device/vendor_commands.h"
#include "parameters/parameters_state.h"

#include <cmath>
#include <optional>

namespace {
// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. The definition values are floats and are
// compared with register bytes or used as combo items only after this.
int32_t Trunc(float value) {
    return static_cast<int32_t>(std::trunc(value));
}

// The two classes whose combo box is shown over its row but greyed out.
bool ShowsDisabled(uint8_t cls) {
    return cls == kAttrVisible || cls == kAttrOtpVisible;
}

// One read of the IC information: the rows written so far and the step that runs.
class IcInfoReader {
public:
    // Grid, settings and state are held by reference and must outlive the reader; only the caption
    // is copied.
    IcInfoReader(StringGridModel& grid, const QString& checksumCaption, const IcInfoSettings& settings,
                 const IcInfoState& state)
        : grid_(grid), checksumCaption_(checksumCaption), settings_(settings), state_(state) {}

    bool Run();
    // After a failed Run this is the step that failed, since the number is set before the step's
    // work starts; after a complete one it is 17.
    int Step() const { return step_; }
    int Rows() const { return row_; }

private:
    StringGridModel& grid_;
    QString checksumCaption_;
    const IcInfoSettings& settings_;
    const IcInfoState& state_;
    ControlPool& pool_ = Pool(kPoolIcInformation);
    // Index of the next free row. It advances only when a row is kept, so it is also the number of
    // rows kept so far.
    int row_ = 0;
    int step_ = 0;
    // Set by PartName and used by ReadProtection, so the part name has to be read first.
    bool readProtectFromProbe_ = false;

    bool Ap() const { return state_.probes.apBufferMode == 1; }
    ControlState& Combo(int entry) { return pool_.Combos[static_cast<size_t>(entry)]; }
    uint8_t ClassOf(int entry) const { return pool_.Attrs[static_cast<size_t>(entry)].attrClass; }

    // Fills the row at row_ without advancing, and grows the grid so that one spare row follows
    // it: with row_ 3 and 4 rows, the count becomes 5. A second Write before row_ moves replaces
    // the first.
    void Write(const QString& caption, const QString& value) {
        if (grid_.RowCount() <= row_ + 1)
            grid_.SetRowCount(row_ + 2);
        grid_.SetCell(0, row_, caption);
        grid_.SetCell(1, row_, value);
    }
    void AddRow(const QString& caption, const QString& value) {
        Write(caption, value);
        ++row_;
    }
    // Records row_ as the combo's row, so it has to run before row_ is advanced; afterwards the
    // combo would belong to the row below.
    void Place(int entry, bool enabled) {
        ControlState& combo = Combo(entry);
        combo.Enabled = enabled;
        combo.Visible = true;
        state_.icInfoComboRows[static_cast<size_t>(entry)] = row_;
        TouchPoolRow(kPoolIcInformation, entry);
    }
    // Row -1 marks a combo that lies over no row.
    void Hide(int entry) {
        Combo(entry).Visible = false;
        state_.icInfoComboRows[static_cast<size_t>(entry)] = -1;
        TouchPoolRow(kPoolIcInformation, entry);
    }
    // A class 0 or 4 field has no row and a hidden combo box; any other is shown over its row.
    bool Show(int entry, const QString& caption, const QString& value) {
        const uint8_t cls = ClassOf(entry);
        // Written before the class is looked at. For a skipped field row_ stays where it is, so
        // the next Write replaces this text.
        Write(caption, value);
        if (cls == kAttrSkip || cls == kAttrOtpSkip) {
            Hide(entry);
            return false;
        }
        Place(entry, !ShowsDisabled(cls));
        ++row_;
        return true;
    }
    // The pool entry of the field, -1 when the DEF gave none.
    static int EntryOf(const char* name) { return FindIcInfoEntry(Element(name)); }
    // A read whose command failed (every send of it) says nothing of the chip.
    static bool ReadField(const char* name, uint8_t& value) {
        uint8_t bytes[4] = {};
        const ElementRecord& field = Element(name);
        if (!IsGood(ReadOtpByte(field, bytes)))
            return false;
        value = GetBitField8(field, bytes);
        return true;
    }
    static QString Caption(const char* name) { return Element(name).name; }
    // A signature with too few items gives an empty text instead of an access past the end of the
    // list.
    QString SignatureItem(int index) const {
        const QStringList items = settings_.newModelSignature.split(',');
        return index < items.size() ? items[index].trimmed() : QString();
    }

    bool PartName();
    bool ChipVersion();
    bool SimpleField(const char* name, const char* format, int maxValue = 255);
    bool UsedBank();
    bool ReadProtection();
    bool I2cModes();
    bool IcCode();
};

// The DEF must define the field even though no combo is placed for it; without an entry the read
// ends here. In AP buffer mode the name is item 0 of the model signature and the chip is not
// asked.
bool IcInfoReader::PartName() {
    if (EntryOf("aChipPartNum") < 0)
        return false;
    if (Ap()) {
        AddRow(Caption("aChipPartNum"), SignatureItem(0));
        return true;
    }
    // 0xFFFF is taken as a failed read and ends the run, while 0 is a valid answer that stands for
    // kZeroPartNumberModel.
    uint16_t part = ReadPartNumber(state_.probes);
    if (part == 0xFFFF)
        return false;
    if (part == 0)
        part = kZeroPartNumberModel;
    const QString& alias = settings_.alias;
    const QString value = alias.isEmpty() ? QString::asprintf("Qm%X", part) : alias;
    // Tested on the shown text, so an alias containing the model's hex digits sets the flag too,
    // and an alias without them leaves it off even when the part number was 0.
    readProtectFromProbe_ = value.contains(QString::asprintf("%X", kZeroPartNumberModel));
    AddRow(Caption("aChipPartNum"), value);
    return true;
}

bool IcInfoReader::ChipVersion() {
    if (EntryOf("aChipVersion") < 0)
        return false;
    if (Ap()) {
        AddRow(Caption("aChipVersion"), SignatureItem(2));
        return true;
    }
    // Version 0 means no chip answered. This check ends the read even when apBufferCheck is off
    // and no version row would be written.
    const uint8_t version = DetectChip(state_.probes, 0, 0);
    if (version == 0)
        return false;
    if (settings_.apBufferCheck)
        AddRow(Caption("aChipVersion"), QString::asprintf("%X", version));
    return true;
}

// The common path of the plain fields: find the pool entry, read the bits, select the value in the
// combo and show it in the given printf format. A missing entry or a failed read ends the run; a
// skipped class does not, as Show's result is ignored.
bool IcInfoReader::SimpleField(const char* name, const char* format, int maxValue) {
    const int entry = EntryOf(name);
    if (entry < 0)
        return false;
    uint8_t value = 0;
    if (!ReadField(name, value))
        return false;
    // Caps the value for both combo and text, so a raw 31 with a maximum of 23 is shown as 23.
    const int shown = std::min<int>(value, maxValue);
    Combo(entry).Select(shown);
    Show(entry, Caption(name), QString::asprintf(format, shown));
    return true;
}

// Shows which OTP bank is in use and, below it, that bank's checksum. The bank code picks the
// checksum field, so the code has to be read first. In AP buffer mode the combo is hidden and no
// row is written.
bool IcInfoReader::UsedBank() {
    const int entry = EntryOf("aOTPBank");
    if (entry < 0)
        return false;
    if (Ap()) {
        Hide(entry);
        return true;
    }
    uint8_t value = 0;
    if (!ReadField("aOTPBank", value))
        return false;
    const char* checksumField = nullptr;
    QString text;
    if (value == Trunc(Element("vOTPBank1").value)) {
        text = "1";
        checksumField = "aTuningCheckSumBank1";
    } else if (value == Trunc(Element("vOTPBank2").value)) {
        text = "2";
        checksumField = "aTuningCheckSumBank2";
    } else {
        // A code of neither bank: show it as it is; no bank checksum belongs to it.
        text = QString::asprintf("%X", value);
    }
    // A bank field of a skipped class takes its checksum row with it: Show returns false and the
    // step ends as a success.
    if (!Show(entry, Caption("aOTPBank"), text) || !checksumField)
        return true;
    uint8_t checksum = 0;
    if (!ReadField(checksumField, checksum))
        return false;
    // Two digits with a leading zero, so 5 is shown as "05".
    AddRow(checksumCaption_ + ":", QString::asprintf("%02X", checksum));
    return true;
}

// Shows the read-protection field and keeps icReadProtected in step with it. In AP buffer mode
// nothing is shown and the stored flag stays as it was.
bool IcInfoReader::ReadProtection() {
    const int entry = EntryOf("aEnableOTPReadProtect");
    if (entry < 0)
        return false;
    if (Ap())
        return true;
    uint8_t value = 0;
    if (!ReadField("aEnableOTPReadProtect", value))
        return false;
    // With the flag from PartName set, the stored icReadProtected replaces the value just read,
    // though the read must still succeed. Otherwise the flag is derived from the field: 0 when it
    // equals cOTPDisableWriteOnly, 1 for every other value, while the row shows the field's own
    // value.
    if (readProtectFromProbe_) {
        value = state_.icReadProtected;
    } else {
        state_.icReadProtected = value == Trunc(Element("cOTPDisableWriteOnly").value) ? 0 : 1;
    }
    Combo(entry).Select(value);
    Show(entry, Caption("aEnableOTPReadProtect"), QString::number(value));
    return true;
}

// Handles three fields in turn, and the first missing entry or failed read ends the run. In AP
// buffer mode only the first field's entry is required; the step then succeeds without rows.
bool IcInfoReader::I2cModes() {
    const char* names[] = {"aByPassWaitI2CMode", "aI2CTimeOutMode", "aEnableReLoadDefaultTable"};
    for (int i = 0; i < 3; ++i) {
        const int entry = EntryOf(names[i]);
        if (i > 0) {
            LogLine(QString("%1 Index==>%2").arg(names[i]).arg(entry));
            LogLine(QString("iVisibleCnt Index==>%1").arg(row_));
        }
        if (entry < 0)
            return false;
        if (Ap())
            return true;
        uint8_t value = 0;
        if (!ReadField(names[i], value))
            return false;
        const uint8_t cls = ClassOf(entry);
        if (ShowsDisabled(cls)) {
            // The operator may not change these here: the combo shows the DEF default.
            Combo(entry).Select(Trunc(pool_.Attrs[static_cast<size_t>(entry)].value));
            // The grid cell gets the value read from the chip while the combo above it holds the
            // DEF default, so the two can differ. Show is not used because Select has already been
            // given the default.
            Write(Caption(names[i]), QString::number(value));
            Place(entry, false);
            ++row_;
            continue;
        }
        Combo(entry).Select(value);
        Show(entry, Caption(names[i]), QString::number(value));
    }
    return true;
}

// Shows the IC code in hex. In AP buffer mode it is item 3 of the signature; otherwise 255 counts
// as a failed read and ends the run.
bool IcInfoReader::IcCode() {
    const int entry = EntryOf("aICCode");
    if (entry < 0)
        return false;
    if (Ap()) {
        AddRow(Caption("aICCode"), SignatureItem(3));
        return true;
    }
    const uint8_t code = ReadIcCode(state_.probes);
    if (code == 255)
        return false;
    // The code has been read by now, so a failed read ends the run even when the row is not
    // wanted.
    if (!settings_.apBufferCheck) {
        Hide(entry);
        return true;
    }
    Combo(entry).Select(code);
    // Goes round Show, so the row appears whatever the field's class; the class only decides
    // whether the combo is enabled.
    Write(Caption("aICCode"), QString::asprintf("%X", code));
    Place(entry, !ShowsDisabled(ClassOf(entry)));
    ++row_;
    return true;
}

// Runs the steps in order and stops at the first that fails. Rows written and combos placed up to
// then stay as they are.
bool IcInfoReader::Run() {
    // Sets the number first, so that a failure is reported under the step that was running, then
    // lets waiting messages be handled. Handlers can therefore run between any two steps.
    const auto pumped = [this](int step) {
        step_ = step;
        PumpMessages();
    };
    pumped(0);
    if (!Ap()) {
        if (!IsGood(InitAdapterLink()))
            return false;
    }
    pumped(1);
    // A failure here is only logged; the steps after it decide for themselves whether the chip can
    // be read.
    LogIfFailed(DisableWriteOnly(state_.probes.bypassDisableWriteOnly), Step::DisableWriteOnly);
    pumped(2);
    if (!PartName())
        return false;
    pumped(3);
    if (!ChipVersion())
        return false;
    pumped(4);
    // The entry is required in AP buffer mode too, although the field is then neither read nor
    // shown.
    if (EntryOf("aOTPMapVersion") < 0)
        return false;
    if (!Ap() && !SimpleField("aOTPMapVersion", "%X"))
        return false;
    pumped(5);
    if (!UsedBank())
        return false;
    pumped(6);
    if (!ReadProtection())
        return false;
    pumped(7);
    if (!I2cModes())
        return false;
    pumped(8);
    if (!IcCode())
        return false;
    // These fields take steps 9 to 14 in this order. SimpleField makes no exception for AP buffer
    // mode, so they are read in that mode as well.
    const std::pair<const char*, const char*> tail[] = {{"CPVersion", "%X"},    {"FTVersion", "%X"},
                                                        {"DieXLocation", "%X"}, {"DieYLocation", "%X"},
                                                        {"TimeDay", "%d"},      {"TimeHour", "%d"}};
    int step = 9;
    for (const auto& [name, format] : tail) {
        pumped(step++);
        // The QByteArray makes this a comparison of text; two const char* would be compared by
        // address.
        if (!SimpleField(name, format, QByteArray(name) == "TimeHour" ? 23 : 255))
            return false;
    }
    // The two release dates are optional: an empty one leaves out its row and does not fail the
    // read.
    pumped(15);
    if (!settings_.defReleaseDate.isEmpty())
        AddRow("DEF XML", settings_.defReleaseDate);
    pumped(16);
    if (!settings_.regXmlReleaseDate.isEmpty())
        AddRow("REG XML", settings_.regXmlReleaseDate);
    step_ = 17;
    return true;
}
} // namespace

// Matches by position, not by name: low address byte, lsb and msb must agree, so addresses 0x1A5
// and 0x0A5 count as equal. Only the first 16 entries are searched, and the first match wins when
// several fit.
int FindIcInfoEntry(const ElementRecord& record) {
    const ControlPool& pool = Pool(kPoolIcInformation);
    for (size_t i = 0; i < pool.Attrs.size() && i < 16; ++i) {
        const COMBO_ATTR& entry = pool.Attrs[i];
        if ((entry.address & 0xFF) == (record.address & 0xFF) && entry.lsb == record.lsb &&
            entry.msb == record.msb)
            return static_cast<int>(i);
    }
    return -1;
}

IcInfoSettings IcInfoSettingsOf(const ConfigState& config, const ChipState& chip,
                                const DefinitionsState& definitions) {
    IcInfoSettings settings;
    settings.apBufferCheck = config.ApBufferCheck == 1;
    settings.alias = definitions.ModelInfo.Alias;
    settings.newModelSignature = chip.model.NewModelSignature;
    settings.defReleaseDate = definitions.ModelInfo.DefReleaseDate;
    settings.regXmlReleaseDate = definitions.RegXmlReleaseDate;
    return settings;
}

// The reader writes through this state: IcReadProtected and IcInfoComboRows belong to the
// parameters passed in, which must outlive the result.
IcInfoState IcInfoStateOf(const ConfigState& config, const DeviceState& device, const ChipState& chip,
                          ParametersState& parameters) {
    return {ChipProbeSettingsOf(config, device, chip), parameters.IcReadProtected,
            parameters.IcInfoComboRows};
}

// Returns 1 for a complete read, and 0 when it stopped early or when the parameter grid's column
// 0, row 1 is blank; in the blank case nothing is touched or logged.
uint8_t ReadIcInfo(const StringGridModel& paramGrid, StringGridModel& infoGrid,
                   const QString& checksumCaption, const IcInfoSettings& settings, const IcInfoState& state) {
    if (paramGrid.Cell(0, 1).trimmed().isEmpty())
        return 0;
    IcInfoReader reader(infoGrid, checksumCaption, settings, state);
    if (!reader.Run()) {
        LogLine(QString::asprintf("Read IC Index NG(%d)! Process Terminated.", reader.Step()));
        return 0;
    }
    // Done only after a complete read: drops rows left over from a longer earlier one and keeps
    // one row below the last, so 12 rows written give a count of 13.
    infoGrid.SetRowCount(reader.Rows() + 1);
    return 1;
}

// Mode 0 needs a single command. Any other mode first switches off the test modes and the I2C
// interface, then sends two blocks in order; the first failure stops the sequence, so the later
// commands are not sent.
uint8_t SetInterfaceMode(const DeviceState& device, uint8_t mode) {
    LogLine("Set InterFace");
    // The full adapter takes these with no data phase, the others with one byte.
    const uint32_t length = device.AdapterKind == 0 ? 0 : 1;
    uint8_t data[1] = {};
    const auto send = [&](uint8_t code1, uint8_t code2) {
        return SendCdbDirect(InterfaceModeBlock(code1, code2), data, length, kDataIn, 7);
    };
    if (mode == 0)
        return IsGood(send(0x00, 0x00)) ? 1 : 0;
    const Success testModes = DisableAllTestModes();
    if (!IsGood(testModes))
        return SuccessByte(testModes);
    const Success i2c = DisableI2cInterface();
    if (!IsGood(i2c))
        return SuccessByte(i2c);
    if (!IsGood(send(0x00, 0x03)))
        return 0;
    return IsGood(send(0x10, 0x10)) ? 1 : 0;
}

namespace {
// How often the identity is read at most before the check gives up, and how many reads in a row must
// agree on another chip before it is taken for one.
constexpr int kIdentityReads = 5;
constexpr int kAgreeingIdentityReads = 3;

// One set of readings, compared field by field, so two reads agree only when part, version and
// code are all equal. When no chip answered, code stays 0.
struct ChipIdentity {
    uint16_t part = 0;
    uint8_t version = 0; // 0: no chip answered
    uint8_t code = 0;
    bool operator==(const ChipIdentity&) const = default;
};

// One read of the identity, each from the chip's write-only mode released; nothing when a command of it
// kept failing (the step is noted). No chip answering leaves the IC code unread.
std::optional<ChipIdentity> ReadChipIdentity(const ChipProbeSettings& probes, uint8_t allowForcing) {
    LogIfFailed(DisableWriteOnly(probes.bypassDisableWriteOnly), Step::DisableWriteOnly);
    ChipIdentity id;
    id.part = ReadPartNumber(probes);
    if (id.part == 0xFFFF) {
        LogFailedStep(Step::ReadPartNumber);
        return std::nullopt;
    }
    // Version 0 is returned as a finished read, not as a failure, so an absent chip takes part in
    // the count of agreeing reads.
    id.version = DetectChip(probes, allowForcing, 1);
    if (id.version == 0)
        return id;
    id.code = ReadIcCode(probes);
    if (id.code == 255) {
        LogFailedStep(Step::ReadIcCode);
        return std::nullopt;
    }
    return id;
}
} // namespace

// Answers Same, Other or Unread, where Unread means that no verdict could be reached.
// testerBoardSeen is carried from call to call by the caller: once a board has answered, a later
// 255 is logged as a failed read instead of passing for a missing board.
ChipRecheck RecheckChipIdentity(const DeviceState& device, const ChipProbeSettings& probes,
                                const QString& signature, uint8_t fill, StringGridModel& infoGrid,
                                uint8_t allowForcing, const QString& alias, bool& testerBoardSeen) {
    uint32_t started = 0;
    // Started once, so each logged time counts from here and includes the steps before it.
    StopwatchStart(started);
    const uint8_t board = ReadTesterBoardStatus();
    LogLine(QString("BCheckDaughterBoard time(ms)=%1").arg(StopwatchElapsed(started)));
    if (board != 255 && device.AdapterBootCode == 0) {
        testerBoardSeen = true;
    } else if (board == 255 && testerBoardSeen) {
        LogFailedStep(Step::ReadTesterBoardStatus);
        // Whether I2C is forced hangs on the board's answer.
        if (allowForcing == 1)
            return ChipRecheck::Unread;
    }
    bool forced = false;
    if (TesterBoardAnswers(board) && allowForcing == 1) {
        ForceChipI2cMode();
        LogLine(QString("ForceI2CMode time(ms)=%1").arg(StopwatchElapsed(started)));
        forced = true;
    }
    // The chip answers on I2C only after this switch.
    if (SetInterfaceMode(device, 0) != 1) {
        LogFailedStep(Step::SetInterface);
        return ChipRecheck::Unread;
    }
    LogLine(QString("Switch VELMORA_BOARD time(ms)=%1").arg(StopwatchElapsed(started)));

    if (signature.isEmpty())
        return ChipRecheck::Other;
    // Of the six items, 1 is the part number, 2 the version and 3 the IC code; any other item
    // count cannot be compared and is taken as another chip.
    const QStringList items = SplitDelimited(signature.trimmed(), ',');
    if (items.size() != 6)
        return ChipRecheck::Other;
    // A read can come back wrong with a good status (a bit flipped on the link, the chip's supply gone
    // for a moment): one read that matches the chip held before settles it, but another chip needs
    // kAgreeingIdentityReads reads in a row that agree; anything less is a failed read.
    const auto matches = [&items](const ChipIdentity& id) {
        // Version and code are compared as upper-case hex without leading zeros: version 10
        // matches "A" but neither "a" nor "0A".
        return PartNumberOfText(items[1]) == id.part && QString::asprintf("%X", id.version) == items[2] &&
               QString::asprintf("%X", id.code) == items[3];
    };
    std::optional<ChipIdentity> previous;
    std::optional<ChipIdentity> same;
    int agreeing = 0;
    std::optional<Step> differed; // the step of the field a read that went through gave otherwise
    for (int read = 0; read < kIdentityReads; ++read) {
        // Read even when I2C was forced, so that a failing command still gives Unread rather than
        // Other.
        const std::optional<ChipIdentity> id = ReadChipIdentity(probes, allowForcing);
        if (!id)
            return ChipRecheck::Unread;
        // Forced through the tester board, the chip counts as another whatever it reads.
        if (forced)
            return ChipRecheck::Other;
        if (matches(*id)) {
            same = id;
            break;
        }
        // Keeps only the first mismatch. A differing part number is noted as ReadPartNumber; a
        // difference in version or code alone is noted as ReadIcCode.
        if (!differed)
            differed = PartNumberOfText(items[1]) != id->part ? Step::ReadPartNumber : Step::ReadIcCode;
        // Counts equal reads in a row, starting again at 1 on a change. Reads A, A, B, B, B count
        // 1, 2, 1, 2, 3 and give Other on the fifth; A, A, B, B, A never reach 3 and end as
        // Unread.
        agreeing = previous && *previous == *id ? agreeing + 1 : 1;
        previous = id;
        if (agreeing == kAgreeingIdentityReads)
            return ChipRecheck::Other;
    }
    if (!same) {
        LogLine("Chip identity reads disagree");
        // differed is set whenever this point is reached, because each of the reads that did not
        // match went through the assignment in the loop.
        LogFailedStep(*differed);
        return ChipRecheck::Unread;
    }
    // A read that gave another identity before the chip's own (a part number of 0 is a chip without
    // supply, which comes back with its registers reset) is told: the values the chip held may be gone.
    if (differed)
        LogFailedStep(*differed);
    const uint16_t part = same->part;
    const QString versionText = QString::asprintf("%X", same->version);
    const QString codeText = QString::asprintf("%X", same->code);
    if (fill == 1) {
        // The rows the last read wrote for these three fields, found by their captions.
        const std::pair<const char*, QString> values[] = {
            {"aChipPartNum", alias.isEmpty() ? QString::asprintf("Qm%X", part) : alias},
            {"aChipVersion", versionText},
            {"aICCode", codeText}};
        for (const auto& [name, value] : values) {
            for (int row = 0; row < infoGrid.RowCount(); ++row) {
                // A field without a caption is passed over, as its empty name would match the
                // first blank row. Only the first row with the caption is updated, and a caption
                // not in the grid changes nothing.
                if (!Element(name).name.isEmpty() && infoGrid.Cell(0, row) == Element(name).name) {
                    infoGrid.SetCell(1, row, value);
                    break;
                }
            }
        }
    }
    return ChipRecheck::Same;
}
