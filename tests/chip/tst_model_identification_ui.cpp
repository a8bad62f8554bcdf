/*
 * Drives the identification with the main window in place and looks at the widgets afterwards. A
 * test alters an INI key or the emulated chip, calls Identify(), which returns the state itself,
 * and then reads the start form, the preset menu's captions or the recorded dialogs. The answer to
 * an expected error box is set before the call. Presets are read again only for a changed model,
 * so tests that edit them after a first pass change the alias too.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "chip/model_identification_ui.h"
#include "identification_fixture.h"
#include "waveform_menu_gui.h"

#include <QTableView>
#include <QTest>

// The main window's side of the identification: its update lock, the preset menu, the grid's view and
// the error box.
class ModelIdentificationUiTest : public QObject {
    Q_OBJECT
private slots:
    void releasesUpdateLock_data();
    void releasesUpdateLock();
    void passFillsPresetMenu();
    void unreadablePresetsEmptyTheMenu_data();
    void unreadablePresetsEmptyTheMenu();
    void slotNumberThatIsNoNumberIsShown();
    void checksumErrorResizesGrid();
};

// The rows leave the identification at different points: a full pass, an early stop without a
// chip, a stop with an error box and a late failure in the presets. The lock has to be released on
// each of these ways out.
void ModelIdentificationUiTest::releasesUpdateLock_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("state");
    QTest::newRow("pass") << "" << 0;
    QTest::newRow("no chip") << "no-chip" << 1;
    QTest::newRow("slot number is no number") << "bad-slot" << 7;
    QTest::newRow("waveform preset is no number") << "waveform" << 12;
}

void ModelIdentificationUiTest::releasesUpdateLock() {
    QFETCH(QString, change);
    QFETCH(int, state);
    IdentificationWindowFixture f;
    if (change == "no-chip") {
        f.emulator->RemoveChip();
    } else if (change == "bad-slot") {
        f.SetIniKey("MODEL", "XML_CS00", "zz");
        // The box comes up during Identify(), so its answer must be ready beforehand.
        f.dialogs->AnswerButton(DialogButton::Ok);
    } else if (change == "waveform") {
        f.SetIniKey("WAVEFORM", "WAVE03", "Sin_1,0,SIN004,1,2,3");
    }
    // Qt keeps updates disabled until they are enabled again, so starting from enabled makes the
    // check after the run one of release.
    QVERIFY(Forms().iStart->updatesEnabled());
    QCOMPARE(int(f.Identify()), state);
    QVERIFY(Forms().iStart->updatesEnabled());
}

void ModelIdentificationUiTest::passFillsPresetMenu() {
    IdentificationWindowFixture f;
    QCOMPARE(int(f.Identify()), 0);
    // A caption is the alias, then # and the preset's index.
    QCOMPARE(WaveformMenuCaptions(), (QStringList{"SIN001#0", "SIN002#1", "SIN003#2", "SIN004#3", "SIN005#4",
                                                  "ASY001#5", "ASY002#6"}));
    f.SetIniKey("MODEL", "ALIAS00", "OtherBoard");
    f.SetIniKey("WAVEFORM", "WAVE00", "Asy_0,0,ASYNEW,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
    QCOMPARE(int(f.Identify()), 0);
    // The new entry stands first, so the old captions were replaced and not added to.
    QCOMPARE(WaveformMenuCaptions().first(), QString("ASYNEW#0"));
}

void ModelIdentificationUiTest::unreadablePresetsEmptyTheMenu_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("first preset's point is no number")
        << "WAVE00"
        << "Sin_1,0,SIN001,25,x,74,97,120,141,161,180,196,211,224,235,243,249,252,253";
    QTest::newRow("later preset too short") << "WAVE02"
                                            << "Sin_1,0,SIN003,1,2,3";
    QTest::newRow("later preset's method is no number")
        << "WAVE01"
        << "Sin_1,x,SIN002,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
}

void ModelIdentificationUiTest::unreadablePresetsEmptyTheMenu() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    IdentificationWindowFixture f;
    // A first pass fills the menu, so that the empty list at the end shows it was cleared and not
    // just never filled.
    QCOMPARE(int(f.Identify()), 0);
    QVERIFY(!WaveformMenuCaptions().isEmpty());
    // Another model, so that the presets are read again, and one of them cannot be read.
    f.SetIniKey("MODEL", "ALIAS00", "OtherBoard");
    f.SetIniKey("WAVEFORM", key, value);
    QCOMPARE(int(f.Identify()), 12);
    QCOMPARE(WaveformMenuCaptions(), QStringList());
}

// The core only returns this error text; here exactly one box has to show it.
void ModelIdentificationUiTest::slotNumberThatIsNoNumberIsShown() {
    IdentificationWindowFixture f;
    f.SetIniKey("MODEL", "DEF_CS00", "zz");
    f.dialogs->AnswerButton(DialogButton::Ok);
    QCOMPARE(int(f.Identify()), 7);
    QCOMPARE(f.dialogs->calls.size(), 1);
    QVERIFY(f.dialogs->calls[0].text.contains("zz"));
}

void ModelIdentificationUiTest::checksumErrorResizesGrid() {
    IdentificationWindowFixture f;
    auto* grid = Forms().iStart->Ctl<QTableView>("ic_info_grid");
    // QVERIFY returns from the test on failure, so a missing view is not dereferenced below.
    QVERIFY(grid);
    // A width other than the expected 122, so that the final value can only come from the reset
    // after the checksum failure.
    grid->setColumnWidth(0, 40);
    f.SetIniKey("MODEL", "DEF_CS00", "0x0001");
    QCOMPARE(int(f.Identify()), 10);
    QCOMPARE(grid->columnWidth(0), 122);
    QCOMPARE(grid->model()->rowCount(), 14);
}

QTEST_MAIN(ModelIdentificationUiTest)
#include "tst_model_identification_ui.moc"
