#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSize>

#include <array>

class QTabWidget;
class QWidget;

// The pages of the main window, in tab order.
enum SheetIndex : int {
    kSheetOtp = 0,
    kSheetSpeed,
    kSheetPwm,
    kSheetMotion,
    kSheetProtection,
    kSheetInitParam,
    kSheetProduct,
    kSheetFlash,
    kSheetRegister,
    kSheetSelftest,
    kSheetCount
};

// What every layer may know of the main window: the window itself and its page control.
struct MainFrame {
    QWidget* window = nullptr;          // the main window: parent of popups, boxes and dialogs
    QTabWidget* SheetControl = nullptr; // the page control
    std::array<QWidget*, kSheetCount> sheets{};
    QTabWidget* pc_register = nullptr;
    QWidget* img_logo = nullptr;
    // What the header and the page control sit on: the window's area, or more than that, scrolled,
    // where the window is smaller than its design size.
    QWidget* canvas = nullptr;
    QWidget* Sheet(int index) const;
    // The area the pages are laid out in: the canvas, or the window without one.
    QSize PageArea() const;
};

// Filled by app/ when the main window is built, emptied when it is destroyed.
MainFrame& Frame();

// The main window's design size: what its pages are laid out for on a 96-DPI desktop.
QSize DesignWindowSize();
// Whether the window with its frame fits the available area of its screen at the design size.
bool DesignSizeFits(const QWidget* window);
// The size, or the screen's available area without the window's frame where that is smaller.
QSize FitToScreen(const QWidget* window, const QSize& size);
// The smallest size the window takes: the design size, or the screen's available area without the
// frame where that is smaller.
QSize SmallestWindowSize(const QWidget* window);
// The window as it opens: at its design size where its screen holds it; otherwise it takes the screen's
// available area, maximised, and its pages scroll.
void OpenAtDesignSize(QWidget* window);
// The window back at its design size where its screen holds it. A maximised or full-screen window is left
// as it is, and so is one whose screen does not hold the design size: the user restored it from the
// maximised state it opened in, and its minimum keeps it at the screen's area.
void RestoreDesignSize(QWidget* window);

// Places a window with its frame in the middle of its screen's available area; where the window is taller
// or wider than that area, its frame's top-left corner (the title bar) stays on the screen.
void CentreOnScreen(QWidget* window);

// The scroll area a window's canvas scrolls in. Where focus leaves a control because it was disabled or
// hidden (an operation greys its own button while it runs), the view stays where the user left it; a
// focus move by the keyboard still brings the newly focused control into view.
class CanvasScrollArea : public QScrollArea {
public:
    CanvasScrollArea(QWidget* window, const char* name);

protected:
    bool focusNextPrevChild(bool next) override;
};

// A page of the page control that scrolls down where a control on it reaches below the page's area (the IC
// information grid, whose height follows the rows a read gives it). The page keeps the area's width, less
// the scroll bar's; its height is the area's, or down to the lowest followed control.
class PageScrollArea : public CanvasScrollArea {
public:
    PageScrollArea(QWidget* page, const char* name);
    // The page grows with this control's bottom edge, as it moves, resizes, shows or hides.
    void Follow(QWidget* control);
    // Sizes the page to the area and to the followed controls.
    void FitPage();
    // The height the page is seen in.
    int ViewHeight() const;
    // The width the page leaves at its right for the scroll bar.
    int BarRoom() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QPointer<QWidget>> followed_;
};
// The scroll area a page lies in; null for a page that lies in the page control itself.
PageScrollArea* PageScrollerOf(const QWidget* page);
// The width a page leaves at its right for its scroll area's bar; 0 for a page that does not scroll.
int PageBarRoom(const QWidget* page);
// The height a page is seen in: its scroll area's view, or its own height.
int PageViewHeight(const QWidget* page);

// Where a page scrolls, the mouse wheel turned over it scrolls it: a combo box or track bar takes the
// wheel only while it has the focus that the user's click or Tab key put there, and the wheel alone gives
// it none. Otherwise a wheel passing over one picked item after item, or duty after duty, and sent each
// to the chip. Installed once on the application, for every window built after it.
void PassWheelOverUnfocusedChoices();

// Parks the focus on a group box, as a handler does after a pick in one of its combo boxes or when its
// page opens: the box keeps the focus itself (a click on it takes it too; the Tab key passes it by). A group
// box without a focus policy of its own hands the focus on to its first control, whose items the arrow
// keys then picked and sent to the chip.
void ParkFocusOn(QWidget* box);

// Moves the window's own controls (not the scroll area, not windows of their own) onto the canvas the
// scroll area shows, each at its place and with its shown or hidden state.
void MoveChildrenToCanvas(QWidget* window, const QScrollArea* scroller, QWidget* canvas);
// Fills the window with its scroll area and sizes the canvas to the view, but never below the content's
// size: the canvas scrolls where the window is smaller than that.
void SizeScrolledCanvas(const QWidget* window, QScrollArea* scroller, QWidget* canvas, const QSize& content);
