#include "app/app_state.h"
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/dialog_service.h"
#include "chip/chip_state.h"
#include "demo_production_set.h"
#include "device/device_state.h"
#include "fault_matches.h"
#include "hostile_files.h"
#include "identification_fixture.h"
#include "parameters/parameters_state.h"
#include "session_gui.h"
#include "test_home.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

// The Production page's set buttons on the real window: the load enables BURN and "WR To Quadrel" only
// after a whole set with a matching checksum, shows its identity, and BURN burns it into the chip.
class ProductionSetFormTest : public QObject {
    Q_OBJECT
private slots:
    void goodLoadEnablesBothAndShowsTheIdentity();
    void checksumNgDisablesBoth();
    void fileThatIsNoSetIsRefused_data();
    void fileThatIsNoSetIsRefused();
    void cancelledDialogKeepsTheSet();
    void burnFromThePage();
    void switchOffLineFollowsEveryVerdict_data();
    void switchOffLineFollowsEveryVerdict();
    void closeDuringALiteBurnWaitsForIt();
    void writeToQuadrelWithoutDisplayLinesDoesNothing();
    void writeToQuadrelStoresTheSet();
    void setOfAnotherPartIsNamedAtLoadBurnAndWrite();
    void setLoadNamesNoPartWithoutAnIdentifiedChip_data();
    void setLoadNamesNoPartWithoutAnIdentifiedChip();
    void writeToQuadrelNamesTheChipVersionsOfTheModel();
    void productionModeLoadNamesThePartOfTheChipFound_data();
    void productionModeLoadNamesThePartOfTheChipFound();
};

namespace {
// The demo set file written into the home folder; its path, or nothing when it could not be written.
QString WriteSet(const QString& path, const QString& cs = QString(), const QString& badData = QString()) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // A bad DATA text stands in row 9, the file's line 30.
    file.write(
        DemoProductionSetFile(DemoSetFileValues(), cs,
                              badData.isEmpty() ? QMap<int, QString>() : QMap<int, QString>{{9, badData}}));
    return path;
}

// The demo set with one header line changed.
QString WriteSetWith(const QString& path, const QByteArray& from, const QByteArray& to) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QByteArray bytes = DemoProductionSetFile();
    if (!bytes.contains(from))
        return QString();
    file.write(bytes.replace(from, to));
    return path;
}

// The Production page of the window a test started, and the scripted dialogs that answer its file choice.
struct ProductionPage {
    ScriptedDialogs* answers = nullptr;
    template <class T = QWidget> T* C(const char* name) const { return Forms().iStart->Ctl<T>(name); }
    void Load(const QString& path) {
        answers->AnswerPath(path);
        C<QPushButton>("btn_mp_load_set")->click();
    }
    bool BurnEnabled() const { return C("btn_mp_burn")->isEnabled(); }
    bool QuadrelEnabled() const { return C("btn_mp_set_2_quadrel")->isEnabled(); }
    // The production log's lines, the time stamps of step lines taken off.
    QStringList Log() const {
        QStringList lines = C<QTextEdit>("redit_mp_msg")->toPlainText().split('\n');
        for (QString& line : lines)
            line = line.section('\t', -1);
        return lines;
    }
    QString Info(int row) const {
        const QAbstractItemModel* model = C<QTableView>("grid_mp_info")->model();
        return model->data(model->index(row, 1)).toString();
    }
};

struct ProductionWindow : IdentificationWindowFixture, ProductionPage {
    explicit ProductionWindow(Persona persona = Persona::Full) : IdentificationWindowFixture(persona) {
        answers = dialogs;
    }
};

// The program started in production mode on the demo home, the demo chip in the socket: only the
// Production page is shown, and nothing has read the chip yet.
struct ProductionModeWindow : GuiSession, ProductionPage {
    ProductionModeWindow() : GuiSession({.demoHome = true}, WindowStart::ByTest) {
        answers = &Dialogs();
        if (!SetIniKeyIn(Home().File("Zorvex.ini"), "PRODUCTION", "PRODUCTION_MODE", "1"))
            QTest::qFail("production mode was not set in the INI file", __FILE__, __LINE__);
        else if (!CreateForms() || !ShowMainWindow())
            QTest::qFail("the main window was not shown", __FILE__, __LINE__);
    }
};
} // namespace

void ProductionSetFormTest::goodLoadEnablesBothAndShowsTheIdentity() {
    ProductionWindow w;
    QVERIFY(!w.BurnEnabled());
    w.Load(WriteSet(w.home->File("good.Set")));
    QVERIFY(w.BurnEnabled());
    QVERIFY(w.QuadrelEnabled());
    QCOMPARE(w.C<QLineEdit>("tntedit_production_set_file_name")->text(), w.home->File("good.Set"));
    const QStringList info = {w.Info(0), w.Info(1), w.Info(2), w.Info(3), w.Info(4), w.Info(5)};
    QCOMPARE(info, QStringList({"ZX4D21", "2", "6", "0.2", "20261214", QString("0x17A8")}));
    QCOMPARE(Parameters().LoadedProductionSet.icNum, QString("4D21"));
    QCOMPARE(Parameters().LoadedProductionSet.addresses.size(), kDemoSetRows);
    QVERIFY(w.dialogs->MessageTexts().isEmpty());
}

void ProductionSetFormTest::checksumNgDisablesBoth() {
    ProductionWindow w;
    w.Load(WriteSet(w.home->File("good.Set")));
    QVERIFY(w.BurnEnabled());
    w.Load(WriteSet(w.home->File("ng.Set"), "0x0001"));
    QVERIFY(!w.BurnEnabled());
    QVERIFY(!w.QuadrelEnabled());
    QCOMPARE(w.Info(5), QString("0x0001"));
}

void ProductionSetFormTest::fileThatIsNoSetIsRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("words");
    QTest::newRow("DATA no number") << "bad"
                                    << ", line 30: '0xQQ' is not a valid integer value";
    QTest::newRow("plain text") << "text"
                                << ": no checksum (CS) in [ICOTP]: not a setting file.";
    QTest::newRow("fifo") << "fifo"
                          << " is a pipe, not a file.";
    QTest::newRow("device link") << "device"
                                 << " is a device, not a file.";
    QTest::newRow("oversized") << "oversized"
                               << " is too large (more than 1 MiB).";
}

void ProductionSetFormTest::fileThatIsNoSetIsRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, words);
    ProductionWindow w;
    HostileFiles files;
    const QString good = WriteSet(w.home->File("good.Set"));
    w.Load(good);
    QVERIFY(w.BurnEnabled());
    const QString path = kind == "bad"      ? WriteSet(w.home->File("bad.Set"), QString(), "0xQQ")
                         : kind == "text"   ? files.Write("notes.txt", "1 2 3\n4 5 6\n")
                         : kind == "fifo"   ? files.Fifo()
                         : kind == "device" ? files.DeviceLink()
                                            : files.Oversized(100 * 1024 * 1024);
    w.dialogs->AnswerPath(path).AnswerButton(DialogButton::Ok);
    w.C<QPushButton>("btn_mp_load_set")->click();
    QCOMPARE(w.dialogs->MessageTexts(), QStringList{QString("File \"%1\"%2").arg(path, words)});
    // Nothing of the refused file reaches the page: the set loaded before stays, under its own name.
    QVERIFY(w.BurnEnabled());
    QVERIFY(w.QuadrelEnabled());
    QCOMPARE(w.C<QLineEdit>("tntedit_production_set_file_name")->text(), good);
    QCOMPARE(w.Info(0), QString("ZX4D21"));
    QCOMPARE(w.Info(5), QString("0x17A8"));
    QCOMPARE(Parameters().LoadedProductionSet.addresses.size(), kDemoSetRows);
}

void ProductionSetFormTest::cancelledDialogKeepsTheSet() {
    ProductionWindow w;
    w.Load(WriteSet(w.home->File("good.Set")));
    w.dialogs->AnswerCancel();
    w.C<QPushButton>("btn_mp_load_set")->click();
    QVERIFY(w.BurnEnabled());
    QCOMPARE(Parameters().LoadedProductionSet.icNum, QString());
    QCOMPARE(Parameters().LoadedProductionSet.addresses.size(), kDemoSetRows);
}

void ProductionSetFormTest::burnFromThePage() {
    ProductionWindow w;
    w.Load(WriteSet(w.home->File("good.Set")));
    w.C<QPushButton>("btn_mp_burn")->click();
    for (int i = 0; i < kDemoSetRows; ++i)
        QCOMPARE(uint8_t(w.emulator->Otp().at(0x10 + i)), uint8_t(0x21 + 11 * i));
    QCOMPARE(uint8_t(w.emulator->Otp().at(0x0E)), uint8_t(0xA8));
    QVERIFY(w.BurnEnabled());
    QCOMPARE(w.emulator->SupplyHistory().back().after, TesterSupply::Off);
    QVERIFY(w.dialogs->MessageTexts().isEmpty());
}

// The board's 12 V switch-off at the end of every burn that reached it adds its line after the verdict,
// whatever the verdict: after a FAIL from a step that failed for good as after a PASS. No box comes.
void ProductionSetFormTest::switchOffLineFollowsEveryVerdict_data() {
    QTest::addColumn<int>("failing");    // the window register whose writes fail for good, -1 none
    QTest::addColumn<int>("supplyMode"); // the tester supply command that fails for good, -1 none
    QTest::addColumn<QString>("verdict");
    QTest::newRow("pass") << -1 << -1 << "PASS, Write OTP OK!";
    QTest::newRow("write-only exit failing")
        << 0x05 << -1 << "FAIL, Write-only exit: its OTP was written; set the chip aside.";
    QTest::newRow("7.5 V switch failing") << -1 << 0x01
                                          << "FAIL, 7.5 V supply: nothing was burned; check the adapter and "
                                             "the tester board, then burn it again.";
}

void ProductionSetFormTest::switchOffLineFollowsEveryVerdict() {
    QFETCH(int, failing);
    QFETCH(int, supplyMode);
    QFETCH(QString, verdict);
    ProductionWindow w;
    w.Load(WriteSet(w.home->File("good.Set")));
    if (failing >= 0)
        w.emulator->Faults().FailWhere(RegAt(CommandFamily::RegWrite8, uint8_t(failing)), -1);
    if (supplyMode >= 0) {
        FaultMatch supply = FamilyOnly(CommandFamily::Supply);
        supply.supplyMode = uint8_t(supplyMode);
        w.emulator->Faults().FailWhere(supply, -1);
    }
    QTest::mouseClick(w.C<QPushButton>("btn_mp_burn"), Qt::LeftButton);
    const QStringList log = w.Log();
    QVERIFY2(log.size() >= 2, qPrintable(log.join('|')));
    QCOMPARE(log.mid(log.size() - 2), QStringList({verdict, "Turn 12V Power Off!"}));
    QCOMPARE(w.emulator->SupplyHistory().back().after, TesterSupply::Off);
    QVERIFY(w.dialogs->MessageTexts().isEmpty());
}

// Closing the window while a Lite burn pumps events between OTP bytes: the close waits, without a box
// that would hold the burn until answered; the burn runs to its end with the supply on and the instance
// lock held, and the chip holds the whole set. Afterwards the window closes.
void ProductionSetFormTest::closeDuringALiteBurnWaitsForIt() {
    ProductionWindow w(Persona::Lite);
    w.Load(WriteSet(w.home->File("good.Set")));
    QVERIFY(w.BurnEnabled());
    TiStart* window = Forms().iStart;
    // The Lite adapter's real pauses, so that the burn pumps events as it does on the bench.
    Device().DelayScale = 1.0;
    const size_t supplyBefore = w.emulator->SupplyHistory().size();
    int programmedAtClose = -1;
    bool closed = true;
    bool lockHeld = false;
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (programmedAtClose >= 0 || w.emulator->OtpEvents().size() < 10)
            return;
        programmedAtClose = static_cast<int>(w.emulator->OtpEvents().size());
        closed = window->close();
        lockHeld = App().InstanceMutex != nullptr;
    });
    closer.start();
    w.dialogs->AnswerButton(DialogButton::Ok);
    QTest::mouseClick(w.C<QPushButton>("btn_mp_burn"), Qt::LeftButton);
    closer.stop();
    Device().DelayScale = 0.0;

    QVERIFY2(programmedAtClose >= 10 && programmedAtClose < kDemoSetRows,
             qPrintable(QString::number(programmedAtClose)));
    QVERIFY(!closed);
    QVERIFY(lockHeld);
    QVERIFY(window->isVisible());
    QCOMPARE(w.dialogs->MessageTexts(), QStringList{});
    // The supply went to 7.5 V for the writes and off only at the burn's end.
    const std::vector<SupplyChange>& supply = w.emulator->SupplyHistory();
    QVERIFY(supply.size() > supplyBefore + 1);
    for (size_t i = supplyBefore; i + 1 < supply.size(); ++i)
        QVERIFY(supply[i].after != TesterSupply::Off);
    QCOMPARE(supply.back().after, TesterSupply::Off);
    QByteArray expected = ChipSetup().profile.FreshOtp();
    for (int i = 0; i < kDemoSetRows; ++i)
        expected[0x10 + i] = static_cast<char>(0x21 + 11 * i);
    expected[0x0E] = static_cast<char>(0xA8);
    expected[0x00] = static_cast<char>(0xF7); // the I2C wait bypass cleared
    QCOMPARE(w.emulator->Otp().toHex(' '), expected.toHex(' '));
    QVERIFY(w.C<QTextEdit>("redit_mp_msg")->toPlainText().contains("PASS, Write OTP OK!"));

    QVERIFY(window->close());
    QVERIFY(!App().InstanceMutex);
}

void ProductionSetFormTest::writeToQuadrelWithoutDisplayLinesDoesNothing() {
    ProductionWindow w;
    w.Load(WriteSet(w.home->File("good.Set")));
    // A good load previews the set's display lines; without them there is nothing to store.
    auto* memo = w.C<QTextEdit>("memo_mp_lcm_display");
    QVERIFY(!memo->toPlainText().isEmpty());
    memo->clear();
    const uint64_t mark = w.Mark();
    w.C<QPushButton>("btn_mp_set_2_quadrel")->click();
    QVERIFY(w.Since(mark).empty());
    QVERIFY(w.dialogs->MessageTexts().isEmpty());
}

void ProductionSetFormTest::writeToQuadrelStoresTheSet() {
    ProductionWindow w;
    w.Load(WriteSet(w.home->File("good.Set")));
    const uint64_t mark = w.Mark();
    w.C<QPushButton>("btn_mp_set_2_quadrel")->click();
    QVERIFY(!w.Since(mark).empty());
    QVERIFY2(w.C<QTextEdit>("redit_mp_msg")->toPlainText().contains("Write Set To Quadrel Pass!"),
             qPrintable(w.C<QTextEdit>("redit_mp_msg")->toPlainText()));
    QVERIFY(w.dialogs->MessageTexts().isEmpty());
}

// A set made for another part than the chip: the load names both part numbers when the chip was
// identified, BURN names them and writes nothing, and WR To Quadrel says that no INI model has the set's
// part number and stores nothing.
void ProductionSetFormTest::setOfAnotherPartIsNamedAtLoadBurnAndWrite() {
    ProductionWindow w;
    w.Identify();
    QCOMPARE(Chip().model.IcPartNumber, std::optional<uint16_t>(0x4D21));
    const QString path =
        WriteSetWith(w.home->File("other.Set"), "ICNum           4D21", "ICNum           4D20");
    QVERIFY(!path.isEmpty());
    w.Load(path);
    QCOMPARE(w.Log(), QStringList({"Load Data From Setting File...Done",
                                   "Part Number Not Match! Set 4D20, Chip 4D21."}));
    QVERIFY(w.BurnEnabled());

    const size_t otpEvents = w.emulator->OtpEvents().size();
    w.C<QPushButton>("btn_mp_burn")->click();
    QVERIFY2(w.Log().contains("Part Number Not Match! Set 4D20, Chip 4D21."), qPrintable(w.Log().join('|')));
    QCOMPARE(w.emulator->OtpEvents().size(), otpEvents);

    const QByteArray stored = w.emulator->SettingImage();
    const uint64_t mark = w.Mark();
    w.C<QPushButton>("btn_mp_set_2_quadrel")->click();
    QCOMPARE(w.Log(), QStringList({"Write Set To Quadrel!",
                                   "Set Part Number 4D20, IC Code 6, Chip Version 2: no INI model has this "
                                   "part number and IC code.",
                                   "Write Set To Quadrel Fail,Chip Ver Abnormal In Xml!"}));
    for (const CommandRecord& r : w.Since(mark))
        QVERIFY(r.family != CommandFamily::MemWrite);
    QCOMPARE(w.emulator->SettingImage(), stored);
    QVERIFY(w.dialogs->MessageTexts().isEmpty());
}

void ProductionSetFormTest::setLoadNamesNoPartWithoutAnIdentifiedChip_data() {
    QTest::addColumn<bool>("identified");
    QTest::addColumn<QByteArray>("icNum");
    QTest::newRow("no chip identified, another part") << false << QByteArray("4D20");
    QTest::newRow("the chip's part") << true << QByteArray("4D21");
}

void ProductionSetFormTest::setLoadNamesNoPartWithoutAnIdentifiedChip() {
    QFETCH(bool, identified);
    QFETCH(QByteArray, icNum);
    ProductionWindow w;
    if (identified)
        w.Identify();
    w.Load(WriteSetWith(w.home->File("set.Set"), "ICNum           4D21", "ICNum           " + icNum));
    QCOMPARE(w.Log(), QStringList{"Load Data From Setting File...Done"});
    QVERIFY(w.BurnEnabled());
}

void ProductionSetFormTest::writeToQuadrelNamesTheChipVersionsOfTheModel() {
    ProductionWindow w;
    w.Load(WriteSetWith(w.home->File("v3.Set"), "ChipVersion     2", "ChipVersion     3"));
    const uint64_t mark = w.Mark();
    w.C<QPushButton>("btn_mp_set_2_quadrel")->click();
    QCOMPARE(w.Log(),
             QStringList({"Write Set To Quadrel!",
                          "Set Part Number 4D21, IC Code 6, Chip Version 3: its INI model takes chip "
                          "versions 2 only.",
                          "Write Set To Quadrel Fail,Chip Ver Abnormal In Xml!"}));
    for (const CommandRecord& r : w.Since(mark))
        QVERIFY(r.family != CommandFamily::MemWrite);
}

// In production mode the program knows the chip's part number once a BURN found the chip's model: a
// later load of a set of another part names both numbers, while a load of the chip's own part adds
// nothing. Before any BURN, and after a BURN that found no chip, nothing is known of the socket's chip and
// the load names none: the load itself neither reads the chip nor powers the socket.
void ProductionSetFormTest::productionModeLoadNamesThePartOfTheChipFound_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QByteArray>("icNum");
    QTest::addColumn<QStringList>("log");
    const QString done = "Load Data From Setting File...Done";
    const QString named = "Part Number Not Match! Set 4D20, Chip 4D21.";
    QTest::newRow("first load after start") << QStringList() << QByteArray("4D20") << QStringList{done};
    QTest::newRow("after a burn, another part")
        << QStringList{"burn"} << QByteArray("4D20") << QStringList{done, named};
    QTest::newRow("after a burn, the chip's own part")
        << QStringList{"burn"} << QByteArray("4D21") << QStringList{done};
    QTest::newRow("after a burn, a second load of another part")
        << QStringList{"burn", "load other"} << QByteArray("4D20") << QStringList{done, named};
    QTest::newRow("after a burn of another part, which read the chip's")
        << QStringList{"burn other"} << QByteArray("4D20") << QStringList{done, named};
    QTest::newRow("after a burn that found no chip")
        << QStringList{"burn", "burn without chip"} << QByteArray("4D20") << QStringList{done};
}

void ProductionSetFormTest::productionModeLoadNamesThePartOfTheChipFound() {
    QFETCH(QStringList, before);
    QFETCH(QByteArray, icNum);
    QFETCH(QStringList, log);
    ProductionModeWindow w;
    QVERIFY(w.C("sheet_product")->isVisible());
    QVERIFY(!w.C("btn_read_ic_info")->isVisible());
    const QString own = WriteSet(w.Home().File("own.Set"));
    const QString other =
        WriteSetWith(w.Home().File("other.Set"), "ICNum           4D21", "ICNum           4D20");
    QVERIFY(!own.isEmpty() && !other.isEmpty());
    // A BURN of the chip's own set, with the chip in the socket (PASS) or taken out before it.
    const auto burn = [&w, &own](const QString& verdict) {
        if (Parameters().LoadedProductionSet.icNum != "4D21")
            w.Load(own);
        QVERIFY(w.BurnEnabled());
        QTest::mouseClick(w.C<QPushButton>("btn_mp_burn"), Qt::LeftButton);
        QVERIFY2(w.Log().contains(verdict), qPrintable(w.Log().join('|')));
    };
    for (const QString& step : before) {
        if (step == "burn")
            burn("PASS, Write OTP OK!");
        if (step == "burn without chip") {
            w.Emulator().RemoveChip();
            burn("No IC Or Chip Version Not Match!");
        }
        if (step == "load other")
            w.Load(other);
        if (step == "burn other") {
            w.Load(other);
            QTest::mouseClick(w.C<QPushButton>("btn_mp_burn"), Qt::LeftButton);
            QVERIFY2(w.Log().join('|').contains("Part Number Not Match! Set 4D20, Chip 4D21"),
                     qPrintable(w.Log().join('|')));
        }
        if (QTest::currentTestFailed())
            return;
    }
    const QString path =
        WriteSetWith(w.Home().File("set.Set"), "ICNum           4D21", "ICNum           " + icNum);
    const uint64_t mark = w.Mark();
    w.Load(path);
    QCOMPARE(w.Log(), log);
    QVERIFY(w.BurnEnabled());
    // No chip read, and the socket's supply left as the start or the BURN left it.
    const CommandFamily chipOrSupply[] = {CommandFamily::RegRead8, CommandFamily::RegRead16,
                                          CommandFamily::OtpRead,  CommandFamily::ForceI2c,
                                          CommandFamily::Supply,   CommandFamily::Tester12V};
    for (const CommandRecord& r : w.Since(mark))
        QVERIFY2(!std::ranges::count(chipOrSupply, r.family), qPrintable(QString::number(int(r.family))));
    QVERIFY(w.Dialogs().MessageTexts().isEmpty());
}

QTEST_MAIN(ProductionSetFormTest)
#include "tst_production_set_form.moc"
