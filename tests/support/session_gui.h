#pragma once

#include "emulated_session.h"

// How far the session brings the program's forms: created with the main window shown, created only,
// or left to the test, which creates them once it has set up what the start-up must find.
enum class WindowStart { Shown, Hidden, ByTest };

// An emulated session with the program's forms: created after the adapter is in place, destroyed
// before the session's own teardown however they were created.
class GuiSession : public EmulatedSession {
public:
    explicit GuiSession(const SessionOptions& options = {}, WindowStart start = WindowStart::Shown);
    ~GuiSession() override;

    // Shows the main window and waits until it is on screen.
    bool ShowMainWindow();
    // Opens a page of the shown main window by a click on its tab, the tab made visible first as the
    // program makes it visible (a Read IC Info, the INI's page switches). True once the page is current.
    bool ClickSheetTab(int sheet);
};
