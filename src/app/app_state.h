#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QLockFile;

// The exit code of a start refused for its INI file (something at its path that is no INI file): the
// program ran nothing, and whoever started it is told so.
constexpr int kIniRefusedExitCode = 1;

// Program-wide state of the application shell (program entry, main window life cycle, popups).
struct AppState {
    std::shared_ptr<QLockFile> InstanceMutex;
    int LastPageIndex = 0;
    // The exit code of a start that ended before the main window showed; 0 for another instance
    // running, which ends the start as the program means it to.
    int StartExitCode = 0;
};

AppState& App();
void ResetAppState();
