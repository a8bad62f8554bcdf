#include "parameters/parameters_state.h"

#include "base/program_state.h"
#include "definitions/definitions_state.h"
#include "parameters/otp_image_grid.h"

namespace {
void ShowDefinitionsBurnTable() {
    ShowBurnTable(*ProgramState<ParametersState>().otp_grid, Definitions().BurnTable,
                  Definitions().BurnTableRead);
}
} // namespace

ParametersState& Parameters() {
    // From the first use of this state on, column 0 of otp_grid follows the burn table whichever layer
    // loads or empties it, so no load can leave the grid naming another model's addresses.
    static const bool following = [] {
        Definitions().BurnTableFollower = ShowDefinitionsBurnTable;
        ShowDefinitionsBurnTable();
        return true;
    }();
    (void)following;
    return ProgramState<ParametersState>();
}

void ResetParametersState() {
    Parameters() = ParametersState{};
}
