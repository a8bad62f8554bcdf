#include "emulator/quadrel_emulator.h"
#include "otp_write_window_gui.h"
#include "test_slice.h"

#include <QTest>

// Every OTP write of the main window (Burn IC Buffer -> OTP, Write IC Info, the comm-trim burn, the
// production BURN), on both adapters, behind a tester board, the chip programming only at 7.5 V. Each
// command of a clean run fails in turn, in each of the three ways a link fails: status 2 with nothing
// done, done with its reply lost, refused by the platform.
// - Once: the command is sent again and the write goes through as the clean run did: its success told,
//   the OTP byte for byte the clean run's (so no spare bank), no pulse at another supply.
// - With its next two sends too: a success told only with the OTP the clean run's; otherwise bank 1 is as
//   usable as before (each byte blank or the clean run's), the spare bank untouched, and the same write
//   pressed again with no fault goes through to the clean run's OTP.
// The positions of a row are dealt out over kParts rows, so that each stays short under the sanitizers.
class LinkFaultWritesTest : public QObject {
    Q_OBJECT
private slots:
    void oneFailedCommandCostsNothing_data();
    void oneFailedCommandCostsNothing();
    void aCommandFailingForGoodLeavesTheBankUsable_data();
    void aCommandFailingForGoodLeavesTheBankUsable();
};

namespace {
constexpr int kParts = 8;

enum class Way { Status, ReplyLost, Refused };

// Command n fails the way given; with forGood, so does every send of it the program makes after.
void Arm(FaultPlan& faults, Way way, uint64_t n, bool forGood) {
    switch (way) {
    case Way::Status:
        faults.FailNth(n, 2, forGood);
        break;
    case Way::ReplyLost:
        faults.LoseReplyNth(n, 2, forGood);
        break;
    case Way::Refused:
        faults.RefuseNth(n, ETIMEDOUT, forGood);
        break;
    }
}

void AddRows() {
    QTest::addColumn<int>("sliceRow");
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("write");
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("part");
    const std::pair<const char*, Persona> personas[] = {{"full", Persona::Full}, {"lite", Persona::Lite}};
    const std::pair<const char*, OtpWrite> writes[] = {{"burn IC Buffer to OTP", OtpWrite::BurnToOtp},
                                                       {"write IC info", OtpWrite::WriteIcInfo},
                                                       {"comm trim burn", OtpWrite::CommTrim},
                                                       {"production BURN", OtpWrite::Production}};
    const std::pair<const char*, Way> ways[] = {
        {"status 2", Way::Status}, {"reply lost", Way::ReplyLost}, {"refused", Way::Refused}};
    for (const auto& [personaName, persona] : personas) {
        for (const auto& [writeName, write] : writes) {
            for (const auto& [wayName, way] : ways) {
                for (int part = 0; part < kParts; ++part)
                    QTest::addRow("%s, %s, %s, positions %d of %d", personaName, writeName, wayName, part + 1,
                                  kParts)
                        << NextSliceRow() << int(persona) << int(write) << int(way) << part;
            }
        }
    }
}

// The window after a clean run of the write: what the chip holds then, and how many commands it took.
struct CleanRun {
    QByteArray otp;
    uint64_t commands = 0;
};

CleanRun RunClean(OtpWriteWindow& w) {
    w.emulator->Faults().Clear();
    w.emulator->InsertChip(ChipSetup{});
    w.dialogs.shown.clear();
    const uint64_t mark = w.Mark();
    w.Press();
    CleanRun clean{w.emulator->Otp(), w.Mark() - mark};
    if (!w.Succeeded())
        QTest::qFail(qPrintable("the clean run failed: " + w.Told()), __FILE__, __LINE__);
    return clean;
}

// The first byte that can no longer take what the clean run left there (an OTP bit, once 0, stays 0), ""
// when every byte can: the write can be made again to the same end, and no spare bank was spent (its
// bytes, blank after the clean run, would hold the set).
QString UnusableByte(const QByteArray& now, const QByteArray& clean) {
    for (int a = 0; a < clean.size() && a < now.size(); ++a) {
        const uint8_t b = uint8_t(now[a]);
        const uint8_t c = uint8_t(clean[a]);
        if ((b & c) != c)
            return QString::asprintf("byte 0x%02X holds 0x%02X, the clean run 0x%02X", a, b, c);
    }
    return QString();
}
} // namespace

namespace {
// The first byte where the chip differs from the clean run's, for a message.
QString FirstDifference(const QByteArray& now, const QByteArray& clean) {
    for (int a = 0; a < clean.size() && a < now.size(); ++a) {
        if (now[a] != clean[a])
            return QString::asprintf("byte 0x%02X holds 0x%02X, the clean run 0x%02X", a, uint8_t(now[a]),
                                     uint8_t(clean[a]));
    }
    return QString();
}

// The row's sweep: each command of the clean run in its part failing the row's way, once or on every
// send (forGood), a fresh chip each time; the problems found, judged as the class comment says.
void SweepRow(bool forGood) {
    QFETCH(int, persona);
    QFETCH(int, write);
    QFETCH(int, way);
    QFETCH(int, part);
    OtpWriteWindow w{Persona(persona), OtpWrite(write)};
    w.emulator->SetTesterPresent(true);
    const CleanRun clean = RunClean(w);
    QStringList problems;
    int runs = 0;
    int failed = 0;
    for (uint64_t n = 1 + uint64_t(part); n <= clean.commands; n += kParts) {
        w.emulator->Faults().Clear();
        w.emulator->InsertChip(ChipSetup{});
        w.dialogs.shown.clear();
        const size_t firedBefore = w.emulator->FaultsFired().size();
        Arm(w.emulator->Faults(), Way(way), n, forGood);
        w.Press();
        w.emulator->Faults().Clear();
        if (w.emulator->FaultsFired().size() == firedBefore)
            continue; // the run took another road before command n: nothing failed
        ++runs;
        const QString where = QString("command %1").arg(n);
        if (w.emulator->WrongSupplyPulses() != 0)
            problems << where + ": a pulse at another supply";
        if (w.Succeeded()) {
            if (w.emulator->Otp() != clean.otp)
                problems << where + ": told done with the OTP not the clean run's: " +
                                FirstDifference(w.emulator->Otp(), clean.otp);
            continue;
        }
        ++failed;
        if (!forGood) {
            problems << where + ": not told done: " + w.Told();
            continue;
        }
        if (const QString byte = UnusableByte(w.emulator->Otp(), clean.otp); !byte.isEmpty()) {
            problems << where + ": the chip cannot take the write again: " + byte + "; told " + w.Told();
            continue;
        }
        // The same chip, the same write again, no fault.
        w.dialogs.shown.clear();
        w.Press();
        if (!w.Succeeded() || w.emulator->Otp() != clean.otp)
            problems << where +
                            ": the second write, with no fault, did not end as the clean run: " + w.Told();
    }
    qInfo("%d commands in the clean run, %d faulted runs, %d failed", int(clean.commands), runs, failed);
    QVERIFY(runs > 0);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 8).join("\n")));
}
} // namespace

void LinkFaultWritesTest::oneFailedCommandCostsNothing_data() {
    AddRows();
}

void LinkFaultWritesTest::oneFailedCommandCostsNothing() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    SweepRow(false);
}

void LinkFaultWritesTest::aCommandFailingForGoodLeavesTheBankUsable_data() {
    AddRows();
}

void LinkFaultWritesTest::aCommandFailingForGoodLeavesTheBankUsable() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    SweepRow(true);
}

QTEST_MAIN(LinkFaultWritesTest)
#include "tst_link_fault_writes.moc"
