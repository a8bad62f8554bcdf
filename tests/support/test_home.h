#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A fresh program state and a temporary home folder for one test case: KESTRUM_HOME and
// XDG_RUNTIME_DIR point into it, so the INI file, the instance lock and the log socket are private.
class TestHome {
public:
    explicit TestHome(bool copyDemo = false);
    ~TestHome();

    QString Path() const; // with a trailing separator
    QString File(const QString& name) const { return Path() + name; }
    QString RuntimeDir() const;

private:
    QTemporaryDir dir_;
};

// Where the demo home folder of the source tree lies.
QString DemoHomeSource();
// Copies a folder tree.
bool CopyTree(const QString& from, const QString& to);
// Rewrites one key of an INI file in the program's own encoding.
bool SetIniKeyIn(const QString& iniPath, const QString& section, const QString& key, const QString& value);
