#pragma once

#include "base/status.h"
#include "definitions/control_pools.h"
#include "device/register_access.h"

#include <cstdint>

// The four comm-trim areas COMM0 to COMM3 of the Initial SW Setting page: each a control pool whose
// fields all live in one OTP byte.
constexpr int kCommTrimAreas = 4;
// The pool of an area (0..3) and how many of its fields make the byte.
int CommTrimPoolGroup(int area);
int CommTrimFieldLimit(int area);

// The byte an area's "Burn OTP" writes: each leading NORMAL field's combo item index shifted left by its
// LSB, added in 8-bit arithmetic, then OR 0xC0.
struct CommTrimByte {
    enum class State {
        Ready,        // byte and field are set
        NoField,      // the first field is not NORMAL: the area has no OTP byte
        Inconsistent, // a NORMAL field lies at another address than the first
        NoValue,      // a NORMAL field's combo box has no item selected
    };
    State state = State::NoField;
    REG_STRU field; // the area's first entry's register, bits 7..0
    uint8_t value = 0;
};
CommTrimByte ComposeCommTrimByte(const ControlPool& pool, int fieldLimit);

// Programs a comm-trim byte into OTP. Since an OTP bit only goes from 1 to 0, the whole chip is read
// first until two reads agree, and nothing is written when the new value cannot be programmed over the
// byte; the write is proven by reading the byte back, as a good status is no proof on OTP, and then the
// whole chip again, which must be the snapshot with the one byte changed.
enum class CommTrimWrite {
    Written,
    ReadFailed,      // the chip could not be read (confirmed) before the write
    NotProgrammable, // (new AND old) differs from new
    WriteFailed,
    VerifyFailed,  // the read-back failed or differs
    ChipDifferent, // the whole chip read at the end is not what it must hold, or could not be read
};
CommTrimWrite WriteCommTrimByte(const REG_STRU& field, uint8_t value);

// Reads an area's fields back from OTP into the pool's OTP value edits, in decimal; COMM0 skips
// fields of class SKIP, and no area reads an empty entry. Failed at the first failed read; the edits
// already read keep their new values.
Success ReadCommTrimFromOtp(int area);
