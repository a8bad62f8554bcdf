// LoadIniText of the default file plus a lookup of every one of its keys.
#include "config/ini_store.h"
#include "test_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestHome home;
    const QString path = home.File("Zorvex.ini");
    WriteDefaultIni(path);

    // The expected keys come from the default lines themselves, so a key added there is looked up
    // here too.
    const QStringList plain = DefaultIniLines();
    QList<QPair<QString, QString>> keys; // section, key
    QString section;
    // A "[name]" line loses its two brackets; any other line belongs to the last section seen, and
    // its key ends at the first '='.
    for (const QString& line : plain) {
        if (line.startsWith('['))
            section = line.mid(1, line.size() - 2);
        else
            keys << qMakePair(section, line.section('=', 0, 0));
    }

    double best = 1e12;
    int found = 0;
    for (int run = 0; run < 10; ++run) {
        QElapsedTimer t;
        t.start();
        QStringList ini = LoadIniText(path);
        // Reset in each run, so the final value counts one run and not ten.
        found = 0;
        // The "\x01" default marks a missing key, which an empty default could not tell from an
        // empty value.
        for (const auto& [sec, key] : keys)
            found += IniLookup(ini, 0, sec, key, "\x01") != "\x01" ? 1 : 0;
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    std::printf("LoadIniText + %lld lookups of the default file: %.3f ms (%d found)\n",
                static_cast<long long>(keys.size()), best, found);
    return found == keys.size() ? 0 : 1;
}
