#include "real_session_beside_gui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "emulated_session.h"
#include "real_session_gui.h"
#include "session_window_gui.h"
#include "test_home.h"
#include "tuning/real_monitor_form.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

TiStart* HiddenReferenceWindow() {
    TiStart* reference = Forms().iStart;
    reference->setAttribute(Qt::WA_DontShowOnScreen);
    reference->setWindowTitle("reference");
    reference->show();
    return reference;
}

QString StartBeside(RealSession& session, TiStart* reference) {
    const QString failed = session.Start();
    if (failed.isEmpty()) {
        reference->resize(session.WindowRect().size());
        QCoreApplication::processEvents();
    }
    return failed;
}

QString ReadIcInfoBeside(RealSession& session, TiStart* reference) {
    const std::optional<QPoint> at = ControlCentre(reference, "btn_read_ic_info");
    if (!at || !session.ClickAt(*at))
        return "btn_read_ic_info could not be clicked";
    if (!session.WaitLog("Total Read IC time(ms)=", 60000))
        return "no end of Read IC Info:\n" + session.LastLog(12).join('\n');
    if (!QTest::qWaitFor([&session] { return session.NoBoxShown(); }, ScaledTimeout(10000)))
        return "a box stays after Read IC Info:\n" + session.LastLog(12).join('\n');
    QTest::mouseClick(reference->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    if (!QTest::qWaitFor([reference] { return reference->SheetControl->isTabVisible(TiStart::kSheetSpeed); },
                         ScaledTimeout(30000)))
        return "the reference shows no Speed Curve page after its Read IC Info";
    reference->resize(session.WindowRect().size());
    QCoreApplication::processEvents();
    return {};
}

SessionBeside::SessionBeside(const SessionOpening& opening)
    : referenceSession_({.persona = opening.lite ? Persona::Lite : Persona::Full, .demoHome = true},
                        WindowStart::ByTest),
      session_(opening.lite ? "emulator-lite" : "emulator") {
    failed_ = Open(opening);
}

QString SessionBeside::Open(const SessionOpening& opening) {
    // The reference's start-up finds what the program's finds: its forms are made after the home is ready.
    for (const SessionOpening::IniKey& setting : opening.ini) {
        const QString where = setting.section + "/" + setting.key;
        if (!SetIniKeyIn(referenceSession_.Home().File("Zorvex.ini"), setting.section, setting.key,
                         setting.value))
            return where + " was not set in the reference's INI";
        if (!session_.SetIniKey(setting.section, setting.key, setting.value))
            return where + " was not set in the program's INI";
    }
    for (const SessionOpening::HomeFile& file : opening.files) {
        QFile written(referenceSession_.Home().File(file.name));
        if (!written.open(QIODevice::WriteOnly) || written.write(file.bytes) != file.bytes.size())
            return file.name + " was not written into the reference's home";
        if (!session_.WriteHomeFile(file.name, file.bytes))
            return file.name + " was not written into the program's home";
    }
    for (const SessionOpening::IniKey& variable : opening.environment)
        session_.SetProgramEnvironment(variable.key, variable.value);
    if (!CreateForms())
        return "the reference's forms were not created";
    reference_ = HiddenReferenceWindow();
    const QString failed =
        opening.scale != 1.0 ? StartScaled(session_, opening.scale) : StartBeside(session_, reference_);
    if (!failed.isEmpty())
        return failed;
    // The program finds its adapter after its window is up and only then enables its pages: a click
    // before that is lost. The user waits for the adapter shown found.
    if (!session_.WaitLog("Bridge board connected!", 60000))
        return "the program did not show its adapter found:\n" + session_.LastLog(12).join('\n');
    if (opening.scale != 1.0 || !opening.readIcInfo)
        return {};
    return ReadIcInfoBeside(session_, reference_);
}

QString ControlUnclickable(QWidget* reference, const QString& name) {
    auto* control = reference->findChild<QWidget*>(name);
    if (!control)
        return "no such control in the reference window";
    if (!control->isVisible())
        return "hidden in the reference window";
    if (!control->isEnabled())
        return "disabled in the reference window";
    return {};
}

std::optional<QPoint> ControlCentre(QWidget* reference, const QString& name) {
    auto* control = reference->findChild<QWidget*>(name);
    if (!control || !control->isVisible())
        return std::nullopt;
    return control->mapTo(reference, control->rect().center());
}

QPoint SheetTabCentre(TiStart* reference, int sheet) {
    QTabBar* bar = reference->SheetControl->tabBar();
    return bar->mapTo(reference, bar->tabRect(sheet).center());
}

std::optional<QPoint> RadioMark(QWidget* reference, const QString& name) {
    auto* control = reference->findChild<QWidget*>(name);
    if (!control || !control->isVisible())
        return std::nullopt;
    return control->mapTo(reference, QPoint(8, control->height() / 2));
}

QStringList RecordedCommandLines(const QString& recordPath) {
    QFile record(recordPath);
    if (!record.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(record.readAll()).split('\n', Qt::SkipEmptyParts);
}

QList<int> InputDutyCodesOf(const QStringList& commands) {
    // The chip's input-duty register write: F7 03 00 80 08 00 12 00 00 04 00 00, the duty low byte first.
    static const char kDutyWrite[] = " F7 03 00 80 08 00 12 00 00 04 00 00 ";
    QList<int> codes;
    for (const QString& line : commands) {
        if (!line.contains(kDutyWrite))
            continue;
        const int out = line.indexOf("out [");
        const QStringList bytes = line.mid(out + 5, 5).split(' ');
        if (out < 0 || bytes.size() != 2)
            return {-1};
        codes << ((bytes[1].toInt(nullptr, 16) & 0x03) << 8 | bytes[0].toInt(nullptr, 16));
    }
    return codes;
}

QList<int> InputDutyCodes(const QString& recordPath) {
    return InputDutyCodesOf(RecordedCommandLines(recordPath));
}

QString OpenMonitorBeside(RealSession& session, TiStart* reference, const QString& control, QPoint& at) {
    if (!QTest::qWaitFor([reference] { return reference->SheetControl->isTabVisible(TiStart::kSheetMotion); },
                         ScaledTimeout(30000)))
        return "the reference shows no Motion Control page";
    if (!session.ClickAt(SheetTabCentre(reference, TiStart::kSheetMotion)))
        return "the Motion Control tab was not clicked: " + session.LastProblem();
    reference->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
    QCoreApplication::processEvents();
    const std::optional<QPoint> button = ControlCentre(reference, "btn_real_time_monitor");
    if (!button || !session.ClickAt(*button))
        return "the monitor's button was not clicked: " + session.LastProblem();
    if (session.GrabWindowNamed("Speed Monitor", 20000).isNull())
        return "the monitor window did not open";
    QWidget* monitor = OpenRealMonitorWindow();
    if (!monitor)
        return "the reference's monitor was not built";
    monitor->setAttribute(Qt::WA_DontShowOnScreen);
    monitor->show();
    QCoreApplication::processEvents();
    const std::optional<QPoint> centre = ControlCentre(monitor, control);
    if (!centre)
        return "the monitor has no " + control;
    at = *centre;
    return {};
}
