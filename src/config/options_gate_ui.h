#pragma once

#include <QString>

class TiStart;

// The one-line text prompt of the password gates: true when OK was pressed. A preset of exactly
// "Password" is masked, and an entry equal to "Password" comes back as the empty text.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);

// The password gate of the IC OTP page's options button: a cancelled prompt shows nothing.
void btn_optionClick(TiStart* window);
// The password gate of the Production page's options button: always the built-in texts, and a
// cancelled prompt is refused like a wrong password.
void bitbtn_mp_optionClick(TiStart* window);

// Connects the two options buttons of the main window, where they exist, to their gates.
void ConnectOptionsGates(TiStart* window);
