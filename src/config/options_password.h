#pragma once

#include <QByteArray>
#include <QString>

class QTextStream;

// The options password is a setting of the installation: a salted PBKDF2-SHA256 hash in "Zorvex.key"
// beside the INI file. Nothing here logs or shows a password.

QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations);

// The key file's one line for a password, with a fresh random salt.
QByteArray OptionsPasswordRecord(const QString& password);
// True when the entry is the password whose hash the key file in the folder holds; a missing or
// malformed key file refuses every entry.
bool OptionsPasswordMatches(const QString& entry, const QString& folder);

// `kestrum --set-options-password`: reads the new password from the first line of the input and
// writes its hash to "Zorvex.key" in the folder; 0 on success, else 1 with the reason in error.
int SetOptionsPassword(QTextStream& input, const QString& folder, QString& error);
// The command line's entry point; the home folder is KESTRUM_HOME, else the executable's folder.
int SetOptionsPasswordCommand(int argc, char** argv);
