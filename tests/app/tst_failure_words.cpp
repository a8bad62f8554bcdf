#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "config/language_ui.h"
#include "definitions/element_records.h"
#include "device/quadrel_transport.h"
#include "fault_matches.h"
#include "main_window_controls_gui.h"
#include "speed_curve_fixture_gui.h"
#include "test_home.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// What a user reads when a step of an action failed, read through the controls on both adapters: the
// words of the step (what failed, what it leaves, what to do), never the code's name for it; a language
// file's text in their place; and a failure's sign standing until the user acts again, where a success's
// goes by itself.
class FailureWordsTest : public QObject {
    Q_OBJECT
private slots:
    void aFailedStepIsToldInWords_data();
    void aFailedStepIsToldInWords();
    void aLanguageFileChangesTheWords_data();
    void aLanguageFileChangesTheWords();
    void aFailureSignStaysUntilTheUsersNextAction_data();
    void aFailureSignStaysUntilTheUsersNextAction();
};

namespace {
const QString kWriteOnlyWords =
    "Taking the chip out of its OTP write-only mode failed: what was read or written "
    "after it may not be what the chip holds. Check the chip in its socket and the "
    "adapter, then do it again.";

const QString kBlankOtp = "All OTP Data Is Empty(0xFF)!";

enum class Act { BufferLoad, Compare, SendAll, CurveWrite, BlankOtpLoad };
enum class Fault { WriteOnlyExit, FirstCommand, ZoneNotInUse };

struct Told {
    QStringList boxes;
    QList<DialogIcon> icons;
    QString sign;
};

uint8_t WriteOnlyExitRegister() {
    return uint8_t(Element("cOTPDisableWriteOnly").address & 0xFF);
}

// Zone 2's slope: the demo curve uses zone 1 only, so zone 2 is written as not in use.
uint8_t UnusedZoneRegister() {
    return uint8_t(Element("aSpeedSlope2").address & 0xFF);
}

void Arm(FaultPlan& faults, Fault fault) {
    switch (fault) {
    case Fault::WriteOnlyExit:
        faults.FailWhere(RegAt(CommandFamily::RegWrite8, WriteOnlyExitRegister()), kLinkSends);
        break;
    case Fault::FirstCommand:
        for (uint64_t send = 1; send <= uint64_t(kLinkSends); ++send)
            faults.FailNth(send);
        break;
    case Fault::ZoneNotInUse:
        faults.FailWhere(RegAt(CommandFamily::RegWrite16, UnusedZoneRegister()), kLinkSends);
        break;
    }
}

// The demo chip connected, both OTP banks holding data so that the loads and the compare meet no blank
// copy.
bool Connect(IdentificationWindowFixture& fixture) {
    if (!ConnectDemoChip(fixture))
        return false;
    fixture.dialogs->AllowUnscriptedMessages(true);
    for (const char* bank : {"vTuningOTPBank1Offset", "vTuningOTPBank2Offset"}) {
        const int offset = int(Element(bank).value);
        for (int i = 0; i < 48; ++i)
            fixture.emulator->Chip().OtpArray().Poke(uint8_t(offset + i), uint8_t(0x21 + i));
    }
    return true;
}

void Do(Act act) {
    switch (act) {
    case Act::BufferLoad:
        MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
        ClickMainWindowButton("btn_from_ic_buffer");
        break;
    case Act::Compare:
        MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
        CheckMainWindowRadio("rdo_from_buffer");
        CheckMainWindowRadio("rdo_to_otp");
        ClickMainWindowButton("btn_compare");
        break;
    case Act::SendAll:
        MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
        ChoosePageMenuItem("SendAllToBuffer1");
        break;
    case Act::CurveWrite:
        MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
        ClickMainWindowButton("btn_spd_curve_refresh");
        ClickMainWindowButton("btn_spd_curve_wr2buf");
        break;
    case Act::BlankOtpLoad:
        MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
        ClickMainWindowButton("btn_ic_otp");
        break;
    }
}

// The action run with the fault armed (or clean); the sign is left standing.
Told Run(IdentificationWindowFixture& fixture, Act act, std::optional<Fault> fault) {
    fixture.emulator->Faults().Clear();
    fixture.dialogs->calls.clear();
    TakeDownActionSign();
    if (fault)
        Arm(fixture.emulator->Faults(), *fault);
    Do(act);
    Told told{fixture.dialogs->MessageTexts(), {}, ShownActionSign()};
    for (const auto& call : fixture.dialogs->calls)
        told.icons << call.icon;
    fixture.emulator->Faults().Clear();
    return told;
}

QLabel* SignShown() {
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == "action_sign" && widget->isVisible())
            return qobject_cast<QLabel*>(widget);
    return nullptr;
}

// The sign lies whole inside its window, its text wrapped to lines that fit it.
QString SignMisfit() {
    QLabel* sign = SignShown();
    if (!sign)
        return "no sign";
    const QRect room = sign->parentWidget()->rect();
    if (!room.contains(sign->geometry()))
        return QString("the sign at %1,%2 %3x%4 leaves its window of %5x%6")
            .arg(sign->x())
            .arg(sign->y())
            .arg(sign->width())
            .arg(sign->height())
            .arg(room.width())
            .arg(room.height());
    const int needed = sign->wordWrap() ? sign->heightForWidth(sign->width()) : sign->sizeHint().height();
    if (sign->height() < needed || (!sign->wordWrap() && sign->width() < sign->sizeHint().width()))
        return QString("the sign of %1x%2 cuts its text off").arg(sign->width()).arg(sign->height());
    return {};
}

void AddPersonas(const char* what, Act act, Fault fault, const QString& words) {
    QTest::addRow("%s, full", what) << int(Persona::Full) << int(act) << int(fault) << words;
    QTest::addRow("%s, lite", what) << int(Persona::Lite) << int(act) << int(fault) << words;
}
} // namespace

void FailureWordsTest::aFailedStepIsToldInWords_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("act");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("words");
    AddPersonas("IC Buffer load, write-only exit", Act::BufferLoad, Fault::WriteOnlyExit, kWriteOnlyWords);
    AddPersonas("compare, write-only exit", Act::Compare, Fault::WriteOnlyExit, kWriteOnlyWords);
    AddPersonas("Send All To Buffer, fixed values", Act::SendAll, Fault::FirstCommand,
                "Writing the fixed settings of every group into the chip failed: the chip's buffer may hold "
                "other values than the pages show. Do it again; if it fails again, press Read IC Info.");
    AddPersonas("Wr Param To Buffer, zone not in use", Act::CurveWrite, Fault::ZoneNotInUse,
                "Writing the speed curve into the chip's buffer failed at Slope 2: the chip holds part of "
                "the new curve. Press Wr Param To Buffer again.");
    // The fixed blank-copy text stays, and the step that failed before it is said after it.
    AddPersonas("Load From IC OTP, blank, write-only exit", Act::BlankOtpLoad, Fault::WriteOnlyExit,
                kBlankOtp + "\n" + kWriteOnlyWords);
}

// The action's end tells the step in its words, in its warning box or in its sign, and the sign fits them.
void FailureWordsTest::aFailedStepIsToldInWords() {
    QFETCH(int, persona);
    QFETCH(int, act);
    QFETCH(int, fault);
    QFETCH(QString, words);
    IdentificationWindowFixture fixture{Persona(persona)};
    QVERIFY(Connect(fixture));
    const bool blank = Act(act) == Act::BlankOtpLoad;
    if (blank) {
        OtpEngine& otp = fixture.emulator->Chip().OtpArray();
        for (int address = 0; address < otp.Size(); ++address)
            otp.Poke(uint8_t(address), 0xFF);
    }
    const Told clean = Run(fixture, Act(act), std::nullopt);
    if (blank)
        QCOMPARE(clean.boxes, QStringList{kBlankOtp});
    else
        QVERIFY2(clean.boxes.isEmpty() || clean.icons.last() == DialogIcon::Information,
                 qPrintable(clean.boxes.join(" / ")));
    const size_t firedBefore = fixture.emulator->FaultsFired().size();
    const Told faulted = Run(fixture, Act(act), Fault(fault));
    QCOMPARE(fixture.emulator->FaultsFired().size(), firedBefore + kLinkSends); // the command on every send
    if (Act(act) == Act::BufferLoad || blank) {
        QCOMPARE(faulted.boxes, QStringList{words});
        QCOMPARE(faulted.icons.last(), DialogIcon::Warning);
        QCOMPARE(faulted.sign, QString());
    } else {
        QCOMPARE(faulted.boxes, QStringList());
        QCOMPARE(faulted.sign, words);
        const QString misfit = SignMisfit();
        QVERIFY2(misfit.isEmpty(), qPrintable(misfit));
    }
}

void FailureWordsTest::aLanguageFileChangesTheWords_data() {
    QTest::addColumn<int>("persona");
    QTest::newRow("full") << int(Persona::Full);
    QTest::newRow("lite") << int(Persona::Lite);
}

// A language file's row for the write-only exit's words: the load's warning box shows its text.
void FailureWordsTest::aLanguageFileChangesTheWords() {
    QFETCH(int, persona);
    IdentificationWindowFixture fixture{Persona(persona)};
    QVERIFY(Connect(fixture));
    const QString german = "Der Chip hat den OTP-Schreibmodus nicht verlassen: Gelesenes kann falsch sein. "
                           "Chip und Adapter pr\u00fcfen, dann wiederholen.";
    const QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Info>\n<Display>\n<SheetGroup>"
                        "<GroupName>SheetMessagePage</GroupName><field><ObjName>step_fail_write_only_exit"
                        "</ObjName><Caption>" +
                        german.toHtmlEscaped() + "</Caption></field></SheetGroup>\n</Display>\n</Info>\n";
    QDir().mkpath(fixture.home->Path() + "XML");
    QFile file(fixture.home->Path() + "XML/de.xml");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml.toUtf8());
    file.close();
    QVERIFY(IsGood(LoadLanguageXml(file.fileName())));
    const Told faulted = Run(fixture, Act::BufferLoad, Fault::WriteOnlyExit);
    QCOMPARE(faulted.boxes, QStringList{german});
    QCOMPARE(faulted.icons.last(), DialogIcon::Warning);
}

void FailureWordsTest::aFailureSignStaysUntilTheUsersNextAction_data() {
    QTest::addColumn<int>("persona");
    QTest::newRow("full") << int(Persona::Full);
    QTest::newRow("lite") << int(Persona::Lite);
}

// The compare tells its end in a sign: its success goes by itself; its failure stands past that time, and
// past the four seconds a success stands, until the user's next click in the window.
void FailureWordsTest::aFailureSignStaysUntilTheUsersNextAction() {
    QFETCH(int, persona);
    IdentificationWindowFixture fixture{Persona(persona)};
    QVERIFY(Connect(fixture));
    QElapsedTimer success;
    const Told clean = Run(fixture, Act::Compare, std::nullopt);
    success.start();
    QVERIFY2(clean.sign.startsWith("Compare Complete"), qPrintable(clean.sign));
    QTRY_VERIFY_WITH_TIMEOUT(ShownActionSign().isEmpty(), ScaledTimeout(20000));
    const qint64 successStood = success.elapsed();

    const Told faulted = Run(fixture, Act::Compare, Fault::WriteOnlyExit);
    QCOMPARE(faulted.sign, kWriteOnlyWords);
    // Standing is seen only by waiting: past the time the success stood and past four seconds.
    QElapsedTimer failure;
    failure.start();
    const qint64 wait = std::max<qint64>(successStood, 4000) + 1500;
    while (failure.elapsed() < wait) {
        QTest::qWait(100);
        QVERIFY2(ShownActionSign() == kWriteOnlyWords,
                 qPrintable(QString("gone after %1 ms").arg(failure.elapsed())));
    }
    // The program's own steps after it (a page laid out, the focus parked) leave it; the user's click goes.
    auto* edit = MainWindow()->findChild<QLineEdit*>("tntedit_setting_file_name");
    QVERIFY(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    QCOMPARE(ShownActionSign(), QString());
}

QTEST_MAIN(FailureWordsTest)
#include "tst_failure_words.moc"
