#pragma once

class TiStart;

// Routes the main window's page changes, the page control's mouse releases, the logo double click,
// the "Use Last Folder As Default" box and the Ctrl+Alt key gestures to their handlers. Only a change
// the user makes (mouse, keys, wheel on the tabs) runs the page-change handler; tab sets and code that
// selects a page do not.
void ConnectPageSwitching(TiStart* window);
// Removes what ConnectPageSwitching installed; the main window's destructor calls it before its
// children go.
void DisconnectPageSwitching(TiStart* window);
