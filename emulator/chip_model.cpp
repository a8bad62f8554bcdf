/*
 * Models a chip with one-time-programmable memory behind a 256-byte register window, with
 * configured faults mixed into its reads and writes. Insert loads the OTP, and power-on builds the
 * window from the reset image, overlaid with an OTP bank if the chip asks for it. Register traffic
 * passes through ReadWindowByte and StoreWindowByte, where some offsets are computed, some bits
 * act as pulses and one register programs the OTP cell latched in the window. Fault counters and
 * random draws advance with the traffic, so the order of calls changes results.
 */
#include "emulator/chip_model.h"

#include "emulator/fault_plan.h"

ChipModel::ChipModel(FaultPlan& faults) : faults_(faults) {
    window_ = setup_.profile.resetImage;
}

void ChipModel::Insert(const ChipSetup& setup) {
    setup_ = setup;
    const ChipProfile& p = setup_.profile;
    QByteArray otp = setup.otp.isEmpty() ? p.FreshOtp() : setup.otp;
    // A short image is padded with 0xFF and a long one cut, so the loaded OTP is exactly otpSize
    // bytes: 100 given bytes for a 128-byte chip gain 28 of 0xFF.
    if (otp.size() < p.otpSize)
        otp.append(QByteArray(p.otpSize - otp.size(), static_cast<char>(0xFF)));
    otp_.Load(otp.left(p.otpSize));
    if (setup.readProtected) {
        const uint8_t b = otp_.Read(p.enableReadProtect.offset);
        otp_.Poke(p.enableReadProtect.offset, static_cast<uint8_t>(b & ~p.enableReadProtect.Mask()));
    }
    if (setup.icCode) {
        const uint8_t b = otp_.Read(p.icCode.offset);
        otp_.Poke(p.icCode.offset, p.icCode.Put(b, *setup.icCode));
    }
    // A marginal cell belongs to the chip: a chip put in anew has had no pulse asking it for 0.
    for (auto& m : faults_.marginalOtp_)
        m.asked = 0;
    randomStuck_.clear();
    if (faults_.random_ && faults_.random_->stuckOtpBits > 0 && p.otpSize > 0) {
        for (int i = 0; i < faults_.random_->stuckOtpBits; ++i) {
            const uint8_t address = static_cast<uint8_t>(faults_.rng_() % static_cast<uint64_t>(p.otpSize));
            const uint8_t bit = static_cast<uint8_t>(1u << (faults_.rng_() % 8));
            randomStuck_.push_back({address, StuckOtp{bit, bit}});
        }
    }
    i2cId_ = setup.i2cId;
    present_ = setup.present;
    otpEvents_.clear();
    if (present_ && powered_)
        PowerOn();
}

void ChipModel::Remove() {
    present_ = false;
}

void ChipModel::SetPowered(bool on) {
    if (on == powered_)
        return;
    powered_ = on;
    if (on) {
        if (present_)
            PowerOn();
    } else {
        // Registers and lock are volatile, while OTP cells stay. i2cOn_ is left alone, as Answers
        // also needs powered_ and PowerOn sets it again.
        window_ = setup_.profile.resetImage;
        sparse_.clear();
        locked_ = false;
        protected_ = false;
    }
}

void ChipModel::EnableI2c() {
    if (powered_)
        i2cOn_ = true;
}

uint8_t ChipModel::I2cId() const {
    return faults_.chipOnId_ ? *faults_.chipOnId_ : i2cId_;
}

bool ChipModel::Answers(uint8_t selectedId) const {
    return present_ && powered_ && i2cOn_ && !faults_.noChip_ && selectedId == I2cId();
}

// Locks the chip without touching OTP, so the state lasts until power goes off or PowerOn works it
// out anew; an unlock write clears locked_ but not protected_.
void ChipModel::ForceProtected() {
    protected_ = true;
    locked_ = true;
}

void ChipModel::PowerOn() {
    const ChipProfile& p = setup_.profile;
    window_ = p.resetImage;
    sparse_.clear();
    i2cOn_ = true;
    const uint8_t protectByte = otp_.Read(p.enableReadProtect.offset, StuckFor(p.enableReadProtect.offset));
    protected_ = p.enableReadProtect.Get(protectByte) != p.unprotectedValue || faults_.readProtectedUnlock_;
    locked_ = protected_;
    const uint8_t reloadByte = otp_.Read(p.reloadDefault.offset, StuckFor(p.reloadDefault.offset));
    // A non-zero field keeps the reset image. Otherwise the first bank whose code matches overlays
    // the tuning registers, and an unknown code leaves the reset image too.
    if (p.reloadDefault.Get(reloadByte) != 0)
        return;
    const uint8_t code = p.otpBank.Get(otp_.Read(p.otpBank.offset, StuckFor(p.otpBank.offset)));
    for (size_t bank = 0; bank < p.bankCodes.size(); ++bank) {
        if (p.bankCodes[bank] != code)
            continue;
        for (int i = 0; i < p.bankLength && p.tuningStart + i < 256; ++i) {
            const uint8_t a = static_cast<uint8_t>(p.bankOffsets[bank] + i);
            window_[p.tuningStart + i] = otp_.Read(a, StuckFor(a));
        }
        break;
    }
}

uint8_t ChipModel::UnlockValue() const {
    return faults_.readProtectedUnlock_ ? *faults_.readProtectedUnlock_ : setup_.profile.unlockValue;
}

// Merges the faults that fix bits of one cell: mask says which bits are fixed, ones which of them
// read 1. A cell stuck at 0 on 0x01 with a marginal bit 0x04 gives mask 0x05 and ones 0x04.
StuckOtp ChipModel::StuckFor(uint8_t address) const {
    StuckOtp stuck;
    const uint8_t a = otp_.Address(address);
    for (const auto& s : faults_.stuckOtp_) {
        if (otp_.Address(s.where) == a) {
            stuck.mask |= s.mask;
            if (s.level)
                stuck.ones |= s.mask;
        }
    }
    // A marginal cell holds 1 whatever a pulse asks; only its reads waver.
    for (const auto& m : faults_.marginalOtp_) {
        if (otp_.Address(m.address) == a) {
            stuck.mask |= m.mask;
            stuck.ones |= m.mask;
        }
    }
    for (const auto& [where, s] : randomStuck_) {
        if (where == a) {
            stuck.mask |= s.mask;
            stuck.ones |= s.ones;
        }
    }
    return stuck;
}

uint8_t ChipModel::LatchedOtpAddress() const {
    return window_[setup_.profile.otpAddress];
}

bool ChipModel::OtpReadSelected() const {
    const ChipProfile& p = setup_.profile;
    return p.otpControl.Get(window_[p.otpControl.offset]) == p.otpReadCmd;
}

bool ChipModel::OtpWriteSelected() const {
    const ChipProfile& p = setup_.profile;
    return p.otpControl.Get(window_[p.otpControl.offset]) == p.otpWriteCmd;
}

uint16_t ChipModel::Stored16(uint8_t offset) const {
    return static_cast<uint16_t>(window_[offset] | (window_[static_cast<uint8_t>(offset + 1)] << 8));
}

// Gives the 10-bit duty, 0 to 1023, or -1 when the test mode is off, so callers can tell a duty of
// 0 from no test.
int ChipModel::DutyTestInput() const {
    const ChipProfile& p = setup_.profile;
    const FieldSpec duty{p.testModeOffset, 0, 0};
    if (duty.Get(window_[p.testModeOffset]) != p.dutyTestEnableValue)
        return -1;
    return Stored16(p.inputDutyOffset) & 0x3FF;
}

uint8_t ChipModel::ReadOtpData() {
    if (!OtpReadSelected() || locked_)
        return 0;
    return ReadOtpWithFaults(otp_.Address(LatchedOtpAddress()));
}

// Expects an address already mapped by otp_.Address. Faults are layered on the stored byte in a
// fixed order, so a later flip can undo an earlier one or invert even a stuck bit.
uint8_t ChipModel::ReadOtpWithFaults(uint8_t address) {
    uint8_t v = otp_.Read(address, StuckFor(address));
    for (const auto& m : faults_.marginalOtp_) {
        if (otp_.Address(m.address) != address)
            continue;
        for (int bit = 0; bit < 8; ++bit) {
            const auto one = static_cast<uint8_t>(1u << bit);
            if ((m.asked & one) != 0 && faults_.Draw() < m.probability)
                v = static_cast<uint8_t>(v & ~one);
        }
    }
    for (const auto& f : faults_.flipOtp_) {
        if ((f.address < 0 || otp_.Address(static_cast<uint8_t>(f.address)) == address) &&
            (f.probability >= 1.0 || faults_.Draw() < f.probability)) {
            v ^= f.mask;
            faults_.Fire(QString::asprintf("FlipOtpReadBits %02X", address));
        }
    }
    for (auto& f : faults_.flipNthOtp_) {
        if (otp_.Address(f.address) != address)
            continue;
        ++f.reads;
        // reads counts from 1: nth 3 with count 2 flips the third and fourth reads and no others.
        if (f.reads < f.nth || f.reads >= f.nth + f.count)
            continue;
        v ^= f.mask;
        faults_.Fire(QString::asprintf("FlipNthOtpRead %02X", address));
    }
    if (faults_.random_ && faults_.random_->otpReadFlip > 0 &&
        faults_.Draw() < faults_.random_->otpReadFlip) {
        v ^= static_cast<uint8_t>(1u << (faults_.rng_() % 8));
        faults_.Fire(QString::asprintf("Random OTP read flip %02X", address));
    }
    return v;
}

// Programs the latched cell if the write command is selected; otherwise nothing is even logged.
// The causes are tested in order: lock, lying write, supply, then a real pulse, and the first that
// applies names the reason. Refused pulses are logged too, with after equal to before.
void ChipModel::ProgramPulse(uint8_t data) {
    if (!OtpWriteSelected())
        return;
    const uint8_t address = otp_.Address(LatchedOtpAddress());
    OtpEvent event;
    event.address = address;
    event.data = data;
    event.before = otp_.Read(address, StuckFor(address));
    event.after = event.before;
    event.seq = seq_;
    // Counted whether or not the chip is strict: a pulse at another supply is a fault of the program.
    const bool atSupply = !otpSupplyOk_ || otpSupplyOk_();
    if (!atSupply)
        ++wrongSupplyPulses_;
    bool lying = false;
    for (auto& l : faults_.lying_) {
        if (l.target == LyingTarget::Otp && l.where == address && l.times != 0) {
            if (l.times > 0)
                --l.times;
            lying = true;
            break;
        }
    }
    if (locked_) {
        event.reason = "locked";
    } else if (lying) {
        event.reason = "lying write";
        faults_.Fire(QString::asprintf("LyingWrite OTP %02X", address));
    } else if (faults_.random_ && faults_.random_->lyingOtpWrite > 0 &&
               faults_.Draw() < faults_.random_->lyingOtpWrite) {
        event.reason = "lying write";
        faults_.Fire(QString::asprintf("Random lying OTP write %02X", address));
    } else if (strictOtpSupply_ && !atSupply) {
        event.reason = "supply";
    } else {
        // This replaces the whole event, which is why seq is set again here and wrongSupply only
        // after the branches.
        event = otp_.Program(address, data, StuckFor(address));
        event.seq = seq_;
        for (auto& m : faults_.marginalOtp_) {
            // A 0 bit in data asks for programming: data 0xFE against mask 0x03 asks for bit 0x01.
            const auto askedNow = static_cast<uint8_t>(~data & m.mask);
            if (otp_.Address(m.address) != address || askedNow == 0)
                continue;
            event.reason = "marginal bits";
            if ((askedNow & ~m.asked) != 0)
                faults_.Fire(QString::asprintf("MarginalOtpBits %02X", address));
            m.asked |= askedNow;
        }
        for (const auto& over : faults_.overProgramOtp_) {
            if (otp_.Address(over.where) == address) {
                // The inverted mask asks for 0 in just the extra bits, 0x10 giving 0xEF, and after
                // is taken again so that the event shows the cell's final state.
                event.after =
                    otp_.Program(address, static_cast<uint8_t>(~over.mask), StuckFor(address)).after;
                event.reason = "over-programmed";
                faults_.Fire(QString::asprintf("OverProgramOtpBits %02X", address));
            }
        }
        PulseSideEffects(address, data, event);
    }
    event.wrongSupply = !atSupply;
    otpEvents_.push_back(event);
}

void ChipModel::PulseSideEffects(uint8_t address, uint8_t data, OtpEvent& event) {
    for (auto& side : faults_.pulseSide_) {
        // Counts only pulses that got as far as programming, and acts once, on the nth. An entry
        // whose other address falls outside the OTP is then spent without effect.
        if (++side.pulses != side.nth)
            continue;
        const bool disturb = side.addressBit < 0;
        // A disturb hits address + delta; a double select flips one address bit, so address 0x12
        // with addressBit 2 also programs 0x16 with the same data.
        const int other = disturb ? int(address) + side.delta : int(address) ^ (1 << side.addressBit);
        if (other < 0 || other >= otp_.Size() || other == address)
            continue;
        const uint8_t at = static_cast<uint8_t>(other);
        event.otherAddress = other;
        event.otherBefore = otp_.Read(at, StuckFor(at));
        event.otherAfter =
            otp_.Program(at, disturb ? static_cast<uint8_t>(~side.mask) : data, StuckFor(at)).after;
        faults_.Fire(QString::asprintf(
            disturb ? "DisturbOnProgram %02X -> %02X" : "DoubleSelectOnProgram %02X -> %02X", address, at));
    }
}

uint8_t ChipModel::PulseMask(uint8_t offset) const {
    const ChipProfile& p = setup_.profile;
    uint8_t mask = 0;
    if (offset == p.clearErrorFlag.offset)
        mask |= p.clearErrorFlag.Mask();
    if (offset == p.disableI2c.offset)
        mask |= p.disableI2c.Mask();
    return mask;
}

// Samples each kind at most once per transfer, so both bytes of a 16-bit speed come from the same
// sample. ReadSingle and ReadBlock reset the cache to -1 first.
uint16_t ChipModel::Monitor(int kind) {
    if (monitorCache_[kind] < 0)
        monitorCache_[kind] = monitors_ ? monitors_(kind) : 0;
    return static_cast<uint16_t>(monitorCache_[kind]);
}

// Serves offsets whose value comes from chip state instead of window_; computed tells the caller
// which. StoreWindowByte passes evaluate false to ask only that, without sampling a monitor.
uint8_t ChipModel::ComputedByte(uint8_t offset, bool* computed, bool evaluate) {
    const ChipProfile& p = setup_.profile;
    *computed = true;
    if (offset == p.chipVersionField.offset)
        return p.chipVersionField.Put(0, setup_.version.value_or(p.chipVersion));
    // Depends on protected_, not locked_: after a successful unlock the part number still reads 0.
    const uint16_t part = protected_ ? 0 : setup_.partNumber.value_or(p.partNumber);
    if (offset == p.partNumberOffset)
        return static_cast<uint8_t>(part & 0xFF);
    if (offset == static_cast<uint8_t>(p.partNumberOffset + 1))
        return static_cast<uint8_t>(part >> 8);
    const bool target = p.speedMonitorSelect.Get(window_[p.speedMonitorSelect.offset]) == p.speedSelectTarget;
    if (offset == p.speedMonitorValue || offset == static_cast<uint8_t>(p.speedMonitorValue + 1)) {
        const uint16_t speed = evaluate ? Monitor(target ? kMonitorTarget : kMonitorReal) : 0;
        return static_cast<uint8_t>(offset == p.speedMonitorValue ? speed & 0xFF : speed >> 8);
    }
    if (offset == p.eqMonitorValue) {
        const bool eq = p.eqMonitorSelect.Get(window_[p.eqMonitorSelect.offset]) == 3;
        return eq && evaluate ? static_cast<uint8_t>(Monitor(kMonitorEq)) : 0;
    }
    if (offset == p.flagsOffset)
        return flags_;
    if (offset == p.temperature.offset)
        return p.temperature.Put(0, temperature_);
    if (offset == p.leadAngleOffset)
        return leadAngle_;
    *computed = false;
    return 0;
}

// Stuck levels come first, so a flip can still invert a stuck bit. With everyKth 4 the reads 4, 8,
// 12 flip; with 0 each read draws against probability.
uint8_t ChipModel::ApplyRegisterFaults(uint8_t offset, uint8_t value) {
    for (const auto& s : faults_.stuckRegister_) {
        if (s.where == offset)
            value = s.level ? static_cast<uint8_t>(value | s.mask) : static_cast<uint8_t>(value & ~s.mask);
    }
    for (auto& f : faults_.flipRegister_) {
        if (f.offset != offset)
            continue;
        ++f.reads;
        const bool flip = f.everyKth > 0 ? f.reads % static_cast<uint64_t>(f.everyKth) == 0
                                         : faults_.Draw() < f.probability;
        if (flip) {
            value ^= f.mask;
            faults_.Fire(QString::asprintf("FlipRegisterBits %02X", offset));
        }
    }
    return value;
}

uint8_t ChipModel::ReadWindowByte(uint8_t offset, bool single) {
    const ChipProfile& p = setup_.profile;
    uint8_t value;
    bool computed = false;
    if (offset == p.otpReadData) {
        value = ReadOtpData();
        // Continuous mode steps the latched address after the read, wrapping from 255 to 0, so
        // repeated single reads walk the OTP. It steps on a locked chip too, though the data is 0.
        if (single && OtpReadSelected() && p.otpContinuous.Get(window_[p.otpContinuous.offset]) == 1)
            window_[p.otpAddress] = static_cast<uint8_t>(window_[p.otpAddress] + 1);
    } else if (offset == p.verifyReadProtect && locked_) {
        value = 0;
    } else {
        value = ComputedByte(offset, &computed, true);
        if (!computed)
            value = static_cast<uint8_t>(window_[offset] & ~PulseMask(offset));
    }
    return ApplyRegisterFaults(offset, value);
}

// True tells StoreWindowByte to lose the write. For a dropped write, skip lets that many matching
// writes through first: skip 2 with times 1 loses the third.
bool ChipModel::LyingRegister(uint8_t offset, uint8_t value) {
    for (auto& l : faults_.lying_) {
        if (l.target == LyingTarget::Register && l.where == offset && l.times != 0) {
            if (l.times > 0)
                --l.times;
            faults_.Fire(QString::asprintf("LyingWrite register %02X", offset));
            return true;
        }
    }
    for (auto& d : faults_.dropped_) {
        if (d.offset != offset || (!d.anyValue && d.value != value) || d.times == 0)
            continue;
        if (d.skip > 0) {
            --d.skip;
            continue;
        }
        --d.times;
        faults_.Fire(QString::asprintf("DropRegisterWrites %02X=%02X", offset, value));
        return true;
    }
    return false;
}

void ChipModel::StoreWindowByte(uint8_t offset, uint8_t value, bool single) {
    const ChipProfile& p = setup_.profile;
    bool computed = false;
    // Computed offsets and the OTP read register ignore writes, and this is settled before
    // LyingRegister so such writes use up no fault counts.
    ComputedByte(offset, &computed, false);
    if (computed || offset == p.otpReadData)
        return;
    if (offset == p.verifyReadProtect && locked_)
        return;
    if (LyingRegister(offset, value))
        return;
    const uint8_t pulse = PulseMask(offset);
    // Pulse bits act only in single writes; a block write just drops them. After disableI2c the
    // chip stops answering until EnableI2c or a new power-on.
    if (single && pulse != 0) {
        if (offset == p.clearErrorFlag.offset && p.clearErrorFlag.Get(value) == p.clearErrorValue)
            flags_ = 0;
        if (offset == p.disableI2c.offset && p.disableI2c.Get(value) == p.disableI2cValue)
            i2cOn_ = false;
    }
    uint8_t stored = static_cast<uint8_t>(value & ~pulse);
    for (const auto& s : faults_.stuckRegister_) {
        if (s.where == offset)
            stored = static_cast<uint8_t>((stored & ~s.mask) | (s.level ? s.mask : 0));
    }
    window_[offset] = stored;
    // Programming and unlocking need a single write, so a block that covers these registers only
    // stores bytes.
    if (!single)
        return;
    if (offset == p.otpWriteData)
        ProgramPulse(stored);
    if (offset == p.writeOnlyRegister && p.disableWriteOnly.Get(value) == UnlockValue())
        locked_ = false;
}

void ChipModel::ReadSingle(uint32_t address, uint8_t* out, int n) {
    monitorCache_.fill(-1);
    for (int i = 0; i < n; ++i) {
        const uint32_t a = address + static_cast<uint32_t>(i);
        if (a >= kWindowBase && a < kWindowBase + 256) {
            out[i] = ReadWindowByte(static_cast<uint8_t>(a - kWindowBase), true);
        } else {
            const auto it = sparse_.find(a);
            out[i] = it == sparse_.end() ? 0 : it->second;
        }
    }
}

// Bytes take effect in ascending order, so one transfer can set the OTP address and then program
// that cell if the data register lies higher.
void ChipModel::WriteSingle(uint32_t address, const uint8_t* data, int n) {
    for (int i = 0; i < n; ++i) {
        const uint32_t a = address + static_cast<uint32_t>(i);
        if (a >= kWindowBase && a < kWindowBase + 256)
            StoreWindowByte(static_cast<uint8_t>(a - kWindowBase), data[i], true);
        else
            sparse_[a] = data[i];
    }
}

void ChipModel::ReadBlock(uint16_t start, uint8_t* out, int n) {
    monitorCache_.fill(-1);
    // Bytes past the window's end are left unwritten in out: start 250 with n 10 fills only 6.
    for (int i = 0; i < n && start + i < 256; ++i)
        out[i] = ReadWindowByte(static_cast<uint8_t>(start + i));
}

void ChipModel::WriteBlock(uint16_t start, const uint8_t* data, int n) {
    for (int i = 0; i < n && start + i < 256; ++i)
        StoreWindowByte(static_cast<uint8_t>(start + i), data[i], false);
}

// Reads cells by index without the control or address registers, so it needs no read command and
// moves no latched address. The lock still gives 0, and each cell read counts towards the OTP read
// faults.
void ChipModel::ReadOtpDirect(uint8_t* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = locked_ || otp_.Size() == 0 ? 0 : ReadOtpWithFaults(otp_.Address(static_cast<uint8_t>(i)));
}
