#pragma once

// Program-wide state lives in one struct per owning subsystem, each reached through one accessor
// built on ProgramState<T>(). No other mutable statics: ResetProgramState puts every struct that was
// ever reached back to its start values, and every test fixture calls it.
void ResetProgramState();

namespace program_state_detail {
void RegisterReset(void (*reset)());
}

// A struct with a Reset() member keeps what that member keeps (a view attached to it, say).
template <class T> void ResetProgramStateValue(T& state) {
    if constexpr (requires { state.Reset(); })
        state.Reset();
    else
        state = T{};
}

template <class T> T& ProgramState() {
    static T state;
    // The first access enrols the struct; a struct never reached still holds its start values.
    static const bool enrolled =
        (program_state_detail::RegisterReset([] { ResetProgramStateValue(ProgramState<T>()); }), true);
    (void)enrolled;
    return state;
}
