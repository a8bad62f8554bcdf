#pragma once

// Puts every subsystem's program-wide state back to its start values; every test fixture calls it.
void ResetProgramState();
