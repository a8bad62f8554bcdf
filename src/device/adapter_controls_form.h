#pragma once

#include "device/device_events.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLineEdit;
class QPushButton;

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

// The main window's adapter controls: the status dot and adapter line beside the logo, and the
// tester-board buttons and message line of the IC OTP page.
struct AdapterControls {
    AdapterStatusDot* adapter_status_dot = nullptr;
    QLineEdit* edit_quadrel_info = nullptr;
    QPushButton* btn_pwr_off = nullptr;
    QPushButton* btn_buzzer_off = nullptr;
    QPushButton* btn_socket_sw = nullptr;
    QLineEdit* edit_velmora_msg = nullptr;
    // The state the last ShowAdapterConnection showed: 1 connected, 0 not, -1 none yet. Its log line
    // comes with a change only, not with every paint that shows it again.
    int shownConnection = -1;
};
// The live controls of the main window; empty while there is none.
AdapterControls& AdapterControlsPage();

// What the adapter controls ask of higher layers; app/ fills it when it builds the main window.
struct AdapterControlHooks {
    std::function<void()> checkOtpBlank;    // the "DOTP" caption of the socket button
    std::function<void()> showFlashTabOnly; // an adapter too old to use: only its updater is offered
    // A line of the Production page's log in its colour and size, on a new line or appended.
    std::function<void(const QString& text, Qt::GlobalColor colour, int size, bool newLine)>
        productionLogLine;
};
AdapterControlHooks& AdapterControlHookSet();

// Creates the main window's adapter controls (status dot, adapter info, tester-board buttons), starts
// the hot-plug monitor and connects the device-change notifications; returns the controls it made.
AdapterControls BuildAdapterControls(QWidget* window, QWidget* logo, QWidget* otpSheet);
// Connects the Production page's tester buttons, once the page's controls exist.
void ConnectProductionTesterButtons(QWidget* window);

// Device link: hot plug and the tester-board buttons.
void OnDeviceArrival();
void OnDeviceRemoveComplete();
void btn_buzzer_offClick(const AdapterControls& controls);
void btn_pwr_offClick(const AdapterControls& controls);
void btn_socket_swClick(const AdapterControls& controls);
void btn_mp_12v_onClick();
void btn_mp_12v_offClick();
void btn_mp_enable_i2cClick();
void btn_mp_buzzer_offClick();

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
