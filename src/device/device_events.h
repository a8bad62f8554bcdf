#pragma once

#include <QObject>
#include <QString>

// Device-change notifications: the udev monitor and the emulator's plug and unplug both raise them,
// and the main window handles them as arrival and remove-complete. The device code also reports here
// what the main window shows of it, since the logic has no widgets of its own.
class DeviceEvents : public QObject {
    Q_OBJECT
public:
    // What a production log line says; the page that shows the log picks its colour and size.
    enum class LogMeaning {
        Info,    // a step of the operation
        Value,   // a value or result found by that step
        Problem, // a failure or retry of one step
        Pass,    // the operation's final pass
        Fail,    // the operation's final failure
    };
    Q_ENUM(LogMeaning)

signals:
    void Arrival();
    void RemoveComplete();
    // The identified adapter's info text (edit_quadrel_info).
    void AdapterInfo(const QString& text);
    // A tester-board message (edit_velmora_msg) in its colour.
    void VelmoraMessage(const QString& text, Qt::GlobalColor color);
    // A caption for btn_pwr_off after a supply switch.
    void PowerButtonCaption(const QString& text);
    // A line of the production log: text and meaning, on a new line or appended to the last line.
    void ProductionLog(const QString& text, DeviceEvents::LogMeaning meaning, bool newLine);
};

using LogMeaning = DeviceEvents::LogMeaning;

DeviceEvents& DeviceNotifier();
