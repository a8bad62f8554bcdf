#pragma once

#include <QLabel>
#include <QWidget>

// The "In Process" popup: one prompt line that the job ticker blinks while a busy operation runs.
class TiTrans : public QWidget {
    Q_OBJECT
public:
    explicit TiTrans(QWidget* parent = nullptr);
    void FormShow();
    // Left := (popup width - label width) / 2, toward zero; negative when the prompt is wider.
    void CentrePrompt();
    // The popup's centre := the main form's centre, each time it is shown (the main form may have moved).
    void CentreOnMainForm();

    QLabel* lbl_PromptMsg;

protected:
    void showEvent(QShowEvent* event) override;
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
