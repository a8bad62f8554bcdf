#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The share of a long sweep's rows that one run of its test program takes: tests/CMakeLists.txt gives
// each slice an entry of its own, with KESTRUM_TEST_SLICE set to "s/n" (slice s of n, from 1), so that
// every entry stays well inside CTest's limit under the sanitizers on a loaded machine and the slices run
// side by side. Without the variable the program takes the whole sweep.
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

// A program whose rows lie in several data functions deals them out to its slices in turn, counted in the
// order Qt Test calls those functions: each row gets the next number as its "sliceRow" column, and its test
// function skips it at once when another slice runs it.
inline int NextSliceRow() {
    static int next = 0;
    return next++;
}
#define SKIP_ROW_OF_ANOTHER_SLICE()                                                                          \
    do {                                                                                                     \
        QFETCH(int, sliceRow);                                                                               \
        const TestSlice ofRun = TestSliceOfRun();                                                            \
        if (sliceRow % ofRun.shares != ofRun.share)                                                          \
            QSKIP("a row of another slice");                                                                 \
    } while (false)
// A test function without rows, in a program whose rows are dealt out, runs in the first slice alone.
#define SKIP_OUTSIDE_THE_FIRST_SLICE()                                                                       \
    do {                                                                                                     \
        if (TestSliceOfRun().share != 0)                                                                     \
            QSKIP("run by the first slice");                                                                 \
    } while (false)
