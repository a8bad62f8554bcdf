#pragma once

#include "base/dialog_service.h"
#include "parameters/chip_copies.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Why Burn stopped before its target was touched, in the order the checks run.
enum class BurnRefusalKind : uint8_t {
    NoChip,           // a copy in the chip is involved and no chip answers
    ReadProtected,    // the chip is read-protected
    ApBufferMode,     // the OTP cannot be reached in AP Buffer Mode
    FileNotLoaded,    // File is the source and no setting file was loaded
    FileNotReliable,  // the setting file was not loaded whole
    BankIndexUnknown, // the OTP is to be read and no bank selector is known
    SourceReadFailed, // the source copy could not be read
    LinkFailed,       // the adapter link did not open
    IcInfoNotRead,    // Read IC Info has not run
};

// The first refusal and the box that tells it. No box when the text is empty (the read protection may
// refuse silently).
struct BurnRefusal {
    BurnRefusalKind kind = BurnRefusalKind::NoChip;
    QString text;
    DialogIcon icon = DialogIcon::Warning;
};

// What Burn's checks look at. The probes talk to the chip or the adapter and are called only when their
// check is reached, each at most once.
struct BurnPreflight {
    uint8_t source = 0;
    uint8_t target = 0;
    bool apBufferMode = false;
    bool sourceColumnFilled = false;  // row 1 of the source's grid column holds a value
    bool settingFileBurnable = false; // the last setting-file load or save passed whole
    bool bankSelectorKnown = false;   // the IC information shows the OTP bank selector
    bool icInfoRead = false;          // the IC code of the IC information is filled
    std::function<bool()> icPresent;
    std::function<ReadProtectVerdict()> readProtected;
    // Brings the source's column up to date (Buffer always; OTP and Quadrel when the column is empty).
    std::function<CopyLoad()> readSource;
    std::function<bool()> openLink;
};

// The refusal of a copy that lives in the chip while no chip answers (outside AP Buffer Mode, which
// stands in for the chip). Burn and Compare both check it first.
std::optional<BurnRefusal> NoChipRefusal(uint8_t source, uint8_t target, bool apBufferMode,
                                         const std::function<bool()>& icPresent);

// Burn's checks in order; the first refusal, or nothing when the burn may go on. For the Tester target
// the checks end after the AP Buffer Mode check: its road exports the pattern header and checks its
// own source.
std::optional<BurnRefusal> FirstBurnRefusal(const BurnPreflight& preflight);
