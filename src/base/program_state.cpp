#include "base/program_state.h"

#include <vector>

namespace {
std::vector<void (*)()>& Resets() {
    static std::vector<void (*)()> resets;
    return resets;
}
} // namespace

void program_state_detail::RegisterReset(void (*reset)()) {
    Resets().push_back(reset);
}

void ResetProgramState() {
    // A copy: a reset may reach a struct for the first time and enrol it.
    const std::vector<void (*)()> resets = Resets();
    for (void (*reset)() : resets)
        reset();
}
