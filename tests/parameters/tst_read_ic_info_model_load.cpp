/*
 * Gives LoadApBufferModel one altered model setup per data row and checks how the load ends and
 * what it wrote. The change is made to the fixture's files or ini keys before the ini text is
 * read, because the load works from that text. Most results go into local objects, which lets the
 * test prove that the program's own chip and config state stay untouched; the definitions are the
 * shared ones. A load that fails has to leave the local results empty.
 */
#include "base/base_state.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "definitions/definitions_state.h"
#include "identification_fixture.h"
#include "parameters/read_ic_info.h"

#include <QFile>
#include <QTest>

// Lets the enum be stored in a QVariant, which the test table's column and QFETCH need.
Q_DECLARE_METATYPE(ApModelLoadEnd)

// Loading a model for AP Buffer Mode, without a chip and without a window, into the state and from the
// program folder it is handed.
class ReadIcInfoModelLoadTest : public QObject {
    Q_OBJECT
private slots:
    void loadEnds_data();
    void loadEnds();
};

void ReadIcInfoModelLoadTest::loadEnds_data() {
    // Tag matched by the branches in loadEnds; a tag without a branch would run the unchanged
    // model.
    QTest::addColumn<QString>("change");
    QTest::addColumn<ApModelLoadEnd>("end");
    QTest::newRow("demo model") << "" << ApModelLoadEnd::Loaded;
    QTest::newRow("DEF checksum wrong") << "def-cs" << ApModelLoadEnd::DefChecksum;
    QTest::newRow("DEF checksum no number") << "def-cs-text" << ApModelLoadEnd::DefChecksum;
    QTest::newRow("REG checksum wrong") << "reg-cs" << ApModelLoadEnd::RegChecksum;
    QTest::newRow("REG file gone") << "no-reg" << ApModelLoadEnd::FilesMissing;
    QTest::newRow("program folder without the model files") << "folder" << ApModelLoadEnd::FilesMissing;
    QTest::newRow("DEF with its checksum that does not load") << "bad-def" << ApModelLoadEnd::DefLoadFailed;
}

void ReadIcInfoModelLoadTest::loadEnds() {
    QFETCH(QString, change);
    QFETCH(ApModelLoadEnd, end);
    IdentificationFixture f;
    QString folder = f.home->Path();
    if (change == "def-cs") {
        f.SetIniKey("MODEL", "DEF_CS00", "0x0001");
    } else if (change == "def-cs-text") {
        f.SetIniKey("MODEL", "DEF_CS00", "zz");
    } else if (change == "reg-cs") {
        // Despite its name, XML_CS00 holds the checksum of the REG file. The 00 goes with model
        // index 0, which the load is called with.
        f.SetIniKey("MODEL", "XML_CS00", "12");
    } else if (change == "no-reg") {
        QVERIFY(QFile::remove(f.home->File("XML/ZX4D21_REG.xml")));
    } else if (change == "folder") {
        // The ini is still read from the home folder, so only the model files are missing. The
        // closing slash matters, as file paths are appended directly.
        folder = f.home->File("elsewhere/");
    } else if (change == "bad-def") {
        const QString def = f.home->File("XML/ZX4D21_DEF.xml");
        QFile file(def);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<?xml version=\"1.0\"?><Wrong/>");
        file.close();
        // The checksum is taken after the file is closed, when its new content is on disk. With a
        // matching value the load gets past the checksum test and fails on the content instead.
        f.SetIniKey("MODEL", "DEF_CS00", QString::number(FileChecksum16(def)));
    }
    // The program's own folder, model, change flag and presets, which the load must leave alone.
    Base().ExeFolder = f.home->File("elsewhere/");
    Config().IcChanged = 0;

    QStringList ini = LoadIniText(f.home->File("Zorvex.ini"));
    ModelState model;
    uint8_t changed = 0;
    WaveformPresetTable presets{};
    int resets = 0;
    const ApModelLoadState state{model, Definitions(), changed, presets};
    QCOMPARE(LoadApBufferModel(0, ini, folder, state, [&resets] { ++resets; }), end);
    // The reset callback has to run exactly once, on failed loads as well.
    QCOMPARE(resets, 1);

    const bool loaded = end == ApModelLoadEnd::Loaded;
    QCOMPARE(int(changed), loaded ? 1 : 0);
    QCOMPARE(model.DefXmlPath, loaded ? folder + "XML/ZX4D21_DEF.xml" : QString());
    QCOMPARE(model.RegXmlPath, loaded ? folder + "XML/ZX4D21_REG.xml" : QString());
    QCOMPARE(model.ModelChipVersions[0], loaded ? QString("2") : QString());
    QCOMPARE(model.ModelChipVersions[1], loaded ? QString("00") : QString());
    // Compares two booleans, so a failed load must not leave this ending behind either.
    QCOMPARE(model.NewModelSignature.endsWith(",4D21,2,6,ZX4D21_REG.xml,ZX4D21_DEF.xml"), loaded);
    QCOMPARE(presets[0].alias, loaded ? QString("SIN001") : QString());
    if (loaded) {
        QCOMPARE(Definitions().ModelInfo.Alias, f.IniKey("MODEL", "ALIAS00"));
        QVERIFY(Definitions().VLE.RowCount() > 0);
    }

    QVERIFY(Chip().model.DefXmlPath.isEmpty());
    QCOMPARE(int(Config().IcChanged), 0);
    QVERIFY(Config().WaveformTable[0].alias.isEmpty());
}

// A core application only: the load needs no widget.
QTEST_GUILESS_MAIN(ReadIcInfoModelLoadTest)
#include "tst_read_ic_info_model_load.moc"
