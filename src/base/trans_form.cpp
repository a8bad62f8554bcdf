#include "base/trans_form.h"

#include "base/base_state.h"
#include "base/main_frame_ui.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QWindow>

#include <algorithm>

namespace {
// How long a show waits for the window system to expose the popup; a window manager maps it within a few
// milliseconds, and the popup is no reason to hold an operation up for long.
constexpr int kExposeWaitMs = 1000;
} // namespace

// A frameless tool window: window managers give a titled window their minimise, maximise and close
// buttons whatever it asks for, and the popup must offer none of them.
TiTrans::TiTrans(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint) {
    setObjectName("iTrans");
    setWindowTitle("In Process");
    resize(500, 75);
    lbl_PromptMsg = new QLabel(QString(27, '.'), this);
    lbl_PromptMsg->setObjectName("lbl_PromptMsg");
    QFont font("Cambria");
    font.setBold(true);
    font.setPixelSize(16);
    lbl_PromptMsg->setFont(font);
    lbl_PromptMsg->move(168, 8);
    lbl_PromptMsg->adjustSize();
}

void TiTrans::CentrePrompt() {
    lbl_PromptMsg->adjustSize();
    lbl_PromptMsg->move((width() - lbl_PromptMsg->width()) / 2, lbl_PromptMsg->y());
}

void TiTrans::FormShow() {
    lbl_PromptMsg->setText(Base().TransPromptText);
    CentrePrompt();
    if (TransPopupHookSet().shown)
        TransPopupHookSet().shown();
}

void TiTrans::CentreOnMainForm() {
    const QWidget* main = Frame().window;
    if (!main || !main->isVisible())
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(main->frameGeometry().center());
    move(frame.topLeft());
}

void TiTrans::ShowNow() {
    show();
    QWindow* handle = windowHandle();
    if (!handle)
        return;
    // Only what the window system sends (its map and expose) is served here: a click meanwhile waits for
    // the operation, as every click during it does.
    QElapsedTimer waited;
    waited.start();
    while (!handle->isExposed() && waited.elapsed() < kExposeWaitMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!handle->isExposed())
            QThread::msleep(2);
    }
    repaint();
}

void TiTrans::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Without a frame of the window manager's, the popup's edge is its own.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TiTrans::showEvent(QShowEvent* event) {
    // Placed before the window system maps it: a position of the program's own is one a window
    // manager keeps, instead of placing the popup wherever there is room.
    CentreOnMainForm();
    QWidget::showEvent(event);
    FormShow();
}

TiProgress::TiProgress(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName("iProgress");
    setWindowTitle("Progress");
    QFont font("Cambria");
    font.setPixelSize(16);
    setFont(font);
    resize(854, 166);
    gauge_progress = new QProgressBar(this);
    gauge_progress->setObjectName("gauge_progress");
    gauge_progress->setGeometry(32, 40, 800, 50);
    gauge_progress->setRange(0, 100);
    lbl_result_msg = new QLabel(this);
    lbl_result_msg->setObjectName("lbl_result_msg");
    lbl_result_msg->move(400, 16);
    btn_gauge_ok = new QPushButton("OK", this);
    btn_gauge_ok->setObjectName("btn_gauge_ok");
    btn_gauge_ok->setGeometry(400, 120, 75, 25);
    connect(btn_gauge_ok, &QPushButton::clicked, this, &TiProgress::btn_gauge_okClick);
}

void TiProgress::FormShow() {
    // At a high display scale the screen may be narrower than the box: it takes the screen's width and
    // its gauge keeps its margins, so the box with its title bar stays on the screen.
    constexpr QSize kDesignSize(854, 166);
    constexpr int kGaugeMargin = 27;
    resize(FitToScreen(this, kDesignSize));
    gauge_progress->resize(std::min(800, width() - 2 * kGaugeMargin), gauge_progress->height());
    gauge_progress->move((width() - gauge_progress->width()) / 2, gauge_progress->y());
    btn_gauge_ok->move((width() - btn_gauge_ok->width()) / 2, btn_gauge_ok->y());
    lbl_result_msg->hide();
}

void TiProgress::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TiProgress::btn_gauge_okClick() {
    close();
}

namespace {
TiTrans* transPopup = nullptr;
bool transPopupBuiltOnDemand = false;
TiProgress* progressPopup = nullptr;
} // namespace

TransPopupHooks& TransPopupHookSet() {
    static TransPopupHooks hooks;
    return hooks;
}

TiTrans* TransPopup() {
    if (!transPopup && transPopupBuiltOnDemand)
        transPopup = new TiTrans;
    return transPopup;
}

TiTrans* BuiltTransPopup() {
    return transPopup;
}

void SetTransPopupBuiltOnDemand(bool onDemand) {
    transPopupBuiltOnDemand = onDemand;
}

void SetTransPopup(TiTrans* popup) {
    transPopup = popup;
}

TiProgress* ProgressPopup() {
    return progressPopup;
}

void SetProgressPopup(TiProgress* popup) {
    progressPopup = popup;
}
