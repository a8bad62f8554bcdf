/*
 * Ties a line edit to the duty recorded in a TestDutyOwner, in both directions. A follower object
 * attached to the edit listens to the owner's changed signal and shows a new duty at once, or
 * holds it back while the user is typing until the focus leaves. The Enter path is separate: it
 * parses the text and returns a duty without sending it, and the follower learns of a send when
 * the owner reports the edit's own sender.
 */
#include "tuning/duty_test_edit_ui.h"

#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/text_utils.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

#include <vector>

namespace {
class TestDutyEditFollower : public QObject {
public:
    // The edit is the parent, so Qt deletes the follower along with it.
    TestDutyEditFollower(QLineEdit* edit, TestDutyOwner& owner, TestDutySender self,
                         std::initializer_list<TestDutySender> ignored)
        : QObject(edit), edit_(edit), owner_(&owner), self_(self), ignored_(ignored) {
        edit->installEventFilter(this);
        connect(&owner, &TestDutyOwner::changed, this,
                [this](double duty, TestDutySender sender) { Follow(duty, sender); });
        // A duty recorded before this point raises no further signal, so it is fetched once.
        if (const std::optional<double> duty = owner.Value())
            edit->setText(TestDutyText(*duty));
    }

protected:
    // The duty is read from the owner at this moment, so if 30 and then 40 arrive during typing,
    // leaving shows 40.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A menu popping up over the edit is no leaving.
        if (event->type() == QEvent::FocusOut && pending_ &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            if (const std::optional<double> duty = owner_ ? owner_->Value() : std::nullopt)
                Show(*duty);
        return QObject::eventFilter(watched, event);
    }

private:
    void Follow(double duty, TestDutySender sender) {
        if (sender == self_) {
            // The motor took the typed text: nothing of it is left unsent.
            edit_->setModified(false);
            // Without this, leaving the edit would rewrite a sent "30.0" as "30".
            pending_ = false;
            return;
        }
        for (const TestDutySender ignored : ignored_)
            if (sender == ignored)
                return;
        if (edit_->hasFocus() && edit_->isModified()) {
            pending_ = true;
            return;
        }
        Show(duty);
    }

    // setText leaves the edit unmodified: what it shows is sent.
    void Show(double duty) {
        pending_ = false;
        edit_->setText(TestDutyText(duty));
    }

    QLineEdit* edit_;
    // Becomes null when the owner is destroyed first, which eventFilter checks.
    QPointer<TestDutyOwner> owner_;
    TestDutySender self_;
    std::vector<TestDutySender> ignored_;
    bool pending_ = false;
};
} // namespace

void FollowTestDuty(QLineEdit* edit, TestDutyOwner& owner, TestDutySender self,
                    std::initializer_list<TestDutySender> ignored) {
    if (edit)
        new TestDutyEditFollower(edit, owner, self, ignored);
}

std::optional<double> TakeTypedTestDuty(QLineEdit* edit, const TestDutyOwner& owner) {
    // Held apart from the edit, so the conversion error still carries the typed text after the
    // edit is reset.
    const QString text = edit->text();
    const TestDutyEntry entry = ParseTestDutyEntry(text);
    const auto showTheMotorsDuty = [&] {
        const std::optional<double> kept = owner.Value();
        edit->setText(kept ? TestDutyText(*kept) : QString());
    };
    switch (entry.kind) {
    case TestDutyEntry::Ignore:
        return std::nullopt;
    case TestDutyEntry::NoNumber:
        showTheMotorsDuty();
        throw ConversionError(text, NumberKind::Real);
    case TestDutyEntry::OutOfRange:
    case TestDutyEntry::TooManyDots:
        showTheMotorsDuty();
        ShowError(MessageTexts().stop,
                  entry.kind == TestDutyEntry::TooManyDots
                      ? MessageText("edit_test_mode_duty_ng_00", "Only Accept 1 Dot.")
                      : MessageText("edit_test_mode_duty_ng_01", "Input Format Is Invalid!(0.0~100.0)"));
        return std::nullopt;
    case TestDutyEntry::Send:
        break;
    }
    return entry.duty;
}
