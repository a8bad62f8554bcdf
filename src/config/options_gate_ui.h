#pragma once

#include <QString>

class QAbstractButton;
class QWidget;

// The two options buttons of the main window (IC OTP and Production pages) and the page the second
// one sits on.
struct OptionsGateControls {
    QAbstractButton* btn_option = nullptr;
    QAbstractButton* bitbtn_mp_option = nullptr;
    QWidget* sheet_product = nullptr;
};
OptionsGateControls BindOptionsGateControls(QWidget* root);
// The live controls of the main window; empty while there is none.
OptionsGateControls& OptionsGatePage();

// The one-line text prompt of the password gates: true when OK was pressed. A preset of exactly
// "Password" is masked, and an entry equal to "Password" comes back as the empty text.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);

// The password gate of the IC OTP page's options button: a cancelled prompt shows nothing.
void btn_optionClick(const OptionsGateControls& controls);
// The password gate of the Production page's options button: always the built-in texts, and a
// cancelled prompt is refused like a wrong password.
void bitbtn_mp_optionClick(const OptionsGateControls& controls);

// Connects the two options buttons, where they exist, to their gates.
void ConnectOptionsGates(const OptionsGateControls& controls);
