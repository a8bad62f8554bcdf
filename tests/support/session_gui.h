#pragma once

#include "emulated_session.h"

// An emulated session with the program's forms: created (and the main window shown when asked) after
// the adapter is in place, destroyed before the session's own teardown.
class GuiSession : public EmulatedSession {
public:
    explicit GuiSession(const SessionOptions& options = {}, bool showMainWindow = true);
    ~GuiSession() override;
};
