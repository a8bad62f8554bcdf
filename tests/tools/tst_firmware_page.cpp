#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "base/message_texts.h"
#include "device/device_state.h"
#include "device/quadrel_transport.h"
#include "fault_matches.h"
#include "firmware_images.h"
#include "hostile_files.h"
#include "parameters/parameters_state.h"
#include "self_test_files.h"
#include "session_gui.h"
#include "told_steps.h"
#include "tools/tools_state.h"
#include "tuning/bg_thread.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <optional>

using namespace firmware_images;

namespace {

TiStart* Window() {
    return Forms().iStart;
}

template <class T> T* C(const char* name) {
    return Window()->Ctl<T>(name);
}

QString Text(const char* label) {
    return C<QLabel>(label)->text();
}

bool OnlyFlashTabShown() {
    for (int i = 0; i < TiStart::kSheetCount; ++i) {
        if (Window()->SheetControl->isTabVisible(i) != (i == TiStart::kSheetFlash))
            return false;
    }
    return true;
}

} // namespace

class FirmwarePageTest : public QObject {
    Q_OBJECT

    std::optional<GuiSession> session_;
    GuiSession& Session() { return *session_; }

    void Start(Persona persona, const std::function<void(QuadrelEmulator&)>& prepare = nullptr) {
        SessionOptions options;
        options.persona = persona;
        options.prepare = prepare;
        session_.emplace(options, WindowStart::ByTest);
        Session().Dialogs().AllowUnscriptedMessages(true);
        QVERIFY(CreateForms());
        QVERIFY(Session().ShowMainWindow());
        Session().Dialogs().AllowUnscriptedMessages(false);
        Session().Dialogs().calls.clear();
        // Waits that let plug events arrive take a little real time.
        Device().DelayScale = 0.01;
    }

    // A refused file gets one box, answered with OK.
    QString Choose(const QByteArray& image, const QString& name = "fw.Bin", bool refused = false) {
        const QString path = Base().ExeFolder + name;
        if (!self_test_files::WriteFile(path, image))
            qFatal("cannot write %s", qPrintable(path));
        Session().Dialogs().AnswerPath(path);
        if (refused)
            Session().Dialogs().AnswerButton(DialogButton::Ok);
        C<QAbstractButton>("btn_get_bin_file_name")->click();
        return path;
    }

private slots:
    void cleanup() { session_.reset(); }

    void fullUpdateClearsTheSetTableAndFlashesTheFile() {
        Start(Persona::Full);
        QByteArray& stored = Session().Emulator().SettingImage();
        stored.fill(char(0x33));
        QVERIFY(!C<QAbstractButton>("btn_update_fw")->isEnabled());
        const QByteArray image = Image(kFullLargeImageSize, 0x80, " Quadrel FW B00E");
        const QString path = Choose(image);
        QCOMPARE(Session().Dialogs().calls.at(0).title, QString("Load Bin File"));
        QCOMPARE(Session().Dialogs().calls.at(0).file.filter, QString("Setting File(*.Bin)|*.Bin"));
        QCOMPARE(C<QLineEdit>("tntedit_bin_file_name")->text(), path);
        QCOMPARE(Text("lbl_fw_info_data"), QString("Zorvex Quadrel FW B00E"));
        QCOMPARE(Text("lbl_fw_size_data"), QString("499712(Bytes)"));
        QVERIFY(!Text("lbl_fw_date_data").isEmpty());
        QCOMPARE(Text("lbl_fw_checksum_data"), QString::asprintf("0x%X", ImageSum(image)));
        QVERIFY(C<QAbstractButton>("btn_update_fw")->isEnabled());

        // A job that runs is stopped, and the window takes no input while the image goes over.
        StartJob(0x02);
        QList<bool> enabledWhileFlashing;
        connect(C<QProgressBar>("gauge_fw"), &QProgressBar::valueChanged, this,
                [&](int) { enabledWhileFlashing << Window()->isEnabled(); });
        Session().Dialogs().AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
        C<QAbstractButton>("btn_update_fw")->click();
        QCOMPARE(Session().Dialogs().calls.at(1).kind, ScriptedDialogs::Kind::Message);
        QCOMPARE(Session().Dialogs().calls.at(1).title, QString("Question"));
        QCOMPARE(Session().Dialogs().MessageTexts().last(),
                 QString("<<<<<<<<<<<Flash OK>>>>>>>>>>>\nPlease Re-Start AP To Get The Latest Status."));
        QCOMPARE(Session().Emulator().ReceivedFirmware(), image);
        QCOMPARE(Tuning().JobMask, uint8_t{0});
        // Progress 10 to 70 while the blocks go, then 100 once the window is back.
        QCOMPARE(enabledWhileFlashing, (QList<bool>{false, false, false, false, false, false, false, true}));
        QVERIFY(Window()->isEnabled());
        QCOMPARE(C<QProgressBar>("gauge_fw")->value(), 100);
        QCOMPARE(Parameters().otp_grid->Cell(4, 0), QString("Quadrel B00E"));
        const QByteArray after = Session().Emulator().SettingImage();
        QCOMPARE(after.left(2), QByteArray(2, char(0x33)));
        QCOMPARE(after.mid(2, 254), QByteArray(254, 0));
        QCOMPARE(after.mid(256), QByteArray(3840, char(0x33)));
        QVERIFY(C<QAbstractButton>("btn_update_fw")->isEnabled());

        // The page after the update: the file, its items and the full gauge.
        QVERIFY(QDir().mkpath(QString(KESTRUM_BINARY_DIR) + "/screenshots"));
        Window()->SheetControl->setCurrentIndex(TiStart::kSheetFlash);
        const QImage shot = Window()->Sheet(TiStart::kSheetFlash)->grab().toImage();
        QVERIFY(shot.save(QString(KESTRUM_BINARY_DIR) + "/screenshots/flash_tool_page.png"));
        QVERIFY(shot.width() > 600 && shot.height() > 250);
        QVERIFY(!Text("lbl_fw_info_data").isEmpty() && !Text("lbl_fw_checksum_data").isEmpty());
    }

    // The setting table's clear is a step of the update: when its read or its write fails, the image
    // is still flashed; the Flash OK text stays, with the table's step on the line after it, in a warning.
    void failedSetTableClearIsNoFlashOk_data() {
        QTest::addColumn<int>("failNth");
        QTest::newRow("read") << 1;
        QTest::newRow("write") << 2;
    }
    void failedSetTableClearIsNoFlashOk() {
        QFETCH(int, failNth);
        const QString told =
            "<<<<<<<<<<<Flash OK>>>>>>>>>>>\nPlease Re-Start AP To Get The Latest Status.\n" +
            ToldStep(failNth == 1 ? "Read Quadrel Set Table" : "Clear Quadrel Set Table");
        Start(Persona::Full);
        Session().Emulator().SettingImage().fill(char(0x33));
        const QByteArray image = Image(kFullLargeImageSize, 0x80, " Quadrel FW B00E");
        Choose(image);
        Session().Dialogs().calls.clear();
        Session().Dialogs().AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
        Session().Emulator().Faults().FailNth(uint64_t(failNth), 2, true);
        C<QAbstractButton>("btn_update_fw")->click();
        QCOMPARE(Session().Emulator().FaultsFired().size(), size_t(kLinkSends));
        QCOMPARE(Session().Dialogs().MessageTexts(),
                 (QStringList{"Update The Quadrel Firmware With\n" +
                                  C<QLineEdit>("tntedit_bin_file_name")->text() + " ?",
                              told}));
        QCOMPARE(Session().Dialogs().calls.last().icon, DialogIcon::Warning);
        QCOMPARE(Session().Emulator().ReceivedFirmware(), image);
        QCOMPARE(Session().Emulator().SettingImage().mid(2, 254), QByteArray(254, char(0x33)));
        QCOMPARE(Parameters().otp_grid->Cell(4, 0), QString("Quadrel B00E"));
    }

    // Both steps around an image that went in failed: one warning says "Flash Fail!" and one sentence
    // for both, each text from its message-text slot, and the grid keeps the version of an adapter
    // nobody found again.
    void failedStepsAroundTheImageTakeTheirSlots() {
        Start(Persona::Full);
        MessageTexts().keyed.insert("btn_update_msg_02", "Flash kaputt!");
        MessageTexts().keyed.insert("btn_update_went_in_not_found_table_not_read",
                                    "Firmware in; adapter not found; table kept.");
        const QString header = Parameters().otp_grid->Cell(4, 0);
        const QByteArray image = Image(kFullSmallImageSize);
        Choose(image);
        Session().Dialogs().calls.clear();
        Session().Dialogs().AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
        Session().Emulator().Faults().FailNth(1, 2, true);
        Session().Emulator().Faults().FailWhere(FamilyOnly(CommandFamily::Inquiry));
        C<QAbstractButton>("btn_update_fw")->click();
        QCOMPARE(Session().Emulator().ReceivedFirmware(), image);
        QCOMPARE(Session().Dialogs().MessageTexts().mid(1),
                 QStringList{"Flash kaputt!\nFirmware in; adapter not found; table kept."});
        QCOMPARE(Session().Dialogs().calls.last().icon, DialogIcon::Warning);
        QCOMPARE(Parameters().otp_grid->Cell(4, 0), header);
        // The image went in whole; the update failed all the same.
        QCOMPARE(C<QProgressBar>("gauge_fw")->value(), 100);
        QCOMPARE(C<QProgressBar>("gauge_fw")->palette().color(QPalette::Highlight), QColor(Qt::red));
    }

    // A file that is no image says why, and Update stays off with no item shown.
    void fileOfNoKnownKindSaysWhy_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("fifo") << "fifo"
                              << " is a pipe, not a file.";
        QTest::newRow("device link") << "device"
                                     << " is a device, not a file.";
        QTest::newRow("larger than any image")
            << "oversized" << QString(" is too large (more than %1 bytes).").arg(kFullLargeImageSize);
        QTest::newRow("no image") << "text"
                                  << ": Image Size 11 Not Supported.";
        QTest::newRow("Lite image on the full adapter") << "lite"
                                                        << ": the full Quadrel refuses the Lite image.";
    }
    void fileOfNoKnownKindSaysWhy() {
        QFETCH(QString, kind);
        QFETCH(QString, words);
        Start(Persona::Full);
        HostileFiles files;
        const QString path = kind == "fifo"        ? files.Fifo()
                             : kind == "device"    ? files.DeviceLink()
                             : kind == "oversized" ? files.Oversized(kFullLargeImageSize + 1, "big.Bin")
                             : kind == "text"      ? files.Write("notes.Bin", "just notes\n")
                                                   : files.Write("lite.Bin", Image(kLiteImageSize));
        Session().Dialogs().AnswerPath(path).AnswerButton(DialogButton::Ok);
        C<QAbstractButton>("btn_get_bin_file_name")->click();
        QCOMPARE(Session().Dialogs().MessageTexts(), QStringList{QString("File \"%1\"%2").arg(path, words)});
        QVERIFY(!C<QAbstractButton>("btn_update_fw")->isEnabled());
        QVERIFY(Text("lbl_fw_info_data").isEmpty());
        QVERIFY(Tools().FirmwareImagePath.isEmpty());
    }

    // An image refused by its checks sends nothing and leaves the adapter's set table alone.
    void refusedImageSendsNothing() {
        Start(Persona::Full);
        QByteArray& stored = Session().Emulator().SettingImage();
        stored.fill(char(0x44));
        // The full tag in an image of a size no adapter takes: its items show, the checks refuse it.
        Choose(Image(20000));
        QVERIFY(C<QAbstractButton>("btn_update_fw")->isEnabled());
        const uint64_t mark = Session().Mark();
        Session().Dialogs().AnswerButton(DialogButton::Ok);
        C<QAbstractButton>("btn_update_fw")->click();
        QCOMPARE(Session().Dialogs().MessageTexts(), QStringList{"Flash Fail!"});
        QCOMPARE(Session().Dialogs().calls.last().icon, DialogIcon::Warning);
        QVERIFY(Session().Since(mark).empty());
        QCOMPARE(Session().Emulator().SettingImage(), QByteArray(4096, char(0x44)));
        QVERIFY(OnlyFlashTabShown());
        QCOMPARE(C<QProgressBar>("gauge_fw")->palette().color(QPalette::Highlight), QColor(Qt::red));
    }

    // The image is read once, when it is chosen and checked: a file replaced or removed on disk after that
    // changes nothing, and Update sends exactly the bytes whose items the page shows.
    void fileChangedAfterTheCheckChangesNothing_data() {
        QTest::addColumn<bool>("removed");
        QTest::newRow("replaced") << false;
        QTest::newRow("removed") << true;
    }
    void fileChangedAfterTheCheckChangesNothing() {
        QFETCH(bool, removed);
        Start(Persona::Full);
        Session().Emulator().SettingImage().fill(char(0x55));
        const QByteArray image = Image(kFullSmallImageSize);
        const QString path = Choose(image);
        QCOMPARE(Text("lbl_fw_checksum_data"), QString::asprintf("0x%X", ImageSum(image)));
        QByteArray other = image;
        other[0x1000] = static_cast<char>(other[0x1000] + 1);
        if (removed)
            QVERIFY(QFile::remove(path));
        else
            QVERIFY(self_test_files::WriteFile(path, other));
        const uint64_t mark = Session().Mark();
        Session().Dialogs().AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
        C<QAbstractButton>("btn_update_fw")->click();
        QCOMPARE(Session().Emulator().ReceivedFirmware(), image);
        // One final part of 16 KB carrying the checked image's sum.
        std::vector<CommandRecord> parts;
        for (const CommandRecord& r : Session().Since(mark)) {
            if (r.cdb[0] == 0xFA)
                parts.push_back(r);
        }
        QCOMPARE(parts.size(), size_t(1));
        const uint16_t sum = ImageSum(image);
        const std::array<uint8_t, 12> last{
            0xFA, 0x00, 0x01, 0x01, 0x00, 0x10, uint8_t(sum >> 8), uint8_t(sum & 0xFF), 0, 0, 0, 0};
        QCOMPARE(parts[0].cdb, last);
        QCOMPARE(parts[0].out, image);
        QCOMPARE(Session().Emulator().SettingImage().mid(2, 254), QByteArray(254, 0));
        QCOMPARE(Session().Dialogs().MessageTexts().last(),
                 QString("<<<<<<<<<<<Flash OK>>>>>>>>>>>\nPlease Re-Start AP To Get The Latest Status."));
    }

    void declinedUpdateSendsNothing() {
        Start(Persona::Full);
        Session().Emulator().SettingImage().fill(char(0x66));
        Choose(Image(kFullSmallImageSize));
        const uint64_t mark = Session().Mark();
        Session().Dialogs().AnswerButton(DialogButton::No);
        C<QAbstractButton>("btn_update_fw")->click();
        QVERIFY(Session().Since(mark).empty());
        QCOMPARE(Session().Emulator().SettingImage(), QByteArray(4096, char(0x66)));
        QVERIFY(C<QAbstractButton>("btn_update_fw")->isEnabled());
    }

    // Update flashes the file the page shows: a later choice that fails its items disables Update.
    void updateFollowsTheShownFile() {
        Start(Persona::Full);
        Choose(Image(kFullSmallImageSize), "good.Bin");
        QVERIFY(C<QAbstractButton>("btn_update_fw")->isEnabled());
        // Each refusal says why in one box.
        const QString plain = Choose(QByteArray(16384, 'x'), "plain.Bin", true);
        QVERIFY(C<QAbstractButton>("btn_update_fw")->isEnabled() == false);
        QVERIFY(Tools().FirmwareImagePath.isEmpty());
        // The Lite image shows no items on the full adapter.
        const QString lite = Choose(Image(kLiteImageSize), "lite.Bin", true);
        QVERIFY(!C<QAbstractButton>("btn_update_fw")->isEnabled());
        QCOMPARE(Session().Dialogs().MessageTexts(),
                 QStringList({QString("File \"%1\": Image Tag Not Found.").arg(plain),
                              QString("File \"%1\": the full Quadrel refuses the Lite image.").arg(lite)}));
    }

    // Closing the window while the image goes over waits for the update, without a box that would hold it
    // half way until answered: the adapter is never left half flashed.
    void closeDuringTheUpdateWaitsForIt() {
        Start(Persona::Full);
        const QByteArray image = Image(kFullLargeImageSize);
        Choose(image);
        bool closed = true;
        bool asked = false;
        connect(C<QProgressBar>("gauge_fw"), &QProgressBar::valueChanged, this, [&](int percent) {
            if (percent == 10 && !asked) {
                asked = true;
                closed = Window()->close();
            }
        });
        Session()
            .Dialogs()
            .AnswerButton(DialogButton::Yes)
            .AnswerButton(DialogButton::Ok)
            .AnswerButton(DialogButton::Ok);
        C<QAbstractButton>("btn_update_fw")->click();
        QVERIFY(asked);
        QVERIFY(!closed);
        QVERIFY(Window()->isVisible());
        QCOMPARE(
            Session().Dialogs().MessageTexts(),
            QStringList({"Update The Quadrel Firmware With\n" + Tools().FirmwareImagePath + " ?",
                         "<<<<<<<<<<<Flash OK>>>>>>>>>>>\nPlease Re-Start AP To Get The Latest Status."}));
        QCOMPARE(Session().Emulator().ReceivedFirmware(), image);
    }

    // A file longer than any image is refused by its size before it is read: no items, no Update.
    void oversizedFileShowsNothing() {
        Start(Persona::Full);
        QByteArray image = Image(kFullLargeImageSize);
        image.append('x');
        const QString path = Choose(image, "fw.Bin", true);
        QCOMPARE(Session().Dialogs().MessageTexts(),
                 QStringList{QString("File \"%1\" is too large (more than %2 bytes).")
                                 .arg(path)
                                 .arg(kFullLargeImageSize)});
        QCOMPARE(Text("lbl_fw_info_data"), QString());
        QVERIFY(!C<QAbstractButton>("btn_update_fw")->isEnabled());
        QVERIFY(Tools().FirmwareImage.isEmpty());
    }

    void zeroSumImageCanBeFlashed() {
        Start(Persona::Full);
        const QByteArray image = ZeroSumImage(kFullSmallImageSize);
        Choose(image);
        QCOMPARE(Text("lbl_fw_checksum_data"), QString("0x0"));
        QVERIFY(C<QAbstractButton>("btn_update_fw")->isEnabled());
        Session().Dialogs().AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
        C<QAbstractButton>("btn_update_fw")->click();
        QCOMPARE(Session().Emulator().ReceivedFirmware(), image);
    }

    // The Lite adapter re-enumerates into its boot code; a block that fails leaves it there, and the
    // second update goes through and brings the application back.
    void liteFailureThenSecondUpdate() {
        Start(Persona::Lite);
        const QByteArray image = Image(kLiteImageSize, 0x40, " C002");
        Choose(image);
        QCOMPARE(Text("lbl_fw_info_data"), QString("Zorvex  Quadix C002"));
        Session().Emulator().Faults().FailFwBlock(10);
        Session().Dialogs().AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
        C<QAbstractButton>("btn_update_fw")->click();
        QCOMPARE(Session().Dialogs().MessageTexts().last(), QString("Flash Fail!"));
        QCOMPARE(Session().Emulator().CurrentPersona(), Persona::LiteBoot);
        QVERIFY(C<QLineEdit>("edit_quadrel_info")->text().contains("ChipBoot"));
        QVERIFY(OnlyFlashTabShown());

        Session().Emulator().Faults().Clear();
        Session().Dialogs().AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
        C<QAbstractButton>("btn_update_fw")->click();
        QCOMPARE(Session().Emulator().ReceivedFirmware(), image);
        QCOMPARE(Session().Emulator().CurrentPersona(), Persona::Lite);
        QCOMPARE(Session().Dialogs().MessageTexts().last(),
                 QString("<<<<<<<<<<<Flash OK>>>>>>>>>>>\nPlease Re-Start AP To Get The Latest Status."));
        QCOMPARE(C<QProgressBar>("gauge_fw")->value(), 100);
    }
};

QTEST_MAIN(FirmwarePageTest)
#include "tst_firmware_page.moc"
