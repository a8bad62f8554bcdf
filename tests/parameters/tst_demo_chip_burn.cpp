#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/dialog_service.h"
#include "burn_path_gui.h"
#include "identification_fixture.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

// Burns on the demo chip from the IC OTP page with the demo home's INI as shipped, through the page's
// radios and buttons only: what a new user walks first.
class DemoChipBurnTest : public QObject {
    Q_OBJECT
private slots:
    void freshChipBurnIsReportedGood();
    void realPhaseSixFailureKeepsItsText();
    void loadedSettingFileGivesTheQuadrelItsDisplayLines();
};

namespace {
TiStart* W() {
    return Forms().iStart;
}

// The demo chip read through "Read IC Info", boxes cleared.
void ReadIcInfo(IdentificationWindowFixture& f) {
    f.dialogs->AllowUnscriptedMessages(true);
    ClickMainButton("btn_read_ic_info");
    f.dialogs->AllowUnscriptedMessages(false);
    f.dialogs->calls.clear();
}

// The value of a "Key   value" header line of a setting file.
QString HeaderValue(const QString& path, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const QString& line : QString::fromLatin1(file.readAll()).split("\r\n")) {
        if (line.startsWith(key + ' '))
            return line.mid(key.size()).trimmed();
    }
    return QString();
}
} // namespace

void DemoChipBurnTest::freshChipBurnIsReportedGood() {
    IdentificationWindowFixture f;
    ReadIcInfo(f);
    // ENABLE_I2C_AFTER_BURN 0: the burn writes the IC information itself.
    QVERIFY(!W()->Ctl<QAbstractButton>("btn_write_ic_info")->isEnabled());
    QVERIFY(ChooseBurnPath("rdo_from_buffer", "rdo_to_otp"));
    f.dialogs->AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    ClickMainButton("btn_burn");
    QCOMPARE(f.dialogs->MessageTexts(), QStringList({"Are You Sure To Burn OTP?", "Burn To OTP Complete!"}));
    QCOMPARE(f.dialogs->calls.back().icon, DialogIcon::Information);
    const QByteArray otp = f.emulator->Otp();
    // The bank took the chip's buffer, and the reload-default bit stays as the burn cleared it.
    QCOMPARE(otp.mid(0x10, 0x30), f.emulator->Window().mid(0x40, 0x30));
    QCOMPARE(uint8_t(otp.at(0)) & 0x01, 0);
}

void DemoChipBurnTest::realPhaseSixFailureKeepsItsText() {
    IdentificationWindowFixture f;
    ReadIcInfo(f);
    // The bypass bit of byte 0 is stuck at 1: its 0 does not read back.
    f.emulator->Faults().StuckOtpBits(0x00, 0x08, true);
    QVERIFY(ChooseBurnPath("rdo_from_buffer", "rdo_to_otp"));
    f.dialogs->AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    ClickMainButton("btn_burn");
    QCOMPARE(f.dialogs->MessageTexts(),
             QStringList({"Are You Sure To Burn OTP?", "Update I2c Mode Fail(Phase6)! Process Terminated."}));
    QCOMPARE(f.dialogs->calls.back().icon, DialogIcon::Warning);
}

void DemoChipBurnTest::loadedSettingFileGivesTheQuadrelItsDisplayLines() {
    IdentificationWindowFixture f;
    ReadIcInfo(f);
    const QString path = f.home->File("demo chip.Set");
    QVERIFY(ChooseBurnPath("rdo_from_buffer", "rdo_to_file"));
    f.dialogs->AnswerPath(path).AnswerButton(DialogButton::Ok);
    ClickMainButton("btn_burn");
    QCOMPARE(f.dialogs->MessageTexts(), QStringList{"Burn To Setting File Complete!"});
    f.dialogs->calls.clear();

    f.dialogs->AnswerPath(path);
    ClickMainButton("btn_from_setting_file");
    QCOMPARE(f.dialogs->MessageTexts(), QStringList{});
    const QString cs = W()->Ctl<QLineEdit>("edit_file_cs")->text();
    QVERIFY(cs.startsWith("0x"));
    const QStringList lines{HeaderValue(path, "PartNum").left(6).leftJustified(6) + "    " + cs,
                            HeaderValue(path, "ReleaseDate") + " PPP-FFF", cs + " PPPPP-FFF",
                            QFileInfo(path).fileName().left(16)};
    QCOMPARE(W()->Ctl<QTextEdit>("memo_lcm_display")->toPlainText(), lines[0] + '\n' + lines[1]);

    QVERIFY(ChooseBurnPath("rdo_from_file", "rdo_to_quadrel"));
    f.dialogs->AnswerButton(DialogButton::Ok);
    ClickMainButton("btn_burn");
    QCOMPARE(f.dialogs->MessageTexts(), QStringList{"Burn To Quadrel Complete!"});
    const QByteArray stored = f.emulator->SettingImage().mid(16, 64);
    for (int line = 0; line < 4; ++line) {
        const QByteArray expected = lines[line].toLatin1().leftJustified(16, '\0', true);
        for (int i = 0; i < 16; ++i)
            QVERIFY2(stored.at(line * 16 + i) == expected.at(i),
                     qPrintable(QString("byte %1: %2").arg(16 + line * 16 + i).arg(stored.toHex(' '))));
    }
}

QTEST_MAIN(DemoChipBurnTest)
#include "tst_demo_chip_burn.moc"
