#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The share of a long sweep's rows that one run of its test program takes: tests/CMakeLists.txt gives
// each slice an entry of its own, with KESTRUM_TEST_SLICE set to "s/n" (slice s of n, from 1), so that
// every entry stays well inside Qt Test's watchdog under the sanitizers on a loaded machine. Without the
// variable the program takes the whole sweep.
struct TestSlice {
    int share = 0; // from 0
    int shares = 1;
};

// The slice KESTRUM_TEST_SLICE names; a value that names none ends the program, where running the whole
// sweep or none of it would pass unseen.
inline TestSlice TestSliceOfRun() {
    const QByteArray value = qgetenv("KESTRUM_TEST_SLICE");
    if (value.isEmpty())
        return {};
    const QList<QByteArray> parts = value.split('/');
    bool slice = false;
    bool slices = false;
    const int s = parts.size() == 2 ? parts[0].toInt(&slice) : 0;
    const int n = parts.size() == 2 ? parts[1].toInt(&slices) : 0;
    if (!slice || !slices || n < 1 || s < 1 || s > n)
        qFatal("KESTRUM_TEST_SLICE is \"%s\", not a slice s/n with 1 <= s <= n", value.constData());
    return {s - 1, n};
}
