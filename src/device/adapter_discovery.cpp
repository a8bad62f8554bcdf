/*
 * Finds the adapter and publishes what it is. A scan drops the current handle, walks the candidate
 * names, opens them one at a time through the emulator opener or as an sg node, and keeps the
 * first whose INQUIRY reply carries an accepted vendor. The results live in the shared device
 * state: handle, kind, boot-code flag, version and info text. Handle changes here go through one
 * setter, which also marks a running device operation as having lost its link;
 * AdapterChangedInOperation reads that mark.
 */
#include "device/adapter_discovery.h"

#include "base/device_operation.h"
#include "base/message_pump.h"
#include "base/program_log.h"
#include "device/device_events.h"
#include "device/device_state.h"
#include "device/sg_transport.h"
#include "device/transport.h"
#include "device/vendor_commands.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace {
// The comparison is case-sensitive, so the spellings of one vendor are listed apart;
// IdentifyAdapter later treats "ZORVEX" differently from "zorvex" and "Zorvex".
constexpr std::array<const char*, 5> kAcceptedVendors{"BRAVOLT", "zorvex", "ZORVEX", "Zorvex", "KORLAN"};

bool IsEmulatorCandidate(const QString& name) {
    return name == "emulator" || name == "emulator-lite";
}

std::shared_ptr<Transport> OpenCandidate(const QString& candidate) {
    if (IsEmulatorCandidate(candidate)) {
        const EmulatorOpener& opener = GetEmulatorOpener();
        return opener ? opener(candidate) : nullptr;
    }
    int openError = 0;
    std::shared_ptr<Transport> handle = OpenSgNode(candidate, openError);
    // A node the user may not open is most often a missing udev rule: say so once, not on every scan.
    if (!handle && !Device().UnopenableNodesLogged.contains(candidate)) {
        Device().UnopenableNodesLogged.insert(candidate);
        LogLine(
            QString("Cannot open %1: %2").arg(candidate, QString::fromLocal8Bit(std::strerror(openError))));
    }
    return handle;
}

// Bytes from..to of the reply as text, ending at a zero byte.
// The open adapter changes: an operation running meanwhile has lost its link.
void SetAdapterHandle(std::shared_ptr<Transport> handle) {
    DeviceState& dev = Device();
    // The same handle again is no change: dropping the adapter when none is open neither marks the
    // operation nor sends a notification.
    if (handle == dev.AdapterHandle)
        return;
    dev.AdapterHandle = std::move(handle);
    // The mark is the operation's serial rather than a flag, so it does not count against an
    // operation with another serial.
    if (DeviceOperationRunning())
        dev.LinkChangedInOperation = DeviceOperationSerial();
    NoteAdapterChange();
}

// The discovery's own commands: they reach the adapter even from inside an operation's pumped events.
class Discovering {
public:
    // The earlier value is kept and put back because these scopes nest: ScanAdapterDrives holds
    // one while IdentifyAdapter opens its own, and the inner one must leave the flag set for the
    // rest of the scan.
    Discovering() : was_(Device().Discovering) { Device().Discovering = 1; }
    ~Discovering() { Device().Discovering = was_; }
    Discovering(const Discovering&) = delete;
    Discovering& operator=(const Discovering&) = delete;

private:
    uint8_t was_;
};

// Both ends are inclusive and the index is not checked, so "to" must stay below 36; 8 to 14 gives
// at most seven characters.
QString InquiryText(const std::array<uint8_t, 36>& reply, size_t from, size_t to) {
    QByteArray bytes;
    for (size_t i = from; i <= to && reply[i] != 0; ++i)
        bytes.append(static_cast<char>(reply[i]));
    return QString::fromLatin1(bytes);
}
} // namespace

QStringList AdapterCandidates() {
    QStringList candidates;
    const QString wanted = qEnvironmentVariable("KESTRUM_ADAPTER");
    if (IsEmulatorCandidate(wanted) && GetEmulatorOpener())
        candidates << wanted;

    const QString folder = Device().NodeFolder;
    static const QRegularExpression sgName("^sg(\\d+)$");
    std::vector<std::pair<int, QString>> nodes;
    for (const QString& entry : QDir(folder).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = sgName.match(entry);
        if (match.hasMatch())
            nodes.emplace_back(match.captured(1).toInt(), folder + "/" + entry);
    }
    // Pairs compare by number first, so sg2 comes before sg10, which a sort by name would reverse.
    std::sort(nodes.begin(), nodes.end());
    for (const auto& node : nodes) {
        // An emulator entry counts towards the limit, leaving room for 22 nodes after it.
        if (candidates.size() >= kMaxAdapterCandidates)
            break;
        candidates << node.second;
    }
    return candidates;
}

Success ScanAdapterDrives() {
    const Discovering discovering;
    // With the old adapter let go first, a scan that finds nothing does not leave it open.
    SetAdapterHandle(nullptr);
    for (const QString& candidate : AdapterCandidates()) {
        PumpMessages();
        LogLine(candidate);
        std::shared_ptr<Transport> handle = OpenCandidate(candidate);
        if (!handle)
            continue;
        // IdentifyAdapter talks to the handle in the device state, so a candidate has to be
        // installed before it is known to be wanted, and is taken out again when it is rejected.
        SetAdapterHandle(std::move(handle));
        if (IsGood(IdentifyAdapter())) {
            LogLine(candidate);
            return Success::Done;
        }
        SetAdapterHandle(nullptr);
    }
    return Success::Failed;
}

bool AdapterOpen() {
    return Device().AdapterHandle != nullptr;
}

bool AdapterChangedInOperation() {
    // Serial 0 counts as no operation; without this test a mark of 0 would compare equal to it.
    const uint64_t operation = DeviceOperationSerial();
    return operation != 0 && Device().LinkChangedInOperation == operation &&
           !DeviceOperationExpectsLinkChange();
}

void ForgetAdapter() {
    SetAdapterHandle(nullptr);
}

Success IdentifyAdapter() {
    const Discovering discovering;
    DeviceState& dev = Device();
    // Reset before anything can fail, so a rejected adapter leaves kind 2 and boot code 0 instead
    // of its predecessor's values. The version and info texts are not reset here.
    dev.AdapterBootCode = 0;
    dev.AdapterKind = 2;
    if (!dev.AdapterHandle)
        return Success::Failed;

    std::array<uint8_t, 36> reply{};
    if (!IsGood(SendCdbDirect(InquiryBlock(), reply.data(), static_cast<uint32_t>(reply.size()), kDataIn)))
        return Success::Failed;

    const QString vendor = reply[8] != 0 ? InquiryText(reply, 8, 14) : QString();
    LogLine("sDevice");
    LogLine(vendor);
    const QString vendorKey = vendor.trimmed();
    if (std::none_of(kAcceptedVendors.begin(), kAcceptedVendors.end(),
                     [&](const char* accepted) { return vendorKey == accepted; }))
        return Success::Failed;

    dev.AdapterVersionText = InquiryText(reply, 32, 35);
    LogLine("sDeviceVer");
    LogLine(dev.AdapterVersionText);

    const QString product = InquiryText(reply, 16, 30).trimmed();
    // For "BRAVOLT" these are eight bytes, just enough for "BootCode"; for the other vendors they
    // are three, which can hold "CB" but not "BootCode".
    const QString revision = vendorKey == "BRAVOLT" ? InquiryText(reply, 16, 23) : InquiryText(reply, 32, 34);

    if (vendorKey == "KORLAN" || vendorKey == "ZORVEX" || revision.contains("BootCode") ||
        revision.contains("CB")) {
        dev.AdapterInfoText = QString("Zorvex ChipBoot %1").arg(dev.AdapterVersionText);
        dev.AdapterBootCode = 1;
    } else {
        dev.AdapterInfoText = QString("%1 %2      %3").arg(vendor, product, dev.AdapterVersionText);
    }
    emit DeviceNotifier().AdapterInfo(dev.AdapterInfoText);

    // A "BRAVOLT" reply with "BootCode" in bytes 16 to 23 ends as kind 1 with boot code 1. One
    // with "Lite" in bytes 25 to 28 and no "CB" in 16 to 23 ends as kind 1 with boot code 0. Other
    // texts give kind 0, even if the vendor name has already set the boot code.
    const QString kind = revision.contains("BootCode") ? QString("BootCode") : InquiryText(reply, 25, 28);
    const QString kindKey = kind.trimmed();
    if (kindKey == "Lite" || kindKey == "BootCode") {
        dev.AdapterKind = 1;
        if (kindKey == "BootCode") {
            dev.AdapterBootCode = 1;
            LogLine("Under Lite BootCode");
        } else {
            LogLine("Found Lite");
        }
    } else {
        dev.AdapterKind = 0;
    }
    return Success::Done;
}
