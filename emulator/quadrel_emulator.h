#pragma once

#include "device/transport.h"
#include "emulator/adapter_memory.h"
#include "emulator/chip_model.h"
#include "emulator/command_log.h"
#include "emulator/emu_clock.h"
#include "emulator/fault_plan.h"
#include "emulator/firmware_update.h"
#include "emulator/motor_model.h"
#include "emulator/self_test_engine.h"
#include "emulator/tester_board.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class EmulatorHotPlug;

// What the adapter tells INQUIRY, and which command blocks it takes.
enum class Persona {
    Full,
    FullTooOld,
    Lite,
    LiteTooOld,
    LiteBoot,
    FullBoot,
    FullBootByRev,
    Foreign,
    InquiryFails
};

// How the Lite adapter's MAIN poll reaches its boot code.
enum class LiteJump { Reenumerate, SameHandle };
// What a good Lite update does afterwards.
enum class LiteAfterUpdate { RebootToApp, StayInBoot };
enum class AdapterInterface { I2c, Pwm };

struct PersonaOptions {
    QByteArray revisionAfterUpdate; // empty: the running revision with its last hex digit + 1
    LiteJump liteJump = LiteJump::Reenumerate;
    LiteAfterUpdate liteAfterUpdate = LiteAfterUpdate::RebootToApp;
    bool autoRunSelfTest = false; // run the self-test after a good write to 0xFE00
};

enum class PlugEventKind { Plug, Unplug };

struct PlugEvent {
    PlugEventKind kind = PlugEventKind::Plug;
    uint64_t logCount = 0; // commands logged when it happened
    Persona persona = Persona::Full;
};

// The Quadrel adapter with the chip and the Velmora tester board behind it, in process. Sending on the
// emulator itself sends on the adapter as plugged now; Open() gives a node that goes stale at the next
// plug, unplug or full-adapter update, as an open /dev/sgN does.
class QuadrelEmulator : public Transport {
public:
    explicit QuadrelEmulator(Persona persona = Persona::Full, std::shared_ptr<EmuClock> clock = nullptr);
    ~QuadrelEmulator() override;
    QuadrelEmulator(const QuadrelEmulator&) = delete;
    QuadrelEmulator& operator=(const QuadrelEmulator&) = delete;

    TransportResult Send(std::span<const uint8_t> cdb, std::span<uint8_t> data, DataDirection direction,
                         uint32_t timeoutMs) override;
    QString Path() const override { return path_; }
    void SetPath(const QString& path) { path_ = path; }
    // An open node of the adapter as plugged now; empty while unplugged.
    std::shared_ptr<Transport> Open();

    // Personas and INQUIRY texts. SetPersona puts the persona's texts back; the setters then change them
    // byte for byte (padded with blanks to 8, 16 and 4 bytes; longer texts are cut).
    void SetPersona(Persona persona);
    Persona CurrentPersona() const { return persona_; }
    void SetVendor(const QByteArray& text);
    void SetProduct(const QByteArray& text);
    void SetRevision(const QByteArray& text);
    QByteArray Revision() const;
    QByteArray InquiryData() const;
    PersonaOptions& Options() { return options_; }

    // Plug and unplug, raised as the udev monitor's arrival and removal (queued on the GUI thread).
    void Plug();
    void Plug(Persona persona);
    void Unplug();
    bool IsPresent() const { return present_; }
    uint64_t Generation() const { return generation_; }
    const std::vector<PlugEvent>& Events() const { return events_; }

    // Adapter state
    bool LinkOpen() const { return linkOpen_; }
    uint8_t SelectedId() const { return selectedId_; }
    uint16_t PwmOutput() const { return pwmOutput_; }
    AdapterInterface Interface() const { return interface_; }
    AdapterMemory& Memory() { return memory_; }
    // The stored setting image of the persona's kind (4096 bytes full, 512 Lite).
    QByteArray& SettingImage();
    SelfTestOutcome RunSelfTest(int cycles = 1);
    void FailSelfTestSite(int site, uint8_t item, uint8_t code);
    SelfTestEngine& SelfTest() { return selfTest_; }
    QByteArray ReceivedFirmware() const { return firmware_.received; }
    FirmwareUpdate& Firmware() { return firmware_; }

    // Chip
    void InsertChip(const ChipSetup& setup = ChipSetup());
    void RemoveChip();
    ChipModel& Chip() { return chip_; }
    QByteArray Otp() const { return chip_.Otp(); }
    QByteArray Window() const;
    const std::vector<OtpEvent>& OtpEvents() const { return chip_.OtpEvents(); }
    void SetFlags(uint8_t flags) { chip_.SetFlags(flags); }
    void SetTemperature(uint8_t value) { chip_.SetTemperature(value); }
    void SetLeadAngle(uint8_t value) { chip_.SetLeadAngle(value); }
    // A pulse programs only while the board (when present) supplies 7.5 V.
    void SetStrictOtpSupply(bool on) { chip_.SetStrictOtpSupply(on); }
    // Program pulses given while a board was present and not at 7.5 V, strict or not.
    int WrongSupplyPulses() const { return chip_.WrongSupplyPulses(); }

    // Motor
    MotorModel& Motor() { return motor_; }
    MotorTarget CurrentTarget() const;

    // Tester board
    TesterBoard& Tester() { return tester_; }
    void SetTesterPresent(bool present);
    void SetTesterStatus(uint8_t code) { tester_.statusCode = code; }
    void SetChipSupplier(std::function<ChipSetup(int)> supplier) {
        tester_.chipSupplier = std::move(supplier);
    }
    const std::vector<SupplyChange>& SupplyHistory() const { return tester_.supplyHistory; }

    // Faults and the command log
    FaultPlan& Faults() { return faults_; }
    const std::vector<FiredFault>& FaultsFired() const { return faults_.Fired(); }
    CommandLog& Log() { return log_; }
    void SetLogCapacity(size_t n) { log_.SetCapacity(n); }
    EmuClock& Clock() { return *clock_; }

    // Sends on the node of one generation; links call it.
    TransportResult SendOnGeneration(uint64_t generation, std::span<const uint8_t> cdb,
                                     std::span<uint8_t> data, DataDirection direction, uint32_t timeoutMs);

private:
    struct Decoded;
    struct Inquiry {
        std::array<uint8_t, 8> vendor{};
        std::array<uint8_t, 16> product{};
        std::array<uint8_t, 4> revision{};
    };

    std::shared_ptr<EmuClock> clock_;
    std::shared_ptr<bool> alive_;
    std::unique_ptr<EmulatorHotPlug> hotPlug_;
    QString path_ = "emulator";
    Persona persona_ = Persona::Full;
    Inquiry inquiry_;
    PersonaOptions options_;
    QByteArray appRevision_; // the Lite application's revision while it runs its boot code
    bool present_ = true;
    uint64_t generation_ = 1;
    std::vector<PlugEvent> events_;
    bool linkOpen_ = false;
    uint8_t selectedId_ = 0;
    uint16_t pwmOutput_ = 0;
    AdapterInterface interface_ = AdapterInterface::I2c;
    AdapterMemory memory_;
    SelfTestEngine selfTest_;
    FirmwareUpdate firmware_;
    FaultPlan faults_;
    ChipModel chip_;
    MotorModel motor_;
    TesterBoard tester_;
    CommandLog log_;
    std::function<void()> afterAnswer_; // a re-enumeration the command just answered starts
    std::vector<uint8_t> reply_;        // data-in scratch, sized once

    Decoded Decode(std::span<const uint8_t> cdb, DataDirection direction, uint32_t length) const;
    bool PersonaTakes(CommandFamily family) const;
    bool IsLite() const;
    bool IsBootPersona() const;
    bool BoardPresent() const;
    bool ChipAnswers() const;
    void UpdatePower();
    void StepMotor();
    uint16_t MonitorValue(int kind);
    bool StatusFault(const Decoded& d, const std::optional<FaultPlan::Nth>& nth, uint8_t* status);
    // Runs a taken block: data is the caller's data-out, reply the data-in scratch (length bytes, zeroed).
    uint8_t Execute(const Decoded& d, std::span<const uint8_t> cdb, std::span<const uint8_t> data,
                    std::span<uint8_t> reply);
    uint8_t ExecuteTester(const Decoded& d, std::span<const uint8_t> cdb, std::span<uint8_t> reply);
    uint8_t ExecuteFirmware(const Decoded& d, std::span<const uint8_t> cdb, std::span<const uint8_t> data,
                            std::span<uint8_t> reply);
    bool Matches(const FaultMatch& match, const Decoded& d) const;
    void ApplyPersonaTexts(Persona persona);
    void SwitchPersona(Persona persona);
    void PowerUpAdapter();
    QByteArray NextRevision(const QByteArray& revision) const;
    SelfTestReply DispatchInternal(const std::array<uint8_t, 12>& cdb, uint32_t length);
};

// Registers the emulator's nodes under the candidate names "emulator" and "emulator-lite" for the drive
// scan; the registration keeps the emulator alive.
void InstallEmulatorOpener(std::shared_ptr<QuadrelEmulator> emulator);
// The records the program's own emulator keeps in memory: nothing in the program reads them, and a
// session of hours sends millions of commands. KESTRUM_EMULATOR_RECORD still gets every one.
constexpr size_t kProgramEmulatorLogCapacity = 4096;
// With KESTRUM_ADAPTER set to "emulator" (full persona) or "emulator-lite" (Lite persona, self-test run
// after a table write), creates the program's emulator, its command log bounded to the last
// kProgramEmulatorLogCapacity records, and registers it; otherwise does nothing. Returns the emulator
// installed, or null. KESTRUM_EMULATOR_FAILS arms status 2 on every single-register command of a family at
// a window offset, for a real-session test: "RegWrite8 67" (offset in hex), several joined by ';'. An entry
// may start later: "RegRead8 03 after 1234" spares the emulator's first 1234 commands (decimal). The tester
// board's supply command is armed by its mode byte ("Supply 01": the switch to 7.5 V), its status read by
// "TesterStatus 00".
std::shared_ptr<QuadrelEmulator> InstallEmulatorFromEnvironment();
// The faults of a KESTRUM_EMULATOR_FAILS text; an entry that names no family or offset, or whose words after
// them are other than "after" and a decimal count, then "once", is left out.
std::vector<FaultMatch> EnvironmentFaults(const QString& text);
// The same with how often each fires: an entry ending in "once" fails only the first command it matches
// ("RegRead16 0A after 1234 once"), as a link fault that a repeat of the command clears; -1 for always.
struct EnvironmentFault {
    FaultMatch match;
    int times = -1;
};
std::vector<EnvironmentFault> EnvironmentFaultsWithTimes(const QString& text);
