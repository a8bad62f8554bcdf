/*
 * Decides whether a burn may start, by running the checks from cheap state flags and injected
 * probes and stopping at the first refusal. A refusal carries its kind, text and icon back to the
 * caller, and nullopt means go on. Nothing is shown to the user here. The order matters because
 * later checks rely on earlier ones having passed, and a probe behind a failed check is not
 * called.
 */
#include "parameters/burn_preflight.h"

#include "base/message_texts.h"
#include "parameters/burn_compare.h"
#include "parameters/otp_image_grid.h"

namespace {
BurnRefusal Refuse(BurnRefusalKind kind, const QString& text, DialogIcon icon = DialogIcon::Warning) {
    return BurnRefusal{kind, text, icon};
}

// The source's column made current before the link is opened: a half-read column must not be burned.
std::optional<BurnRefusal> SourceRefusal(const BurnPreflight& p) {
    switch (p.source) {
    case kTransferFile:
        if (!p.sourceColumnFilled)
            return Refuse(BurnRefusalKind::FileNotLoaded,
                          MessageText("btn_burn_load_set_first", "Please Load Setting File First!"));
        if (!p.settingFileBurnable)
            return Refuse(BurnRefusalKind::FileNotReliable,
                          MessageText("load_set_checksum_fail",
                                      "Checksum Is Not Correct! Setting File Is Not Reliable."));
        return std::nullopt;
    case kTransferOtp:
        // A filled column is reused without a new read, so the bank selector matters only when the
        // column is empty.
        if (p.sourceColumnFilled)
            return std::nullopt;
        if (!p.bankSelectorKnown)
            return Refuse(BurnRefusalKind::BankIndexUnknown,
                          MessageText("btn_burn_load_ic_info_idx_ng", "Burn Operation! Read IC Info Idx NG."),
                          DialogIcon::Error);
        break;
    case kTransferQuadrel:
        if (p.sourceColumnFilled)
            return std::nullopt;
        break;
    // Buffer has no early return: it is read again even when its column is already filled.
    case kTransferBuffer:
        break;
    default:
        return std::nullopt;
    }
    const CopyLoad load = p.readSource ? p.readSource() : CopyLoad{};
    if (!IsGood(load.result))
        return Refuse(BurnRefusalKind::SourceReadFailed, load.message);
    return std::nullopt;
}
} // namespace

std::optional<BurnRefusal> NoChipRefusal(uint8_t source, uint8_t target, bool apBufferMode,
                                         const std::function<bool()>& icPresent) {
    // Short-circuiting keeps icPresent from being called when neither copy needs the chip or AP
    // Buffer Mode is on. An unset probe counts as no chip.
    if (!(CopyNeedsChip(source) || CopyNeedsChip(target)) || apBufferMode || (icPresent && icPresent()))
        return std::nullopt;
    return Refuse(BurnRefusalKind::NoChip, MessageText("update_ic_info_to_otp_ng_00", "No IC Found!"));
}

std::optional<BurnRefusal> FirstBurnRefusal(const BurnPreflight& p) {
    if (auto refusal = NoChipRefusal(p.source, p.target, p.apBufferMode, p.icPresent))
        return refusal;
    // Only the source is tested, so File to OTP skips this check while OTP to File does not.
    if (p.source == kTransferBuffer || p.source == kTransferOtp) {
        const ReadProtectVerdict verdict = p.readProtected ? p.readProtected() : ReadProtectVerdict{};
        if (verdict.refuse)
            return Refuse(BurnRefusalKind::ReadProtected, verdict.warning);
    }
    if (p.apBufferMode && (p.source == kTransferOtp || p.target == kTransferOtp))
        return Refuse(BurnRefusalKind::ApBufferMode, "Not Support This Function Under AP Buffer Mode!");
    // Placed after the protection check, so Buffer to Tester can still be refused as
    // read-protected.
    if (p.target == kTransferTester)
        return std::nullopt;
    if (auto refusal = SourceRefusal(p))
        return refusal;
    if (!(p.openLink && p.openLink()))
        return Refuse(BurnRefusalKind::LinkFailed, MessageText("btn_burn_read_buffer_ng", "Read Buffer NG!"),
                      DialogIcon::Error);
    // The link has already been opened when this refusal is returned.
    if (!p.icInfoRead)
        return Refuse(BurnRefusalKind::IcInfoNotRead,
                      MessageText("btn_from_ic_buffer", "Press [Read IC Info] For More Data, Please!"));
    return std::nullopt;
}
