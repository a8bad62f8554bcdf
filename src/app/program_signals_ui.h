#pragma once

// SIGTERM, SIGINT and SIGHUP end the program the way closing the main window does (the tester supply off,
// the close steps), from the event loop: a signal during a device operation lets it finish first, and
// every further one waits for it too, each saying so in the log. The exit code is 128 + the signal.
// Installed once the application object exists; the handlers go again with it.
class ProgramSignals;
ProgramSignals* InstallProgramSignals();
void RemoveProgramSignals(ProgramSignals* handler);

// The first ending signal received, 0 while none came.
int EndingSignal(const ProgramSignals* handler);
// The exit code of a program that a signal ends: 128 + the signal.
int SignalExitCode(int signal);

// Runs the program's event loop; its exit code, or 128 + the signal when a signal ended the program.
// A signal that came before (while a start-up box was up, or before the loop ran at all) ends the
// program from here, once the loop runs: an exit asked for outside the loop would be lost.
int RunProgramLoop(const ProgramSignals* handler);

class QWidget;
// A close of the main window asked for while a device operation runs waits for it. Its steps run from
// inside the operation's pumped events otherwise, where the adapter refuses their commands (the tester
// supply stays on), and the program ends under the operation; a burn or update cut off there leaves the
// chip or the adapter half written. True when the close was put off: the window is closed again once
// nothing runs, and a box the operation leaves is answered first.
bool CloseWaitsForOperation(QWidget* window);
