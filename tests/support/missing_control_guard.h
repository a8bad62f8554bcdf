#pragma once

#include <QStringList>

// Every widget test fails when a form looks a control up by a name that does not exist: the program
// only logs such a lookup, and the guard, linked into each widget test, turns the log line into a
// failure of the running test.
//
// While a recorder lives, those lines are recorded here instead, so that a test can check that a
// lookup reports itself.
class MissingControlRecorder {
public:
    MissingControlRecorder();
    ~MissingControlRecorder();
    MissingControlRecorder(const MissingControlRecorder&) = delete;
    MissingControlRecorder& operator=(const MissingControlRecorder&) = delete;

    QStringList lines;

private:
    MissingControlRecorder* previous_;
};
