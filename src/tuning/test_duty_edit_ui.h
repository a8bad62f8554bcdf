#pragma once

#include "tuning/test_modes.h"

#include <initializer_list>

class QLineEdit;

// Keeps a test-duty edit on the duty the motor took last, as owner records it: every duty but one the
// edit sent itself (it shows that one as typed) or one of an ignored sender. While the user is typing into
// the edit (it has the focus and a text not sent), the typed text stays; a duty recorded meanwhile shows
// once the focus leaves the edit, unless Enter sent the typed one first.
void FollowTestDuty(QLineEdit* edit, TestDutyOwner& owner, TestDutySender self,
                    std::initializer_list<TestDutySender> ignored = {});
