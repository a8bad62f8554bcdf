#pragma once

#include "base/design_table_ui.h"
#include "base/main_frame_ui.h"

#include <QTabWidget>
#include <QWidget>

#include <array>

class QScrollArea;

// The main window. Controls are children named as the program names them; the subsystem that owns a
// page builds that page's controls and reaches others through Ctl<T>(name).
class TiStart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 90; // logo, status dot and the connect buttons sit above the pages
    static constexpr int kMinWidth = 1280;
    static constexpr int kMinHeight = 738;

    using enum SheetIndex;

    explicit TiStart(QWidget* parent = nullptr);
    ~TiStart() override;

    // A control the window always has; a missing one is reported (design_table_ui.h).
    template <class T> T* Ctl(const QString& name) const { return ::Ctl<T>(this, name); }
    // A control that may not exist yet or only on some pages.
    template <class T> T* FindCtl(const QString& name) const { return ::FindCtl<T>(this, name); }
    QWidget* Sheet(int index) const { return sheets[static_cast<size_t>(index)]; }

    void FormCreate();
    void FormShow();
    void FormPaint();
    void FormResize();
    void FormClose();

    // Page switching and the small handlers of the main window (app/page_switching_ui.cpp).
    void SheetControlChange();
    void SheetControlMouseUp(Qt::MouseButton button);
    void img_logoDblClick();
    void chkbox_use_last_dirClick();
    void btn_clearKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void btn_mp_set_2_quadrelKeyDown(int key, Qt::KeyboardModifiers modifiers);

    // False when FormCreate found another running instance: the window is never shown.
    bool ShowMainForm = true;
    bool FormShown = false;

    QWidget* img_logo;
    // The header and the pages sit on the canvas, which the scroller scrolls where the window is smaller
    // than the design size (a small screen, or a large display scale).
    QScrollArea* scroller;
    QWidget* canvas;
    QTabWidget* SheetControl;
    // The IC OTP page's scroll area: the page control's page in place of sheet_otp, which it holds.
    PageScrollArea* otpScroller = nullptr;
    std::array<QWidget*, kSheetCount> sheets{};
    QTabWidget* pc_register;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A paint of the canvas is a paint of the window: it asks for FormPaint as well.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LanguageFileGate();
    void AdapterFirmwareCheck();
    // FormPaint asked for by a paint, run once from the event loop after it: a paint event only paints.
    void QueueFormPaint();
    // The canvas takes the window's area, and at least the design size.
    void SizeCanvas();
    bool formPaintQueued_ = false;
};

// The main window caption: "Kestrum Test Program Version 3.01 " and the build date and time.
QString MainWindowCaption();
// The single-instance lock file path, named after the application title in the runtime folder.
QString InstanceLockPath();
