#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QLockFile;

// Program-wide state of the application shell (program entry, main window life cycle, popups).
struct AppState {
    std::shared_ptr<QLockFile> InstanceMutex;
    int LastPageIndex = 0;
};

AppState& App();
void ResetAppState();
