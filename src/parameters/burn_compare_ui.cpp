#include "parameters/burn_compare_ui.h"

#include "base/action_outcome_ui.h"
#include "base/action_sign_ui.h"
#include "base/action_steps.h"
#include "base/base_state.h"
#include "base/design_table_ui.h"
#include "base/device_operation.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/operation_verdict.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/step_words.h"
#include "chip/chip_probes.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/adapter_discovery.h"
#include "device/ap_buffer.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "device/vendor_commands.h"
#include "parameters/adapter_set_table.h"
#include "parameters/burn_compare.h"
#include "parameters/burn_preflight.h"
#include "parameters/chip_copies.h"
#include "parameters/group_sync.h"
#include "parameters/group_sync_ui.h"
#include "parameters/ic_info.h"
#include "parameters/otp_burn_engine.h"
#include "parameters/otp_burn_ui.h"
#include "parameters/otp_page_ui.h"
#include "parameters/parameters_state.h"
#include "parameters/pattern_header.h"
#include "parameters/setting_file_ui.h"
#include "parameters/write_ic_info.h"
#include "tuning/speed_curve_calc.h"
#include "tuning/speed_curve_points.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>

#include <optional>

namespace {
// How a burn's target ended: its text, told once at the burn's end (the completion, or the warning of a
// failure); nothing more to tell when the message is empty.
struct BurnOutcome {
    bool success = false;
    QString message;
};

BurnOutcome Succeeded(const QString& message) {
    return BurnOutcome{true, message};
}

BurnOutcome Failed(const QString& message) {
    return BurnOutcome{false, message};
}

// Ended with nothing more to tell: the user declined, or the step showed its own box.
BurnOutcome NothingToTell() {
    return BurnOutcome{true, QString()};
}

void Warn(const QString& text) {
    ShowWarning(MessageTexts().warning, text);
}

void StopBox(const QString& text) {
    ShowMessageBox(MessageTexts().stop, text, DialogIcon::Error);
}

bool AskYes(const QString& text) {
    return AskYesNo(MessageTexts().question, text, DialogButton::No) == DialogButton::Yes;
}

// Burn and Compare leave the focus on their own box.
void FocusBurnBox(const BurnCompareControls& c) {
    if (c.gb_burn_compare)
        c.gb_burn_compare->setFocus();
}

void SetEdit(QLineEdit* edit, const QString& text) {
    if (edit)
        edit->setText(text);
}

QString EditText(const QLineEdit* edit) {
    return edit ? edit->text() : QString();
}

void RepaintGrid(const BurnCompareControls& c) {
    if (c.otp.otp_grid)
        c.otp.otp_grid->update();
}

QString ChecksumCaption(const BurnCompareControls& c) {
    if (c.otp.lbl_checksum)
        return c.otp.lbl_checksum->text();
    return "CheckSum";
}

uint8_t CheckedTarget(const BurnCompareControls& c) {
    if (c.rdo_to_tester && c.rdo_to_tester->isChecked())
        return kTransferTester;
    return IcOtpPage::CheckedTarget(c.otp);
}

StringGridModel& Grid() {
    return *Parameters().otp_grid;
}

bool ApMode() {
    return Device().ApBufferMode == 1;
}

// The box of a refusal. One for want of a chip keeps the chip read last: its check fails alike for a chip
// taken out and for a link that could not carry the read, and a chip forgotten on a failed read is taken
// for a new one whose defaults the next Read IC Info writes over the user's values without asking. A chip
// put in meanwhile is still found to be another by that Read IC Info's identity reads.
void ShowRefusal(const BurnRefusal& refusal) {
    if (refusal.icon == DialogIcon::Error)
        StopBox(refusal.text);
    else if (!refusal.text.isEmpty())
        Warn(refusal.text);
}

// "Burn PASS, File To OTP: Burn To OTP Complete!": the copies by their transfer codes, in English
// whatever the language, so that the log reads alike on every station.
void LogBurnVerdict(uint8_t source, uint8_t target, bool success, const QString& message) {
    const auto name = [](uint8_t code) -> QString {
        switch (code) {
        case kTransferFile:
            return "File";
        case kTransferBuffer:
            return "Buffer";
        case kTransferOtp:
            return "OTP";
        case kTransferQuadrel:
            return "Quadrel";
        case kTransferTester:
            return "Tester";
        default:
            return "None";
        }
    };
    LogVerdict("Burn", success, QString("%1 To %2").arg(name(source), name(target)), message);
}

std::optional<ControlState> UsedBankSelector() {
    const int entry = FindIcInfoEntry(Element("aOTPBank"));
    if (entry < 0)
        return std::nullopt;
    return Pool(kPoolIcInformation).Combos[static_cast<size_t>(entry)];
}

// One press of Burn, from its common checks to the outcome of its target.
class BurnRun {
public:
    // Whether Write IC Info is offered is taken as the page shows it before the burn greys the page.
    BurnRun(const BurnCompareControls& c, uint8_t source, uint8_t target)
        : w_(c), source_(source), target_(target),
          writeInfoOffered_(c.otp.btn_write_ic_info && c.otp.btn_write_ic_info->isEnabled()) {}

    uint8_t Source() const { return source_; }
    uint8_t Target() const { return target_; }

    // The source is read and the target written on one adapter and chip: an adapter removed or arriving
    // in between ends the burn, as the target would be another chip's.
    std::optional<BurnOutcome> Run() {
        operation_.emplace();
        const ScopeUndo ended([this] { operation_.reset(); });
        return Steps();
    }

private:
    std::optional<BurnOutcome> Steps() {
        if (const std::optional<BurnRefusal> refusal = FirstBurnRefusal(Preflight())) {
            if (!refusal->text.isEmpty())
                LogBurnVerdict(source_, target_, false, refusal->text);
            ShowRefusal(*refusal);
            return std::nullopt;
        }
        if (target_ == kTransferTester) {
            ExportHeader();
            return std::nullopt;
        }
        LogIfFailed(DisableWriteOnly(Config().BypassDisableWriteOnly == 1), Step::DisableWriteOnly);
        switch (target_) {
        case kTransferFile:
            return ToFile();
        case kTransferBuffer:
            return ToBuffer();
        case kTransferOtp:
            return EndedOnOneChip(ToOtp(), MessageText("btn_burn_to_otp_fail", "Burn To OTP Fail!"));
        case kTransferQuadrel:
            return EndedOnOneChip(ToQuadrel(),
                                  WithWords(MessageText("btn_burn_to_quadrel_fail", "Burn To Quadrel Fail!"),
                                            AfterPartText::AdapterTableBurn));
        default:
            return std::nullopt; // no target checked
        }
    }

    const BurnCompareControls& w_;
    uint8_t source_;
    uint8_t target_;
    bool writeInfoOffered_;
    std::optional<DeviceOperation> operation_;

    // The adapter went away or came anew during the burn (the steps after the target's write, such as
    // the page refresh, only log their refused commands): no completion holds for the chip in the socket.
    static BurnOutcome EndedOnOneChip(const BurnOutcome& outcome, const QString& failure) {
        if (outcome.success && !outcome.message.isEmpty() && AdapterChangedInOperation())
            return Failed(failure);
        return outcome;
    }

    BurnPreflight Preflight() {
        const StringGridModel& grid = Grid();
        BurnPreflight p;
        p.source = source_;
        p.target = target_;
        p.apBufferMode = ApMode();
        // A copy's code is its column in the grid.
        p.sourceColumnFilled =
            source_ >= kTransferFile && source_ <= kTransferQuadrel && !grid.Cell(source_, 1).isEmpty();
        p.settingFileBurnable = Parameters().SettingFileBurnable != 0;
        p.bankSelectorKnown = UsedBankSelector().has_value();
        p.icInfoRead = !Chip().ic_info_grid->Cell(1, 2).isEmpty();
        p.icPresent = [] { return IsIcPresent(ChipProbeSettingsOf(Config(), Device(), Chip())); };
        p.readProtected = [] {
            return CheckReadProtected(2, ReadProtectStateOf(Parameters(), Device(), Config()));
        };
        p.readSource = [this] { return ReadSource(); };
        p.openLink = [] { return IsGood(InitAdapterLink()); };
        return p;
    }

    // The source's own column read before the link is opened; the grid shows what was read.
    CopyLoad ReadSource() {
        StringGridModel& grid = Grid();
        switch (source_) {
        case kTransferBuffer:
            return LoadApBufferView(CopyReadLinkOf(Device(), Config()), ApGrid(), Parameters().CompareType);
        case kTransferOtp: {
            const std::optional<ControlState> selector = UsedBankSelector();
            if (!selector)
                return CopyLoad{};
            const CopyLoad load = ReadOtpToGrid(CopyReadLinkOf(Device(), Config()), grid, *selector);
            RepaintGrid(w_);
            return load;
        }
        case kTransferQuadrel: {
            const CopyLoad load = LoadAdapterTableToGrid(Device(), grid);
            if (IsGood(load.result)) {
                SetEdit(w_.otp.edit_quadrel_cs, load.checksum);
                RepaintGrid(w_);
            }
            return load;
        }
        default:
            return CopyLoad{Success::Done, QString(), QString()};
        }
    }

    // The source read afresh inside the target's steps, then the blank-data question. Nothing when the
    // burn goes on; else how it ended.
    std::optional<BurnOutcome> RefreshSourceAndAsk() {
        StringGridModel& grid = Grid();
        if (source_ == kTransferBuffer) {
            if (auto failed = TakeChipBuffer())
                return failed;
        } else if (source_ == kTransferOtp) {
            const std::optional<ControlState> selector = UsedBankSelector();
            if (!selector)
                return Failed(target_ == kTransferFile ? MessageText("btn_burn_load_ic_info_idx_ng",
                                                                     "Read From IC OTP, Read IC Index NG!")
                                                       : MessageText("btn_burn_read_from_otp_index_ng",
                                                                     "Read From IC OTP, Read IC Index NG!"));
            const CopyLoad load = ReadOtpToGrid(CopyReadLinkOf(Device(), Config()), grid, *selector);
            RepaintGrid(w_);
            if (!IsGood(load.result))
                return Failed(load.message);
        } else if (source_ == kTransferQuadrel) {
            const CopyLoad load = LoadAdapterTableToGrid(Device(), grid);
            RepaintGrid(w_);
            if (!IsGood(load.result))
                return Failed(load.message);
        }
        const QString question = BlankDataQuestion(source_, target_, ClassifyColumn(grid, source_));
        if (!question.isEmpty() && !AskYes(question))
            return NothingToTell();
        return std::nullopt;
    }

    // The chip's register buffer taken into column 2, as the option or the user decides.
    std::optional<BurnOutcome> TakeChipBuffer() {
        StringGridModel& grid = Grid();
        ApBufferGrid& view = ApGrid();
        const CopyLoad load =
            LoadApBufferView(CopyReadLinkOf(Device(), Config()), view, Parameters().CompareType);
        if (!IsGood(load.result))
            return Failed(load.message);
        if (Config().DirectWrBuffer == 1) {
            CopyViewIntoBufferColumn(grid, view, target_ != kTransferFile);
            RepaintGrid(w_);
            return std::nullopt;
        }
        const QString question =
            target_ == kTransferFile
                ? MessageText("btn_burn_table_not_match_buffer_still_burn",
                              "Table Data Is Not Matche with Buffer, Do You Want To Update?")
                : MessageText("btn_burn_table_data_not_match_buffer_still_update",
                              "Table Data Is Not Matche with Buffer, Do You Want To Update?");
        for (int row = NextViewMismatch(grid, view, 1); row > 0;
             row = NextViewMismatch(grid, view, row + 1)) {
            if (AskYes(question)) {
                CopyViewIntoBufferColumn(grid, view, true);
                RepaintGrid(w_);
            }
        }
        return std::nullopt;
    }

    // The speed curve and waveform shown must be what the chip holds, and the curve must be valid.
    std::optional<BurnOutcome> CheckCurves() {
        if (Tuning().SpeedCurveUnsent != 0)
            return Failed(MessageText("btn_burn_speed_curve_buffer_is_different_from_gui_stop",
                                      "Speed Curve Buffer Is Different From GUI, Stop Burn To OTP!"));
        if (Tuning().WaveformUnsent != 0)
            return Failed(MessageText("btn_burn_waveform_buffer_is_different_from_gui_stop",
                                      "Waveform Buffer Is Different From GUI, Stop Burn To OTP!"));
        // The points as the page's edits show them, whether or not a Refresh took them since.
        if (!ValidateSpeedCurvePoints(Tuning().SpeedPoints, SpeedCurveConstantsFromDef().method).ok)
            return Failed(MessageText("speed_curve_speed_percent_duty_ng",
                                      "Speed/Percent/Duty Value Incorrect, Please Check!"));
        return std::nullopt;
    }

    BurnOutcome ToFile() {
        if (auto stop = CheckCurves())
            return *stop;
        if (auto stop = RefreshSourceAndAsk())
            return *stop;
        const QString path = AskSettingFileToSave();
        if (path.isEmpty())
            return NothingToTell();
        if (IsGood(SaveSettingFileFromWindow(path, source_, w_.otp.edit_file_cs).result))
            return Succeeded(MessageText("btn_burn_to_file_ok", "Burn To Setting File Complete!"));
        return Failed(MessageText("btn_burn_to_file_fail", "Burn To File Fail!"));
    }

    BurnOutcome ToBuffer() {
        const WindowUpdateLock<QWidget> redraw(w_.window);
        if (auto stop = RefreshSourceAndAsk())
            return *stop;
        StringGridModel& grid = Grid();
        const ParameterImage image = ParameterImage::FromGridColumn(grid, source_);
        const BufferBurn burn = Device().AdapterKind == 1 ? BurnImageToChipBufferLite(Device(), image)
                                                          : BurnImageToChipBufferFull(image, grid);
        RepaintGrid(w_);
        if (!IsGood(burn.result))
            return Failed(burn.message);
        SetEdit(w_.otp.edit_buffer_cs, ChecksumText(burn.sum));
        // The pages are refreshed as before the burn's operation: their controls, greyed by it, would
        // read as disabled.
        const BurnOutcome done = EndedOnOneChip(
            Succeeded(MessageText("btn_burn_to_buffer_ok", "Burn To Buffer Complete!")),
            MessageText("btn_burn_register_read_after_write_ng", "Read After Write Register Fail!"));
        operation_.reset();
        if (done.success && (source_ == kTransferOtp || source_ == kTransferQuadrel))
            RefreshAllGroups(Device(), ShownWaveformRatio());
        return done;
    }

    BurnOutcome ToOtp() {
        if (auto stop = CheckCurves())
            return *stop;
        if (auto stop = RefreshSourceAndAsk())
            return *stop;
        // OTP programs only on the board's 7.5 V: without it nothing is written.
        const ProgrammingSupply supply = EnsureProgrammingSupply();
        if (!MayProgramOtp(supply))
            return Failed(ProgrammingSupplyText(supply));
        const OtpBurnRun run = RunOtpBurn(w_.otp, source_);
        if (run.aborted)
            return NothingToTell();
        if (run.result != 1)
            return Failed(run.text.isEmpty() ? MessageText("btn_burn_to_otp_fail", "Burn To OTP Fail!")
                                             : run.text);
        if (run.text.isEmpty())
            return NothingToTell();
        const std::optional<ControlState> selector = UsedBankSelector();
        if (!selector) {
            StopBox(MessageText("btn_burn_read_from_otp_index_ng", "Burn Operation! Read IC Info Idx NG."));
            return NothingToTell();
        }
        StringGridModel& grid = Grid();
        const CopyLoad load = ReadOtpToGrid(CopyReadLinkOf(Device(), Config()), grid, *selector);
        RepaintGrid(w_);
        if (IsGood(load.result))
            SetEdit(w_.otp.edit_otp_cs, load.checksum);
        if (writeInfoOffered_)
            ReadInfo();
        if (!IsGood(load.result))
            return Failed(MessageText("btn_burn_to_otp_grid_fail", "Update To OTP Grid Fail!"));
        if (writeInfoOffered_)
            return Succeeded(MessageText("btn_burn_to_otp_ok", "Burn To OTP Complete!"));
        QString infoText;
        if (!IsGood(WriteIcInfo(infoText, ChipProbeSettingsOf(Config(), Device(), Chip()),
                                {.bankTakenAsAuto = run.movedToBank2, .reloadDefaultAsBurned = true})))
            return Failed(infoText);
        ReadInfo();
        return Succeeded(MessageText("btn_burn_to_otp_ok", "Burn To OTP Complete!"));
    }

    void ReadInfo() {
        if (ReadIcInfo(Grid(), *Chip().ic_info_grid, ChecksumCaption(w_),
                       IcInfoSettingsOf(Config(), Chip(), Definitions()),
                       IcInfoStateOf(Config(), Device(), Chip(), Parameters())) != 1)
            LogFailedStep(Step::ReadIcInfoAfterBurn);
    }

    BurnOutcome ToQuadrel() {
        if (auto stop = RefreshSourceAndAsk())
            return *stop;
        AdapterTableWrite wrote;
        {
            // The loads the writer presses show no boxes meanwhile.
            const BusyFlag quiet(Parameters().QuietLoadFlag);
            wrote = WriteAdapterSetTableFromWindow(w_, source_, EditText(w_.otp.tntedit_setting_file_name));
        }
        if (IsGood(wrote.result))
            return Succeeded(MessageText("btn_burn_to_quadrel_ok", "Burn To Quadrel Complete!"));
        return Failed(WithWords(MessageText("btn_burn_to_quadrel_fail", "Burn To Quadrel Fail!"),
                                AfterPartText::AdapterTableBurn));
    }

    // The pattern header of the File or IC Buffer copy.
    void ExportHeader() {
        const StringGridModel& grid = Grid();
        if ((source_ == kTransferFile && grid.Cell(kOtpColFile, 1).isEmpty()) ||
            (source_ == kTransferBuffer && grid.Cell(kOtpColBuffer, 1).isEmpty()) ||
            (source_ != kTransferFile && source_ != kTransferBuffer))
            return;
        FileDialogRequest request;
        request.title = "Save pattern into file";
        request.filter = "Pattern File(*.h)|*.h";
        request.defaultExtension = "*.h";
        request.folder = Base().ExeFolder;
        request.fileName = Base().ExeFolder + "*.h";
        const QString path = Dialogs().SaveFile(request);
        if (path.isEmpty())
            return;
        // The old file is replaced only by a complete new one: nothing is deleted up front.
        if (QFile::exists(path) && !ConfirmOverwrite(DialogButton::No))
            return;
        const QString checksum =
            EditText(source_ == kTransferFile ? w_.otp.edit_file_cs : w_.otp.edit_buffer_cs);
        if (IsGood(ExportPatternHeader(path, grid, source_, checksum, Definitions().ModelInfo.PartNumber)))
            ShowInformation(MessageTexts().information, "Export OK!");
        else
            Warn("Export Fail!");
    }
};
} // namespace

AdapterTableWrite WriteAdapterSetTableFromWindow(const BurnCompareControls& c, uint8_t source,
                                                 const QString& settingFilePath) {
    AdapterTableRequest request;
    request.options = AdapterTableOptionsOf(Config());
    request.source = source;
    request.settingFilePath = settingFilePath;
    request.fileLcmLines = Parameters().LcmLines;
    QComboBox* lcmCombo = c.lcm.cb_lcm_display;
    QComboBox* mpLcmCombo = c.lcm.cb_mp_lcm_display;
    request.lcmComboIndex = lcmCombo ? lcmCombo->currentIndex() : 0;
    request.mpLcmComboIndex = mpLcmCombo ? mpLcmCombo->currentIndex() : 0;
    request.otpTabVisible = c.otp.SheetControl && c.otp.SheetControl->isTabVisible(kSheetOtp);
    QWidget* memo = c.lcm.memo_lcm_display;
    request.lcmMemoVisible = memo && !memo->isHidden();
    if (source == kTransferBuffer) {
        request.loadSourceColumn = []() -> std::optional<QString> {
            const CopyLoad load = ReadBufferToGrid(CopyReadLinkOf(Device(), Config()), Grid(), ApGrid());
            return IsGood(load.result) ? std::optional<QString>(load.checksum) : std::nullopt;
        };
    } else if (source == kTransferOtp) {
        request.loadSourceColumn = []() -> std::optional<QString> {
            const std::optional<ControlState> selector = UsedBankSelector();
            if (!selector)
                return std::nullopt;
            const CopyLoad load = ReadOtpToGrid(CopyReadLinkOf(Device(), Config()), Grid(), *selector);
            return IsGood(load.result) ? std::optional<QString>(load.checksum) : std::nullopt;
        };
    }
    request.quadrelChecksum = EditText(c.otp.edit_quadrel_cs);
    const StringGridModel& info = *Chip().ic_info_grid;
    request.icInfoPartName = info.Cell(1, 0);
    request.icInfoIcCode = info.Cell(1, 2);
    request.date = QDate::currentDate().toString("yyyyMMdd");
    const AdapterTableWrite wrote = WriteAdapterSetTable(
        Grid(), request, {ChipProbeSettingsOf(Config(), Device(), Chip()), Chip().model.ModelChipVersions});
    if (!wrote.checksum.isEmpty())
        SetEdit(c.otp.edit_quadrel_cs, wrote.checksum);
    if (wrote.lcmComboToDefault && lcmCombo)
        lcmCombo->setCurrentIndex(0);
    RepaintGrid(c);
    return wrote;
}

void btn_burnClick(const BurnCompareControls& c) {
    ActionSteps steps;
    FocusBurnBox(c);
    if (Grid().Cell(kOtpColSpec, 1).isEmpty())
        return;
    BurnRun run(c, IcOtpPage::CheckedSource(c.otp), CheckedTarget(c));
    std::optional<BurnOutcome> outcome;
    RunAtEdge([&] { outcome = run.Run(); });
    // The reads and writes grey the page, which takes the focus from its box.
    FocusBurnBox(c);
    const bool told = outcome && !outcome->message.isEmpty();
    if (told && !outcome->success) {
        LogBurnVerdict(run.Source(), run.Target(), false, outcome->message);
        Warn(outcome->message);
    } else if (told && (run.Target() == kTransferOtp || steps.AllWent())) {
        // The OTP burn's verdict stands on its verify of the whole chip; a step after it that failed (the
        // IC information read again) is told at the end, in place of the completion.
        LogBurnVerdict(run.Source(), run.Target(), true, outcome->message);
    }
    EndAction(steps, ActionEnd{ActionTold::Box, told && outcome->success ? outcome->message : QString()});
}

void btn_compareClick(const BurnCompareControls& c) {
    ActionSteps steps;
    Parameters().CompareType = 0;
    FocusBurnBox(c);
    if (Grid().Cell(kOtpColSpec, 1).isEmpty())
        return;
    const uint8_t source = IcOtpPage::CheckedSource(c.otp);
    const uint8_t target = CheckedTarget(c);
    if (const auto refusal = NoChipRefusal(source, target, ApMode(), [] {
            return IsIcPresent(ChipProbeSettingsOf(Config(), Device(), Chip()));
        })) {
        ShowRefusal(*refusal);
        return;
    }
    if ((CopyNeedsChip(source) || CopyNeedsChip(target)) && ReportReadProtected(1) == 1)
        return;
    QString sign;
    RunAtEdge([&] {
        const CompareOutcome outcome = [&] {
            // Reading the chip's copies takes a while; the pointer says that the program works meanwhile.
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            const ScopeUndo pointer([] { QGuiApplication::restoreOverrideCursor(); });
            return CompareCopies(CopyReadLinkOf(Device(), Config()), Grid(), ApGrid(), source, target);
        }();
        Parameters().CompareType = outcome.compareType;
        if (!outcome.bufferChecksum.isEmpty())
            SetEdit(c.otp.edit_buffer_cs, outcome.bufferChecksum);
        if (!outcome.otpChecksum.isEmpty())
            SetEdit(c.otp.edit_otp_cs, outcome.otpChecksum);
        if (!outcome.quadrelChecksum.isEmpty())
            SetEdit(c.otp.edit_quadrel_cs, outcome.quadrelChecksum);
        if (outcome.repaint)
            RepaintGrid(c);
        if (!outcome.warning.isEmpty()) {
            Warn(outcome.warning);
            return;
        }
        // Red rows are the only other sign of a compare; two equal copies would show none at all.
        int differing = 0;
        const StringGridModel& grid = Grid();
        for (int row = 1; row < grid.RowCount(); ++row)
            for (int column = kOtpColFile; column <= kOtpColQuadrel; ++column)
                if (CellDiffers(grid, outcome.compareType, column, row)) {
                    ++differing;
                    break;
                }
        sign = differing == 0   ? QString("Compare Complete, No Difference.")
               : differing == 1 ? QString("Compare Complete, 1 Row Differs (Red).")
                                : QString("Compare Complete, %1 Rows Differ (Red).").arg(differing);
    });
    // The reads grey the page, which takes the focus from its box. The sign comes last, after every step
    // of the compare.
    FocusBurnBox(c);
    EndAction(steps, ActionEnd{ActionTold::Sign, sign, c.btn_compare});
}

BurnCompareControls BindBurnCompareControls(QWidget* root, const OtpControls& otp,
                                            const LcmLinesControls& lcm) {
    BurnCompareControls c;
    c.window = root;
    c.gb_burn_compare = FindCtl<QWidget>(root, "gb_burn_compare");
    c.btn_burn = Ctl<QAbstractButton>(root, "btn_burn");
    c.btn_compare = Ctl<QAbstractButton>(root, "btn_compare");
    c.rdo_to_tester = FindCtl<QRadioButton>(root, "rdo_to_tester");
    c.otp = otp;
    c.lcm = lcm;
    return c;
}

BurnCompareControls& BurnComparePage() {
    static BurnCompareControls page;
    return page;
}

void ConnectBurnCompare(const BurnCompareControls& c) {
    QObject::connect(c.btn_burn, &QAbstractButton::clicked, c.btn_burn, [c] { btn_burnClick(c); });
    QObject::connect(c.btn_compare, &QAbstractButton::clicked, c.btn_compare, [c] { btn_compareClick(c); });
}
