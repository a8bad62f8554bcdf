#include "base/action_steps.h"
#include "base/base_state.h"
#include "base/step_words.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "fault_matches.h"
#include "identification_fixture.h"
#include "otp_fault_sweep.h"
#include "parameters/parameters_state.h"
#include "parameters/read_ic_info_flow.h"
#include "test_slice.h"

#include <QTest>

// Read IC Info of the chip read before, on both emulated adapters, after a Read IC Info answered Yes that
// failed for good at one of its commands, and with the identity reads coming back wrong with a good
// status (an IC code read flipped in one bit, the chip's supply gone for a few commands): the program keeps
// the chip it knew, asks whether to reload, and with No writes no parameter register, so the value the
// user set stays in the chip. A chip whose reads agree on another identity is still taken for another.
class ReadIcInfoRereadTest : public QObject {
    Q_OBJECT
private slots:
    void afterAReloadThatFailed_data();
    void afterAReloadThatFailed();
    void identityReadFlipped_data();
    void identityReadFlipped();
    void supplyDropDuringTheIdentityRead_data();
    void supplyDropDuringTheIdentityRead();
    void readsThatAgreeOnAnotherChip_data();
    void readsThatAgreeOnAnotherChip();
};

Q_DECLARE_METATYPE(Persona)

namespace {
constexpr uint8_t kUserRegister = 0x40;
constexpr uint8_t kUserValue = 0x11;
const QString kQuestion = "IC No Change, Continue To Reload Default Value?";

struct Rereader : IdentificationFixture {
    explicit Rereader(Persona persona) : IdentificationFixture(persona) {
        dialogs->AllowUnscriptedMessages(false);
    }
    ReadIcInfoWindow Window() { return EngineWindow(); }
    // One Read IC Info, the question (when it comes) answered with the button; the failed steps it noted
    // are in untold.
    ReadIcInfoOutcome Read(int answer) {
        dialogs->ForgetAnswers();
        dialogs->calls.clear();
        dialogs->AnswerButton(answer);
        ConfigState& config = Config();
        const ReadIcInfoState state{
            config.ModelSignature, config.IcChanged,    Device(), Chip(), Parameters(),
            Definitions(),         config.WaveformTable};
        ActionSteps action;
        const ReadIcInfoOutcome outcome =
            RunReadIcInfo(Window(), ReadIcInfoSettingsOf(config, Base()), state);
        untold.clear();
        for (const FailedStep& step : action.Untold())
            untold << StepLogName(step);
        dialogs->ForgetAnswers();
        return outcome;
    }
    bool Asked() const { return dialogs->MessageTexts() == QStringList{kQuestion}; }
    // A clean read that loads the model and writes its defaults, then the user's value in the chip.
    void Loaded() {
        emulator->Faults().Clear();
        if (!Read(DialogButton::Yes).completed)
            QTest::qFail("the clean Read IC Info did not complete", __FILE__, __LINE__);
        emulator->Chip().SetStored(kUserRegister, kUserValue);
    }
    QStringList untold;
};

// Writes into the chip's parameter registers: single writes past the OTP access registers (0x00..0x07,
// which every identity read drives) and every block write.
QStringList ParameterWrites(const std::vector<CommandRecord>& records) {
    QStringList writes;
    for (const CommandRecord& r : records) {
        const bool single = (r.family == CommandFamily::RegWrite8 || r.family == CommandFamily::RegWrite16) &&
                            r.cdb[6] >= 0x08;
        if (single || r.family == CommandFamily::BufWrite)
            writes
                << QString("%1 %2 %3").arg(r.seq).arg(FamilyName(r.family)).arg(r.cdb[6], 2, 16, QChar('0'));
    }
    return writes;
}

// The re-read of the chip, no fault: asked, answered No, nothing written and the user's value kept.
void VerifyAskedAndNothingWritten(Rereader& r, uint8_t value, const QString& where) {
    const uint64_t mark = r.Mark();
    const ReadIcInfoOutcome outcome = r.Read(DialogButton::No);
    const QStringList written = ParameterWrites(r.Since(mark));
    QVERIFY2(r.Asked(), qPrintable(where + ": asked " + r.dialogs->MessageTexts().join(" | ") +
                                   (outcome.box ? ", box " + outcome.box->text : QString())));
    QVERIFY2(written.isEmpty(), qPrintable(where + ": " + written.mid(0, 8).join(", ")));
    QVERIFY2(!outcome.completed && !outcome.box, qPrintable(where));
    QCOMPARE(r.emulator->Chip().Stored(kUserRegister), value);
}

QList<Persona> Personas() {
    return {Persona::Full, Persona::Lite};
}
QString PersonaName(Persona persona) {
    return persona == Persona::Lite ? "lite" : "full";
}
} // namespace

void ReadIcInfoRereadTest::afterAReloadThatFailed_data() {
    QTest::addColumn<int>("sliceRow");
    QTest::addColumn<Persona>("persona");
    QTest::addColumn<int>("slice");
    QTest::addColumn<int>("slices");
    // The reload's commands are dealt out to rows in turn, so that each row stays short.
    constexpr int kSlices = 12;
    for (Persona persona : Personas()) {
        for (int slice = 0; slice < kSlices; ++slice)
            QTest::newRow(qPrintable(QString("%1 %2").arg(PersonaName(persona)).arg(slice)))
                << NextSliceRow() << persona << slice << kSlices;
    }
}

// The reload answered Yes fails for good at one command (the command and the next two of its kind answer
// status 2), every command of a clean reload in turn: whatever it told, the next Read IC Info asks.
void ReadIcInfoRereadTest::afterAReloadThatFailed() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    QFETCH(Persona, persona);
    QFETCH(int, slice);
    QFETCH(int, slices);
    Rereader r(persona);
    r.Loaded();
    uint64_t mark = r.Mark();
    QVERIFY(r.Read(DialogButton::Yes).completed);
    QVERIFY(r.Asked());
    const std::vector<CommandRecord> reload = r.Since(mark);
    QVERIFY(reload.size() > 50);
    r.emulator->SetLogCapacity(4096);

    int failedRuns = 0;
    for (size_t k = size_t(slice); k < reload.size(); k += size_t(slices)) {
        const CommandRecord& at = reload[k];
        uint64_t generation = r.emulator->Generation();
        const size_t firedBefore = StartFaultedRun(*r.emulator, generation);
        r.Loaded();
        mark = r.Mark();
        FaultMatch match = FamilyOnly(at.family);
        if (at.family == CommandFamily::RegRead8 || at.family == CommandFamily::RegRead16 ||
            at.family == CommandFamily::RegWrite8 || at.family == CommandFamily::RegWrite16)
            match.registerOffset = at.cdb[6];
        match.fromCommand = mark + k;
        r.emulator->Faults().FailWhere(match, 3);
        const ReadIcInfoOutcome failed = r.Read(DialogButton::Yes);
        if (r.emulator->FaultsFired().size() == firedBefore)
            continue;
        const QString where =
            QString("%1 at command %2 (%3)").arg(PersonaName(persona)).arg(k).arg(FamilyName(at.family));
        if (!failed.completed) {
            ++failedRuns;
            // A run that gave up says so: a box, or the failed step told at its end.
            QVERIFY2(failed.box || !r.untold.isEmpty(), qPrintable(where + ": nothing told"));
        }
        r.emulator->Faults().Clear();
        VerifyAskedAndNothingWritten(r, r.emulator->Chip().Stored(kUserRegister), where);
    }
    qInfo("%d reloads ended failed", failedRuns);
}

void ReadIcInfoRereadTest::identityReadFlipped_data() {
    QTest::addColumn<int>("sliceRow");
    QTest::addColumn<Persona>("persona");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("mask");
    for (Persona persona : Personas()) {
        for (int bit = 0; bit < 8; ++bit) {
            for (const auto& [nth, count] : {std::pair{1, 1}, {2, 1}, {1, 2}}) {
                QTest::newRow(qPrintable(
                    QString("%1 read %2 x%3 bit %4").arg(PersonaName(persona)).arg(nth).arg(count).arg(bit)))
                    << NextSliceRow() << persona << nth << count << (1 << bit);
            }
        }
    }
}

// The IC code's OTP data read flipped in one bit with a good status: the first read, the second, or the
// first two alike. Answered No, no register is written and the user's value stays.
void ReadIcInfoRereadTest::identityReadFlipped() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    QFETCH(Persona, persona);
    QFETCH(int, nth);
    QFETCH(int, count);
    QFETCH(int, mask);
    Rereader r(persona);
    r.Loaded();
    const uint8_t code = uint8_t(Element("aICCode").address & 0xFF);
    r.emulator->Faults().FlipNthOtpRead(code, uint8_t(mask), uint64_t(nth), uint64_t(count));
    VerifyAskedAndNothingWritten(r, kUserValue, "flipped");
    // A flip the IC code's field does not hold reads as the chip's own and tells nothing; one it holds is
    // a read that went wrong and is told.
    const uint8_t field = uint8_t(((1u << (Element("aICCode").msb - Element("aICCode").lsb + 1)) - 1)
                                  << Element("aICCode").lsb);
    QCOMPARE(r.untold, (mask & field) != 0 ? QStringList{"ReadIcCode"} : QStringList{});
}

void ReadIcInfoRereadTest::supplyDropDuringTheIdentityRead_data() {
    QTest::addColumn<int>("sliceRow");
    QTest::addColumn<Persona>("persona");
    for (Persona persona : Personas())
        QTest::newRow(qPrintable(PersonaName(persona))) << NextSliceRow() << persona;
}

// The chip's supply drops for 5 commands, from each command of the re-read's identity check on: the
// question is still asked and No writes nothing. A chip that lost its supply comes back with its registers
// reset, so the user's value may be gone: when a read saw it without supply (part number 0), that is told.
void ReadIcInfoRereadTest::supplyDropDuringTheIdentityRead() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    QFETCH(Persona, persona);
    Rereader r(persona);
    r.Loaded();
    uint64_t mark = r.Mark();
    QVERIFY(!r.Read(DialogButton::No).completed);
    QVERIFY(r.Asked());
    const size_t commands = r.Since(mark).size();
    QVERIFY(commands > 5);
    for (size_t n = 0; n < commands; ++n) {
        uint64_t generation = r.emulator->Generation();
        const size_t firedBefore = StartFaultedRun(*r.emulator, generation);
        r.Loaded();
        r.emulator->Faults().SupplyDropAfter(n, 5);
        const QString where = QString("drop after command %1").arg(n);
        mark = r.Mark();
        const ReadIcInfoOutcome outcome = r.Read(DialogButton::No);
        const QStringList written = ParameterWrites(r.Since(mark));
        QVERIFY2(r.Asked(), qPrintable(where + ": asked " + r.dialogs->MessageTexts().join(" | ") +
                                       (outcome.box ? ", box " + outcome.box->text : QString())));
        QVERIFY2(written.isEmpty(), qPrintable(where + ": " + written.mid(0, 8).join(", ")));
        // A part-number read (8008_000A) made while the chip had no supply read 0: the chip came back with
        // its registers reset, and that is told.
        bool seenWithoutSupply = false;
        for (const CommandRecord& c : r.Since(mark)) {
            if (c.seq >= mark + n && c.seq < mark + n + 5 && c.family == CommandFamily::RegRead16 &&
                c.cdb[6] == 0x0A)
                seenWithoutSupply = true;
        }
        QVERIFY(SupplyDropFired(*r.emulator, firedBefore));
        QVERIFY2(!seenWithoutSupply || r.untold == QStringList{"ReadPartNumber"},
                 qPrintable(where + ": told " + r.untold.join(", ")));
    }
}

void ReadIcInfoRereadTest::readsThatAgreeOnAnotherChip_data() {
    QTest::addColumn<int>("sliceRow");
    QTest::addColumn<Persona>("persona");
    for (Persona persona : Personas())
        QTest::newRow(qPrintable(PersonaName(persona))) << NextSliceRow() << persona;
}

// Every read of the IC code gives another code: three reads in a row agree, the chip is another one, and
// its defaults are written without a question.
void ReadIcInfoRereadTest::readsThatAgreeOnAnotherChip() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    QFETCH(Persona, persona);
    Rereader r(persona);
    r.Loaded();
    const uint8_t code = uint8_t(Element("aICCode").address & 0xFF);
    const uint8_t lowest = uint8_t(1u << Element("aICCode").lsb);
    r.emulator->Faults().FlipNthOtpRead(code, lowest, 1, 3);
    const uint64_t mark = r.Mark();
    const ReadIcInfoOutcome outcome = r.Read(DialogButton::No);
    QVERIFY(!r.Asked());
    QVERIFY(!ParameterWrites(r.Since(mark)).isEmpty());
    Q_UNUSED(outcome);
}

QTEST_GUILESS_MAIN(ReadIcInfoRereadTest)
#include "tst_read_ic_info_reread.moc"
