#include "parameters/production_burn.h"

#include "base/action_steps.h"
#include "base/message_texts.h"
#include "base/operation_verdict.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/text_utils.h"
#include "base/uninterruptible_operation.h"
#include "chip/chip_probes.h"
#include "chip/model_identification.h"
#include "chip/otp_access.h"
#include "chip/otp_whole_chip.h"
#include "config/ini_store.h"
#include "config/model_catalogue.h"
#include "definitions/control_pools.h"
#include "definitions/def_field_names.h"
#include "definitions/def_xml.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/string_grid_model.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "device/vendor_commands.h"
#include "parameters/parameter_image.h"
#include "parameters/read_ic_info_session.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace {
constexpr uint8_t kCodeMatch = 0;
constexpr uint8_t kCodeNoChip = 1;
constexpr uint8_t kCodeAccess = 4;
constexpr uint8_t kCodeDefLoad = 5;
constexpr uint8_t kCodeChipVersion = 6;
constexpr uint8_t kCodeNoFile = 7;
constexpr uint8_t kCodePartNumber = 8;
constexpr uint8_t kCodeIcCode = 9;
constexpr uint8_t kCodeDefChecksum = 10;

constexpr uint8_t kOtpModeIdle = 0;
constexpr uint8_t kOtpModeBankTest = 5;
constexpr uint8_t kOtpModeWrite = 6;
constexpr int kMaxChipVersions = 5;

constexpr int kStepEnd = 255;
constexpr int kStepRetry = 100;

const char kNoBankText[] =
    "No Available Bank, If You Still Want To Use This Chip, Please Manual Select A Bank Number.";
const char kRetryNoBankText[] = "Fail, No Bank Available!";
const char kUsedBank2TakenText[] = "No bank is available: bank 2 is in use and cannot take the set.";
// A bank check whose read failed: the link or the supply is gone, not the bank.
const char kBankReadFailText[] = "Read OTP Fail!";

// The steps a link fault can end the burn in, by the short names the verdict gives them.
struct StepName {
    const char* key;
    const char* english;
};
constexpr StepName kOtpWriteStep{"step_name_otp_write", "OTP write"};
constexpr StepName kOtpReadBackStep{"step_name_otp_read_back", "OTP read-back"};

int32_t Trunc(const REG_STRU& record) {
    return CheckedToInt32(record.value).value_or(0);
}

REG_STRU OtpByteField(uint32_t address) {
    return RegisterField(address, 1, 0, 7);
}

// A chip version list of the INI slot holds the version: one hexadecimal digit per character.
bool VersionListHolds(const QString& list, uint8_t version) {
    for (const QChar c : list.left(kMaxChipVersions)) {
        bool ok = false;
        if (QString(c).toUInt(&ok, 16) == version && ok)
            return true;
    }
    return false;
}

// The burn table's rows down to its first empty spec, as the OTP page's image takes them. Throws the
// conversion error for a spec that is no register spec.
std::vector<ImageRow> BurnTableRows(const QStringList& burnTable) {
    std::vector<ImageRow> rows;
    for (const QString& spec : burnTable) {
        if (spec.trimmed().isEmpty())
            break;
        ImageRow row;
        row.spec = spec;
        row.address = ParseRegisterSpec(spec).address;
        rows.push_back(row);
    }
    return rows;
}

// One slot's checks; returns true when the scan ends with this slot.
bool CheckSlot(int index, QStringList& ini, const QString& exeFolder, uint8_t& code, ModelSlot& matched,
               const QString& releaseVersion, const ChipProbeSettings& probes, StringGridModel& icInfo,
               PartNumberFinding& finding) {
    ClearProductionState();
    const ModelSlot slot = ReadModelSlot(ini, index);
    const QString path = exeFolder + "XML/" + slot.defFile;
    LogLine("**************Info Start ZorVex.ini******************");
    LogLine("strDefFileName==>" + path);
    LogLine("strPartNum==>" + slot.partNumber);
    LogLine("strChipVer==>" + slot.chipVersion);
    LogLine("strICCode==>" + slot.icCode);
    LogLine("**************Info End ZorVex.ini********************");
    if (slot.defFile.isEmpty() || slot.partNumber.isEmpty() || slot.chipVersion.isEmpty() ||
        slot.icCode.isEmpty()) {
        if (code == kCodeMatch)
            code = kCodeNoFile;
        return true;
    }
    LogLine("check valid or not");
    const uint8_t readable = FileIsReadable(path);
    LogLine(QString("strDefFileName Exist=>%1").arg(readable ? 1 : 0));
    if (!readable) {
        code = kCodeNoFile;
        return false;
    }
    // A slot whose DEF file fails to load leaves no burn table of an earlier slot behind.
    ClearBurnTable();
    if (!IsGood(LoadDefXml(path, 0))) {
        code = kCodeDefLoad;
        return false;
    }
    uint8_t version = 0;
    {
        ReadingIcInfoScope detecting;
        // The scope turns the first slot's tester path on for this detection.
        ChipProbeSettings detect = probes;
        detect.testerDetect = true;
        version = DetectChip(detect, 1, index);
    }
    if (version == 0) {
        code = kCodeNoChip;
        return false;
    }
    LogLine("Collect Chip Version");
    code = kCodeChipVersion;
    if (!VersionListHolds(slot.chipVersion, version))
        return false;
    LogLine("Break");
    code = kCodeMatch;

    const uint16_t part = ReadPartNumber(probes);
    LogLine(QString::asprintf("Part Number = %X", part));
    if (part == 0xFFFF) {
        code = kCodeAccess;
        return false;
    }
    LogLine(QString::asprintf("IC Part Num = %X, XML Part Num = ", part) + slot.partNumber);
    finding.chipPart = part;
    finding.modelPart = slot.partNumber;
    if (part != StrToInt("0x" + slot.partNumber)) {
        code = kCodePartNumber;
        return false;
    }
    if (releaseVersion != "0.1") {
        const uint8_t ic = ReadIcCode(probes);
        LogLine(QString::asprintf("IC Code = %X", ic));
        if (ic == 255) {
            code = kCodeAccess;
            return false;
        }
        LogLine(QString::asprintf("IC Code = %X, XML IC Code = ", ic) + slot.icCode);
        if (QString::asprintf("%X", ic) != slot.icCode) {
            code = kCodeIcCode;
            return false;
        }
    }
    const uint16_t cal = FileChecksum16(path);
    if (cal != static_cast<uint16_t>(StrToInt(slot.defChecksum))) {
        LogLine(QString::asprintf("CalDef = 0x%04X, iniDef = ", cal) + slot.defChecksum);
        code = kCodeDefChecksum;
        ResetIcInfoView(icInfo);
        return true;
    }
    matched = slot;
    return true;
}

// The short name a failed step goes by in the verdict: the commands a step sends are named by their step,
// so that one failure is named once.
QString StepShortName(const QString& step) {
    struct Name {
        const char* key;
        const char* english;
    };
    static const QHash<QString, Name> names{
        {"DisableWriteOnly", {"step_name_write_only_exit", "Write-only exit"}},
        {"DisableWriteOnlyAlways", {"step_name_write_only_exit", "Write-only exit"}},
        {"Set OTP Mode 5", {"step_name_otp_bank_test_mode", "OTP bank test mode"}},
        {"Set OTP Mode 6", {"step_name_otp_write_mode", "OTP write mode"}},
        {"Set OTP Mode 0", {"step_name_otp_idle_mode", "OTP idle mode"}},
        {"OTP Continuous Mode Off", {"step_name_otp_idle_mode", "OTP idle mode"}},
        {"Turn DC 7.5V On", {"step_name_supply_7v5", "7.5 V supply"}},
        {"F8 0F 00 06 01", {"step_name_supply_7v5", "7.5 V supply"}},
        {"Turn DC 12V On", {"step_name_supply_12v", "12 V supply"}},
        {"F8 0F 00 06 00", {"step_name_supply_12v", "12 V supply"}},
        {"Turn 12V Power Off", {"step_name_supply_off", "12 V switch-off"}},
        {"F8 0F 00 06 02", {"step_name_supply_off", "12 V switch-off"}},
        {"Read Tester Board Status", {"step_name_tester_status", "Tester board status"}},
        {"ReadTesterBoardStatus", {"step_name_tester_status", "Tester board status"}},
        {"F8 0F 00 01", {"step_name_tester_status", "Tester board status"}},
        {"Force IC Into I2C Mode", {"step_name_i2c_mode", "I2C mode"}},
        {"F8 0F 00 03", {"step_name_i2c_mode", "I2C mode"}},
        {"Buzzer Relay On", {"step_name_buzzer_relay", "Buzzer relay"}},
        {"F8 0F 00 05 01", {"step_name_buzzer_relay", "Buzzer relay"}},
        {"ReadPartNumber", {"step_name_part_number", "Part number read"}},
        {"ReadIcCode", {"step_name_ic_code", "IC code read"}},
        {"Set InterFace", {"step_name_interface", "Adapter interface"}},
        {"Set Motor ID", {"step_name_motor_id", "Motor ID"}},
        {"InitAdapterLink", {"step_name_adapter_link", "Adapter link"}},
        {"Adapter Link", {"step_name_adapter_link", "Adapter link"}},
        {"LoadRegXml", {"step_name_register_xml", "Register description"}},
        {"LoadDefXml", {"step_name_register_xml", "Register description"}},
    };
    const auto it = names.find(step);
    return it == names.end() ? step : MessageText(it->key, it->english);
}

// Each failed step's short name, once, in the order they failed.
QStringList StepShortNames(const QStringList& steps) {
    QStringList shortNames;
    for (const QString& step : steps) {
        const QString name = StepShortName(step);
        if (!shortNames.contains(name))
            shortNames << name;
    }
    return shortNames;
}

// What the burn left the chip with, which decides the one thing the operator does with it.
enum class ChipLeft {
    NoPulse,     // nothing was burned: the chip is burned again
    Bank1Usable, // a command the link could not carry ended the burn with bank 1 still able to take the set
    Written,     // its OTP was written and may not hold the set: the chip is set aside
};

QString OperatorInstruction(ChipLeft left) {
    switch (left) {
    case ChipLeft::NoPulse:
        return MessageText("msg_production_burn_again",
                           "nothing was burned; check the adapter and the tester board, then burn it again.");
    case ChipLeft::Bank1Usable:
        return MessageText("msg_production_bank1_usable",
                           "bank 1 can still take the set; check the adapter, then burn it again.");
    case ChipLeft::Written:
        break;
    }
    return MessageText("msg_production_set_aside", "its OTP was written; set the chip aside.");
}

// The memo's verdict over failed steps: the first by its short name, how many more, and the one thing to
// do with the chip. The main window's step sentences stay out of it: the memo shows it whole at every scale.
QString FailedStepVerdict(const QString& failed, ChipLeft left) {
    return MessageText("msg_production_verdict_fail", "FAIL, %1: %2").arg(failed, OperatorInstruction(left));
}

QString FailedStepsVerdict(const QStringList& steps, ChipLeft left) {
    const QStringList names = StepShortNames(steps);
    QString failed = names.value(0);
    if (names.size() > 1)
        failed += MessageText("msg_production_more_steps", ", and %1 more").arg(names.size() - 1);
    return FailedStepVerdict(failed, left);
}

// The details of the verdict's log line: the step the burn ended at and every failed step by its short
// name, as many as the log takes.
QString VerdictDetails(int step, const QStringList& steps, bool pass, const QString& text) {
    const QString at = QString("Step=%1").arg(step);
    QStringList names = StepShortNames(steps);
    int left = 0;
    for (;;) {
        QString details = at;
        if (!names.isEmpty())
            details +=
                ", Failed Steps=" + names.join("; ") + (left ? QString("; and %1 more").arg(left) : "");
        if (names.isEmpty() ||
            VerdictLine(kProductionBurnOperation, pass, details, text).toLocal8Bit().size() < kLogBlockSize)
            return details;
        names.removeLast();
        ++left;
    }
}

class ProductionRun {
public:
    ProductionRun(const ProductionBurnInput& input, const ChipProbeSettings& probes, StringGridModel& icInfo,
                  uint32_t& maxOtpAddress, OtpChipAccess& chip, const ProductionBurnHooks& hooks)
        : in_(input), probes_(probes), icInfo_(icInfo), maxOtpAddress_(maxOtpAddress), chip_(chip),
          hooks_(hooks) {}

    ProductionBurnResult Run() {
        // The burn's record: a step that failed and let it go on (after its repeats) is noted here. Opened
        // by the page's BURN, this joins its record.
        ActionSteps steps;
        const UninterruptibleOperation burning;
        {
            // OTP mode 0 on every way out, a conversion error included, before the status line.
            OtpModeGuard mode(
                [] {}, [this] { LogIfFailed(SetMode(kOtpModeIdle), FailedStep(Step::SetOtpMode, 0)); });
            try {
                Steps();
            } catch (const OperationError& e) {
                Fail(QString::fromStdString(e.what()));
            }
        }
        const bool testerAnswers = hooks_.supplyOff && TesterBoardAnswers(ReadTesterBoardStatus());
        // The adapter went away or came anew during the burn, even after its last verify: the chip in the
        // socket may be another one, so no pass holds for it.
        if (out_.result == 1 && AdapterChangedInOperation())
            Fail(kBankReadFailText);
        QStringList failedSteps;
        for (const FailedStep& failed : steps.Untold())
            failedSteps << StepLogName(failed);
        // A chip that verified whole after a step that did not go through (its repeats failed too) is no
        // pass, and a supply that kept the burn from its pulses is a step that failed: the memo names the
        // first step and says the one thing to do with the chip. The burn's own status texts of a step
        // that ended it stand as they are.
        const bool supplyFailed =
            out_.result == 0 && (out_.status == ProgrammingSupplyText(ProgrammingSupply::SwitchRefused) ||
                                 out_.status == ProgrammingSupplyText(ProgrammingSupply::BoardUnread));
        if ((out_.result == 1 || supplyFailed || out_.bank1StillUsable) && !failedSteps.isEmpty()) {
            out_.result = 0;
            out_.status = FailedStepsVerdict(failedSteps, !out_.anyOtpWrite       ? ChipLeft::NoPulse
                                                          : out_.bank1StillUsable ? ChipLeft::Bank1Usable
                                                                                  : ChipLeft::Written);
        }
        Emit(out_.result == 1 ? LogMeaning::Pass : LogMeaning::Fail, out_.status, true);
        LogVerdict(kProductionBurnOperation, out_.result == 1,
                   VerdictDetails(out_.step, failedSteps, out_.result == 1, out_.status), out_.status);
        // The memo's verdict told the burn's steps; the switch-off after it is still to be told.
        steps.MarkTold();
        if (testerAnswers)
            hooks_.supplyOff();
        return out_;
    }

private:
    const ProductionBurnInput& in_;
    const ChipProbeSettings& probes_;
    StringGridModel& icInfo_;
    uint32_t& maxOtpAddress_;
    OtpChipAccess& chip_;
    const ProductionBurnHooks& hooks_;
    ProductionBurnResult out_;
    int step_ = 0;
    OtpBankGeometry g_;
    ParameterImage image_; // the burn table's rows with the set's data
    // What the chip must hold at the end: the confirmed snapshot with every write the burn means.
    ExpectedOtpImage expected_;
    int32_t code_ = 0;
    uint16_t sum_ = 0;
    bool bank2Checked_ = false;
    // The byte whose difference sent the burn to the retry, and what its being wrong means.
    struct RetryCause {
        uint32_t address;
        std::function<bool(uint8_t)> stillWrong;
    };
    std::optional<RetryCause> retryCause_;
    TesterBoardFound board_ = TesterBoardFound::Absent;

    void Emit(LogMeaning meaning, const QString& text, bool newLine) {
        ProductionLogEntry entry;
        entry.meaning = meaning;
        entry.text = text;
        entry.newLine = newLine;
        entry.step = step_;
        Add(entry);
    }
    void Add(const ProductionLogEntry& entry) {
        out_.log.push_back(entry);
        if (hooks_.log)
            hooks_.log(entry);
    }
    void StepLine(const QString& text) { Emit(LogMeaning::Info, text, true); }
    void Done(const QString& text = "Done!") { Emit(LogMeaning::Value, text, false); }

    ScsiStatus SetMode(uint8_t mode) { return chip_.SetMode(mode); }

    int Fail(const QString& text) {
        out_.result = 0;
        out_.status = text;
        out_.step = step_;
        return kStepEnd;
    }
    // A failure that the retry into bank 2 may still mend.
    int Retry(const QString& status = QString()) {
        out_.result = 0;
        if (!status.isEmpty()) {
            out_.status = status;
            LogLine(status);
        }
        return kStepRetry;
    }

    void Steps() {
        step_ = 0;
        while (step_ != kStepEnd) {
            out_.result = 1;
            LogLine(QString("BWrProcess==>>%1").arg(step_));
            step_ = RunStep(step_);
        }
    }

    int RunStep(int step) {
        switch (step) {
        case 0:
            if (!IsGood(InitAdapterLink()))
                return Fail("Initial Quadrel Fail!");
            return 1;
        case 1:
            Add(ProductionLogEntry{ProductionLogEntry::Kind::Clear, LogMeaning::Info, QString(), true, step});
            board_ = CheckTesterBoard();
            // A board seen on this adapter that no longer answers: its supply is unknown, and nothing is
            // written.
            if (board_ == TesterBoardFound::Unread)
                return Fail(ProgrammingSupplyText(ProgrammingSupply::BoardUnread));
            if (board_ == TesterBoardFound::Answered) {
                ForceChipI2cMode();
                StepLine("Velmora Found.");
            }
            return 2;
        case 2:
            return CheckModel();
        case 3:
            return CheckBank();
        case 4:
            return CheckUsedBank();
        case 5:
            return WriteVerify();
        case 6:
            return UpdateUsedBank();
        case 7:
            return UpdateChecksum();
        case 8:
            return UpdateReadProtect();
        case 9:
            return UpdateI2c();
        case 10:
            return VerifyWholeChip();
        case kStepRetry:
            return RetryNextBank();
        }
        return Fail(QString::asprintf("Unknown Step %d", step));
    }

    int CheckModel() {
        PartNumberFinding finding;
        const uint8_t code = CheckModelIniConsistency(in_, probes_, icInfo_, &finding);
        out_.modelCode = code;
        out_.chipPartNumber = finding.chipPart;
        LogIfFailed(DisableWriteOnly(in_.bypassDisableWriteOnly), Step::DisableWriteOnly);
        UpdateMaxOtpAddress(maxOtpAddress_);
        if (code == kCodePartNumber)
            return Fail(PartNumberMismatchText(in_.icNum, finding));
        if (code != kCodeMatch)
            return Fail(ModelCheckStatusText(code));
        g_ = BankGeometryFromDefinitions(maxOtpAddress_);
        return MatchSetWithBurnTable();
    }

    // The set's data goes to the addresses of its own ADDRESS rows; those must be the model's burn
    // table row for row, or a set of another DEF version would land on the wrong OTP bytes.
    int MatchSetWithBurnTable() {
        const std::vector<ImageRow> table = BurnTableRows(Definitions().BurnTable);
        const int rows = static_cast<int>(table.size());
        const int setRows = static_cast<int>(std::min(in_.addresses.size(), in_.data.size()));
        if (in_.addresses.size() != rows || in_.data.size() != rows) {
            return Fail(QString::asprintf("Set Table Not Match XML Burn Table! (Set %d Rows, XML %d Rows)",
                                          setRows, rows));
        }
        image_ = ParameterImage{};
        for (int i = 0; i < rows; ++i) {
            const ImageRow& tableRow = table[size_t(i)];
            uint32_t setAddress = 0;
            try {
                setAddress = ParseRegisterSpec(in_.addresses[i]).address;
            } catch (const OperationError&) {
                setAddress = ~tableRow.address;
            }
            if (setAddress != tableRow.address)
                return Fail(QString::asprintf("Set Table Not Match XML Burn Table![Row %d]", i + 1));
            ImageRow row = tableRow;
            row.text = in_.data[i];
            row.value = ParameterImage::ByteOfText(row.text);
            if (!row.value)
                throw ConversionError(row.text); // an empty DATA text is no byte to burn
            image_.rows.push_back(row);
        }
        return 3;
    }

    // The whole chip read until two reads agree: the bank choice, the merges of the bit fields and the
    // final verify all take what the chip held from this.
    bool TakeSnapshot() {
        std::vector<uint8_t> snapshot;
        const OtpSnapshotState state = ReadOtpSnapshot(
            [this](std::vector<uint8_t>& bytes) { return chip_.ReadWhole(g_.otpSize, bytes); }, snapshot);
        chip_.BetweenBytes();
        if (state != OtpSnapshotState::Taken)
            return false;
        expected_ = ExpectedOtpImage(std::move(snapshot));
        return true;
    }

    // Step 10: the whole chip read after the last write must be the image computed before the first.
    int VerifyWholeChip() {
        OtpByteDifference d;
        const WholeOtpVerify verify =
            VerifyWholeOtp([this](std::vector<uint8_t>& bytes) { return chip_.ReadWhole(g_.otpSize, bytes); },
                           expected_, &d, &out_.verify,
                           [this](uint32_t address, uint8_t* byte) {
                               return chip_.ReadByteAgain(OtpByteField(address), byte);
                           });
        if (verify == WholeOtpVerify::ReadFailed)
            return Fail(kBankReadFailText);
        if (verify == WholeOtpVerify::Different)
            return Fail(OtpDifferenceText(d));
        out_.result = 1;
        out_.status = "PASS, Write OTP OK!";
        out_.step = step_;
        return kStepEnd;
    }

    OtpReadBack ReadBack(const REG_STRU& field, const std::function<bool(uint8_t)>& holds, uint8_t& found) {
        return chip_.ReadBack(field, holds, found, &out_.verify);
    }
    // The link failed a step: the burn ends there, and the bank it was writing stays the chip's. A chip
    // that stopped answering (its supply lost) is no link fault: what its cells took is unknown. Bank 1
    // can take the set again; a half-written bank 2 is not offered again.
    int LinkFail(const StepName& step) {
        if (!chip_.IcPresent())
            return Fail(kBankReadFailText);
        out_.bank1StillUsable = g_.BankOfCode(code_) == 1;
        return Fail(FailedStepVerdict(MessageText(step.key, step.english),
                                      out_.bank1StillUsable ? ChipLeft::Bank1Usable : ChipLeft::Written));
    }

    int CheckBank() {
        StepLine("Check Bank...");
        LogIfFailed(SetMode(kOtpModeBankTest), FailedStep(Step::SetOtpMode, 5));
        if (!TakeSnapshot())
            return Fail(kBankReadFailText);
        for (int b = 1; b <= g_.bankMax; ++b) {
            if (SnapshotBankState(b, image_, g_, expected_) == BankState::Writable) {
                // Bank 1 taken on the snapshot alone would spend the spare bank on two equal misreads.
                if (b == 2 && ConfirmSnapshotBankTaken(1, image_, g_, expected_, chip_) != BankState::Taken)
                    return Fail(kBankReadFailText);
                code_ = 2 - b;
                bank2Checked_ = b == 2;
                Done(QString::asprintf("Done! Find Bank %d Available.", b));
                return 4;
            }
        }
        return Fail(kNoBankText);
    }

    // Bank 2 is written only after it was found able to take the whole set; nothing has written it since
    // the snapshot.
    BankState Bank2State() {
        if (bank2Checked_)
            return BankState::Writable;
        const BankState state = SnapshotBankState(2, image_, g_, expected_);
        bank2Checked_ = state == BankState::Writable;
        return state;
    }

    int CheckUsedBank() {
        StepLine("Check Used Bank...");
        const uint8_t byte = expected_.At(g_.usedBankField.address);
        const uint8_t field = GetBitField8(g_.usedBankField, &byte);
        const bool lowered = field < code_;
        if (lowered)
            code_ = field;
        const int bank = g_.BankOfCode(code_);
        if (bank == 0)
            return Fail(QString::asprintf("Bank code %d names no bank.", code_));
        // The used-bank field that moves the burn into bank 2 must still say so when read afresh.
        if (lowered && bank == 2 &&
            ReadAfreshStill(chip_, g_.usedBankField.address, [this, field](uint8_t b) {
                return GetBitField8(g_.usedBankField, &b) == field;
            }) != std::optional<bool>(true))
            return Fail(kBankReadFailText);
        if (bank == 2) {
            // Bank 1 may be blank, but the used-bank field has moved on to bank 2: no bank picked by hand
            // would help, so the status does not ask for one.
            const BankState state = Bank2State();
            if (state != BankState::Writable)
                return Fail(state == BankState::ReadFailed ? kBankReadFailText : kUsedBank2TakenText);
        }
        Done(QString::asprintf("Done! Burn Bank %d.", 2 - code_));
        return 5;
    }

    int WriteVerify() {
        StepLine("Write/Verify To OTP...");
        const int bank = g_.BankOfCode(code_);
        out_.bank = bank;
        // Every target is checked before the bank's first byte, so a bad row never leaves it half written.
        for (const ImageRow& row : image_.rows) {
            const uint32_t target = g_.Target(row, bank);
            if ((target & 0xFF) > (g_.maxOtpAddress & 0xFF))
                return Fail(QString::asprintf("Set Table Content Invalid Address![0x%X]", target));
        }
        sum_ = 0;
        // No pulse without the board's 7.5 V: a switch refused after its repeats ends the burn here.
        const ProgrammingSupply supply = EnsureProgrammingSupply(board_);
        if (!MayProgramOtp(supply))
            return Fail(ProgrammingSupplyText(supply));
        LogIfFailed(SetMode(kOtpModeWrite), FailedStep(Step::SetOtpMode, 6));
        for (size_t i = 0; i < image_.rows.size(); ++i) {
            const REG_STRU field = OtpByteField(g_.Target(image_.rows[i], bank));
            const uint8_t v = *image_.rows[i].value;
            sum_ = static_cast<uint16_t>(sum_ + v);
            out_.anyOtpWrite = true;
            expected_.ProgramByte(field.address, v);
            if (!IsGood(chip_.WriteByte(field, v))) {
                Emit(LogMeaning::Problem, "Write OTP Fail!", false);
                return LinkFail(kOtpWriteStep);
            }
            chip_.BetweenBytes();
            uint8_t back = 0;
            const OtpReadBack read = ReadBack(
                field, [v](uint8_t b) { return b == v; }, back);
            if (read == OtpReadBack::ReadFailed) {
                Emit(LogMeaning::Problem, "Verify - Read OTP Fail!", false);
                return LinkFail(kOtpReadBackStep);
            }
            // Only a byte the chip shows wrong sends the set into the spare bank.
            if (read == OtpReadBack::Differs) {
                retryCause_ = RetryCause{field.address, [v](uint8_t b) { return b != v; }};
                LogLine(OtpDifferenceText(OtpByteDifference{field.address & 0xFF, v, back}));
                Emit(LogMeaning::Problem, "Verify - Compare Error", false);
                return Retry();
            }
            chip_.BetweenBytes();
        }
        Done();
        return 6;
    }

    int UpdateUsedBank() {
        StepLine("Update Used Bank...");
        const int bank = g_.BankOfCode(code_);
        const uint8_t v = static_cast<uint8_t>(bank == 1 ? g_.bank1Code : g_.bank2Code);
        const uint8_t byte = expected_.At(g_.usedBankField.address);
        const uint8_t u = GetBitField8(g_.usedBankField, &byte);
        if ((u & v) != v)
            return Fail("Used Bank Not Updatable!");
        out_.anyOtpWrite = true;
        expected_.ProgramField(g_.usedBankField, v);
        // Bank 1's code on a chip that holds it (a fresh chip) gets no pulse: it would change no bit, and a
        // data bit flipped on its way would program one outside the field for good.
        if (u == v && PulseChangesNoBit(g_.usedBankField, v))
            ++out_.verify.pulsesSkipped;
        else if (!IsGood(chip_.WriteBitField(g_.usedBankField, v, nullptr, byte, &out_.verify)))
            return Fail("Verify Used Bank Fail");
        uint8_t back = 0;
        const OtpReadBack read = ReadBack(
            g_.usedBankField, [this, v](uint8_t b) { return GetBitField8(g_.usedBankField, &b) == v; }, back);
        if (read == OtpReadBack::ReadFailed)
            return Fail("Read Used Bank Fail");
        if (read == OtpReadBack::Differs)
            return Fail("Verify Used Bank Fail");
        Done();
        return 7;
    }

    int UpdateChecksum() {
        StepLine("Update CheckSum...");
        const int bank = g_.BankOfCode(code_);
        const REG_STRU field = OtpByteField((bank == 1 ? g_.checksumBank1 : g_.checksumBank2).address);
        const uint8_t cs = static_cast<uint8_t>(sum_ & 0xFF);
        const uint8_t byte = expected_.At(field.address);
        if ((byte & cs) != cs) {
            retryCause_ = RetryCause{field.address, [cs](uint8_t b) { return (b & cs) != cs; }};
            return Retry("Checksum Not Available, Try Next!");
        }
        out_.anyOtpWrite = true;
        expected_.ProgramByte(field.address, cs);
        if (!IsGood(chip_.WriteByte(field, cs))) {
            LogLine("Update Checksum Fail!");
            return LinkFail(kOtpWriteStep);
        }
        uint8_t back = 0;
        const OtpReadBack read = ReadBack(
            field, [cs](uint8_t b) { return b == cs; }, back);
        if (read == OtpReadBack::ReadFailed) {
            LogLine("Read Checksum Fail!");
            return LinkFail(kOtpReadBackStep);
        }
        if (read == OtpReadBack::Differs) {
            retryCause_ = RetryCause{field.address, [cs](uint8_t b) { return b != cs; }};
            return Retry("Verify Checksum Fail!");
        }
        Done();
        return 8;
    }

    // Writes an OTP bit field and reads it back; the texts name what failed.
    int WriteField(const REG_STRU& field, uint8_t v, const QString& verifyFail, const QString& readFail,
                   int next) {
        // An undefined field would address OTP byte 0 and clear bits the chip needs.
        if (field.width == 0)
            return Fail(verifyFail);
        out_.anyOtpWrite = true;
        const uint8_t old = expected_.At(field.address);
        expected_.ProgramField(field, v);
        if (GetBitField8(field, &old) == v && PulseChangesNoBit(field, v))
            ++out_.verify.pulsesSkipped;
        else if (!IsGood(chip_.WriteBitField(field, v, nullptr, old, &out_.verify)))
            return Fail(verifyFail);
        uint8_t back = 0;
        const OtpReadBack read = ReadBack(
            field, [&field, v](uint8_t b) { return GetBitField8(field, &b) == v; }, back);
        if (read == OtpReadBack::ReadFailed)
            return Fail(readFail);
        if (read == OtpReadBack::Differs)
            return Fail(verifyFail);
        Done();
        return next;
    }

    int UpdateReadProtect() {
        const REG_STRU& disable = Element("cOTPDisableWriteOnly");
        if (in_.closeReadProtect != 1 || disable.attrClass == kAttrSkip) {
            Emit(LogMeaning::Value, "Skip Read Protect Handle!", true);
            return 9;
        }
        StepLine("Update Read Protect...");
        const uint8_t v = static_cast<uint8_t>(Trunc(disable) & 0xFF);
        return WriteField(Element("aEnableOTPReadProtect"), v, "Verify Read Protect Fail!",
                          "Read Read Protect Fail!", 9);
    }

    int UpdateI2c() {
        if (in_.enableI2cAfterBurn != 0) {
            StepLine("Skip Disable I2C!");
            return 10;
        }
        StepLine("Update Disable I2C...");
        return WriteField(Element("aByPassWaitI2CMode"), 0, "Verify Disable I2C Fail!",
                          "Read Disable I2C Fail!", 10);
    }

    int RetryNextBank() {
        if (g_.BankOfCode(code_) != 1)
            return Fail(kRetryNoBankText);
        Emit(LogMeaning::Problem, "Retry Next Bank!", true);
        // A chip that stopped answering (its supply lost) failed the bank through its reads: the spare
        // bank would fail the same way and be named taken.
        if (!chip_.IcPresent())
            return Fail(kBankReadFailText);
        // A byte of bank 1 found wrong sends the set into bank 2 for good: it must still be wrong when
        // read afresh, so that two equal misreads of it spend nothing.
        if (retryCause_ && ReadAfreshStill(chip_, retryCause_->address, retryCause_->stillWrong) !=
                               std::optional<bool>(true))
            return Fail(kBankReadFailText);
        const BankState state = Bank2State();
        if (state != BankState::Writable)
            return Fail(state == BankState::ReadFailed ? kBankReadFailText : kRetryNoBankText);
        code_ = g_.bank2Code;
        // Bank 1 is left half written for good; the chip loads the bank its used-bank field names.
        for (const ImageRow& row : image_.rows)
            expected_.Release(g_.Target(row, 1));
        expected_.Release(g_.checksumBank1.address);
        return 5;
    }
};
} // namespace

void ClearProductionState() {
    for (int slice = kSliceSetFileInfo; slice <= kSliceValueOtp; ++slice) {
        for (int p = 0; p < kDefSliceSizes[slice]; ++p)
            EmptyRecord(ElementAt(slice, p));
        // The OTP page fills each slice up to its size, as after InitializeElements.
        Definitions().DefElementCounts[size_t(slice)] = kDefSliceSizes[size_t(slice)];
    }
    EmptyPoolEntries(kPoolIcInformation);
    Definitions().VLE.Clear();
    Definitions().vle_cond_pool.Clear();
}

QString ModelCheckStatusText(uint8_t code) {
    switch (code) {
    case kCodeMatch:
        return QString();
    case kCodeNoChip:
        return "No IC Or Chip Version Not Match!";
    case kCodeAccess:
        return "Access IC Fail!";
    case kCodeDefLoad:
        return "XML File Content Incorrect!";
    case kCodeChipVersion:
        return "Chip Version Not Match!";
    case kCodeNoFile:
        return "No Available XML File!";
    case kCodePartNumber:
        return "Part Number Not Match!";
    case kCodeIcCode:
        return "IC Code Not Match!";
    case kCodeDefChecksum:
        return "XML File Checksum Not Match!";
    }
    return QString::asprintf("Model Check Fail(%d)!", code);
}

QString PartNumberMismatchText(const QString& setIcNum, const PartNumberFinding& finding) {
    const QString set = setIcNum.isEmpty() ? QString("(none)") : setIcNum;
    const QString chip = finding.chipPart ? PartNumberText(*finding.chipPart) : QString("(not read)");
    QString text = QString("Part Number Not Match! Set %1, Chip %2").arg(set, chip);
    if (!finding.setAgainstModel)
        text += QString(", INI Model %1").arg(finding.modelPart);
    return text + ".";
}

uint8_t CheckModelIniConsistency(const ProductionBurnInput& input, const ChipProbeSettings& probes,
                                 StringGridModel& icInfo, PartNumberFinding* finding) {
    PartNumberFinding partFinding;
    LogIfFailed(DisableWriteOnly(input.bypassDisableWriteOnly), Step::DisableWriteOnly);
    QStringList ini = LoadIniText(input.iniPath);
    uint8_t code = kCodeMatch;
    ModelSlot matched;
    bool found = false;
    for (int index = 0; index < kModelSlots; ++index) {
        if (CheckSlot(index, ini, input.exeFolder, code, matched, input.releaseVersion, probes, icInfo,
                      partFinding)) {
            found = code == kCodeMatch;
            break;
        }
    }
    if (finding)
        *finding = partFinding;
    if (!found)
        return code;
    LogLine(
        QString("Set Info, ICNum=%1,ChipVer=%2,ICCode=%3").arg(input.icNum, input.chipVersion, input.icCode));
    LogLine(QString("XML Info, ICNum=%1,ChipVer=%2,ICCode=%3")
                .arg(matched.partNumber, matched.chipVersion, matched.icCode));
    if (input.icNum != matched.partNumber) {
        LogLine("Trap A");
        if (finding)
            finding->setAgainstModel = true;
        return kCodePartNumber;
    }
    if (input.icCode != matched.icCode) {
        LogLine("Trap B");
        return kCodeIcCode;
    }
    LogLine("Trap C");
    for (const QChar c : matched.chipVersion.left(kMaxChipVersions)) {
        if (input.chipVersion == QString(c)) {
            LogLine("Break");
            return kCodeMatch;
        }
    }
    return kCodeChipVersion;
}

ProductionBurnResult ProductionBurn(const ProductionBurnInput& input, const ChipProbeSettings& probes,
                                    StringGridModel& icInfo, uint32_t& maxOtpAddress, OtpChipAccess& chip,
                                    const ProductionBurnHooks& hooks) {
    ProductionRun run(input, probes, icInfo, maxOtpAddress, chip, hooks);
    return run.Run();
}
