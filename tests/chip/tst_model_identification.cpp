/*
 * Runs the chip identification against an emulated chip and a fixture's home folder, then checks
 * both what it returns and what it leaves behind. Most tests change an INI key, an XML file or the
 * inserted chip, call IdentifyCore(), and then read the result together with the shared state
 * behind Chip(), Config(), Definitions() and Pool(). Two tests call RunModelIdentification
 * directly with local variables for the model, signature, change flag, presets and grid, so that
 * only the definitions are shared. A change has to be made before the run it is meant to
 * influence.
 */
#include "base/base_state.h"
#include "config/config_state.h"
#include "config/model_catalogue.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "identification_fixture.h"
#include "parameters/parameters_state.h"

#include "chip/chip_state.h"
#include "chip/model_identification.h"

#include <QFile>
#include <QTest>

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. There is no init or cleanup slot: a
// test that needs a fixture builds it as a local.
class ModelIdentificationTest : public QObject {
    Q_OBJECT
private slots:
    void demoChipPasses();
    void states_data();
    void states();
    void secondSlotMatchesAfterFirstFails();
    void sameChipTwiceKeepsRegLoadedOnce();
    void differentModelReloads();
    void chipVersionList_data();
    void chipVersionList();
    void checkTexts();
    void slotNumberThatIsNoNumberIsReported();
    void readProtectedChip_data();
    void readProtectedChip();
    void identifiesIntoTheStateItIsGiven();
    void priorSignature_data();
    void priorSignature();
};

namespace {
// The identification's settings for the fixture's home folder, built without the program's options.
IdentificationSettings LocalSettings(IdentificationFixture& f, const uint8_t& apBufferMode,
                                     const StringGridModel& icInfo) {
    return IdentificationSettings{ChipProbeSettings{.apBufferMode = apBufferMode, .icInfo = icInfo},
                                  f.home->File("Zorvex.ini"), f.home->Path()};
}

// Both hooks are callable but do nothing, for runs judged by their returned result and state
// alone.
IdentificationHooks QuietHooks() {
    return IdentificationHooks{[] {}, [](uint8_t) {}};
}
} // namespace

// The untouched fixture is the passing case that the failing rows of states() depart from by one
// change each.
void ModelIdentificationTest::demoChipPasses() {
    IdentificationFixture f;
    const IdentificationResult result = f.IdentifyCore();
    QCOMPARE(int(result.state), 0);
    QCOMPARE(ModelCheckText(0), QString("Check IC Pass!"));
    QCOMPARE(Chip().model.IcPartNumber, std::optional<uint16_t>(0x4D21));
    QCOMPARE(Chip().model.IcChipVersionText, QString("2"));
    QCOMPARE(Chip().model.IcCodeText, QString("6"));
    QCOMPARE(int(Config().IcChanged), 1);
    // Only the tail is compared: part number, version, IC code, REG file and DEF file, in that
    // order. The alias at the front is looked at in differentModelReloads.
    QVERIFY(Config().ModelSignature.endsWith(",4D21,2,6,ZX4D21_REG.xml,ZX4D21_DEF.xml"));
    QVERIFY(Chip().model.DefXmlPath.endsWith("XML/ZX4D21_DEF.xml"));
    // All pages of the DEF are loaded: pools of the later pages hold their entries.
    QVERIFY(Pool(kPoolPwm).Attrs[0].address != 0);
    QVERIFY(Pool(kPoolCurrentProtect).Attrs[0].address != 0);
    QVERIFY(Pool(kPoolTools).Attrs[0].address != 0);
    QVERIFY(Definitions().VLE.RowCount() > 0);
    QCOMPARE(Definitions().ModelInfo.PartNumber, QString("4D21"));
    // A first model reads the presets: the menu offers those of waveform mode 0.
    QVERIFY(result.waveformMenu.has_value());
    // The indexes count from 0, so seven entries end at index 6.
    QCOMPARE(int(result.waveformMenu->size()), 7);
    QCOMPARE(result.waveformMenu->front().alias, QString("SIN001"));
    QCOMPARE(result.waveformMenu->back().index, 6);
    QVERIFY(!result.icInfoViewReset);
    QVERIFY(!result.error);
}

// States 2 and 3 have no row here. A leading zero is tolerated in the part number (04D21 still
// passes for 0x4D21) but not in the IC code (06 against the chip's 6 gives state 9).
void ModelIdentificationTest::states_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("state");
    QTest::newRow("no chip") << "no-chip" << 1;
    QTest::newRow("part number reads FFFF") << "part-ffff" << 4;
    QTest::newRow("DEF does not load") << "bad-def" << 5;
    QTest::newRow("chip version not accepted") << "version" << 6;
    QTest::newRow("REG file missing") << "no-reg" << 7;
    QTest::newRow("empty catalogue") << "empty-slot" << 7;
    QTest::newRow("part number differs") << "part" << 8;
    QTest::newRow("IC code differs") << "ic-code" << 9;
    QTest::newRow("IC code with leading zero") << "ic-code-zero" << 9;
    QTest::newRow("DEF checksum wrong") << "def-cs" << 10;
    QTest::newRow("REG checksum wrong") << "reg-cs" << 11;
    QTest::newRow("waveform preset is no number") << "waveform" << 12;
    QTest::newRow("waveform method is no number") << "waveform-method" << 12;
    QTest::newRow("second waveform preset is no number") << "waveform-second" << 12;
    QTest::newRow("part number with leading zeros") << "part-zeros" << 0;
}

// Applies the one change the row names, identifies once, then checks what belongs to the state
// reached. A change text that matches no branch leaves the fixture as it was, so a new row needs a
// branch of its own.
void ModelIdentificationTest::states() {
    QFETCH(QString, change);
    QFETCH(int, state);
    IdentificationFixture f;
    // Starts from the default setup, so a branch that alters one field and inserts the chip again
    // differs from the demo chip in that field only.
    ChipSetup chip;
    if (change == "no-chip") {
        f.emulator->RemoveChip();
    } else if (change == "part-ffff") {
        // This reading has a state of its own, 4, while another wrong number such as 0x4D22 counts
        // as a mismatch, 8.
        chip.partNumber = 0xFFFF;
        f.emulator->InsertChip(chip);
    } else if (change == "bad-def") {
        // The file object is destroyed at the end of this branch, which flushes and closes it
        // before IdentifyCore() opens the same path.
        QFile def(f.home->File("XML/ZX4D21_DEF.xml"));
        QVERIFY(def.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Well-formed XML with a different root element, so the file exists and parses but is no
        // usable DEF.
        def.write("<?xml version=\"1.0\"?><Wrong/>");
    } else if (change == "version") {
        chip.version = 3;
        f.emulator->InsertChip(chip);
    } else if (change == "no-reg") {
        QVERIFY(QFile::remove(f.home->File("XML/ZX4D21_REG.xml")));
    } else if (change == "empty-slot") {
        f.SetIniKey("MODEL", "PART_NUM00", "");
    } else if (change == "part") {
        chip.partNumber = 0x4D22;
        f.emulator->InsertChip(chip);
    } else if (change == "ic-code") {
        chip.icCode = 7;
        f.emulator->InsertChip(chip);
    } else if (change == "ic-code-zero") {
        f.SetIniKey("MODEL", "IC_CODE00", "06");
    } else if (change == "def-cs") {
        f.SetIniKey("MODEL", "DEF_CS00", "0x0001");
    } else if (change == "reg-cs") {
        f.SetIniKey("MODEL", "XML_CS00", "0x0001");
    } else if (change == "waveform") {
        // The bad point sits in the very first preset, so no complete entry comes before it.
        f.SetIniKey("WAVEFORM", "WAVE00",
                    "Sin_1,0,SIN001,25,x,74,97,120,141,161,180,196,211,224,235,243,249,252,253");
    } else if (change == "waveform-method") {
        f.SetIniKey("WAVEFORM", "WAVE01", "Sin_1,x,SIN002,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
    } else if (change == "waveform-second") {
        // Three points where a full preset carries sixteen. WAVE00 is intact and read first, which
        // is why SIN001 is expected in the table below.
        f.SetIniKey("WAVEFORM", "WAVE01", "Sin_1,0,SIN002,1,2,3");
    } else if (change == "part-zeros") {
        f.SetIniKey("MODEL", "PART_NUM00", "04D21");
    }
    const IdentificationResult result = f.IdentifyCore();
    QCOMPARE(int(result.state), state);
    // Among these rows only the two checksum failures ask for the grid's view to be reset.
    QCOMPARE(result.icInfoViewReset, state == 10 || state == 11);
    if (state == 12) {
        // No preset stays on offer, while the entries read before the bad one stay in the table.
        QVERIFY(result.waveformMenu.has_value());
        // An empty menu differs from no menu: empty means the presets were read and none may be
        // offered, no value means they were not read at all.
        QVERIFY(result.waveformMenu->empty());
        if (change == "waveform-second")
            QCOMPARE(Config().WaveformTable[0].alias, QString("SIN001"));
    }
    if (state == 6 || state == 9) // the chip's answers stay for display
        QVERIFY(Chip().model.IcChipVersionText != "0");
    // After a part number mismatch the optional is left without a value, unlike the version text,
    // which survives states 6 and 9.
    if (state == 8)
        QVERIFY(!Chip().model.IcPartNumber);
    if (state == 10) {
        const StringGridModel& grid = *Chip().ic_info_grid;
        QCOMPARE(grid.ColCount(), 2);
        QCOMPARE(grid.RowCount(), 14);
        for (const ControlState& combo : Pool(kPoolIcInformation).Combos)
            QVERIFY(!combo.Visible);
    }
    // Without a chip no slot is chosen, so neither file path may be set.
    if (state == 1) {
        QVERIFY(Chip().model.DefXmlPath.isEmpty());
        QVERIFY(Chip().model.RegXmlPath.isEmpty());
    }
    // A failed identification leaves the alias at "0". State 12 is exempt like the pass, because
    // there a slot matched and only its presets could not be read.
    if (state != 0 && state != 12)
        QCOMPARE(Definitions().ModelInfo.Alias, QString("0"));
}

// A slot that does not match must not end the search: slot 00 alone would give state 8, but the
// good slot 01 behind it turns the outcome into 0.
void ModelIdentificationTest::secondSlotMatchesAfterFirstFails() {
    IdentificationFixture f;
    for (const char* key : {"DEF_FILE", "DEF_CS", "XML_FILE", "XML_CS", "CHIP_VER", "IC_CODE", "ALIAS"}) {
        const QString v = f.IniKey("MODEL", QString(key) + "00");
        f.SetIniKey("MODEL", QString(key) + "01", v);
    }
    // The good part number has to be copied before the next line overwrites it, or slot 01 would
    // receive 1234 as well and nothing would match.
    f.SetIniKey("MODEL", "PART_NUM01", f.IniKey("MODEL", "PART_NUM00"));
    f.SetIniKey("MODEL", "PART_NUM00", "1234");
    QCOMPARE(int(f.IdentifyCore().state), 0);
    QCOMPARE(Definitions().ModelInfo.IcCode, QString("6"));
}

void ModelIdentificationTest::sameChipTwiceKeepsRegLoadedOnce() {
    IdentificationFixture f;
    QCOMPARE(int(f.IdentifyCore().state), 0);
    const QString signature = Config().ModelSignature;
    // Rows present after the first run give the count of 0 after the second its meaning.
    QVERIFY(Definitions().VLE.RowCount() > 0);
    const IdentificationResult again = f.IdentifyCore();
    QCOMPARE(int(again.state), 0);
    // The first run set this flag to 1, so the second run has to write 0 and not merely leave it
    // alone.
    QCOMPARE(int(Config().IcChanged), 0);
    QVERIFY(!again.waveformMenu); // the presets are not read again
    QCOMPARE(Config().ModelSignature, signature);
    // Every slot tried empties the value texts; an unchanged model does not load its REG again.
    QCOMPARE(Definitions().VLE.RowCount(), 0);
}

void ModelIdentificationTest::differentModelReloads() {
    IdentificationFixture f;
    QCOMPARE(int(f.IdentifyCore().state), 0);
    // The alias is part of the signature, so changing it alone makes the same chip count as
    // another model.
    f.SetIniKey("MODEL", "ALIAS00", "OtherBoard");
    // The new first preset makes a second reading visible: without one, the table would still hold
    // SIN001.
    f.SetIniKey("WAVEFORM", "WAVE00", "Asy_0,0,ASYNEW,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
    QCOMPARE(int(f.IdentifyCore().state), 0);
    QCOMPARE(int(Config().IcChanged), 1);
    QVERIFY(Config().ModelSignature.startsWith("OtherBoard,"));
    QVERIFY(Definitions().VLE.RowCount() > 0);
    QCOMPARE(Config().WaveformTable[0].alias, QString("ASYNEW"));
}

// Each character of the text is one hexadecimal digit to accept, and the five places receive the
// digits, padded with 00. For "35" they become 3,5,00,00,00 whether the version is accepted or
// not, whereas a single character that does not match leaves all five empty.
void ModelIdentificationTest::chipVersionList_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("places");
    QTest::newRow("list 35 accepts 3") << "35" << 3 << true << "3,5,00,00,00";
    QTest::newRow("list 35 accepts 5") << "35" << 5 << true << "3,5,00,00,00";
    QTest::newRow("list 35 refuses 4") << "35" << 4 << false << "3,5,00,00,00";
    QTest::newRow("single A") << "A" << 0xA << true << "A,00,00,00,00";
    QTest::newRow("single A refuses 1") << "A" << 1 << false << ",,,,";
    // Characters are compared one at a time, so neither "1" nor "0" can equal a version of 0x10.
    QTest::newRow("version 0x10 matches no text") << "10" << 0x10 << false << "1,0,00,00,00";
    // There are five places, so the 6 is neither stored nor accepted.
    QTest::newRow("sixth character ignored") << "123456" << 6 << false << "1,2,3,4,5";
}

void ModelIdentificationTest::chipVersionList() {
    QFETCH(QString, text);
    QFETCH(int, version);
    QFETCH(bool, accepted);
    QFETCH(QString, places);
    // Starts as five empty texts, so places left unwritten join to ",,,,".
    std::array<QString, 5> out;
    QCOMPARE(ChipVersionAccepted(text, uint8_t(version), out), accepted);
    QCOMPARE(QStringList(out.begin(), out.end()).join(','), places);
}

void ModelIdentificationTest::checkTexts() {
    TestHome home;
    QCOMPARE(ModelCheckText(7), QString("No Available DEF/XML"));
    QCOMPARE(ModelCheckText(12), QString("Waveform List Is Old Type, Please Update To Latest Version!"));
    QCOMPARE(ModelCheckKey(8), QString("fetch_ic_error_part_num_error"));
}

// A checksum that cannot be read as a number is a different case from a wrong one: "zz" gives
// state 7 and an error text, while "0x0001" in states() gives state 10 and no match.
void ModelIdentificationTest::slotNumberThatIsNoNumberIsReported() {
    IdentificationFixture f;
    f.SetIniKey("MODEL", "DEF_CS00", "zz");
    const IdentificationResult result = f.IdentifyCore();
    QCOMPARE(int(result.state), 7);
    // The core names the text; showing it is the caller's.
    QVERIFY(result.error.has_value());
    QVERIFY(result.error->contains("zz"));
    QVERIFY(f.dialogs->calls.isEmpty());
    QCOMPARE(Definitions().ModelInfo.Alias, QString("0"));
}

void ModelIdentificationTest::readProtectedChip_data() {
    QTest::addColumn<QString>("slotPartNumber");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("protectedFlag");
    // A protected chip reads part number 0: only a slot of part number 0 matches it, and the probe runs.
    QTest::newRow("slot part number 0") << "0" << 0 << 1;
    // The chip's 0 does not match 4D21, hence state 8. The -1 means the protection flag is not
    // compared for this row.
    QTest::newRow("demo slot") << "4D21" << 8 << -1;
}

void ModelIdentificationTest::readProtectedChip() {
    QFETCH(QString, slotPartNumber);
    QFETCH(int, state);
    QFETCH(int, protectedFlag);
    IdentificationFixture f;
    ChipSetup chip;
    chip.readProtected = true;
    f.emulator->InsertChip(chip);
    f.SetIniKey("MODEL", "PART_NUM00", slotPartNumber);
    QCOMPARE(int(f.IdentifyCore().state), state);
    if (protectedFlag >= 0)
        QCOMPARE(int(Parameters().IcReadProtected), protectedFlag);
}

// Everything but the definitions (which the DEF and REG readers share) is the caller's: the program's
// model, signature, change flag and preset table are left as they were.
void ModelIdentificationTest::identifiesIntoTheStateItIsGiven() {
    IdentificationFixture f;
    // With both program paths cleared, the run can find the INI and XML files only through the
    // settings it is given.
    Config().IniFilePath.clear();
    Base().ExeFolder.clear();
    Config().IcChanged = 0; // what a run that wrote the program's flag would set to 1
    const uint8_t apBufferMode = 0;
    StringGridModel grid(2, 0);
    ModelState model;
    QString signature;
    uint8_t changed = 0;
    WaveformPresetTable presets{};
    // The results are checked on the locals themselves, so the state refers to them and does not
    // hold copies; they have to outlive the run. The grid goes in twice, here and through the
    // settings.
    const IdentificationState state{model, Definitions(), signature, changed, presets, grid};
    const IdentificationResult result =
        RunModelIdentification(LocalSettings(f, apBufferMode, grid), state, QuietHooks());
    QCOMPARE(int(result.state), 0);
    QCOMPARE(model.IcPartNumber, std::optional<uint16_t>(0x4D21));
    QVERIFY(model.DefXmlPath.endsWith("XML/ZX4D21_DEF.xml"));
    QVERIFY(signature.endsWith(",4D21,2,6,ZX4D21_REG.xml,ZX4D21_DEF.xml"));
    QCOMPARE(int(changed), 1);
    QCOMPARE(presets[0].alias, QString("SIN001"));
    QCOMPARE(Definitions().ModelInfo.PartNumber, QString("4D21"));

    // The other half of the test: the same fields that were filled in the locals are still empty
    // in the program's state.
    QVERIFY(!Chip().model.IcPartNumber);
    QVERIFY(Chip().model.DefXmlPath.isEmpty());
    QVERIFY(Config().ModelSignature.isEmpty());
    QCOMPARE(int(Config().IcChanged), 0);
    QVERIFY(Config().WaveformTable[0].alias.isEmpty());
}

void ModelIdentificationTest::priorSignature_data() {
    QTest::addColumn<QString>("prior"); // "=" stands for the demo model's own signature
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("after");
    QTest::newRow("none stored yet") << "" << 1 << "=";
    QTest::newRow("the same model") << "=" << 0 << "=";
    // Surrounding spaces are ignored in the comparison, yet they stay in the stored text because
    // an unchanged model does not rewrite it.
    QTest::newRow("the same model, spaces around") << " = " << 0 << " = ";
    QTest::newRow("another model") << "Other,4D22,2,6,A_REG.xml,A_DEF.xml" << 1 << "=";
}

// The signature last taken decides whether the model changed: a change reads the REG value texts and the
// presets again, no change keeps the stored signature as it was.
void ModelIdentificationTest::priorSignature() {
    QFETCH(QString, prior);
    QFETCH(int, changed);
    QFETCH(QString, after);
    IdentificationFixture f;
    const uint8_t apBufferMode = 0;
    StringGridModel grid(2, 0);
    ModelState model;
    uint8_t icChanged = 0;
    WaveformPresetTable presets{};
    // Filled by the first run, starting from an empty signature, and then put in place of "=" in
    // the row's texts. The second run is the one being judged.
    QString own;
    {
        const IdentificationState first{model, Definitions(), own, icChanged, presets, grid};
        QCOMPARE(int(RunModelIdentification(LocalSettings(f, apBufferMode, grid), first, QuietHooks()).state),
                 0);
    }
    QString signature = QString(prior).replace("=", own);
    // The first run filled the presets, so they are emptied here; an empty alias afterwards then
    // proves they were not read again. The change flag keeps the 1 of the first run, so rows
    // expecting 0 show that the second run clears it.
    presets = WaveformPresetTable{};
    const IdentificationState state{model, Definitions(), signature, icChanged, presets, grid};
    const IdentificationResult result =
        RunModelIdentification(LocalSettings(f, apBufferMode, grid), state, QuietHooks());
    QCOMPARE(int(result.state), 0);
    QCOMPARE(int(icChanged), changed);
    QCOMPARE(signature, QString(after).replace("=", own));
    QCOMPARE(result.waveformMenu.has_value(), changed == 1);
    QCOMPARE(presets[0].alias, changed == 1 ? QString("SIN001") : QString());
    QCOMPARE(Definitions().VLE.RowCount() > 0, changed == 1);
}

// A core application only: the identification needs no widget.
QTEST_GUILESS_MAIN(ModelIdentificationTest)
#include "tst_model_identification.moc"
