#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>

// The "In Process" popup: one prompt line that the job ticker blinks while a busy operation runs.
class TiTrans : public QWidget {
    Q_OBJECT
public:
    explicit TiTrans(QWidget* parent = nullptr);
    void FormShow();
    // Left := (popup width - label width) / 2, toward zero; negative when the prompt is wider.
    void CentrePrompt();
    // The popup's centre := the main window's centre, each time it is shown (the main form may have moved).
    void CentreOnMainForm();

    QLabel* lbl_PromptMsg;

    // Shows the popup with its prompt on screen before the caller goes on: the work that follows blocks
    // the event loop, and a popup the window system has not yet exposed would stay a blank box.
    void ShowNow();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The progress box of long checks: a gauge, a result line and OK.
class QProgressBar;
class QPushButton;
class TiProgress : public QWidget {
    Q_OBJECT
public:
    explicit TiProgress(QWidget* parent = nullptr);
    void FormShow();
    void btn_gauge_okClick();

    QProgressBar* gauge_progress;
    QLabel* lbl_result_msg;
    QPushButton* btn_gauge_ok;

protected:
    void showEvent(QShowEvent* event) override;
};

// What the "In Process" popup asks of higher layers; app/ fills it when it creates the popup.
struct TransPopupHooks {
    std::function<void()> shown; // starts the prompt blink when no job runs yet
};
TransPopupHooks& TransPopupHookSet();

// The two popups, destroyed by app/ with the main window; nullptr when not created. The "In Process"
// popup is built the first time an operation asks for it, not at start-up, once app/ lets it be built.
TiTrans* TransPopup();
// The popup if it exists, never building it: for what only matters to a popup already shown.
TiTrans* BuiltTransPopup();
void SetTransPopup(TiTrans* popup);
void SetTransPopupBuiltOnDemand(bool onDemand);
TiProgress* ProgressPopup();
void SetProgressPopup(TiProgress* popup);
