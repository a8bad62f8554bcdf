/*
 * Clicks the main window's connect button against an emulated demo chip and checks what the
 * connect leaves behind in the tables, chip registers, tabs, dialogs and busy flags. A button test
 * builds an IdentificationWindowFixture, scripts the dialog answers before the click, and then
 * reads the outcome from shared state such as Parameters(), Chip(), Config() and Device(). Timed
 * lines in the debug log tell a full load from one that kept the old data. A poll timer answers
 * the AP buffer window while the click is still running. One test calls the error text function
 * directly, without a window.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "config/model_catalogue.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_record.h"
#include "device/ap_buffer.h"
#include "device/device_state.h"
#include "identification_fixture.h"
#include "parameters/parameters_state.h"
#include "parameters/read_ic_info.h"
#include "tuning/tuning_state.h"

#include "device/ap_buffer_form.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

// Registers the type with Qt's meta-type system, through which addColumn and QFETCH pass the
// persona of a data row.
Q_DECLARE_METATYPE(Persona)

// The connect action on the real main window against the emulated demo chip.
class ReadIcInfoTest : public QObject {
    Q_OBJECT
private slots:
    void freshConnectLoadsTheDefaults_data();
    void freshConnectLoadsTheDefaults();
    void sameChipAnsweredNoKeepsEverything();
    void sameChipAnsweredYesReloadsWithValueTexts();
    void productionPageReloadsWithoutAsking();
    void versionMismatchNamesTheChipIdentity();
    void noChipShowsOnlyTheOtpTab();
    void errorTextCarriesTheIdentityDigits_data();
    void errorTextCarriesTheIdentityDigits();
    void apBufferQuestionAnsweredNo();
    void apBufferWindowQuit();
    void apBufferModelChosen_data();
    void apBufferModelChosen();
    void apBufferModelThatCannotLoadEndsTheProgram_data();
    void apBufferModelThatCannotLoadEndsTheProgram();
    void secondModelReplacesTheBurnTable_data();
    void secondModelReplacesTheBurnTable();
};

namespace {
// The order matters: tests compare this whole list with TimedLines(), so a step that is renamed,
// dropped or moved in the log fails them. The capital T of the second entry is the log's own
// spelling, which is why the pattern in TimedLines() takes both cases.
const QStringList kTimedLines{"Start Scan IC time(ms)=",  "Find IC And Load Defined XML Time(ms)=",
                              "ReArrangeForm time(ms)=",  "Load All Combos time(ms)=",
                              "Update IC Info time(ms)=", "Send Normal time(ms)=",
                              "Send H_AND_V time(ms)=",   "Refresh All Combo time(ms)=",
                              "Total Read IC time(ms)="};

// Call this just before the click under test. The old file is removed, so the log holds only what
// follows; tests that connect twice call it after the first click and so see the second connect
// alone.
void StartLog(IdentificationWindowFixture& fixture) {
    Base().DebugLogEnabled = 1;
    Base().DebugLogFileName = fixture.home->File("read_ic_info.log");
    QFile::remove(Base().DebugLogFileName);
}

// The timed lines of the log in their order, each without its number of milliseconds.
QStringList TimedLines() {
    QFile file(Base().DebugLogFileName);
    // A log that does not exist counts as one without timed lines, which is the result expected
    // when a connect loads nothing anew.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList found;
    // The captured text may begin with other words that stand before the step's name, so the loop
    // below compares only its end with the known steps. A line ending in "Send H_AND_V
    // time(ms)=15" gives "Send H_AND_V time(ms)="; the underscore in the character class is there
    // for this step.
    const QRegularExpression timed(R"(([A-Za-z_ ]+ [Tt]ime\(ms\)=)\d+\s*$)");
    for (const QString& line : QString::fromLatin1(file.readAll()).split('\n')) {
        const QRegularExpressionMatch match = timed.match(line.trimmed());
        if (match.hasMatch()) {
            const QString text = match.captured(1);
            for (const QString& known : kTimedLines) {
                if (text.endsWith(known))
                    found << known;
            }
        }
    }
    return found;
}

// The connect runs inside click(), so its results can be checked on the next line. Qt ignores
// click() on a disabled button: a connect that left the button disabled would turn the next call
// into nothing.
void ClickReadIcInfo() {
    Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info")->click();
}

// Every combo of a pool row whose field the model defines offers its value texts.
void VerifyCombosHaveTexts() {
    // Counts the combos really examined, so that pools without a single matching row fail at the
    // end instead of passing unnoticed. A failing check returns from this helper only; the calling
    // test runs on, already marked as failed.
    int checked = 0;
    for (int group = 0; group < kPoolGroupCount; ++group) {
        if (group == kPoolIcInformation || !PoolHasRows(group))
            continue;
        ControlPool& pool = Pool(group);
        for (int row = 0; row < pool.Size(); ++row) {
            const COMBO_ATTR& attr = pool.Attrs[size_t(row)];
            if (attr.address == 0 || !pool.Combos[size_t(row)].Visible || attr.attrClass != kAttrNormal)
                continue;
            QVERIFY2(!pool.Combos[size_t(row)].Items.isEmpty(), qPrintable(attr.name));
            ++checked;
        }
    }
    QVERIFY(checked > 0);
}

// Covers every row of every filled pool, the IC information pool and invisible combos included. It
// keeps no count and therefore passes when no pool has rows, so it says something only after a
// load.
void VerifyAllBlack() {
    for (int group = 0; group < kPoolGroupCount; ++group) {
        if (!PoolHasRows(group))
            continue;
        const ControlPool& pool = Pool(group);
        for (int row = 0; row < pool.Size(); ++row)
            QVERIFY2(!pool.Combos[size_t(row)].Differs, qPrintable(pool.Attrs[size_t(row)].name));
    }
}

// The fixed-value fields inside the register window hold their DEF defaults in the chip.
void VerifyFixedDefaultsInChip(IdentificationWindowFixture& fixture) {
    int checked = 0;
    for (int group = 0; group < kPoolGroupCount; ++group) {
        if (group == kPoolIcInformation || !PoolHasRows(group))
            continue;
        for (const COMBO_ATTR& attr : Pool(group).Attrs) {
            if (attr.attrClass != kAttrHidden && attr.attrClass != kAttrVisible)
                continue;
            // Only addresses from 0x80080000 to 0x800800FF are compared, because their low byte
            // serves as the register offset in the emulated chip. A field with msb below lsb has
            // no bits and would make the shift count of the mask zero or negative.
            if (attr.address < 0x80080000u || attr.address > 0x800800FFu || attr.msb < attr.lsb)
                continue;
            const uint8_t offset = uint8_t(attr.address & 0xFF);
            // A field of width 2 spans two registers and needs the 16-bit value, or its upper bits
            // would be missing from the comparison.
            const uint32_t raw = attr.width == 2 ? fixture.emulator->Chip().Stored16(offset)
                                                 : fixture.emulator->Chip().Stored(offset);
            // The mask has one bit for each bit of the field: msb 5 and lsb 2 give (1 << 4) - 1 =
            // 0x0F, compared after shifting the raw value right by 2. The default is masked too,
            // so bits beyond the field's width do not count.
            const uint32_t mask = (1u << (attr.msb - attr.lsb + 1)) - 1;
            QVERIFY2(((raw >> attr.lsb) & mask) == (uint32_t(attr.value) & mask), qPrintable(attr.name));
            ++checked;
        }
    }
    QVERIFY(checked > 0);
}

// Answers the AP buffer window once it shows its model list: picks the first model (or quits); before
// that, `beforeChoice` may change the home folder. Gives up (quits) after a bounded number of polls.
class ApWindowAnswer {
public:
    // Create the object before the click. The click does not return while the AP buffer window
    // waits for a choice, so the answer has to come from this timer, which fires in the event loop
    // running meanwhile.
    explicit ApWindowAnswer(bool select, std::function<void()> beforeChoice = nullptr)
        : select_(select), beforeChoice_(std::move(beforeChoice)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
        poll_.start(10);
    }
    // Stays false when the window was closed by the poll limit, so a test that checks it can tell
    // a real answer from giving up.
    bool answered = false;

private:
    void Poll() {
        TiAPBuffer* viewer = Forms().iAPBuffer;
        // The limit is ScaledTimeout(3000) / 10 polls at 10 ms each, about 3 s when the timeout is
        // not scaled. Polls count from construction, not from the window's appearance. Quitting
        // frees the click, which would otherwise hang the test run.
        if (++polls_ > ScaledTimeout(3000) / 10 && viewer->isVisible()) {
            poll_.stop();
            viewer->btn_model_quit->click();
            return;
        }
        // The window may show before its list is filled, and row 0 can be selected only once it
        // exists.
        if (!viewer->isVisible() || viewer->list_model->count() == 0)
            return;
        // Stopped before anything else happens, so that a further tick during the callback or the
        // choice cannot answer a second time.
        poll_.stop();
        answered = true;
        if (beforeChoice_)
            beforeChoice_();
        if (!select_) {
            viewer->btn_model_quit->click();
            return;
        }
        viewer->list_model->setCurrentRow(0);
        viewer->btn_model_selectClick();
    }
    QTimer poll_;
    int polls_ = 0;
    bool select_;
    std::function<void()> beforeChoice_;
};

// Slot 00 becomes a second model, part 4D22, whose DEF file is the demo's with a burn table eight rows
// shorter; the demo model moves to slot 01. Returns the second model's burn table.
QStringList AddShorterSecondModel(IdentificationWindowFixture& fixture) {
    const QStringList keys = {"DEF_FILE", "DEF_CS",   "XML_FILE", "XML_CS",
                              "PART_NUM", "CHIP_VER", "IC_CODE",  "ALIAS"};
    // The demo entry is copied to slot 01 before slot 00 is changed below. CHIP_VER, IC_CODE and
    // the XML file of slot 00 stay the demo's, so the two models are told apart by part number,
    // alias and DEF file.
    for (const QString& key : keys)
        fixture.SetIniKey("MODEL", key + "01", fixture.IniKey("MODEL", key + "00"));
    QFile demo(fixture.home->File("XML/ZX4D21_DEF.xml"));
    if (!demo.open(QIODevice::ReadOnly))
        return {};
    QStringList kept;
    QStringList table;
    for (const QString& line : QString::fromUtf8(demo.readAll()).split('\n')) {
        const QString text = line.trimmed();
        // "<address>" takes positions 0 to 8 and "TUNE6" 9 to 13, so position 14 is the last digit
        // of the name. The letters A to F sort after '8', so this one comparison drops all eight
        // rows.
        if (text.startsWith("<address>TUNE6") && text.at(14) >= QChar('8'))
            continue; // TUNE68..TUNE6F
        // Cuts the 9 characters of the opening tag and the 10 of the closing tag, leaving the bare
        // address as the burn table holds it.
        if (text.startsWith("<address>"))
            table << text.mid(9, text.size() - 9 - 10);
        kept << line;
    }
    QString def = kept.join('\n');
    // The declared width has to shrink together with the rows removed above, 48 - 8 = 40, or the
    // file would announce more rows than it lists.
    def.replace("<ComboGroupWidth>48</ComboGroupWidth>", "<ComboGroupWidth>40</ComboGroupWidth>");
    const QString path = fixture.home->File("XML/ZX4D22_DEF.xml");
    QFile second(path);
    if (!second.open(QIODevice::WriteOnly) || second.write(def.toUtf8()) < 0)
        return {};
    // Closing flushes the buffered text to disk. FileChecksum16() below reads the file by its path
    // and could otherwise compute the checksum of an incomplete file.
    second.close();
    fixture.SetIniKey("MODEL", "DEF_FILE00", "ZX4D22_DEF.xml");
    fixture.SetIniKey("MODEL", "DEF_CS00", QString::asprintf("0x%04X", FileChecksum16(path)));
    fixture.SetIniKey("MODEL", "PART_NUM00", "4D22");
    fixture.SetIniKey("MODEL", "ALIAS00", "ZX4D22");
    // Collecting took in every address line of the file, so the result is cut to the first 40.
    // After a failed read or write the list is empty, and the caller's size check stops the test.
    return table.mid(0, 40);
}

// Column 0 of the OTP page's grid from row 1 down to its last row.
QStringList GridSpecs() {
    // Row 0 is left out and trailing blank rows are kept, so a comparison also notices addresses
    // left over below the table.
    QStringList specs;
    const StringGridModel& grid = *Parameters().otp_grid;
    for (int row = 1; row < grid.RowCount(); ++row)
        specs << grid.Cell(0, row);
    return specs;
}

// Returns the pages' object names in tab order, so comparing with a single name proves both that
// this page is shown and that no other is.
QStringList VisibleTabs() {
    QStringList tabs;
    QTabWidget* pages = Forms().iStart->SheetControl;
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->isTabVisible(i))
            tabs << Forms().iStart->Sheet(i)->objectName();
    }
    return tabs;
}
} // namespace

// The self test tab needs the Lite persona as well as its enable: the full Quadrel row switches it
// on and still expects it hidden. The two buffer reads on Lite are one before the write of the
// defaults and one for the read-back.
void ReadIcInfoTest::freshConnectLoadsTheDefaults_data() {
    QTest::addColumn<Persona>("persona");
    QTest::addColumn<bool>("selfTestEnabled");
    QTest::addColumn<bool>("selfTestShown");
    QTest::addColumn<int>("bufferReads");
    QTest::addColumn<int>("bufferWrites");
    QTest::newRow("full Quadrel") << Persona::Full << true << false << 0 << 0;
    QTest::newRow("Lite, self test off") << Persona::Lite << false << false << 2 << 1;
    QTest::newRow("Lite, self test on") << Persona::Lite << true << true << 2 << 1;
}

void ReadIcInfoTest::freshConnectLoadsTheDefaults() {
    QFETCH(Persona, persona);
    QFETCH(bool, selfTestEnabled);
    QFETCH(bool, selfTestShown);
    QFETCH(int, bufferReads);
    QFETCH(int, bufferWrites);
    IdentificationWindowFixture fixture(persona);
    Config().TabEnables[3] = selfTestEnabled ? 1 : 0;
    StartLog(fixture);
    const uint64_t mark = fixture.Mark();
    ClickReadIcInfo();
    // On the Lite adapter the defaults go in one IC Buffer read and write, and the read-back is one read.
    QCOMPARE(fixture.emulator->Log().Count(CommandFamily::BufRead, mark), bufferReads);
    QCOMPARE(fixture.emulator->Log().Count(CommandFamily::BufWrite, mark), bufferWrites);
    // No answer was scripted, as a first connect to a matching chip has nothing to ask.
    QCOMPARE(fixture.dialogs->calls.size(), 0);
    QCOMPARE(TimedLines(), kTimedLines);
    VerifyFixedDefaultsInChip(fixture);
    VerifyAllBlack();
    VerifyCombosHaveTexts();
    // Busy flag, button, tabs and window updates are checked together here and after the failing
    // connects, because each of them would leave the window unusable if a path out of the connect
    // forgot to restore it.
    QCOMPARE(Parameters().ReadingIcInfo, uint8_t(0));
    QCOMPARE(Parameters().IcInfoReadOnce, uint8_t(1));
    QVERIFY(Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info")->isEnabled());
    QVERIFY(Forms().iStart->SheetControl->isEnabled());
    QVERIFY(Forms().iStart->updatesEnabled());
    QVERIFY(!Chip().ic_info_grid->Cell(1, 0).isEmpty());
    QCOMPARE(VisibleTabs().contains("sheet_selftest"), selfTestShown);
    QVERIFY(VisibleTabs().contains("sheet_speed"));
    QCOMPARE(Forms().iStart->SheetControl->currentIndex(), int(TiStart::kSheetOtp));
}

void ReadIcInfoTest::sameChipAnsweredNoKeepsEverything() {
    IdentificationWindowFixture fixture;
    ClickReadIcInfo();
    QVERIFY(!Config().ModelSignature.isEmpty());
    const QString identity = Chip().ic_info_grid->Cell(1, 0);
    // The planted text shows that the identity is written again even after No, although the values
    // are not reloaded.
    Chip().ic_info_grid->SetCell(1, 0, "stale");
    StartLog(fixture);
    fixture.dialogs->AnswerButton(DialogButton::No);
    ClickReadIcInfo();
    QCOMPARE(fixture.dialogs->calls.size(), 1);
    QCOMPARE(fixture.dialogs->calls[0].text, QString("IC No Change, Continue To Reload Default Value?"));
    QCOMPARE(fixture.dialogs->calls[0].defaultButton, int(DialogButton::No));
    // The log was started after the first connect, so an empty list means that the second one went
    // through none of the timed load steps.
    QCOMPARE(TimedLines(), QStringList());
    QCOMPARE(Chip().ic_info_grid->Cell(1, 0), identity);
    QVERIFY(Parameters().MaxOtpAddress != 0);
    VerifyCombosHaveTexts();
    VerifyAllBlack();
    QVERIFY(Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info")->isEnabled());
}

void ReadIcInfoTest::sameChipAnsweredYesReloadsWithValueTexts() {
    IdentificationWindowFixture fixture;
    ClickReadIcInfo();
    StartLog(fixture);
    fixture.dialogs->AnswerButton(DialogButton::Yes);
    ClickReadIcInfo();
    QCOMPARE(fixture.dialogs->calls.size(), 1);
    QCOMPARE(TimedLines(), kTimedLines);
    VerifyCombosHaveTexts();
    VerifyAllBlack();
    VerifyFixedDefaultsInChip(fixture);
}

// The same chip is connected twice, as in the two tests above, but with the production page in
// front. The full list of timed lines proves that the defaults were really loaded again and not
// just the question left out.
void ReadIcInfoTest::productionPageReloadsWithoutAsking() {
    IdentificationWindowFixture fixture;
    ClickReadIcInfo();
    QTabWidget* pages = Forms().iStart->SheetControl;
    pages->setTabVisible(TiStart::kSheetProduct, true);
    pages->setCurrentIndex(TiStart::kSheetProduct);
    QCOMPARE(pages->currentIndex(), int(TiStart::kSheetProduct));
    StartLog(fixture);
    ClickReadIcInfo();
    QCOMPARE(fixture.dialogs->calls.size(), 0);
    QCOMPARE(TimedLines(), kTimedLines);
    VerifyAllBlack();
}

void ReadIcInfoTest::versionMismatchNamesTheChipIdentity() {
    IdentificationWindowFixture fixture;
    ChipSetup setup;
    setup.version = 0x5;
    fixture.emulator->InsertChip(setup);
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    ClickReadIcInfo();
    QCOMPARE(fixture.dialogs->calls.size(), 1);
    QCOMPARE(fixture.dialogs->calls[0].icon, DialogIcon::Error);
    // The check stops at the version: the part number and IC code are not read yet and show as 0.
    QCOMPARE(fixture.dialogs->calls[0].text, QString("Found IC, Chip Version Not Match.\n(0000000500)"));
    QCOMPARE(VisibleTabs(), QStringList{"sheet_otp"});
    QCOMPARE(Parameters().ReadingIcInfo, uint8_t(0));
    QVERIFY(Forms().iStart->updatesEnabled());
}

// ApBufferCheck is not switched on here, so a missing chip ends in a plain warning; the AP buffer
// tests below set it and get a question instead.
void ReadIcInfoTest::noChipShowsOnlyTheOtpTab() {
    IdentificationWindowFixture fixture;
    fixture.emulator->RemoveChip();
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    ClickReadIcInfo();
    QCOMPARE(fixture.dialogs->calls.size(), 1);
    QCOMPARE(fixture.dialogs->calls[0].text, QString("No IC Exist."));
    QCOMPARE(fixture.dialogs->calls[0].icon, DialogIcon::Warning);
    QCOMPARE(VisibleTabs(), QStringList{"sheet_otp"});
    QCOMPARE(Parameters().MaxOtpAddress, uint32_t(0));
    QVERIFY(Config().ModelSignature.isEmpty());
    QCOMPARE(Parameters().ReadingIcInfo, uint8_t(0));
    QVERIFY(Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info")->isEnabled());
    QVERIFY(Forms().iStart->SheetControl->isEnabled());
    QVERIFY(Forms().iStart->updatesEnabled());
}

void ReadIcInfoTest::errorTextCarriesTheIdentityDigits_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("expected");
    QTest::newRow("chip version") << 6 << "T\n(0000181003)";
    QTest::newRow("ic code") << 9 << "T\n(0000181003)";
    QTest::newRow("part number: text alone") << 7 << "T";
    QTest::newRow("no files: text alone") << 2 << "T";
}

// The numbers are printed in decimal although they come in as hex: part 0x12 becomes 000018,
// version A becomes 10 and IC code 3 becomes 03, together 0000181003. States 7 and 2 return the
// text unchanged.
void ReadIcInfoTest::errorTextCarriesTheIdentityDigits() {
    QFETCH(int, state);
    QFETCH(QString, expected);
    QCOMPARE(ModelCheckErrorText(uint8_t(state), "T", uint16_t(0x12), "A", "3"), expected);
}

void ReadIcInfoTest::apBufferQuestionAnsweredNo() {
    IdentificationWindowFixture fixture;
    Config().ApBufferCheck = 1;
    fixture.emulator->RemoveChip();
    // The tester board's chip detection offers an id scan first; it finds no chip either.
    fixture.dialogs->AnswerButton(DialogButton::No).AnswerButton(DialogButton::No);
    ClickReadIcInfo();
    QCOMPARE(fixture.dialogs->MessageTexts(),
             QStringList({"No Motor ID Found, Scan All IDs?", "IC Not Exist, Continue To AP Buffer Mode?"}));
    const ScriptedDialogs::Call& question = fixture.dialogs->calls[1];
    QCOMPARE(question.text, QString("IC Not Exist, Continue To AP Buffer Mode?"));
    QCOMPARE(question.icon, DialogIcon::Question);
    QCOMPARE(question.defaultButton, int(DialogButton::No));
    QVERIFY(!Forms().iAPBuffer->isVisible());
    QCOMPARE(VisibleTabs(), QStringList{"sheet_otp"});
    QCOMPARE(Device().ApBufferMode, uint8_t(0));
    QCOMPARE(Parameters().ReadingIcInfo, uint8_t(0));
    QVERIFY(Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info")->isEnabled());
    QVERIFY(Forms().iStart->SheetControl->isEnabled());
    QVERIFY(Forms().iStart->updatesEnabled());
}

// The answers are No to the id scan and Yes to AP Buffer Mode, after which the operator leaves
// without choosing a model. The index -1 stands for no choice, and the mode must not stay on.
void ReadIcInfoTest::apBufferWindowQuit() {
    IdentificationWindowFixture fixture;
    Config().ApBufferCheck = 1;
    fixture.emulator->RemoveChip();
    fixture.dialogs->AnswerButton(DialogButton::No).AnswerButton(DialogButton::Yes);
    ApWindowAnswer answer(false);
    ClickReadIcInfo();
    QVERIFY(answer.answered);
    // No message after the question; the IC OTP page is empty and alone.
    QCOMPARE(fixture.dialogs->calls.size(), 2);
    QCOMPARE(Device().ApBufferModelIndex, -1);
    QCOMPARE(Device().ApBufferMode, uint8_t(0));
    QCOMPARE(VisibleTabs(), QStringList{"sheet_otp"});
    QVERIFY(Parameters().otp_grid->Cell(0, 1).isEmpty());
    QVERIFY(Chip().ic_info_grid->Cell(0, 0).isEmpty());
    QCOMPARE(Parameters().ReadingIcInfo, uint8_t(0));
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QVERIFY(Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info")->isEnabled());
    QVERIFY(Forms().iStart->updatesEnabled());
}

void ReadIcInfoTest::apBufferModelChosen_data() {
    QTest::addColumn<Persona>("persona");
    QTest::newRow("full Quadrel") << Persona::Full;
    QTest::newRow("Lite") << Persona::Lite;
}

void ReadIcInfoTest::apBufferModelChosen() {
    QFETCH(Persona, persona);
    IdentificationWindowFixture fixture(persona);
    Config().ApBufferCheck = 1;
    fixture.emulator->RemoveChip();
    // Ends the list at its fourth entry, so that indexes 0 to 2 are filled and 3 stays empty.
    // Clearing the table on the next line makes sure that what is found afterwards was loaded by
    // this connect.
    fixture.SetIniKey("WAVEFORM", "WAVE03", "0");
    Config().WaveformTable.fill(WAVEFORM_TABLE{});
    StartLog(fixture);
    fixture.dialogs->AnswerButton(DialogButton::No).AnswerButton(DialogButton::Yes);
    ApWindowAnswer answer(true);
    ClickReadIcInfo();
    QVERIFY(answer.answered);
    QCOMPARE(fixture.dialogs->calls.size(), 2);
    QCOMPARE(Device().ApBufferMode, uint8_t(1));
    QCOMPARE(Device().ApBufferModelIndex, 0);
    QCOMPARE(Parameters().TerminateRequested, uint8_t(0));
    QCOMPARE(Parameters().IcInfoReadOnce, uint8_t(1));
    QCOMPARE(Parameters().ReadingIcInfo, uint8_t(0));
    // The rows of AP Buffer Mode: identity from the chosen slot's signature.
    const QStringList signature = Chip().model.NewModelSignature.split(',');
    QCOMPARE(signature.size(), 6);
    QCOMPARE(Chip().ic_info_grid->Cell(0, 0), QString("Part Number"));
    QCOMPARE(Chip().ic_info_grid->Cell(1, 0), signature[0]);
    QCOMPARE(Chip().ic_info_grid->Cell(1, 1), signature[2]);
    QCOMPARE(Chip().ic_info_grid->Cell(1, 2), signature[3]);
    // No chip was identified, so the signature of a connected chip stays empty; the chosen model
    // is found in NewModelSignature only.
    QVERIFY(Config().ModelSignature.isEmpty());
    QCOMPARE(Forms().iStart->Ctl<QAbstractButton>("btn_from_ic_buffer")->text(), QString("AP Buffer"));
    // The IC OTP page's layout then names the buffer copy after the AP buffer on every control.
    QVERIFY(Forms().iStart->Ctl<QAbstractButton>("rdo_from_buffer")->text().contains("AP Buffer"));
    QVERIFY(Forms().iStart->Ctl<QAbstractButton>("rdo_to_buffer")->text().contains("AP Buffer"));
    QVERIFY(VisibleTabs().contains("sheet_speed"));
    QVERIFY(!Parameters().otp_grid->Cell(0, 1).isEmpty());
    // The waveform list ends at the entry that reads "0".
    QVERIFY(!Config().WaveformTable[0].alias.isEmpty());
    QVERIFY(!Config().WaveformTable[2].alias.isEmpty());
    QVERIFY(Config().WaveformTable[3].alias.isEmpty());
    VerifyCombosHaveTexts();
    VerifyAllBlack();
    QVERIFY(Forms().iStart->updatesEnabled());
    QVERIFY(Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info")->isEnabled());
    QCOMPARE(TimedLines().last(), QString("Total Read IC time(ms)="));
}

// An empty key leaves the INI file as it is, and that row removes the DEF file instead. A checksum
// that cannot be read as a number is reported like one that does not match.
void ReadIcInfoTest::apBufferModelThatCannotLoadEndsTheProgram_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("removeDef");
    QTest::addColumn<QString>("expected");
    QTest::newRow("DEF checksum") << "DEF_CS00"
                                  << "0x1" << false << "Define File CS Error.";
    QTest::newRow("REG checksum") << "XML_CS00"
                                  << "12" << false << "XML File CS Error.";
    QTest::newRow("checksum that is no number") << "DEF_CS00"
                                                << "zz" << false << "Define File CS Error.";
    QTest::newRow("DEF file gone") << ""
                                   << "" << true << "XML/DEF File Not Exist!";
}

void ReadIcInfoTest::apBufferModelThatCannotLoadEndsTheProgram() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, removeDef);
    QFETCH(QString, expected);
    {
        // The inner block destroys the fixture and its window before the queued end of the program
        // is processed below.
        IdentificationWindowFixture fixture;
        Config().ApBufferCheck = 1;
        fixture.emulator->RemoveChip();
        if (!key.isEmpty())
            fixture.SetIniKey("MODEL", key, value);
        const QString defPath = fixture.home->File("XML/" + fixture.IniKey("MODEL", "DEF_FILE00"));
        // The third answer is for the stop message, which comes only after the model has been
        // picked.
        fixture.dialogs->AnswerButton(DialogButton::No)
            .AnswerButton(DialogButton::Yes)
            .AnswerButton(DialogButton::Ok);
        // The file goes while the operator picks the model: the model check still found it.
        ApWindowAnswer answer(true, [removeDef, defPath] {
            if (removeDef)
                QFile::remove(defPath);
        });
        ClickReadIcInfo();
        QVERIFY(answer.answered);
        QCOMPARE(fixture.dialogs->calls.size(), 3);
        QCOMPARE(fixture.dialogs->calls[2].text, expected);
        QCOMPARE(fixture.dialogs->calls[2].icon, DialogIcon::Stop);
        QCOMPARE(fixture.dialogs->calls[2].title, QString("Stop"));
        QCOMPARE(Parameters().TerminateRequested, uint8_t(1));
        QCOMPARE(Parameters().ReadingIcInfo, uint8_t(0));
        QVERIFY(Forms().iStart->updatesEnabled());
    }
    // The queued end of the program is taken here, so that no later wait meets it.
    QCoreApplication::processEvents();
}

// Both rows start from the loaded demo model and switch to the shorter one, once by changing the
// chip and once by choosing the model in the AP buffer window.
void ReadIcInfoTest::secondModelReplacesTheBurnTable_data() {
    QTest::addColumn<bool>("apBufferMode");
    QTest::newRow("chip of the second model") << false;
    QTest::newRow("second model in AP Buffer Mode") << true;
}

// A model with a shorter burn table after the demo model: the grid shows the second table alone, none
// of the first model's addresses below it.
void ReadIcInfoTest::secondModelReplacesTheBurnTable() {
    QFETCH(bool, apBufferMode);
    IdentificationWindowFixture fixture;
    // Must run before the first connect so that both models are in the INI file. The demo chip is
    // then found in slot 01 by its part number, while slot 00 is the first entry of the AP buffer
    // window, the one ApWindowAnswer picks.
    const QStringList second = AddShorterSecondModel(fixture);
    QCOMPARE(second.size(), 40);
    ClickReadIcInfo();
    QCOMPARE(Chip().model.IcPartNumber, std::optional<uint16_t>(0x4D21));
    const QStringList first = Definitions().BurnTable;
    QCOMPARE(first.size(), 48);
    // Five blank rows follow the burn table in the grid, so the 48 addresses of the demo model are
    // compared with 53 rows.
    QCOMPARE(GridSpecs(), first + QStringList(5, QString()));

    if (apBufferMode) {
        Config().ApBufferCheck = 1;
        fixture.emulator->RemoveChip();
        // No to the id scan the tester board's detection offers, yes to AP Buffer Mode.
        fixture.dialogs->AnswerButton(DialogButton::No).AnswerButton(DialogButton::Yes);
        ApWindowAnswer answer(true);
        ClickReadIcInfo();
        QVERIFY(answer.answered);
        QCOMPARE(Device().ApBufferMode, uint8_t(1));
    } else {
        ChipSetup chip;
        chip.partNumber = 0x4D22;
        fixture.emulator->InsertChip(chip);
        ClickReadIcInfo();
        QCOMPARE(Chip().model.IcPartNumber, std::optional<uint16_t>(0x4D22));
    }
    QCOMPARE(Definitions().BurnTable, second);
    // One heading row, 40 addresses and five blank rows make 46; a grid that kept the demo model's
    // size would have 54.
    QCOMPARE(Parameters().otp_grid->RowCount(), 40 + 6);
    QCOMPARE(GridSpecs(), second + QStringList(5, QString()));
    // The view must still show the same grid object after the reload, or the operator would see
    // other rows than the ones checked here.
    QCOMPARE(Forms().iStart->Ctl<QTableView>("otp_grid")->model(), Parameters().otp_grid.get());
    // The AP buffer's own grid is filled from row 1 as well, so row 40 holds the last address and
    // row 41, used by the longer table before, must be blank.
    QCOMPARE(ApGrid().Cell(0, 40), second.last());
    QCOMPARE(ApGrid().Cell(0, 41), QString());
}

QTEST_MAIN(ReadIcInfoTest)
#include "tst_read_ic_info.moc"
