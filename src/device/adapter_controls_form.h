#pragma once

#include "device/device_events.h"

#include <QColor>
#include <QWidget>

#include <cstdint>

class TiStart;

// The coloured dot beside the logo: green while an adapter is connected, red otherwise.
class AdapterStatusDot : public QWidget {
    Q_OBJECT
public:
    explicit AdapterStatusDot(QWidget* parent = nullptr);
    QColor Colour() const { return colour_; }
    void SetColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_ = Qt::red;
};

// Creates the main window's adapter controls (status dot, adapter info, tester-board buttons), starts
// the hot-plug monitor and connects the device-change notifications to the window.
void BuildAdapterControls(TiStart* window);
// Connects the Production page's tester buttons, once the page's controls exist.
void ConnectProductionTesterButtons(TiStart* window);
// Shows the connection state: dot, page control, tester controls and a log line.
void ShowAdapterConnection(uint8_t connected);
// The tester-board message line of the main window in its colour.
void ShowVelmoraMessage(const QString& text, const QColor& colour);
// A message slot's text with its one integer placeholder ("%d", "%02d", "%X") filled in; any other
// "%" of a language text stays as it is.
QString FormatSlotNumber(const QString& format, int value);

// How the production log shows a line of each meaning: steps black, values blue, problems red, the
// final pass dark green and the final failure red, the last two as large status lines.
struct ProductionLogStyle {
    Qt::GlobalColor colour;
    int size;
};
ProductionLogStyle StyleOfProductionLine(LogMeaning meaning);
// Adds a line of that meaning to the production log, on a new line or appended to the last one.
void AddProductionLogLine(const QString& text, LogMeaning meaning, bool newLine);
