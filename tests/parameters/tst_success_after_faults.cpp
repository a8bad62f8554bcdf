#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "definitions/element_records.h"
#include "device/quadrel_transport.h"
#include "fault_matches.h"
#include "main_window_controls_gui.h"
#include "speed_curve_fixture_gui.h"
#include "told_steps.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>

#include <algorithm>

// A success text claims every step of what it reports: a step the operation goes on after (leaving the
// chip's write-only mode, the fixed values of Send All To Buffer, a zone not in use of the speed curve)
// logs its failure and takes the completion box or sign away, while what was done stands. Each case runs
// through the control on the demo chip, once clean (its success text shown) and once with the step failing
// (no success text).
class SuccessAfterFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void sendAllToBufferAfterAFixedValueFailed_data();
    void sendAllToBufferAfterAFixedValueFailed();
    void speedCurveWriteAfterAStepItGoesOnAfter_data();
    void speedCurveWriteAfterAStepItGoesOnAfter();
    void copyReadsAfterTheWriteOnlyExitFailed_data();
    void copyReadsAfterTheWriteOnlyExitFailed();
    void settingFileLoadAfterAStepItGoesOnAfter_data();
    void settingFileLoadAfterAStepItGoesOnAfter();
    void loopModeChangeThatFailedShowsNoCurveSign();
};

namespace {

// The register the first write of leaving the write-only mode goes to.
uint8_t WriteOnlyExitRegister() {
    return uint8_t(Element("cOTPDisableWriteOnly").address & 0xFF);
}

// Whether a command of the family went to the register.
bool SentTo(const std::vector<CommandRecord>& records, CommandFamily family, uint8_t offset) {
    return std::any_of(records.begin(), records.end(),
                       [&](const CommandRecord& r) { return r.family == family && r.cdb[6] == offset; });
}

// What the user was told after an action: the boxes' texts and the sign.
struct Told {
    QStringList boxes;
    QString sign;
};

Told Run(IdentificationWindowFixture& fixture, const std::function<void(FaultPlan&)>& arm,
         const std::function<void()>& act) {
    fixture.emulator->Faults().Clear();
    fixture.dialogs->calls.clear();
    TakeDownActionSign();
    if (arm)
        arm(fixture.emulator->Faults());
    act();
    Told told{fixture.dialogs->MessageTexts(), ShownActionSign()};
    fixture.emulator->Faults().Clear();
    return told;
}

enum class Fault { WriteOnlyExit, FixedValue, ZoneNotInUse };

// The register of zone 2's slope: the demo curve uses zone 1 only, so zone 2 is written as not in use.
uint8_t UnusedZoneRegister() {
    return uint8_t(Element("aSpeedSlope2").address & 0xFF);
}

std::function<void(FaultPlan&)> Arm(Fault fault) {
    switch (fault) {
    case Fault::WriteOnlyExit:
        return [](FaultPlan& f) {
            f.FailWhere(RegAt(CommandFamily::RegWrite8, WriteOnlyExitRegister()), kLinkSends);
        };
    case Fault::FixedValue:
        // The send's first command is the first fixed value's.
        return [](FaultPlan& f) {
            for (uint64_t send = 1; send <= uint64_t(kLinkSends); ++send)
                f.FailNth(send);
        };
    case Fault::ZoneNotInUse:
        return [](FaultPlan& f) {
            f.FailWhere(RegAt(CommandFamily::RegWrite16, UnusedZoneRegister()), kLinkSends);
        };
    }
    return nullptr;
}

void AddPersonas(const char* what, int fault) {
    QTest::addRow("%s, full", what) << int(Persona::Full) << fault;
    QTest::addRow("%s, lite", what) << int(Persona::Lite) << fault;
}
} // namespace

void SuccessAfterFaultsTest::sendAllToBufferAfterAFixedValueFailed_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("fault");
    AddPersonas("fixed value", int(Fault::FixedValue));
    AddPersonas("the curve's zone not in use", int(Fault::ZoneNotInUse));
}

// "All Pages Sent To Buffer." stands for the fixed values and the speed curve too, whose failures have no
// box of their own: the sign names the failed write instead.
void SuccessAfterFaultsTest::sendAllToBufferAfterAFixedValueFailed() {
    QFETCH(int, persona);
    QFETCH(int, fault);
    IdentificationWindowFixture fixture{Persona(persona)};
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    const uint64_t mark = fixture.Mark();
    const Told clean = Run(fixture, nullptr, [] { ChoosePageMenuItem("SendAllToBuffer1"); });
    QCOMPARE(clean.boxes.join(" / "), QString());
    QCOMPARE(clean.sign, QString("All Pages Sent To Buffer."));
    const std::vector<CommandRecord> sent = fixture.Since(mark);
    QVERIFY(!sent.empty());
    if (Fault(fault) == Fault::FixedValue)
        QVERIFY(sent.front().family == CommandFamily::RegWrite8 ||
                sent.front().family == CommandFamily::RegRead8);
    else
        QVERIFY(SentTo(sent, CommandFamily::RegWrite16, UnusedZoneRegister()));

    const size_t firedBefore = fixture.emulator->FaultsFired().size();
    const Told faulted = Run(fixture, Arm(Fault(fault)), [] { ChoosePageMenuItem("SendAllToBuffer1"); });
    QCOMPARE(fixture.emulator->FaultsFired().size(), firedBefore + kLinkSends); // the command on every send
    QCOMPARE(faulted.boxes.join(" / "), QString());
    QCOMPARE(faulted.sign, Fault(fault) == Fault::FixedValue ? ToldStep("SendHiddenVisibleDefaults(255)")
                                                             : ToldStep("Write aSpeedSlope2"));
}

void SuccessAfterFaultsTest::speedCurveWriteAfterAStepItGoesOnAfter_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("fault");
    AddPersonas("write-only exit", int(Fault::WriteOnlyExit));
    AddPersonas("zone not in use", int(Fault::ZoneNotInUse));
}

// "Wr Param To Buffer": neither step fails the write ("Write Parameters FAIL!" is for the guarded
// writes), but neither lets it show the curve written: the sign names the failed step instead.
void SuccessAfterFaultsTest::speedCurveWriteAfterAStepItGoesOnAfter() {
    QFETCH(int, persona);
    QFETCH(int, fault);
    IdentificationWindowFixture fixture{Persona(persona)};
    QVERIFY(ConnectDemoChip(fixture));
    MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    const auto write = [] {
        ClickMainWindowButton("btn_spd_curve_refresh");
        ClickMainWindowButton("btn_spd_curve_wr2buf");
    };
    const uint64_t mark = fixture.Mark();
    const Told clean = Run(fixture, nullptr, write);
    QCOMPARE(clean.boxes.join(" / "), QString());
    QCOMPARE(clean.sign, QString("Speed Curve Written To Buffer."));
    QVERIFY(Fault(fault) == Fault::WriteOnlyExit
                ? SentTo(fixture.Since(mark), CommandFamily::RegWrite8, WriteOnlyExitRegister())
                : SentTo(fixture.Since(mark), CommandFamily::RegWrite16, UnusedZoneRegister()));

    const size_t firedBefore = fixture.emulator->FaultsFired().size();
    const Told faulted = Run(fixture, Arm(Fault(fault)), write);
    QCOMPARE(fixture.emulator->FaultsFired().size(), firedBefore + kLinkSends); // the command on every send
    QCOMPARE(faulted.boxes.join(" / "), QString());
    QCOMPARE(faulted.sign, Fault(fault) == Fault::WriteOnlyExit ? ToldStep("DisableWriteOnly")
                                                                : ToldStep("Write aSpeedSlope2"));
}

namespace {
enum class CopyRead { BufferLoad, OtpLoad, Compare, BurnToQuadrel };
}

void SuccessAfterFaultsTest::copyReadsAfterTheWriteOnlyExitFailed_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("read");
    QTest::addColumn<QString>("success");
    const std::tuple<const char*, CopyRead, const char*> reads[] = {
        {"IC Buffer load", CopyRead::BufferLoad, "Load Data From IC Buffer Complete!"},
        {"IC OTP load", CopyRead::OtpLoad, "Load Data From IC OTP Complete!"},
        {"compare", CopyRead::Compare, "Compare Complete"},
        {"burn to the Quadrel", CopyRead::BurnToQuadrel, "Burn To Quadrel Complete!"}};
    for (const auto& [name, read, success] : reads) {
        QTest::addRow("%s, full", name) << int(Persona::Full) << int(read) << QString(success);
        QTest::addRow("%s, lite", name) << int(Persona::Lite) << int(read) << QString(success);
    }
}

// The chip copies' reads take the chip out of its write-only mode first and read on when that fails: the
// column shows what was read, no completion is claimed for it, and the failed step is told.
void SuccessAfterFaultsTest::copyReadsAfterTheWriteOnlyExitFailed() {
    QFETCH(int, persona);
    QFETCH(int, read);
    QFETCH(QString, success);
    IdentificationWindowFixture fixture{Persona(persona)};
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
    // Both OTP banks hold data, so that the loads and the compare meet no blank copy.
    for (const char* bank : {"vTuningOTPBank1Offset", "vTuningOTPBank2Offset"}) {
        const int offset = int(Element(bank).value);
        for (int i = 0; i < 48; ++i)
            fixture.emulator->Chip().OtpArray().Poke(uint8_t(offset + i), uint8_t(0x21 + i));
    }
    // The burn's source is the IC Buffer column, loaded before.
    if (CopyRead(read) == CopyRead::BurnToQuadrel)
        ClickMainWindowButton("btn_from_ic_buffer");
    const auto act = [read] {
        switch (CopyRead(read)) {
        case CopyRead::BufferLoad:
            ClickMainWindowButton("btn_from_ic_buffer");
            break;
        case CopyRead::OtpLoad:
            ClickMainWindowButton("btn_ic_otp");
            break;
        case CopyRead::Compare:
            CheckMainWindowRadio("rdo_from_buffer");
            CheckMainWindowRadio("rdo_to_otp");
            ClickMainWindowButton("btn_compare");
            break;
        case CopyRead::BurnToQuadrel:
            CheckMainWindowRadio("rdo_from_buffer");
            CheckMainWindowRadio("rdo_to_quadrel");
            ClickMainWindowButton("btn_burn");
            break;
        }
    };
    const auto told = [&](const Told& t) { return (t.boxes + QStringList{t.sign}).join(" / "); };
    const uint64_t mark = fixture.Mark();
    const Told clean = Run(fixture, nullptr, act);
    QVERIFY2(told(clean).contains(success), qPrintable(told(clean)));
    QVERIFY(SentTo(fixture.Since(mark), CommandFamily::RegWrite8, WriteOnlyExitRegister()));

    // The first exit of the write-only mode fails: for the burn, the one of the source's read before the
    // target's steps. The step is named once, where the action tells its end: the compare in its sign,
    // the others in a warning box.
    const Told faulted = Run(fixture, Arm(Fault::WriteOnlyExit), act);
    QVERIFY2(!told(faulted).contains(success), qPrintable(told(faulted)));
    if (CopyRead(read) == CopyRead::Compare) {
        QCOMPARE(faulted.boxes, QStringList());
        QCOMPARE(faulted.sign, ToldStep("DisableWriteOnly"));
    } else {
        QCOMPARE(faulted.boxes, QStringList{ToldStep("DisableWriteOnly")});
        QCOMPARE(fixture.dialogs->calls.back().icon, DialogIcon::Warning);
        QCOMPARE(faulted.sign, QString());
    }
}

void SuccessAfterFaultsTest::settingFileLoadAfterAStepItGoesOnAfter_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("fault");
    AddPersonas("write-only exit", int(Fault::WriteOnlyExit));
    AddPersonas("the curve's zone not in use", int(Fault::ZoneNotInUse));
}

// "Setting File Loaded: ..." stands for the chip written with the file and the pages read back; after a
// step that failed, the button's sign names it instead.
void SuccessAfterFaultsTest::settingFileLoadAfterAStepItGoesOnAfter() {
    QFETCH(int, persona);
    QFETCH(int, fault);
    IdentificationWindowFixture fixture{Persona(persona)};
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
    // The setting file of the chip as it stands, speed curve included, saved by a burn to the file.
    const QString path = fixture.home->File("demo.Set");
    ClickMainWindowButton("btn_from_ic_buffer");
    CheckMainWindowRadio("rdo_from_buffer");
    CheckMainWindowRadio("rdo_to_file");
    fixture.dialogs->AnswerPath(path);
    ClickMainWindowButton("btn_burn");
    QVERIFY2(QFile::exists(path), qPrintable(fixture.dialogs->MessageTexts().join(" / ")));
    const auto load = [&] {
        fixture.dialogs->AnswerPath(path);
        ClickMainWindowButton("btn_from_setting_file");
    };
    const Told clean = Run(fixture, nullptr, load);
    QCOMPARE(clean.boxes.join(" / "), QString());
    QCOMPARE(clean.sign, QString("Setting File Loaded: demo.Set"));

    const size_t firedBefore = fixture.emulator->FaultsFired().size();
    const Told faulted = Run(fixture, Arm(Fault(fault)), load);
    QCOMPARE(fixture.emulator->FaultsFired().size(), firedBefore + kLinkSends); // the command on every send
    QCOMPARE(faulted.boxes.join(" / "), QString());
    QCOMPARE(faulted.sign, Fault(fault) == Fault::WriteOnlyExit ? ToldStep("DisableWriteOnly")
                                                                : ToldStep("Write aSpeedSlope2"));
    // The file's values stand in the File column.
    QCOMPARE(MainWindow()->findChild<QLineEdit*>("tntedit_setting_file_name")->text(), path);
}

// A loop-mode change writes the new mode's defaults and, among them, the speed curve: the curve's write
// shows no sign of its own inside it, so that a default write refused after it leaves only the change's
// "Write Parameters FAIL!".
void SuccessAfterFaultsTest::loopModeChangeThatFailedShowsNoCurveSign() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    auto* combo = MainWindow()->findChild<QComboBox*>("cb_cOpenLoopSpeedControl");
    QVERIFY(combo);
    const auto pick = [combo] {
        const int index = combo->currentIndex() == 0 ? 1 : 0;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    };
    const uint64_t mark = fixture.Mark();
    const Told clean = Run(fixture, nullptr, pick);
    // The curve is among the change's writes.
    QVERIFY(SentTo(fixture.Since(mark), CommandFamily::RegWrite16, UnusedZoneRegister()));

    // The first default's read refused by the platform; the writer goes on to the curve.
    const size_t firedBefore = fixture.emulator->FaultsFired().size();
    const uint64_t faultedMark = fixture.Mark();
    const Told faulted = Run(
        fixture,
        [](FaultPlan& f) {
            for (uint64_t send = 1; send <= uint64_t(kLinkSends); ++send)
                f.RefuseNth(send, EIO);
        },
        pick);
    QCOMPARE(fixture.emulator->FaultsFired().size(), firedBefore + kLinkSends); // the command on every send
    QVERIFY(SentTo(fixture.Since(faultedMark), CommandFamily::RegWrite16, UnusedZoneRegister()));
    QCOMPARE(faulted.boxes.join(" / "), QString("Write Parameters FAIL!\nThe chip's buffer holds only part "
                                                "of the new speed curve. Press Wr Param To Buffer again."));
    QCOMPARE(faulted.sign, QString());
    // A change that went through has no box, and no sign either.
    QCOMPARE(clean.boxes.join(" / "), QString());
    QCOMPARE(clean.sign, QString());
}

QTEST_MAIN(SuccessAfterFaultsTest)
#include "tst_success_after_faults.moc"
