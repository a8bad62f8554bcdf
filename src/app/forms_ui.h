#pragma once

class TiStart;
class TiAPBuffer;
class Tini_options;
class TiRealMonitor;
class TiSelectPage;
class TiAdrInfo;

// A window that is built the first time it is reached, not at start-up: the user reaches it through
// the control that opens it (a test may reach for it as well). Until then it does not exist, and what
// start-up does to the windows that exist passes it by; its folder brings it up to date when it builds it.
template <class T> class DeferredForm {
public:
    using Lookup = T* (*)();
    DeferredForm(Lookup built, Lookup open) : built_(built), open_(open) {}

    // The window if it exists; never builds it.
    T* Built() const { return built_(); }
    // The window, built now when it does not exist yet (and the program's forms are up).
    T* get() const { return open_(); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }

private:
    Lookup built_;
    Lookup open_;
};

// The program's forms, one instance each, in their creation order; the two popups are kept by base/
// (TransPopup(), ProgressPopup()). The three windows the user opens are built when first opened.
struct FormSet {
    FormSet();

    TiStart* iStart = nullptr;
    DeferredForm<TiAPBuffer> iAPBuffer;
    DeferredForm<Tini_options> ini_options;
    DeferredForm<TiRealMonitor> iRealMonitor;
    TiSelectPage* iSelectPage = nullptr;
    TiAdrInfo* iAdrInfo = nullptr;
};

FormSet& Forms();

// Creates the forms and popups in order; the main window's FormCreate runs inside the first creation.
// Returns false when the main window is not to be shown (another instance runs).
bool CreateForms();
// Deletes the forms (tests create them anew for every case).
void DestroyForms();
