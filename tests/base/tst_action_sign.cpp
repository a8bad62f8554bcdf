#include "base/action_sign_ui.h"
#include "emulated_session.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

// The sign of an action without a box stays until the user's next key, click or wheel turn, or for a
// few seconds; what the program itself does after the action (the focus parked, a window activated, a
// popup shown and hidden, a key released) leaves it standing.
class ActionSignTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void theProgramsOwnStepsLeaveTheSignStanding();
    void theUsersNextActionTakesItDown_data();
    void theUsersNextActionTakesItDown();
    void itGoesByItselfAndWithItsWindow();
    void itMovesWithItsWindow_data();
    void itMovesWithItsWindow();
    void aNewSignReplacesTheLastOne();

private:
    QWidget* window_ = nullptr;
    QPushButton* button_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

namespace {
QList<QWidget*> SignWindows() {
    QList<QWidget*> signs;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->windowType() == Qt::ToolTip && window->isVisible())
            signs << window;
    return signs;
}
} // namespace

void ActionSignTest::init() {
    window_ = new QWidget;
    auto* layout = new QVBoxLayout(window_);
    button_ = new QPushButton("Compare", window_);
    edit_ = new QLineEdit(window_);
    layout->addWidget(button_);
    layout->addWidget(edit_);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    button_->setFocus();
}

void ActionSignTest::cleanup() {
    TakeDownActionSign();
    delete window_;
    window_ = nullptr;
}

void ActionSignTest::theProgramsOwnStepsLeaveTheSignStanding() {
    ShowActionSign(button_, "Compare Complete, No Difference.");
    QCoreApplication::processEvents();
    QCOMPARE(ShownActionSign(), QString("Compare Complete, No Difference."));
    // A window of its own that names its text, takes no focus and lets clicks through.
    const QList<QWidget*> signs = SignWindows();
    QCOMPARE(signs.size(), 1);
    QCOMPARE(signs.first()->windowTitle(), QString("Compare Complete, No Difference."));
    QVERIFY(signs.first()->windowFlags().testFlag(Qt::WindowTransparentForInput));
    QCOMPARE(QApplication::focusWidget(), button_);

    // The focus parked elsewhere, another window activated and closed, the release of the key that
    // ran the action, a modifier pressed alone, a key sent by the program itself.
    edit_->setFocus();
    auto* box = new QWidget(nullptr, Qt::Dialog);
    box->show();
    box->activateWindow();
    QCoreApplication::processEvents();
    box->close();
    delete box;
    window_->activateWindow();
    QCoreApplication::processEvents();
    QTest::keyRelease(edit_, Qt::Key_Space);
    QTest::keyPress(edit_, Qt::Key_Shift);
    QTest::keyRelease(edit_, Qt::Key_Shift);
    QKeyEvent programKey(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(edit_, &programKey);
    QCoreApplication::processEvents();
    QCOMPARE(ShownActionSign(), QString("Compare Complete, No Difference."));
}

void ActionSignTest::theUsersNextActionTakesItDown_data() {
    QTest::addColumn<int>("action");
    QTest::newRow("a key") << 0;
    QTest::newRow("a click") << 1;
    QTest::newRow("a click beside the window's controls") << 2;
}

void ActionSignTest::theUsersNextActionTakesItDown() {
    QFETCH(int, action);
    ShowActionSign(button_, "Page Sent To Buffer.");
    QCoreApplication::processEvents();
    QCOMPARE(ShownActionSign(), QString("Page Sent To Buffer."));
    if (action == 0)
        QTest::keyClick(edit_, Qt::Key_A);
    else if (action == 1)
        QTest::mouseClick(edit_, Qt::LeftButton);
    else
        QTest::mouseClick(window_, Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(ShownActionSign(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(SignWindows().size(), 0, ScaledTimeout(5000));
}

void ActionSignTest::itGoesByItselfAndWithItsWindow() {
    ShowActionSign(button_, "Curve Fitting Complete: 4 Points Filled.");
    QTRY_VERIFY_WITH_TIMEOUT(ShownActionSign().isEmpty(), ScaledTimeout(20000));
    ShowActionSign(button_, "Curve Fitting Complete: 4 Points Filled.");
    QCoreApplication::processEvents();
    window_->hide();
    QCOMPARE(ShownActionSign(), QString());
    // No sign beside a control that is not on screen.
    ShowActionSign(button_, "Import Complete: 2 Points On The Chart.");
    QCOMPARE(ShownActionSign(), QString());
}

void ActionSignTest::itMovesWithItsWindow_data() {
    QTest::addColumn<bool>("inPopup");
    QTest::addColumn<bool>("movePopup");
    QTest::addColumn<bool>("follows");
    QTest::newRow("its main window moved") << false << false << true;
    QTest::newRow("its popup moved") << true << true << true;
    QTest::newRow("the main window moved, not its popup") << true << false << false;
}

// A window moved by its title bar (a move of the window, as the window system reports it) takes the
// sign along, beside its control; a move of another window leaves it where it is.
void ActionSignTest::itMovesWithItsWindow() {
    QFETCH(bool, inPopup);
    QFETCH(bool, movePopup);
    QFETCH(bool, follows);
    window_->move(200, 150);
    QWidget popup(window_, Qt::Window);
    auto* popupButton = new QPushButton("Write To Buffer", &popup);
    popup.resize(300, 120);
    popup.move(700, 300);
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QWidget* anchor = inPopup ? static_cast<QWidget*>(popupButton) : button_;
    QWidget* moved = movePopup ? &popup : window_;

    ShowActionSign(anchor, "Waveform Written To Buffer.");
    QCoreApplication::processEvents();
    QList<QWidget*> signs = SignWindows();
    QCOMPARE(signs.size(), 1);
    const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
    QCOMPARE(signs.first()->pos(), below);

    const QPoint by(240, 130);
    moved->move(moved->pos() + by);
    QCoreApplication::processEvents();
    QCOMPARE(moved->pos(), (movePopup ? QPoint(700, 300) : QPoint(200, 150)) + by);
    QCOMPARE(ShownActionSign(), QString("Waveform Written To Buffer."));
    signs = SignWindows();
    QCOMPARE(signs.size(), 1);
    QCOMPARE(signs.first()->pos(), follows ? below + by : below);
    QCOMPARE(signs.first()->pos(), anchor->mapToGlobal(QPoint(0, anchor->height())));
}

void ActionSignTest::aNewSignReplacesTheLastOne() {
    ShowActionSign(button_, "Compare Complete, 1 Row Differs (Red).");
    ShowActionSign(edit_, "Status Refreshed From The Chip.");
    QCoreApplication::processEvents();
    QCOMPARE(ShownActionSign(), QString("Status Refreshed From The Chip."));
    QTRY_COMPARE_WITH_TIMEOUT(SignWindows().size(), 1, ScaledTimeout(5000));
}

QTEST_MAIN(ActionSignTest)
#include "tst_action_sign.moc"
