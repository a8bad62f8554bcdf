#include "base/key_guard_ui.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

// A key's release, and the presses a held key repeats, reach only the widget that took its press: the
// key that closes a box on its press does not act on the control the focus goes back to. What the keys
// do where they were pressed stays as it was.
class KeyGuardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void releaseWhosePressWentElsewhereIsNotDelivered();
    void releaseWithNoPressSeenIsNotDelivered();
    void repeatedPressAfterTheBoxClosedIsNotDelivered();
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

// A key event as the window system delivers it, with the repeat flag that QTest's own keys never carry.
void SendSpontaneous(QWidget* widget, QEvent::Type type, Qt::Key key, bool autoRepeat) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget, &event);
}
} // namespace

void KeyGuardTest::initTestCase() {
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
}

void KeyGuardTest::cleanup() {
    window_.reset();
}

void KeyGuardTest::releaseWhosePressWentElsewhereIsNotDelivered() {
    auto* recorder = new KeyRecorder(edit_);
    auto* parent = new KeyRecorder(window_.get());
    QTest::keyPress(button_, Qt::Key_Return);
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

// A held key repeats its press at the window's focus: once the box it closed has gone, the repeats reach
// the edit behind it, which did not take the first press.
void KeyGuardTest::repeatedPressAfterTheBoxClosedIsNotDelivered() {
    auto* recorder = new KeyRecorder(edit_);
    SendSpontaneous(button_, QEvent::KeyPress, Qt::Key_Return, false);
    SendSpontaneous(edit_, QEvent::KeyRelease, Qt::Key_Return, true);
    SendSpontaneous(edit_, QEvent::KeyPress, Qt::Key_Return, true);
    SendSpontaneous(edit_, QEvent::KeyRelease, Qt::Key_Return, false);
    QCOMPARE(recorder->presses, 0);
    QCOMPARE(recorder->releases, 0);
    // A key held in the edit itself repeats there as it always did.
    SendSpontaneous(edit_, QEvent::KeyPress, Qt::Key_Return, false);
    SendSpontaneous(edit_, QEvent::KeyRelease, Qt::Key_Return, true);
    SendSpontaneous(edit_, QEvent::KeyPress, Qt::Key_Return, true);
    SendSpontaneous(edit_, QEvent::KeyRelease, Qt::Key_Return, false);
    QCOMPARE(recorder->presses, 2);
    QCOMPARE(recorder->releases, 2);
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
