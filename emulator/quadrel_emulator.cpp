/*
 * Runs the emulated adapter around its command handling: identity, plugging, chip supply, monitor
 * values and setup from the environment. Open hands out a link tied to the present generation, and
 * the link's commands go to SendOnGeneration with that number. Plug and Unplug both raise the
 * generation, so links from before either one are stale. The chip calls back into this class for
 * its OTP supply check and its monitor values, which are worked out from the motor model.
 */
#include "emulator/quadrel_emulator.h"

#include "emulator/emulator_hot_plug.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace {
struct PersonaTexts {
    const char* vendor;
    const char* product;
    const char* revision;
};

PersonaTexts TextsOf(Persona persona) {
    switch (persona) {
    case Persona::Full:
        return {"Zorvex", "Quadrel", "B00D"};
    case Persona::FullTooOld:
        return {"Zorvex", "Quadrel", "B00C"};
    case Persona::Lite:
        return {"Zorvex", "Quadrel  Lite", "C001"};
    case Persona::LiteTooOld:
        return {"Zorvex", "Quadrel  Lite", "C000"};
    case Persona::LiteBoot:
        return {"BRAVOLT", "BootCode", "C001"};
    case Persona::FullBoot:
        return {"KORLAN", "Quadrel", "B00D"};
    case Persona::FullBootByRev:
        return {"Zorvex", "Quadrel", "CB01"};
    case Persona::Foreign:
    case Persona::InquiryFails:
        break;
    }
    return {"ATA", "Generic Disk", "1.00"};
}

// Text longer than the field is cut and shorter text is padded with spaces; no terminator is
// stored.
template <size_t N> void FillPadded(std::array<uint8_t, N>& field, const QByteArray& text) {
    field.fill(' ');
    for (size_t i = 0; i < N && i < static_cast<size_t>(text.size()); ++i)
        field[i] = static_cast<uint8_t>(text[static_cast<qsizetype>(i)]);
}

// One open node: it answers for the generation it was opened in and is refused after that.
class EmulatorLink : public Transport {
public:
    EmulatorLink(QuadrelEmulator* device, std::weak_ptr<bool> alive, uint64_t generation)
        : device_(device), alive_(std::move(alive)), generation_(generation) {}

    TransportResult Send(std::span<const uint8_t> cdb, std::span<uint8_t> data, DataDirection direction,
                         uint32_t timeoutMs) override {
        // device_ is a plain pointer and a link may outlive the emulator. The weak flag expires
        // with the emulator, so it has to be checked before device_ is touched.
        if (alive_.expired())
            return {true, 0, ENODEV};
        return device_->SendOnGeneration(generation_, cdb, data, direction, timeoutMs);
    }

    QString Path() const override { return alive_.expired() ? QString("emulator") : device_->Path(); }

private:
    QuadrelEmulator* device_;
    std::weak_ptr<bool> alive_;
    uint64_t generation_;
};
} // namespace

QuadrelEmulator::QuadrelEmulator(Persona persona, std::shared_ptr<EmuClock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<SteadyEmuClock>()),
      alive_(std::make_shared<bool>(true)), hotPlug_(std::make_unique<EmulatorHotPlug>()), chip_(faults_) {
    SetPersona(persona);
    // With no board present the check passes; with one, only its 7.5 V setting does. The lambda
    // asks at each call, so later board changes count.
    chip_.SetOtpSupplyCheck([this] { return !BoardPresent() || tester_.supply == TesterSupply::V7p5; });
    chip_.SetMonitorSource([this](int kind) { return MonitorValue(kind); });
    InsertChip();
    // Gives the motor its time base, so that the next step measures from here.
    motor_.Step(clock_->NowMs(), 0);
    reply_.resize(65536 + 512);
}

QuadrelEmulator::~QuadrelEmulator() = default;

// Takes the generation of the moment, so a direct caller does not go stale at a re-plug as a link
// does.
TransportResult QuadrelEmulator::Send(std::span<const uint8_t> cdb, std::span<uint8_t> data,
                                      DataDirection direction, uint32_t timeoutMs) {
    return SendOnGeneration(generation_, cdb, data, direction, timeoutMs);
}

std::shared_ptr<Transport> QuadrelEmulator::Open() {
    if (!present_)
        return nullptr;
    return std::make_shared<EmulatorLink>(this, alive_, generation_);
}

void QuadrelEmulator::ApplyPersonaTexts(Persona persona) {
    const PersonaTexts t = TextsOf(persona);
    FillPadded(inquiry_.vendor, QByteArray(t.vendor));
    FillPadded(inquiry_.product, QByteArray(t.product));
    FillPadded(inquiry_.revision, QByteArray(t.revision));
}

void QuadrelEmulator::SwitchPersona(Persona persona) {
    persona_ = persona;
    ApplyPersonaTexts(persona);
}

// Besides the switch, this resets appRevision_ to the Lite revision whatever the persona;
// SwitchPersona leaves it as it was.
void QuadrelEmulator::SetPersona(Persona persona) {
    SwitchPersona(persona);
    appRevision_ = TextsOf(Persona::Lite).revision;
}

void QuadrelEmulator::SetVendor(const QByteArray& text) {
    FillPadded(inquiry_.vendor, text);
}

void QuadrelEmulator::SetProduct(const QByteArray& text) {
    FillPadded(inquiry_.product, text);
}

void QuadrelEmulator::SetRevision(const QByteArray& text) {
    FillPadded(inquiry_.revision, text);
}

QByteArray QuadrelEmulator::Revision() const {
    return QByteArray(reinterpret_cast<const char*>(inquiry_.revision.data()), 4);
}

QByteArray QuadrelEmulator::InquiryData() const {
    QByteArray data(36, 0);
    // The fifth byte, 0x1F, is the SCSI additional length: 31 bytes follow it, which makes the 36
    // of the whole reply. The three text fields then fill bytes 8, 16 and 32 onwards.
    const uint8_t header[8] = {0x00, 0x80, 0x04, 0x02, 0x1F, 0x00, 0x00, 0x00};
    std::copy(header, header + 8, data.begin());
    std::copy(inquiry_.vendor.begin(), inquiry_.vendor.end(), data.begin() + 8);
    std::copy(inquiry_.product.begin(), inquiry_.product.end(), data.begin() + 16);
    std::copy(inquiry_.revision.begin(), inquiry_.revision.end(), data.begin() + 32);
    return data;
}

bool QuadrelEmulator::IsLite() const {
    return persona_ == Persona::Lite || persona_ == Persona::LiteTooOld;
}

bool QuadrelEmulator::IsBootPersona() const {
    return persona_ == Persona::LiteBoot || persona_ == Persona::FullBoot ||
           persona_ == Persona::FullBootByRev;
}

// A revision set in the options wins. Otherwise only the last hex digit counts up, without a
// carry: B00D becomes B00E and C00F becomes C000. A last character that is not a hex digit stays
// as it is.
QByteArray QuadrelEmulator::NextRevision(const QByteArray& revision) const {
    if (!options_.revisionAfterUpdate.isEmpty())
        return options_.revisionAfterUpdate;
    QByteArray next = revision.left(4);
    if (next.isEmpty())
        return next;
    bool ok = false;
    const int digit = QByteArray(1, next.back()).toInt(&ok, 16);
    if (ok)
        next.back() = QByteArray::number((digit + 1) & 0xF, 16).toUpper().at(0);
    return next;
}

// Resets what the adapter loses without power. The chip, the motor and the tester board are not
// touched here.
void QuadrelEmulator::PowerUpAdapter() {
    memory_.ClearRam();
    selectedId_ = 0;
    linkOpen_ = false;
    pwmOutput_ = 0;
    interface_ = AdapterInterface::I2c;
    firmware_.Clear();
}

// The state is reset and present_ set before the arrival is posted, so whoever reacts to it by
// calling Open gets a link of the new generation.
void QuadrelEmulator::Plug() {
    PowerUpAdapter();
    ++generation_;
    present_ = true;
    events_.push_back({PlugEventKind::Plug, log_.Total(), persona_});
    hotPlug_->PostArrival();
}

void QuadrelEmulator::Plug(Persona persona) {
    SetPersona(persona);
    Plug();
}

void QuadrelEmulator::Unplug() {
    // Cleared before the removal is posted, so an Open made in response already returns null.
    present_ = false;
    ++generation_;
    events_.push_back({PlugEventKind::Unplug, log_.Total(), persona_});
    hotPlug_->PostRemoval();
}

QByteArray& QuadrelEmulator::SettingImage() {
    return IsLite() ? memory_.LiteImage() : memory_.FullImage();
}

SelfTestOutcome QuadrelEmulator::RunSelfTest(int cycles) {
    return selfTest_.Run(memory_.CommandTable(), memory_.ResultTable(), cycles,
                         [this](const std::array<uint8_t, 12>& cdb, uint32_t length) {
                             return DispatchInternal(cdb, length);
                         });
}

void QuadrelEmulator::FailSelfTestSite(int site, uint8_t item, uint8_t code) {
    selfTest_.FailSite(site, item, code);
}

void QuadrelEmulator::InsertChip(const ChipSetup& setup) {
    // Brings the supply up to date first, so the chip goes in under the power state that board and
    // faults give now.
    UpdatePower();
    chip_.Insert(setup);
}

void QuadrelEmulator::RemoveChip() {
    chip_.Remove();
}

QByteArray QuadrelEmulator::Window() const {
    return QByteArray(reinterpret_cast<const char*>(chip_.Window().data()), 256);
}

void QuadrelEmulator::SetTesterPresent(bool present) {
    tester_.present = present;
    UpdatePower();
}

// The fault hides the board without changing tester_.present, so the board is back once the fault
// is cleared.
bool QuadrelEmulator::BoardPresent() const {
    return tester_.present && !faults_.testerAbsent_;
}

// Without a board the chip counts as supplied; with one, the board's supply must be on. A supply
// drop overrides both: armed after command 5 for 2 commands, it covers 6 and 7. The drop is
// recorded only while the chip is still powered, so this must come before SetPowered, and repeated
// calls during one drop add no further record.
void QuadrelEmulator::UpdatePower() {
    const bool dropped = faults_.SupplyDroppedAt(faults_.nextSeq_);
    if (dropped && chip_.Powered())
        faults_.Fire("SupplyDrop");
    chip_.SetPowered((!BoardPresent() || tester_.SupplyOn()) && !dropped);
}

MotorTarget QuadrelEmulator::CurrentTarget() const {
    return motor_.Target(chip_, pwmOutput_);
}

void QuadrelEmulator::StepMotor() {
    motor_.Step(clock_->NowMs(), CurrentTarget().rpm);
}

// Uses the speed as last stepped and does not move the motor itself. raw reverses the rpm
// conversion of MotorModel::Target: 3000 rpm with nRpsc 4 and equal poles gives 200 counts, held
// to 16 bits.
uint16_t QuadrelEmulator::MonitorValue(int kind) {
    const MotorTarget t = CurrentTarget();
    const double pm = motor_.Settings().poles;
    const double pd = chip_.Profile().defaultPole;
    const auto raw = [&](double rpm) {
        const double v = pd > 0 ? std::round(rpm * t.nRpsc / 60.0 * pm / pd) : 0;
        return static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
    };
    switch (kind) {
    case kMonitorReal:
        // Each such read uses up one pending spike, and its noise comes from the fault plan's
        // generator, so a seed set there also decides the noise.
        return raw(motor_.ReportedRpm(faults_.rng_));
    case kMonitorTarget:
        // In closed loop the curve output is already in monitor counts, so it needs no way through
        // rpm and back.
        if (t.closedLoop)
            return static_cast<uint16_t>(std::clamp(std::round(t.y), 0.0, 65535.0));
        return raw(t.rpm);
    default:
        return static_cast<uint16_t>(std::round(t.outputDuty * 127.0));
    }
}

void InstallEmulatorOpener(std::shared_ptr<QuadrelEmulator> emulator) {
    // The lambda's copy of the shared pointer keeps the emulator alive as long as the opener is
    // held. Both names open this same emulator, whatever its persona, and get null while it is
    // unplugged.
    SetEmulatorOpener([emulator](const QString& candidate) -> std::shared_ptr<Transport> {
        if (candidate != "emulator" && candidate != "emulator-lite")
            return nullptr;
        return emulator->Open();
    });
}

// Keeps only the matches; whether an entry was marked once is lost here.
std::vector<FaultMatch> EnvironmentFaults(const QString& text) {
    std::vector<FaultMatch> faults;
    for (const EnvironmentFault& fault : EnvironmentFaultsWithTimes(text))
        faults.push_back(fault.match);
    return faults;
}

// Entries are separated by semicolons, each a family name and a hex byte, then optionally "after"
// with a decimal count, then optionally "once". A byte of 1F with "after 3 once" starts at command
// 4 and fires one time. An entry that does not parse is skipped without a message and the others
// still count.
std::vector<EnvironmentFault> EnvironmentFaultsWithTimes(const QString& text) {
    std::vector<EnvironmentFault> faults;
    for (const QString& entry : text.split(';', Qt::SkipEmptyParts)) {
        QStringList parts = entry.split(' ', Qt::SkipEmptyParts);
        const bool once = parts.size() > 2 && parts.last() == "once";
        if (once)
            parts.removeLast();
        if (parts.size() != 2 && !(parts.size() == 4 && parts[2] == "after"))
            continue;
        bool ok = false;
        // The byte is required even for the tester status family, which makes no use of it.
        const uint offset = parts[1].toUInt(&ok, 16);
        if (!ok || offset > 0xFF)
            continue;
        // A fault armed to start later spares the same commands of the steps before it.
        std::optional<uint64_t> from;
        if (parts.size() == 4) {
            const qulonglong after = parts[3].toULongLong(&ok, 10);
            // The largest value is refused because adding 1 would wrap to 0, and the fault would
            // then apply from the first command.
            if (!ok || after == std::numeric_limits<qulonglong>::max())
                continue;
            from = after + 1;
        }
        // The search ends before Rejected, so that family cannot be named, and an unknown name
        // adds nothing.
        for (int f = 0; f < static_cast<int>(CommandFamily::Rejected); ++f) {
            if (FamilyName(static_cast<CommandFamily>(f)) != parts[0])
                continue;
            FaultMatch match;
            match.family = static_cast<CommandFamily>(f);
            // The tester board's supply command is told by its mode byte, its status read by none.
            if (match.family == CommandFamily::Supply)
                match.supplyMode = static_cast<uint8_t>(offset);
            else if (match.family != CommandFamily::TesterStatus)
                match.registerOffset = static_cast<uint8_t>(offset);
            match.fromCommand = from;
            faults.push_back({match, once ? 1 : -1});
        }
    }
    return faults;
}

// Returns null and installs nothing unless the variable holds exactly one of the two names. The
// opener and the caller share the returned emulator.
std::shared_ptr<QuadrelEmulator> InstallEmulatorFromEnvironment() {
    const QByteArray choice = qgetenv("KESTRUM_ADAPTER");
    if (choice != "emulator" && choice != "emulator-lite")
        return nullptr;
    const bool lite = choice == "emulator-lite";
    auto emulator = std::make_shared<QuadrelEmulator>(lite ? Persona::Lite : Persona::Full);
    emulator->SetPath(QString::fromLatin1(choice));
    emulator->Options().autoRunSelfTest = lite;
    // A chip programs its OTP only at the tester board's 7.5 V, as a real one does.
    emulator->SetStrictOtpSupply(true);
    // Where asked, every command block is written down as it comes, for a test to read afterwards.
    const QString record = qEnvironmentVariable("KESTRUM_EMULATOR_RECORD");
    if (!record.isEmpty())
        emulator->Log().RecordTo(record);
    for (const EnvironmentFault& fault :
         EnvironmentFaultsWithTimes(qEnvironmentVariable("KESTRUM_EMULATOR_FAILS")))
        emulator->Faults().FailWhere(fault.match, fault.times);
    // Kept without a bound, the records grew the program by about 0.7 MB a minute while the monitor sampled.
    emulator->SetLogCapacity(kProgramEmulatorLogCapacity);
    // Installed last, so no link can be opened through it before the faults, the recording and the
    // log bound are set.
    InstallEmulatorOpener(emulator);
    return emulator;
}
