#pragma once

#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QObject;

// The desktop of the real-session tests: an X server of its own (Xvfb) with a window manager (openbox) per
// test program, the test object run under it, helper programs (xdotool) run against it, and windows of
// another program put on it.

// The X server and the window manager, started before the application object (which connects to
// them) and stopped after it; why the desktop did not start, when one of the tools is not installed or
// was refused. Outside CI the test then skips itself with that reason; with CI set it fails with it.
bool StartDesktop();
void StopDesktop();
// Before the desktop starts (in a test program's own main, before RunUnderDesktop): the size of its
// screen in pixels, 1600 x 1000 unless set.
void SetDesktopScreenSize(const QSize& size);
QString DesktopMissing();

// Runs a helper program (xdotool, ...); its standard output, or nothing when it failed or took too long.
std::optional<QString> RunHelperProgram(const QString& program, const QStringList& arguments);

// Runs a test object under the desktop: REAL_SESSION_MAIN(TestClass) in place of QTEST_MAIN.
int RunUnderDesktop(int argc, char** argv, QObject* (*make)());
#define REAL_SESSION_MAIN(TestObject)                                                                        \
    int main(int argc, char** argv) {                                                                        \
        return RunUnderDesktop(argc, argv, [] { return static_cast<QObject*>(new TestObject); });            \
    }

// A window of another X client over a place of the screen, filled with one colour, put on screen and on
// top by the window manager as another program's window opened over the program; gone with the object.
class ForeignWindow {
public:
    // rect: where its client area is to lie on the screen.
    ForeignWindow(const QRect& rect, QRgb colour);
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    // Why it is not on screen where it was asked to lie, on top; empty when it is.
    const QString& Failed() const { return failed_; }

private:
    uint32_t id_ = 0;
    QString failed_;
};
