#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QLockFile;

// Program-wide state of the application shell (program entry, main window life cycle, popups).
struct AppState {
    std::shared_ptr<QLockFile> InstanceMutex;
    QString ExeFolder; // program folder with a trailing separator
    int LastPageIndex = 0;
    QString TransPromptText;
    uint32_t TransStopwatch = 0;
    int64_t LastPumpMs = -1000; // steady-clock ms of the last real message pump
};

AppState& App();
void ResetAppState();
