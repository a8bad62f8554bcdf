#pragma once

class TiStart;
class TiAPBuffer;
class Tini_options;
class TiRealMonitor;
class TiSelectPage;
class TiAdrInfo;

// The program's forms, one instance each, in their creation order; the two popups are kept by base/
// (TransPopup(), ProgressPopup()).
struct FormSet {
    TiStart* iStart = nullptr;
    TiAPBuffer* iAPBuffer = nullptr;
    Tini_options* ini_options = nullptr;
    TiRealMonitor* iRealMonitor = nullptr;
    TiSelectPage* iSelectPage = nullptr;
    TiAdrInfo* iAdrInfo = nullptr;
};

FormSet& Forms();

// Creates the forms and popups in order; the main window's FormCreate runs inside the first creation.
// Returns false when the main window is not to be shown (another instance runs).
bool CreateForms();
// Deletes the forms (tests create them anew for every case).
void DestroyForms();
