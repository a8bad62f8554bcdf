#pragma once

// SIGTERM, SIGINT and SIGHUP end the program the way closing the main window does (the tester supply off,
// the close steps), from the event loop: a signal during a device operation lets it finish first, and
// every further one waits for it too, each saying so in the log. The exit code is 128 + the signal.
// Installed once the application object exists; the handlers go again with it.
class ProgramSignals;
ProgramSignals* InstallProgramSignals();
void RemoveProgramSignals(ProgramSignals* handler);
