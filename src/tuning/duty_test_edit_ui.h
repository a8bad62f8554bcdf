#pragma once

#include "tuning/duty_test_mode.h"

#include <initializer_list>
#include <optional>

class QLineEdit;

// Keeps a test-duty edit on the duty the motor took last, as owner records it: every duty but one the
// edit sent itself (it shows that one as typed) or one of an ignored sender. While the user is typing into
// the edit (it has the focus and a text not sent), the typed text stays; a duty recorded meanwhile shows
// once the focus leaves the edit, unless Enter sent the typed one first.
void FollowTestDuty(QLineEdit* edit, TestDutyOwner& owner, TestDutySender self,
                    std::initializer_list<TestDutySender> ignored = {});

// Enter in a test-duty edit (the Motion Control page's, the monitor's duty A): the duty the typed text
// asks the motor for, or none when the text is ignored or refused. A refusal sends nothing, so the edit
// goes back to the duty the motor keeps as owner records it (empty while none was ever sent) and a box
// says why; a '.' alone throws the conversion error, answered at the handler's edge as any text that is
// no number. Both edits answer alike, so that they show the same after any refusal.
std::optional<double> TakeTypedTestDuty(QLineEdit* edit, const TestDutyOwner& owner);
