#pragma once

class TiStart;
class TiAPBuffer;
class Tini_options;
class TiProgress;
class TiRealMonitor;
class TiTrans;
class TiSelectPage;
class TiAdrInfo;

// The program's eight forms, one instance each, in their creation order.
struct FormSet {
    TiStart* iStart = nullptr;
    TiAPBuffer* iAPBuffer = nullptr;
    Tini_options* ini_options = nullptr;
    TiProgress* iProgress = nullptr;
    TiRealMonitor* iRealMonitor = nullptr;
    TiTrans* iTrans = nullptr;
    TiSelectPage* iSelectPage = nullptr;
    TiAdrInfo* iAdrInfo = nullptr;
};

FormSet& Forms();

// Creates the eight forms in order; the main window's FormCreate runs inside the first creation.
// Returns false when the main window is not to be shown (another instance runs).
bool CreateForms();
// Deletes the forms (tests create them anew for every case).
void DestroyForms();
