#pragma once

// Program entry: the application, the forms, the message loop. Returns the process exit code.
int WinMain(int argc, char** argv);

// The program's fonts, set once for the whole application before any form exists: the design tables
// place every control for an 8-point UI font of 11 pixels, and "Cambria" is drawn in its free metric twin.
void SetProgramFonts();
