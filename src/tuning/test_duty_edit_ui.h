#pragma once

#include "tuning/test_modes.h"

#include <initializer_list>

class QLineEdit;

// Keeps a test-duty edit on the duty the motor took last: it shows each duty owner records, but one that
// it sent itself (its text is that duty as typed) and those of the senders it ignores. While the user is
// typing into it (it has the focus and a text not sent), it keeps the typed text; a duty recorded
// meanwhile shows once the focus leaves it, unless Enter sent the typed one first.
void FollowTestDuty(QLineEdit* edit, TestDutyOwner& owner, TestDutySender self,
                    std::initializer_list<TestDutySender> ignored = {});
