#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_record.h"
#include "device/device_state.h"
#include "identification_fixture.h"
#include "parameters/parameters_state.h"
#include "parameters/read_ic_info.h"

#include <QAbstractButton>
#include <QFile>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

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
};

namespace {
const QStringList kTimedLines{"Start Scan IC time(ms)=",  "Find IC And Load Defined XML Time(ms)=",
                              "ReArrangeForm time(ms)=",  "Load All Combos time(ms)=",
                              "Update IC Info time(ms)=", "Send Normal time(ms)=",
                              "Send H_AND_V time(ms)=",   "Refresh All Combo time(ms)=",
                              "Total Read IC time(ms)="};

void StartLog(IdentificationWindowFixture& fixture) {
    Base().DebugLogEnabled = 1;
    Base().DebugLogFileName = fixture.home->File("read_ic_info.log");
    QFile::remove(Base().DebugLogFileName);
}

// The timed lines of the log in their order, each without its number of milliseconds.
QStringList TimedLines() {
    QFile file(Base().DebugLogFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList found;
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

void ClickReadIcInfo() {
    Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info")->click();
}

// Every combo of a pool row whose field the model defines offers its value texts.
void VerifyCombosHaveTexts() {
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
            if (attr.address < 0x80080000u || attr.address > 0x800800FFu || attr.msb < attr.lsb)
                continue;
            const uint8_t offset = uint8_t(attr.address & 0xFF);
            const uint32_t raw = attr.width == 2 ? fixture.emulator->Chip().Stored16(offset)
                                                 : fixture.emulator->Chip().Stored(offset);
            const uint32_t mask = (1u << (attr.msb - attr.lsb + 1)) - 1;
            QVERIFY2(((raw >> attr.lsb) & mask) == (uint32_t(attr.value) & mask), qPrintable(attr.name));
            ++checked;
        }
    }
    QVERIFY(checked > 0);
}

QStringList VisibleTabs() {
    QStringList tabs;
    QTabWidget* pages = Forms().iStart->SheetControl;
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->isTabVisible(i))
            tabs << pages->widget(i)->objectName();
    }
    return tabs;
}
} // namespace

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
    QCOMPARE(fixture.dialogs->calls.size(), 0);
    QCOMPARE(TimedLines(), kTimedLines);
    VerifyFixedDefaultsInChip(fixture);
    VerifyAllBlack();
    VerifyCombosHaveTexts();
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
    Chip().ic_info_grid->SetCell(1, 0, "stale");
    StartLog(fixture);
    fixture.dialogs->AnswerButton(DialogButton::No);
    ClickReadIcInfo();
    QCOMPARE(fixture.dialogs->calls.size(), 1);
    QCOMPARE(fixture.dialogs->calls[0].text, QString("IC No Change, Continue To Reload Default Value?"));
    QCOMPARE(fixture.dialogs->calls[0].defaultButton, int(DialogButton::No));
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

void ReadIcInfoTest::errorTextCarriesTheIdentityDigits() {
    QFETCH(int, state);
    QFETCH(QString, expected);
    QCOMPARE(ModelCheckErrorText(uint8_t(state), "T", "12", "A", "3"), expected);
}

QTEST_MAIN(ReadIcInfoTest)
#include "tst_read_ic_info.moc"
