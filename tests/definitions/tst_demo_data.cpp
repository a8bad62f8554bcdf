/*
 * Checks that the demo home agrees with the code and with itself: its ini file keeps the line
 * layout of DefaultIniLines, and the model entry of slot 00 names XML files that exist and whose
 * checksums it records.
 */
#include "config/ini_store.h"
#include "test_home.h"

#include <QTest>

class DemoDataTest : public QObject {
    Q_OBJECT
private slots:
    void iniFormat();
    void modelSlotMatchesFiles();
};

void DemoDataTest::iniFormat() {
    const QStringList lines = LoadIniText(DemoHomeSource() + "/Zorvex.ini");
    QStringList expected = DefaultIniLines();
    QCOMPARE(lines.size(), expected.size());
    // Only the eight keys of model slot 00 differ from the default file.
    for (int i = 0; i < lines.size(); ++i) {
        // Each default line in this range must be a prefix of the demo line, so the key is still
        // checked while a value may follow it.
        if (i >= 24 && i < 32)
            QVERIFY(lines[i].startsWith(expected[i]));
        else
            QCOMPARE(lines[i], expected[i]);
    }
}

void DemoDataTest::modelSlotMatchesFiles() {
    QStringList ini = LoadIniText(DemoHomeSource() + "/Zorvex.ini");
    auto value = [&ini](const QString& key) { return IniLookup(ini, 0, "MODEL", key, "(missing)"); };
    QCOMPARE(value("PART_NUM00"), QString("4D21"));
    QCOMPARE(value("CHIP_VER00"), QString("2"));
    QCOMPARE(value("IC_CODE00"), QString("6"));
    QVERIFY(!value("ALIAS00").isEmpty());
    const QString xml = DemoHomeSource() + "/XML/";
    const QString def = xml + value("DEF_FILE00");
    const QString reg = xml + value("XML_FILE00");
    QVERIFY(QFile::exists(def));
    QVERIFY(QFile::exists(reg));
    // The stored text must match digit for digit: 0x and four upper-case hex digits, zero padded.
    QCOMPARE(value("DEF_CS00"), QString::asprintf("0x%04X", FileChecksum16(def)));
    QCOMPARE(value("XML_CS00"), QString::asprintf("0x%04X", FileChecksum16(reg)));
}

QTEST_GUILESS_MAIN(DemoDataTest)
#include "tst_demo_data.moc"
