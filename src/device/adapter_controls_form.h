#pragma once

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
