#include "base/device_operation.h"
#include "base/device_operation_ui.h"
#include "base/key_guard_ui.h"
#include "base/message_pump.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QtTest/qtestspontaneevent.h>

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <utility>

// A key's release, and the presses a held key repeats, reach only the window that took its press: the
// key that closes a box on its press does not act on the control the focus goes back to, whether or not
// the platform flags the repeats. What the keys do where they were pressed stays as it was: a held key
// walks within its window as in any Qt program.
class KeyGuardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void releaseWhosePressWentElsewhereIsNotDelivered();
    void releaseWithNoPressSeenIsNotDelivered();
    void secondReleaseIsNotDelivered_data();
    void secondReleaseIsNotDelivered();
    void pressTheOperationLockDroppedIsNotTaken();
    void repeatedPressAfterTheBoxClosedIsNotDelivered_data();
    void repeatedPressAfterTheBoxClosedIsNotDelivered();
    void repeatWhoseReleaseQtDroppedIsNotDelivered();
    void heldKeyWalksAsQtWalks_data();
    void heldKeyWalksAsQtWalks();
    void releaseAfterTheSameWidgetsPressArrives();
    void ignoredReleasePassesOnToTheParents();
    void keysTheProgramSendsItselfPass();
    void spaceStillClicksAButton();
    void returnStillClosesABoxOnItsPress();
    void tabStillMovesTheFocus();
    void altLetterStillClicksItsButton();
    void menuAndComboPopupStillTakeTheirKeys();

private:
    std::unique_ptr<QWidget> window_;
    QLineEdit* edit_ = nullptr;
    QPushButton* button_ = nullptr;
    std::unique_ptr<QDialog> box_;
    QPushButton* boxButton_ = nullptr;
};

namespace {
// Counts the key events that reach a widget, as a handler on it would see them.
class KeyRecorder : public QObject {
public:
    explicit KeyRecorder(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int presses = 0;
    int releases = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        else if (event->type() == QEvent::KeyRelease)
            ++releases;
        return false;
    }
};

// A key event as the window system delivers it, with the repeat flag that QTest's own keys never carry
// and the window system's time (X stamps a repeat's release and press with one time).
void SendSpontaneous(QWidget* widget, QEvent::Type type, Qt::Key key, bool autoRepeat, ulong time = 0) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    event.setTimestamp(time);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget, &event);
}

// A key event from X, with its key code as Qt hands it on.
void SendFromX(QWidget* widget, QEvent::Type type, Qt::Key key, quint32 keycode, ulong time) {
    QKeyEvent event(type, key, Qt::NoModifier, keycode, 0, 0, QString(), false);
    event.setTimestamp(time);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget, &event);
}

// An X key release as the X server sends it, seen by the application's native filters; Qt hands it on to
// no widget (a box blocked its window).
void XReleaseQtDropped(quint8 keycode, quint32 time) {
    xcb_key_release_event_t event{};
    event.response_type = XCB_KEY_RELEASE;
    event.detail = keycode;
    event.time = time;
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event, &result);
}

// How a platform delivers a held key's repeats: X as a release and a press with one time, flagged by Qt
// when the press was already queued as it handled the release and unflagged when not; elsewhere as
// flagged presses alone.
enum class Repeats { XFlagged, XUnflagged, PressesOnly };

// A key held down until it has repeated `repeats` times, then let go. Each event goes where the window
// system sends it: by default to the widget that has the focus when it comes.
void HoldKey(
    Qt::Key key, int repeats, Repeats how, ulong start = 1000,
    const std::function<QWidget*()>& at = [] { return QApplication::focusWidget(); }) {
    SendSpontaneous(at(), QEvent::KeyPress, key, false, start);
    for (int n = 1; n <= repeats; ++n) {
        const ulong time = start + 500 + 33 * ulong(n);
        if (how != Repeats::PressesOnly)
            SendSpontaneous(at(), QEvent::KeyRelease, key, how == Repeats::XFlagged, time);
        SendSpontaneous(at(), QEvent::KeyPress, key, how != Repeats::XUnflagged, time);
    }
    SendSpontaneous(at(), QEvent::KeyRelease, key, false, start + 500 + 33 * ulong(repeats) + 20);
}

// Widgets added to a shown window, shown and laid out at once.
void ShowAdded(QWidget* window, const QList<QWidget*>& added) {
    for (QWidget* widget : added)
        widget->show();
    window->layout()->activate();
}
} // namespace

Q_DECLARE_METATYPE(Repeats)

void KeyGuardTest::initTestCase() {
    // In the program's order: the operation lock's filter goes in first, so the guard sees a key before
    // the lock drops it.
    ConnectDeviceOperationLock();
    KeepKeysWithTheirPress();
}

void KeyGuardTest::init() {
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    edit_ = new QLineEdit(window_.get());
    button_ = new QPushButton("&Go", window_.get());
    layout->addWidget(edit_);
    layout->addWidget(button_);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // A box of its own over the window, not yet shown.
    box_ = std::make_unique<QDialog>(window_.get());
    boxButton_ = new QPushButton("OK", box_.get());
    boxButton_->setDefault(true);
    QObject::connect(boxButton_, &QPushButton::clicked, box_.get(), &QDialog::accept);
}

void KeyGuardTest::cleanup() {
    box_.reset();
    window_.reset();
}

void KeyGuardTest::releaseWhosePressWentElsewhereIsNotDelivered() {
    auto* recorder = new KeyRecorder(edit_);
    auto* parent = new KeyRecorder(window_.get());
    box_->show();
    QTest::keyPress(boxButton_, Qt::Key_Return);
    QTest::keyRelease(edit_, Qt::Key_Return);
    QCOMPARE(recorder->releases, 0);
    // Taken where it was stopped: it does not pass on to the edit's parents either.
    QCOMPARE(parent->releases, 0);
}

void KeyGuardTest::releaseWithNoPressSeenIsNotDelivered() {
    auto* recorder = new KeyRecorder(edit_);
    QTest::keyRelease(edit_, Qt::Key_F7);
    QCOMPARE(recorder->releases, 0);
}

// Once a key came up, the record of its press is gone: a release that follows, whose press went to another
// program, does not reach the widget that took the press before.
void KeyGuardTest::secondReleaseIsNotDelivered_data() {
    QTest::addColumn<ulong>("time"); // of the second release
    QTest::newRow("later") << 900ul;
    // Built where the first was and alike in all (a made-up key's time stays): another event all the same.
    QTest::newRow("with the first release's time") << 180ul;
}

void KeyGuardTest::secondReleaseIsNotDelivered() {
    QFETCH(ulong, time);
    auto* recorder = new KeyRecorder(edit_);
    SendSpontaneous(edit_, QEvent::KeyPress, Qt::Key_Return, false, 100);
    SendSpontaneous(edit_, QEvent::KeyRelease, Qt::Key_Return, false, 180);
    QCOMPARE(recorder->releases, 1);
    SendSpontaneous(edit_, QEvent::KeyRelease, Qt::Key_Return, false, time);
    QCOMPARE(recorder->releases, 1);
}

// A press the operation lock drops, pumped inside an operation that keeps the controls, never reached the
// edit; its release after the operation (a control that acts on releases would act) does not either.
void KeyGuardTest::pressTheOperationLockDroppedIsNotTaken() {
    auto* recorder = new KeyRecorder(edit_);
    edit_->setFocus();
    {
        const DeviceOperation sending(LinkChange::EndsOperation, OperationControls::Kept);
        QMetaObject::invokeMethod(
            edit_, [this] { SendSpontaneous(edit_, QEvent::KeyPress, Qt::Key_Return, false, 100); },
            Qt::QueuedConnection);
        ProcessMessages();
    }
    QCOMPARE(recorder->presses, 0);
    SendSpontaneous(edit_, QEvent::KeyRelease, Qt::Key_Return, false, 300);
    QCOMPARE(recorder->releases, 0);
    // Outside the operation the same key reaches the edit as typed.
    SendSpontaneous(edit_, QEvent::KeyPress, Qt::Key_Return, false, 400);
    SendSpontaneous(edit_, QEvent::KeyRelease, Qt::Key_Return, false, 480);
    QCOMPARE(recorder->presses, 1);
    QCOMPARE(recorder->releases, 1);
}

void KeyGuardTest::repeatedPressAfterTheBoxClosedIsNotDelivered_data() {
    QTest::addColumn<Repeats>("how");
    QTest::newRow("X, flagged") << Repeats::XFlagged;
    QTest::newRow("X, unflagged") << Repeats::XUnflagged;
    QTest::newRow("presses only") << Repeats::PressesOnly;
}

// A held key repeats its press at the window's focus: once the box it closed on its press has gone, the
// repeats reach the edit behind it, in a window that did not take the first press.
void KeyGuardTest::repeatedPressAfterTheBoxClosedIsNotDelivered() {
    QFETCH(Repeats, how);
    auto* recorder = new KeyRecorder(edit_);
    auto* parent = new KeyRecorder(window_.get());
    edit_->setFocus();
    box_->open();
    QVERIFY(QTest::qWaitForWindowActive(box_.get()));
    boxButton_->setFocus();
    // The first press at the box's button, which closes the box; the rest at the edit behind it.
    bool first = true;
    HoldKey(Qt::Key_Return, 5, how, 1000, [&]() -> QWidget* {
        return std::exchange(first, false) ? static_cast<QWidget*>(boxButton_) : edit_;
    });
    QVERIFY(!box_->isVisible());
    QCOMPARE(box_->result(), int(QDialog::Accepted));
    QCOMPARE(recorder->presses, 0);
    QCOMPARE(recorder->releases, 0);
    QCOMPARE(parent->presses, 0);
    QCOMPARE(parent->releases, 0);
    // A key held in the edit itself repeats there as it always did.
    QTRY_VERIFY(edit_->hasFocus());
    HoldKey(Qt::Key_Return, 1, how, 5000);
    QCOMPARE(recorder->presses, 2);
    QCOMPARE(recorder->releases, how == Repeats::PressesOnly ? 1 : 2);
    // The box shown again is a window come anew: the key held before it went does not reach it.
    box_->open();
    QVERIFY(QTest::qWaitForWindowActive(box_.get()));
    auto* boxRecorder = new KeyRecorder(boxButton_);
    SendSpontaneous(boxButton_, QEvent::KeyPress, Qt::Key_Space, false, 9000);
    box_->hide();
    box_->open();
    QVERIFY(QTest::qWaitForWindowActive(box_.get()));
    SendSpontaneous(boxButton_, QEvent::KeyRelease, Qt::Key_Space, how == Repeats::XFlagged, 9600);
    SendSpontaneous(boxButton_, QEvent::KeyPress, Qt::Key_Space, how != Repeats::XUnflagged, 9600);
    SendSpontaneous(boxButton_, QEvent::KeyRelease, Qt::Key_Space, false, 9700);
    QCOMPARE(boxRecorder->presses, 1);
    QCOMPARE(boxRecorder->releases, 0);
    QVERIFY(box_->isVisible());
}

// Qt drops a key event for a window a box blocks before any filter sees it: the release of a repeat can
// go so, and its press, unflagged, then reaches the edit behind the closed box. The server time the X
// server gave both tells the press for a repeat.
void KeyGuardTest::repeatWhoseReleaseQtDroppedIsNotDelivered() {
    constexpr quint8 kReturnCode = 36;
    auto* recorder = new KeyRecorder(edit_);
    edit_->setFocus();
    box_->open();
    QVERIFY(QTest::qWaitForWindowActive(box_.get()));
    boxButton_->setFocus();
    SendFromX(boxButton_, QEvent::KeyPress, Qt::Key_Return, kReturnCode, 4000);
    QVERIFY(!box_->isVisible());
    XReleaseQtDropped(kReturnCode, 4600);
    SendFromX(edit_, QEvent::KeyPress, Qt::Key_Return, kReturnCode, 4600);
    SendFromX(edit_, QEvent::KeyRelease, Qt::Key_Return, kReturnCode, 4700);
    QCOMPARE(recorder->presses, 0);
    QCOMPARE(recorder->releases, 0);
    // A new press of the key after it came up reaches the edit.
    SendFromX(edit_, QEvent::KeyPress, Qt::Key_Return, kReturnCode, 6000);
    QCOMPARE(recorder->presses, 1);
}

void KeyGuardTest::heldKeyWalksAsQtWalks_data() {
    QTest::addColumn<QString>("walk");
    QTest::addColumn<Repeats>("how");
    for (const char* walk : {"Tab over six edits", "Down in six radio buttons", "Down in a table's editor"}) {
        QTest::addRow("%s, X flagged", walk) << QString(walk) << Repeats::XFlagged;
        QTest::addRow("%s, X unflagged", walk) << QString(walk) << Repeats::XUnflagged;
        QTest::addRow("%s, presses only", walk) << QString(walk) << Repeats::PressesOnly;
    }
}

// A held key that moves the focus: each repeat reaches the widget the last press moved to, in the window
// that took the first press, and moves one step on, as Qt moves it.
void KeyGuardTest::heldKeyWalksAsQtWalks() {
    QFETCH(QString, walk);
    QFETCH(Repeats, how);
    auto* layout = window_->layout();
    std::function<int()> step;
    Qt::Key key = Qt::Key_Down;
    if (walk.startsWith("Tab")) {
        QList<QLineEdit*> edits;
        for (int n = 0; n < 6; ++n) {
            edits << new QLineEdit(window_.get());
            layout->addWidget(edits.last());
        }
        ShowAdded(window_.get(), {edits.begin(), edits.end()});
        key = Qt::Key_Tab;
        edits.first()->setFocus();
        step = [edits] { return int(edits.indexOf(qobject_cast<QLineEdit*>(QApplication::focusWidget()))); };
    } else if (walk.contains("radio")) {
        // The OTP page's From and To groups: auto-exclusive radios in one box.
        auto* group = new QGroupBox(window_.get());
        auto* column = new QVBoxLayout(group);
        QList<QRadioButton*> radios;
        for (int n = 0; n < 6; ++n) {
            radios << new QRadioButton(QString("Radio %1").arg(n), group);
            column->addWidget(radios.last());
        }
        layout->addWidget(group);
        ShowAdded(window_.get(), {group});
        radios.first()->setChecked(true);
        radios.first()->setFocus();
        step = [radios] {
            return int(radios.indexOf(qobject_cast<QRadioButton*>(QApplication::focusWidget())));
        };
    } else {
        // The editor follows the current cell: each step closes one editor and opens the next.
        auto* table = new QTableWidget(6, 1, window_.get());
        for (int row = 0; row < 6; ++row)
            table->setItem(row, 0, new QTableWidgetItem(QString::number(row)));
        table->setEditTriggers(QAbstractItemView::CurrentChanged);
        layout->addWidget(table);
        ShowAdded(window_.get(), {table});
        table->setFocus();
        table->setCurrentCell(0, 0);
        step = [table] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus->parentWidget() == table->viewport() ? table->currentRow() : -1;
        };
    }
    QTRY_COMPARE(step(), 0);
    // The first press moves one step and each of four repeats one more: the sixth is reached.
    HoldKey(key, 4, how);
    QCOMPARE(step(), 5);
}

void KeyGuardTest::releaseAfterTheSameWidgetsPressArrives() {
    auto* recorder = new KeyRecorder(edit_);
    QTest::keyPress(button_, Qt::Key_Return);
    QTest::keyPress(edit_, Qt::Key_Return); // a new press of the key: the edit takes it
    QTest::keyRelease(edit_, Qt::Key_Return);
    QCOMPARE(recorder->releases, 1);
    QTest::keyClick(edit_, Qt::Key_A);
    QCOMPARE(edit_->text(), QString("a"));
    QCOMPARE(recorder->releases, 2);
}

// A release the focus widget ignores goes on to its parents, as the press did.
void KeyGuardTest::ignoredReleasePassesOnToTheParents() {
    auto* parent = new KeyRecorder(window_.get());
    QTest::keyClick(button_, Qt::Key_F5);
    QCOMPARE(parent->presses, 1);
    QCOMPARE(parent->releases, 1);
}

void KeyGuardTest::keysTheProgramSendsItselfPass() {
    auto* recorder = new KeyRecorder(edit_);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit_, &release);
    QCOMPARE(recorder->releases, 1);
}

void KeyGuardTest::spaceStillClicksAButton() {
    QSignalSpy clicked(button_, &QPushButton::clicked);
    button_->setFocus();
    QTest::keyClick(button_, Qt::Key_Space);
    QCOMPARE(clicked.count(), 1);
}

// The box's default button takes Return on its press; the release that follows at the edit is taken.
void KeyGuardTest::returnStillClosesABoxOnItsPress() {
    QDialog box(window_.get());
    auto* ok = new QPushButton("OK", &box);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    box.open();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    ok->setFocus();
    auto* recorder = new KeyRecorder(edit_);
    QTest::keyPress(ok, Qt::Key_Return);
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QTest::keyRelease(edit_, Qt::Key_Return);
    QCOMPARE(recorder->releases, 0);
}

void KeyGuardTest::tabStillMovesTheFocus() {
    edit_->setFocus();
    QVERIFY(edit_->hasFocus());
    QTest::keyPress(edit_, Qt::Key_Tab);
    QVERIFY(button_->hasFocus());
    QTest::keyRelease(button_, Qt::Key_Tab);
    QTest::keyClick(button_, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(edit_->hasFocus());
}

void KeyGuardTest::altLetterStillClicksItsButton() {
    QSignalSpy clicked(button_, &QPushButton::clicked);
    edit_->setFocus();
    QTest::keyClick(edit_, Qt::Key_G, Qt::AltModifier);
    QTRY_COMPARE(clicked.count(), 1);
    QCOMPARE(edit_->text(), QString());
}

void KeyGuardTest::menuAndComboPopupStillTakeTheirKeys() {
    QMenu menu(window_.get());
    QAction* first = menu.addAction("First");
    QAction* second = menu.addAction("Second");
    QSignalSpy firstTriggered(first, &QAction::triggered);
    QSignalSpy secondTriggered(second, &QAction::triggered);
    menu.popup(window_->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QTest::keyClick(&menu, Qt::Key_Down);
    QTest::keyClick(&menu, Qt::Key_Down);
    QTest::keyClick(&menu, Qt::Key_Return);
    QTRY_COMPARE(secondTriggered.count(), 1);
    QCOMPARE(firstTriggered.count(), 0);

    auto* combo = new QComboBox(window_.get());
    combo->addItems({"zero", "one", "two"});
    window_->layout()->addWidget(combo);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_F4);
    QAbstractItemView* popup = combo->view();
    QTRY_VERIFY(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(combo->currentIndex(), 1);
}

QTEST_MAIN(KeyGuardTest)
#include "tst_key_guard.moc"
