#include "emulator/quadrel_emulator.h"
#include "raw_block.h"

#include <QScopeGuard>
#include <QTest>

// The faults a real-session test arms in the program's emulator through KESTRUM_EMULATOR_FAILS: the text
// read strictly (an entry it cannot read is left out whole), a fault that starts later sparing the
// commands before it, and none of it reachable without KESTRUM_ADAPTER asking for the emulator.
class EmulatorEnvironmentFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheText_data();
    void readsTheText();
    void laterFaultSparesTheCommandsBefore();
    void onceFailsTheFirstMatchOnly();
    void armedOnlyForTheEmulator();
};

namespace {
// A fault as "<family> <offset> [from <command>]", to compare in one line.
QString Described(const FaultMatch& m) {
    QString text = QString("%1 %2")
                       .arg(m.family ? FamilyName(*m.family) : QString("any"))
                       .arg(m.registerOffset ? QString::number(*m.registerOffset, 16) : QString("any"));
    if (m.supplyMode)
        text += QString(" mode %1").arg(*m.supplyMode, 2, 16, QChar('0'));
    if (m.adapterAddress || m.otpAddress)
        text += " and more";
    if (m.fromCommand)
        text += QString(" from %1").arg(*m.fromCommand);
    return text;
}

QStringList Described(const std::vector<FaultMatch>& faults) {
    QStringList list;
    for (const FaultMatch& m : faults)
        list << Described(m);
    return list;
}
} // namespace

void EmulatorEnvironmentFaultsTest::readsTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("faults");
    const QStringList none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("one") << "RegWrite8 67" << QStringList{"RegWrite8 67"};
    QTest::newRow("several, spaces and empty entries")
        << ";RegWrite8 67;;  RegRead8   03 ;" << QStringList{"RegWrite8 67", "RegRead8 3"};
    QTest::newRow("offset 0 and FF") << "RegRead16 0;RegWrite16 FF"
                                     << QStringList{"RegRead16 0", "RegWrite16 ff"};
    QTest::newRow("after a count") << "RegRead8 03 after 2823" << QStringList{"RegRead8 3 from 2824"};
    QTest::newRow("after none") << "RegRead8 03 after 0" << QStringList{"RegRead8 3 from 1"};
    QTest::newRow("later beside at once")
        << "RegRead8 03 after 10;RegWrite8 02" << QStringList{"RegRead8 3 from 11", "RegWrite8 2"};
    // The tester board's supply command by its mode byte, its status read by none.
    QTest::newRow("switch to 7.5 V") << "Supply 01" << QStringList{"Supply any mode 01"};
    QTest::newRow("status read, later")
        << "TesterStatus 00 after 5" << QStringList{"TesterStatus any from 6"};
    // Left out, each alone: the others of a text still count.
    QTest::newRow("unknown family") << "RegRead9 03;RegWrite8 67" << QStringList{"RegWrite8 67"};
    QTest::newRow("family in another case") << "regread8 03" << none;
    QTest::newRow("no offset") << "RegRead8" << none;
    QTest::newRow("offset past FF") << "RegRead8 100" << none;
    QTest::newRow("offset not hex") << "RegRead8 0G" << none;
    QTest::newRow("negative offset") << "RegRead8 -1" << none;
    QTest::newRow("a third word") << "RegRead8 03 later" << none;
    QTest::newRow("after without a count") << "RegRead8 03 after" << none;
    QTest::newRow("another word for after") << "RegRead8 03 from 10" << none;
    QTest::newRow("count in hex") << "RegRead8 03 after 0x10" << none;
    QTest::newRow("count not a number") << "RegRead8 03 after ten" << none;
    QTest::newRow("negative count") << "RegRead8 03 after -5" << none;
    QTest::newRow("count with no next command") << "RegRead8 03 after 18446744073709551615" << none;
    QTest::newRow("count past 64 bits") << "RegRead8 03 after 18446744073709551616" << none;
    QTest::newRow("a fifth word") << "RegRead8 03 after 10 20" << none;
}

void EmulatorEnvironmentFaultsTest::readsTheText() {
    QFETCH(QString, text);
    QFETCH(QStringList, faults);
    QCOMPARE(Described(EnvironmentFaults(text)), faults);
}

// "after 3": the first three commands answer whatever they are, the matching ones from the fourth on
// answer status 2, and other commands still go through.
void EmulatorEnvironmentFaultsTest::laterFaultSparesTheCommandsBefore() {
    QuadrelEmulator emu;
    const std::vector<FaultMatch> faults = EnvironmentFaults("RegRead8 03 after 3");
    QCOMPARE(faults.size(), size_t(1));
    emu.Faults().FailWhere(faults.front());
    const std::vector<uint8_t> read03 = Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x03, 0x00, 0x00, 0x04});
    QCOMPARE(Status(SendIn(emu, read03, 4)), 0);
    QCOMPARE(WriteReg8(emu, 0x01, 0x10), 0);
    QCOMPARE(Status(SendIn(emu, read03, 4)), 0);
    QCOMPARE(emu.Log().Total(), uint64_t(3));
    QCOMPARE(Status(SendIn(emu, read03, 4)), 2);
    QCOMPARE(WriteReg8(emu, 0x01, 0x11), 0);
    QCOMPARE(Status(SendIn(emu, Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x04, 0, 0, 4}), 4)), 0);
    QCOMPARE(Status(SendIn(emu, read03, 4)), 2);
}

// "once": the first matching command from the fourth on answers status 2, the same command sent again
// goes through; "once" alone after the family and offset, or before "after", is no entry.
void EmulatorEnvironmentFaultsTest::onceFailsTheFirstMatchOnly() {
    QCOMPARE(EnvironmentFaultsWithTimes("RegRead8 03 once").size(), size_t(1));
    QCOMPARE(EnvironmentFaultsWithTimes("RegRead8 03 once after 3").size(), size_t(0));
    QCOMPARE(EnvironmentFaultsWithTimes("RegRead8 03 after 3 twice").size(), size_t(0));
    const std::vector<EnvironmentFault> faults = EnvironmentFaultsWithTimes("RegRead8 03 after 3 once");
    QCOMPARE(faults.size(), size_t(1));
    QCOMPARE(faults.front().times, 1);
    QCOMPARE(EnvironmentFaultsWithTimes("RegRead8 03 after 3").front().times, -1);
    QuadrelEmulator emu;
    emu.Faults().FailWhere(faults.front().match, faults.front().times);
    const std::vector<uint8_t> read03 = Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x03, 0x00, 0x00, 0x04});
    for (int n = 0; n < 3; ++n)
        QCOMPARE(Status(SendIn(emu, read03, 4)), 0);
    QCOMPARE(Status(SendIn(emu, read03, 4)), 2);
    QCOMPARE(Status(SendIn(emu, read03, 4)), 0);
}

void EmulatorEnvironmentFaultsTest::armedOnlyForTheEmulator() {
    const auto undo = qScopeGuard([] {
        SetEmulatorOpener(nullptr);
        qunsetenv("KESTRUM_ADAPTER");
        qunsetenv("KESTRUM_EMULATOR_FAILS");
    });
    qputenv("KESTRUM_EMULATOR_FAILS", "RegRead8 03 after 1");
    for (const char* adapter : {"", "/dev/sg0", "Emulator"}) {
        qputenv("KESTRUM_ADAPTER", adapter);
        QVERIFY2(!InstallEmulatorFromEnvironment(), adapter);
    }
    qputenv("KESTRUM_ADAPTER", "emulator");
    const std::shared_ptr<QuadrelEmulator> emulator = InstallEmulatorFromEnvironment();
    QVERIFY(emulator);
    std::shared_ptr<Transport> link = GetEmulatorOpener()("emulator");
    QVERIFY(link);
    const std::vector<uint8_t> read03 = Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x03, 0x00, 0x00, 0x04});
    QCOMPARE(Status(SendIn(*link, read03, 4)), 0);
    QCOMPARE(Status(SendIn(*link, read03, 4)), 2);
}

QTEST_GUILESS_MAIN(EmulatorEnvironmentFaultsTest)
#include "tst_emulator_environment_faults.moc"
