/*
 * Hands out the one shared tuning state and resets it in place, keeping its test-duty object.
 */
#include "tuning/tuning_state.h"

#include "base/program_state.h"

TuningState& Tuning() {
    return ProgramState<TuningState>();
}

void TuningState::Reset() {
    // Held across the assignment, which would otherwise leave attached controls on a different
    // object.
    std::shared_ptr<TestDutyOwner> testDuty = TestDuty;
    *this = TuningState{};
    TestDuty = testDuty;
    TestDuty->Forget();
}

void ResetTuningState() {
    Tuning().Reset();
}
