/*
 * Runs an OTP burn for the user: a question first, then a guarded scope in which the engine burns
 * and its report is logged, shown in the IC information and copied into an OtpBurnRun. RunOtpBurn
 * does that work without a final box; BurnImageToIcOtp calls it and turns the outcome into a
 * message. The overloads without controls pass OtpPage() on. For adapter kind 1 the background
 * jobs are quieted before the question and again on the way out.
 */
#include "parameters/otp_burn_ui.h"
#include "config/config_state.h"

#include "base/base_state.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/operation_verdict.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/trans_form.h"
#include "chip/chip_state.h"
#include "config/model_catalogue.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "parameters/otp_burn_engine.h"
#include "parameters/otp_page_ui.h"
#include "parameters/parameter_image.h"
#include "parameters/parameters_state.h"
#include "tuning/bg_thread.h"
#include "tuning/tuning_state.h"

#include <QLabel>
#include <QPushButton>

#include <optional>

namespace {
void QuietDevice() {
    if (Tuning().JobMask != 0)
        QuietWait();
}

// The part number the identification confirmed; 0 (the reload-default bit left alone) before any.
uint16_t IdentifiedPartNumber() {
    return Chip().model.IcPartNumber.value_or(0);
}

constexpr char kBurnOperation[] = "Burn OTP";

// A failure names the step before the bank, as in "Step=100, Bank 2" when the retry ended the
// burn; a success gives just "Bank 1". Bank 0 means that no bank was written.
void LogBurnVerdict(const BurnReport& report) {
    const QString bank = QString("Bank %1").arg(report.bank);
    LogVerdict(kBurnOperation, report.result == 1,
               report.result == 1 ? bank : QString("Step=%1, ").arg(report.step) + bank, report.text);
}

QString ChecksumCaption(const OtpControls& c) {
    if (QLabel* label = c.lbl_checksum)
        return label->text();
    // ShowBurnInIcInfo finds the checksum rows by this caption, so a page without the label still
    // needs a text to search for.
    return "CheckSum";
}
} // namespace

uint8_t BurnImageToIcOtp(int sourceColumn, QString& text) {
    return BurnImageToIcOtp(OtpPage(), sourceColumn, text);
}

OtpBurnRun RunOtpBurn(int sourceColumn) {
    return RunOtpBurn(OtpPage(), sourceColumn);
}

uint8_t BurnImageToIcOtp(const OtpControls& c, int sourceColumn, QString& text) {
    const OtpBurnRun run = RunOtpBurn(c, sourceColumn);
    text = run.text;
    // An empty text suppresses the box: a declined run comes back with result 1 and no text, and
    // an aborted one has already shown its own box.
    if (run.result == 1 && !text.isEmpty())
        ShowInformation(MessageTexts().information, text);
    else if (run.result != 1 && !text.isEmpty())
        ShowWarning(MessageTexts().warning, text);
    return run.result;
}

OtpBurnRun RunOtpBurn(const OtpControls& c, int sourceColumn) {
    OtpBurnRun run;
    QString& text = run.text;
    const bool lite = Device().AdapterKind == 1;
    if (lite)
        QuietDevice();
    text.clear();
    // Only an explicit Yes goes on; any other answer counts as declining.
    if (AskYesNo(MessageTexts().question, MessageText("msg_burn_to_otp", "Are You Sure To Burn OTP?"),
                 DialogButton::No) != DialogButton::Yes) {
        // A declined burn leaves the OTP control idle too, as every other way out of the burn does.
        LogIfFailed(OtpChipAccess(ChipProbeSettingsOf(Config(), Device(), Chip())).SetMode(0),
                    FailedStep(Step::SetOtpMode, 0));
        if (lite)
            QuietDevice();
        // Declining is not a failure, so result 1 alone does not prove that anything was burned;
        // the caller has to look at the empty text too.
        run.result = 1;
        return run;
    }

    uint8_t result = 0;
    {
        // Every state below is given back on every way out, a conversion error included; the engine
        // itself leaves OTP mode 0.
        const PageControlDisabled<QPushButton> button(c.btn_burn);
        // Optionals, because both guards are set up only for adapter kind 1 yet must outlive that
        // if block and last to the end of the scope.
        std::optional<BusyFlag> busy;
        std::optional<InProcessPopupShown<TiTrans>> popup;
        // Scope objects end in reverse order of declaration, so the jobs are quieted while the
        // popup and busy flag still stand, and the button is given back last.
        const ScopeUndo quietAfter([lite] {
            if (lite)
                QuietDevice();
        });
        if (lite) {
            const QString title = MessageText("msg_window_title", "In Progess");
            Base().TransPromptText = MessageText("lbl_prompt_update_otp_msg", "Update OTP");
            if (TransPopup())
                TransPopup()->setWindowTitle(title);
            busy.emplace(Parameters().BurningOtp);
            popup.emplace(TransPopup());
            LogLine(title);
            LogLine(Base().TransPromptText);
        }
        const bool completed = RunAtEdge([&] {
            OtpChipAccess chip(ChipProbeSettingsOf(Config(), Device(), Chip()));
            chip.pumpBetweenBytes = lite;
            const OtpBankGeometry geometry = BankGeometryFromDefinitions(Parameters().MaxOtpAddress);
            const BankSelection selection = BankSelectionFromIcInfo();
            const BurnReport report = LogVerdictOnError(kBurnOperation, [&] {
                return BurnOtp(*Parameters().otp_grid, sourceColumn, geometry, selection,
                               IdentifiedPartNumber(), chip);
            });
            // With bank 1 as code 1 and bank 2 as code 0, a burn that ends in bank 2 counts as
            // moved when the selector is automatic or at index 1, but not when it is at index 0.
            LogBurnVerdict(report);
            // A bank 2 the user picked by hand is no move of the burn's own.
            run.movedToBank2 =
                report.bank == 2 && (selection.automatic || selection.itemIndex != geometry.bank2Code);
            // Reached after a failed burn as well; the report's optional texts limit what is shown
            // to what the burn got to.
            ShowBurnInIcInfo(*Chip().ic_info_grid, report, Element("aOTPBank").name, ChecksumCaption(c));
            result = report.result;
            text = report.text;
        });
        if (!completed) {
            result = 0;
            text.clear();
            run.aborted = true;
        }
    }
    run.result = result;
    return run;
}
