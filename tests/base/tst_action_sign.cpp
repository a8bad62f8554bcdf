#include "base/action_sign_ui.h"
#include "emulated_session.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

// The sign of an action without a box stays until the user's next key, click or wheel turn, or for a
// few seconds; what the program itself does after the action (the focus parked, a window activated, a
// popup shown and hidden, a key released) leaves it standing. It is a part of its window: it lies
// inside it below its control, follows the control when the window is resized or laid out anew, and
// goes with the window.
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
    void itFollowsItsControl_data();
    void itFollowsItsControl();
    void itStaysInsideItsWindow_data();
    void itStaysInsideItsWindow();
    void itStaysOverPartsAddedLater();
    void itsPlaceIsPaintedAnewWhenItGoesFromAFrozenWindow();
    void itGoesWithItsControl();
    void aNewSignReplacesTheLastOne();

private:
    QWidget* window_ = nullptr;
    QPushButton* button_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

namespace {
QList<QWidget*> Signs() {
    QList<QWidget*> signs;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == "action_sign" && widget->isVisible())
            signs << widget;
    return signs;
}

QWidget* TheSign() {
    const QList<QWidget*> signs = Signs();
    return signs.size() == 1 ? signs.first() : nullptr;
}

// Where the sign belongs: right below its control, in its window's coordinates.
QPoint Below(QWidget* anchor) {
    return anchor->mapTo(anchor->window(), QPoint(0, anchor->height()));
}

// What the screen shows of a window (its backing store), not a fresh rendering of its widgets.
QImage OnScreen(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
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
    // A part of its window, below its control, in the tool tip's look; the focus stays where it was.
    QWidget* sign = TheSign();
    QVERIFY(sign);
    QVERIFY(!sign->isWindow());
    QCOMPARE(sign->parentWidget(), window_);
    QCOMPARE(sign->pos(), Below(button_));
    QCOMPARE(sign->palette().color(sign->backgroundRole()), QToolTip::palette().color(QPalette::ToolTipBase));
    QCOMPARE(sign->font(), QToolTip::font());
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
    QTest::newRow("a click on the sign, which the control under it takes") << 3;
}

void ActionSignTest::theUsersNextActionTakesItDown() {
    QFETCH(int, action);
    ShowActionSign(button_, "Page Sent To Buffer.");
    QCoreApplication::processEvents();
    QCOMPARE(ShownActionSign(), QString("Page Sent To Buffer."));
    QWidget* sign = TheSign();
    QVERIFY(sign);
    if (action == 0) {
        QTest::keyClick(edit_, Qt::Key_A);
    } else if (action == 1) {
        QTest::mouseClick(edit_, Qt::LeftButton);
    } else if (action == 2) {
        QTest::mouseClick(window_, Qt::LeftButton, {}, QPoint(1, 1));
    } else {
        // The sign lies over the edit below the button: the click, delivered as the window system
        // delivers it, goes through the sign to the edit.
        const QPoint onSign = sign->geometry().center();
        QCOMPARE(window_->childAt(onSign), edit_);
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, onSign);
        QCOMPARE(QApplication::focusWidget(), edit_);
    }
    QCOMPARE(ShownActionSign(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(Signs().size(), 0, ScaledTimeout(5000));
}

void ActionSignTest::itGoesByItselfAndWithItsWindow() {
    ShowActionSign(button_, "Curve Fitting Complete: 4 Points Filled.");
    QTRY_VERIFY_WITH_TIMEOUT(ShownActionSign().isEmpty(), ScaledTimeout(20000));
    ShowActionSign(button_, "Curve Fitting Complete: 4 Points Filled.");
    QCoreApplication::processEvents();
    window_->hide();
    QCOMPARE(ShownActionSign(), QString());
    // The window shown again comes without it.
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QCOMPARE(ShownActionSign(), QString());
    QCOMPARE(Signs().size(), 0);
    // No sign beside a control that is not on screen.
    window_->hide();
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

// A part of the window the control is in (the main window or a popup), the sign goes where that window
// goes, beside its control; a move of another window leaves it where it is.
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
    QWidget* sign = TheSign();
    QVERIFY(sign);
    QCOMPARE(sign->window(), anchor->window());
    const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
    QCOMPARE(sign->mapToGlobal(QPoint(0, 0)), below);

    const QPoint by(240, 130);
    moved->move(moved->pos() + by);
    QCoreApplication::processEvents();
    QCOMPARE(moved->pos(), (movePopup ? QPoint(700, 300) : QPoint(200, 150)) + by);
    QCOMPARE(ShownActionSign(), QString("Waveform Written To Buffer."));
    QCOMPARE(TheSign(), sign);
    QCOMPARE(sign->mapToGlobal(QPoint(0, 0)), follows ? below + by : below);
    QCOMPARE(sign->mapToGlobal(QPoint(0, 0)), anchor->mapToGlobal(QPoint(0, anchor->height())));
}

void ActionSignTest::itFollowsItsControl_data() {
    // How the window's frame moves: its left, top, right and bottom edges, or none (its page laid out
    // anew: a banner shown beside the control).
    QTest::addColumn<QMargins>("edges");
    QTest::newRow("widened and heightened from the bottom-right corner") << QMargins(0, 0, 90, 70);
    QTest::newRow("widened and heightened from the top-left corner") << QMargins(90, 70, 0, 0);
    QTest::newRow("narrowed and lowered from the top-right corner") << QMargins(0, -40, -60, 0);
    QTest::newRow("narrowed from the left edge") << QMargins(-60, 0, 0, 0);
    QTest::newRow("widened and heightened from the bottom-left corner") << QMargins(50, 0, 0, 80);
    QTest::newRow("its page laid out anew") << QMargins();
}

// The control stands in the middle of the window's bottom row, where every resize moves it within the
// window; a banner shown beside it moves it along the row: the sign stays right below it.
void ActionSignTest::itFollowsItsControl() {
    QFETCH(QMargins, edges);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* chart = new QWidget(&window);
    chart->setMinimumSize(200, 150);
    column->addWidget(chart, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* banner = new QLabel("Chip Changed", &window);
    banner->setMinimumWidth(80);
    banner->hide();
    row->addWidget(banner);
    auto* anchor = new QPushButton("Wr Param To Buffer", &window);
    row->addWidget(anchor);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(new QLineEdit(&window));
    window.setGeometry(300, 200, 420, 330);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ShowActionSign(anchor, "Speed Curve Written To Buffer.");
    QCoreApplication::processEvents();
    QWidget* sign = TheSign();
    QVERIFY(sign);
    const QPoint was = Below(anchor);
    QCOMPARE(sign->pos(), was);

    if (edges.isNull())
        banner->show();
    else
        window.setGeometry(window.geometry().marginsAdded(edges));
    QTRY_VERIFY_WITH_TIMEOUT(Below(anchor) != was, ScaledTimeout(5000));
    QCoreApplication::processEvents();
    QCOMPARE(ShownActionSign(), QString("Speed Curve Written To Buffer."));
    QCOMPARE(TheSign(), sign);
    QCOMPARE(sign->pos(), Below(anchor));
    QVERIFY(window.rect().contains(sign->geometry()));
}

void ActionSignTest::itStaysInsideItsWindow_data() {
    QTest::addColumn<QRect>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("where");
    const QString shortText = "Page Sent To Buffer.";
    QTest::newRow("room below") << QRect(20, 40, 80, 24) << shortText << "below";
    QTest::newRow("at the bottom edge") << QRect(20, 170, 80, 24) << shortText << "above";
    QTest::newRow("at the right edge") << QRect(240, 40, 60, 24) << shortText << "right";
    QTest::newRow("in the bottom-right corner") << QRect(240, 170, 60, 24) << shortText << "above right";
    QTest::newRow("wider than the window")
        << QRect(20, 40, 80, 24)
        << "Write All Rows: 1 Written, 1 Skipped (Format Invalid), 2 Refused (Too Wide)."
        << "wrapped";
}

// A window of 300 x 200: the sign lies inside it, above its control where the room ends below and
// pushed left where it ends on the right; a text wider than the window is wrapped.
void ActionSignTest::itStaysInsideItsWindow() {
    QFETCH(QRect, control);
    QFETCH(QString, text);
    QFETCH(QString, where);
    QWidget window;
    window.setFixedSize(300, 200);
    auto* anchor = new QPushButton("WR All", &window);
    anchor->setGeometry(control);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ShowActionSign(anchor, text);
    QCoreApplication::processEvents();
    QCOMPARE(ShownActionSign(), text);
    QWidget* sign = TheSign();
    QVERIFY(sign);
    const QRect place = sign->geometry();
    QVERIFY2(window.rect().contains(place), qPrintable(QString("the sign lies at (%1, %2) %3 x %4")
                                                           .arg(place.x())
                                                           .arg(place.y())
                                                           .arg(place.width())
                                                           .arg(place.height())));
    const int lineHeight = QFontMetrics(sign->font()).height();
    if (where.contains("above"))
        QCOMPARE(place.bottom(), control.top() - 1);
    else
        QCOMPARE(place.top(), control.bottom() + 1);
    if (where.contains("right"))
        QCOMPARE(place.right(), window.rect().right());
    else if (where != "wrapped")
        QCOMPARE(place.left(), control.left());
    if (where == "wrapped") {
        QCOMPARE(place.width(), window.width());
        QVERIFY(place.height() > 2 * lineHeight);
    } else {
        QVERIFY(place.height() < 2 * lineHeight);
    }
}

// What the window shows after the sign came lies under it.
void ActionSignTest::itStaysOverPartsAddedLater() {
    ShowActionSign(button_, "Status Refreshed From The Chip.");
    QCoreApplication::processEvents();
    QWidget* sign = TheSign();
    QVERIFY(sign);
    auto* later = new QWidget(window_);
    later->setAutoFillBackground(true);
    QPalette red = later->palette();
    red.setColor(QPalette::Window, Qt::red);
    later->setPalette(red);
    later->setGeometry(sign->geometry().adjusted(-5, -5, 5, 5));
    later->show();
    QCoreApplication::processEvents();
    const QImage picture = window_->grab().toImage();
    const QPoint inside = sign->pos() + QPoint(1, 1);
    QCOMPARE(picture.pixelColor(inside), QToolTip::palette().color(QPalette::ToolTipBase));
}

// A window whose updates are held back (its page laid out anew) when the sign goes shows the place it
// covered painted anew once its updates come back, not the sign's picture.
void ActionSignTest::itsPlaceIsPaintedAnewWhenItGoesFromAFrozenWindow() {
    ShowActionSign(button_, "Setting File Loaded: pages.Set");
    QCoreApplication::processEvents();
    QWidget* sign = TheSign();
    QVERIFY(sign);
    const QPoint inside = sign->pos() + QPoint(1, 1);
    const QColor tip = QToolTip::palette().color(QPalette::ToolTipBase);
    QTRY_COMPARE_WITH_TIMEOUT(OnScreen(window_).pixelColor(inside), tip, ScaledTimeout(5000));

    window_->setUpdatesEnabled(false);
    QTest::keyClick(edit_, Qt::Key_A);
    QCOMPARE(ShownActionSign(), QString());
    QCoreApplication::processEvents();
    window_->setUpdatesEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(OnScreen(window_).pixelColor(inside) != tip, ScaledTimeout(5000));
    QCOMPARE(OnScreen(window_).pixelColor(inside), window_->grab().toImage().pixelColor(inside));
}

// The control deleted (its page rebuilt), the sign has nothing to stand beside and goes.
void ActionSignTest::itGoesWithItsControl() {
    ShowActionSign(button_, "Compare Complete, 1 Row Differs (Red).");
    QCoreApplication::processEvents();
    QVERIFY(TheSign());
    delete button_;
    button_ = nullptr;
    QCOMPARE(ShownActionSign(), QString());
    window_->resize(window_->size() + QSize(40, 40));
    QCoreApplication::processEvents();
    QTRY_COMPARE_WITH_TIMEOUT(Signs().size(), 0, ScaledTimeout(5000));
}

void ActionSignTest::aNewSignReplacesTheLastOne() {
    ShowActionSign(button_, "Compare Complete, 1 Row Differs (Red).");
    ShowActionSign(edit_, "Status Refreshed From The Chip.");
    QCoreApplication::processEvents();
    QCOMPARE(ShownActionSign(), QString("Status Refreshed From The Chip."));
    QTRY_COMPARE_WITH_TIMEOUT(Signs().size(), 1, ScaledTimeout(5000));
    // The edit lies at the window's bottom: the sign stands right above it.
    QCOMPARE(TheSign()->geometry().bottom(), edit_->mapTo(window_, QPoint(0, 0)).y() - 1);
}

QTEST_MAIN(ActionSignTest)
#include "tst_action_sign.moc"
