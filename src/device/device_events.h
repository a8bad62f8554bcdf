#pragma once

#include <QObject>
#include <QString>

// Device-change notifications: the udev monitor and the emulator's plug and unplug both raise them,
// and the main window handles them as arrival and remove-complete. The device code also reports here
// what the main window shows of it, since the logic has no widgets of its own.
class DeviceEvents : public QObject {
    Q_OBJECT
signals:
    void Arrival();
    void RemoveComplete();
    // The identified adapter's info text (edit_quadrel_info).
    void AdapterInfo(const QString& text);
    // A tester-board message (edit_velmora_msg) in its colour.
    void VelmoraMessage(const QString& text, Qt::GlobalColor color);
    // A caption for btn_pwr_off after a supply switch.
    void PowerButtonCaption(const QString& text);
    // A line of the production log: text, colour, font size, on a new line or appended.
    void ProductionLog(const QString& text, Qt::GlobalColor color, int size, bool newLine);
};

DeviceEvents& DeviceNotifier();
