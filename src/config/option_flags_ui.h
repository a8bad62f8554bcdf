#pragma once

#include <QString>

// Reads the option flags from the INI file once at start-up and sets the main window's controls that
// depend on them. A file that cannot be read or a value that is no number ends the reading at that
// key; the error is logged and shown, and the program runs on with the flags read so far.
void ReadIniSettings(const QString& iniPath);
