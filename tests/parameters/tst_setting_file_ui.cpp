#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "base/base_state.h"
#include "base/dialog_service.h"
#include "base/trans_form.h"
#include "chip/chip_state.h"
#include "definitions/string_grid_model.h"
#include "hostile_files.h"
#include "identification_fixture.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"
#include "parameters/setting_file_ui.h"
#include "tuning/tuning_state.h"
#include "unreadable_file.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <optional>

// The "Setting File" button and the setting-file dialogs on the real main window: what the load shows,
// the boxes of its failures, and every state it takes given back on every way out.
class SettingFileUiTest : public QObject {
    Q_OBJECT
private slots:
    void loadShowsTheFileAndWritesTheChip();
    void tuningPageSettingsTravelWithTheFile();
    void checksumFailureWarnsAndEmptiesTheName();
    void conversionErrorGivesEveryStateBack();
    void refusalsBeforeTheLoad_data();
    void refusalsBeforeTheLoad();
    void filesThatAreNoSettingFileChangeNothing_data();
    void filesThatAreNoSettingFileChangeNothing();
    void saveDialogAsksBeforeOverwriting();
};

namespace {
constexpr int kRows = 48;

struct SetWindow : IdentificationWindowFixture {
    SetWindow() {
        Identify();
        Chip().ic_info_grid->SetRowCount(std::max(Chip().ic_info_grid->RowCount(), 3));
        Chip().ic_info_grid->SetCell(1, 2, "6");
    }
    TiStart* Window() const { return Forms().iStart; }
    QString FileName() const { return Window()->Ctl<QLineEdit>("tntedit_setting_file_name")->text(); }
    QString FileCs() const { return Window()->Ctl<QLineEdit>("edit_file_cs")->text(); }
    uint8_t Register(int offset) const { return static_cast<uint8_t>(emulator->Window().at(offset)); }
    // A file saved from the window with the buffer column holding the values.
    QString Saved(const QString& name, uint8_t first) {
        StringGridModel& grid = *Parameters().otp_grid;
        for (int i = 0; i < kRows; ++i)
            grid.SetCell(kOtpColBuffer, i + 1, QString::asprintf("0x%02X", (first + i) & 0xFF));
        const QString path = home->File(name);
        if (!IsGood(SaveSettingFileFromWindow(path, kOtpColBuffer, SettingFilePage().edit_file_cs).result))
            QTest::qFail("the setting file was not saved", __FILE__, __LINE__);
        ClearImageCells(grid);
        return path;
    }
    // Every state the load takes is back at rest.
    void VerifyIdle() const {
        QCOMPARE(Parameters().LoadingSetFile, uint8_t{0});
        QCOMPARE(Tuning().JobMask, uint8_t{0});
        QVERIFY(Window()->updatesEnabled());
        QVERIFY(Window()->SheetControl->isEnabled());
        QVERIFY(!TransPopup()->isVisible());
    }
};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Rewrite(const QString& path, const QByteArray& from, const QByteArray& to) {
    QByteArray bytes = ReadAll(path);
    bytes.replace(from, to);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        QTest::qFail("the file could not be rewritten", __FILE__, __LINE__);
}
} // namespace

void SettingFileUiTest::loadShowsTheFileAndWritesTheChip() {
    SetWindow w;
    const QString path = w.Saved("good.Set", 0x31);
    QVERIFY(Parameters().SettingFileBurnable);
    const QString cs = w.FileCs();
    QVERIFY(cs.startsWith("0x"));
    w.Window()->Ctl<QLineEdit>("edit_file_cs")->clear();
    w.dialogs->AllowUnscriptedMessages(false);
    w.dialogs->AnswerPath(path);
    const uint64_t mark = w.Mark();
    btn_from_setting_fileClick(SettingFilePage());
    QCOMPARE(w.dialogs->calls.size(), 1);
    QCOMPARE(w.dialogs->calls[0].kind, ScriptedDialogs::Kind::OpenFile);
    QCOMPARE(w.dialogs->calls[0].file.title, QString("Load Setting File"));
    QCOMPARE(w.dialogs->calls[0].file.filter, QString("Setting File(*.Set)|*.Set"));
    QCOMPARE(w.FileName(), path);
    QCOMPARE(w.FileCs(), cs);
    QCOMPARE(Base().TransPromptText, QString("Load Setting File"));
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{1});
    for (int i = 0; i < kRows; ++i) {
        QCOMPARE(Parameters().otp_grid->Cell(kOtpColFile, i + 1), QString::asprintf("0x%02X", 0x31 + i));
    }
    // Each byte went to its register; the defaults sent after the load may change single fields again.
    QList<int> written;
    for (const CommandRecord& r : w.Since(mark)) {
        if (r.family == CommandFamily::RegWrite8 && r.cdb[6] >= 0x40 && r.cdb[6] < 0x40 + kRows &&
            uint8_t(r.out.at(0)) == uint8_t(0x31 + r.cdb[6] - 0x40) && !written.contains(r.cdb[6]))
            written << r.cdb[6];
    }
    QCOMPARE(written.size(), kRows);
    w.VerifyIdle();
}

// The save takes the waveform ratio and the lead-angle settings from the Output PWM and Motion Control
// pages; the load puts them back there.
void SettingFileUiTest::tuningPageSettingsTravelWithTheFile() {
    SetWindow w;
    const auto edit = [&w](const char* name) { return w.Window()->Ctl<QLineEdit>(name); };
    const std::array<std::pair<const char*, const char*>, 5> shown{{{"edit_shrink", "87.5"},
                                                                    {"edit_lead_angle_max_speed", "3000"},
                                                                    {"edit_lead_angle_max_angle", "12"},
                                                                    {"edit_lead_angle_min_speed", "500"},
                                                                    {"edit_lead_angle_min_angle", "3"}}};
    for (const auto& [name, text] : shown)
        edit(name)->setText(text);
    auto* sign = w.Window()->Ctl<QCheckBox>("chkbox_eq_sign");
    sign->setChecked(true);
    const QString path = w.Saved("pages.Set", 0x31);
    const QByteArray saved = ReadAll(path);
    for (const QByteArray line : {"WAVEFORM_RATIO=87.5", "SET_MAX_SPEED=3000", "SET_MAX_LEAD_ANGLE=12",
                                  "SET_MIN_SPEED=500", "SET_MIN_LEAD_ANGLE=3", "SIGNED_EQMONITOR_VALUE=1"})
        QVERIFY2(saved.contains(line + "\r\n") || saved.endsWith(line), line.constData());

    for (const auto& [name, text] : shown)
        edit(name)->clear();
    sign->setChecked(false);
    w.dialogs->AnswerPath(path);
    TakeDownActionSign();
    QTest::mouseClick(w.Window()->Ctl<QPushButton>("btn_from_setting_file"), Qt::LeftButton);
    QTRY_COMPARE(w.FileName(), path);
    for (const auto& [name, text] : shown)
        QCOMPARE(edit(name)->text(), QString(text));
    QVERIFY(sign->isChecked());
    // A good load has no box: its sign names the file.
    QCOMPARE(ShownActionSign(), QString("Setting File Loaded: pages.Set"));
    QCOMPARE(w.dialogs->MessageTexts(), QStringList());
    w.VerifyIdle();
}

void SettingFileUiTest::checksumFailureWarnsAndEmptiesTheName() {
    SetWindow w;
    const QString path = w.Saved("bad.Set", 0x10);
    Rewrite(path, "\r\nCS=0x", "\r\nCS=0x1");
    w.Window()->Ctl<QLineEdit>("tntedit_setting_file_name")->setText("earlier.Set");
    const uint8_t register40 = w.Register(0x40);
    w.dialogs->AnswerPath(path).AnswerButton(DialogButton::Ok);
    btn_from_setting_fileClick(SettingFilePage());
    QCOMPARE(w.dialogs->calls.size(), 2);
    QCOMPARE(w.dialogs->calls[1].text, QString("Checksum Is Not Correct! Setting File Is Not Reliable."));
    QCOMPARE(w.dialogs->calls[1].icon, DialogIcon::Warning);
    QVERIFY(w.FileName().isEmpty());
    // The column shows what the file holds, but it is nothing to burn and the chip did not take it.
    QCOMPARE(Parameters().otp_grid->Cell(kOtpColFile, 1), QString("0x10"));
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{0});
    QCOMPARE(w.Register(0x40), register40);
    w.VerifyIdle();
}

void SettingFileUiTest::conversionErrorGivesEveryStateBack() {
    SetWindow w;
    const QString path = w.Saved("broken.Set", 0x20);
    Rewrite(path, "DATA05=0x25", "DATA05=0x2Z");
    w.dialogs->AnswerPath(path).AnswerButton(DialogButton::Ok);
    btn_from_setting_fileClick(SettingFilePage());
    QCOMPARE(w.dialogs->calls.size(), 2);
    QVERIFY(w.dialogs->calls[1].text.contains("0x2Z"));
    QVERIFY(w.FileName().isEmpty());
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{0});
    w.VerifyIdle();
}

void SettingFileUiTest::refusalsBeforeTheLoad_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("cancelled") << 0 << QString();
    QTest::newRow("vanished file") << 1 << "Warning! Selected File Is Not Exist!";
    QTest::newRow("IC information not read") << 2 << "Press [Read IC Info] For More Data, Please.";
    QTest::newRow("no chip") << 3 << "Warning! IC Not Found!";
}

void SettingFileUiTest::refusalsBeforeTheLoad() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    SetWindow w;
    const uint64_t mark = w.Mark();
    switch (kind) {
    case 0:
        w.dialogs->AnswerCancel();
        break;
    case 1:
        w.dialogs->AnswerPath(w.home->File("gone.Set")).AnswerButton(DialogButton::Ok);
        break;
    case 2:
        Chip().ic_info_grid->SetCell(1, 2, " ");
        w.dialogs->AnswerButton(DialogButton::Ok);
        break;
    default:
        w.emulator->Faults().NoChip();
        w.dialogs->AnswerButton(DialogButton::Ok);
        break;
    }
    btn_from_setting_fileClick(SettingFilePage());
    QCOMPARE(w.dialogs->PendingAnswers(), 0);
    QCOMPARE(w.dialogs->MessageTexts(), text.isEmpty() ? QStringList() : QStringList{text});
    for (const CommandRecord& record : w.Since(mark))
        QVERIFY(record.family != CommandFamily::RegWrite8 && record.family != CommandFamily::BufWrite);
    QCOMPARE(Parameters().LoadingSetFile, uint8_t{0});
}

void SettingFileUiTest::filesThatAreNoSettingFileChangeNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("words");
    QTest::newRow("fifo") << "fifo"
                          << "is a pipe, not a file.";
    QTest::newRow("device link") << "device"
                                 << "is a device, not a file.";
    QTest::newRow("folder") << "folder"
                            << "is a folder, not a file.";
    QTest::newRow("no read permission") << "unreadable"
                                        << "cannot be opened: Permission denied.";
    QTest::newRow("100 MB") << "oversized"
                            << "is too large (more than 1 MiB).";
}

void SettingFileUiTest::filesThatAreNoSettingFileChangeNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, words);
    SetWindow w;
    HostileFiles files;
    const QString path = kind == "fifo"         ? files.Fifo()
                         : kind == "device"     ? files.DeviceLink()
                         : kind == "folder"     ? files.Folder()
                         : kind == "unreadable" ? files.Write("locked.Set", "[ICOTP]\r\nCS=0x0000\r\n")
                                                : files.Oversized(100 * 1024 * 1024);
    std::optional<UnreadableFile> locked;
    if (kind == "unreadable") {
        locked.emplace(path);
        QVERIFY(locked->Holds());
    }
    w.Window()->Ctl<QLineEdit>("tntedit_setting_file_name")->setText("earlier.Set");
    Parameters().otp_grid->SetCell(kOtpColFile, 1, "0x5A");
    Parameters().SettingFileBurnable = 1;
    const QByteArray window = w.emulator->Window();
    const uint64_t mark = w.Mark();
    w.dialogs->AnswerPath(path).AnswerButton(DialogButton::Ok);
    QTest::mouseClick(w.Window()->Ctl<QPushButton>("btn_from_setting_file"), Qt::LeftButton);
    // Every file that is there but refused is named with the reason.
    QCOMPARE(w.dialogs->MessageTexts(), QStringList{QString("File \"%1\" %2").arg(path, words)});
    QCOMPARE(w.FileName(), QString("earlier.Set"));
    QCOMPARE(Parameters().otp_grid->Cell(kOtpColFile, 1), QString("0x5A"));
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{1});
    QCOMPARE(w.emulator->Window(), window);
    for (const CommandRecord& record : w.Since(mark))
        QVERIFY(record.family != CommandFamily::RegWrite8 && record.family != CommandFamily::BufWrite);
    w.VerifyIdle();
}

void SettingFileUiTest::saveDialogAsksBeforeOverwriting() {
    SetWindow w;
    const QString path = w.home->File("there.Set");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    w.dialogs->AnswerPath(path).AnswerButton(DialogButton::No);
    QVERIFY(AskSettingFileToSave().isEmpty());
    QCOMPARE(w.dialogs->calls[0].file.title, QString("Save File"));
    QCOMPARE(w.dialogs->calls[1].text, QString("File Exist, Overwrite It?"));
    w.dialogs->AnswerPath(path).AnswerButton(DialogButton::Yes);
    QCOMPARE(AskSettingFileToSave(), path);
    // Nothing is deleted up front: the old file stays until a new one is written whole.
    QCOMPARE(ReadAll(path), QByteArray("old"));
    w.dialogs->AnswerPath(w.home->File("new.Set"));
    QCOMPARE(AskSettingFileToSave(), w.home->File("new.Set"));
    QCOMPARE(w.dialogs->calls.size(), 5);
    // A file that is there but cannot be read is asked about too: the save would replace it.
    const UnreadableFile locked(path);
    QVERIFY(locked.Holds());
    w.dialogs->AnswerPath(path).AnswerButton(DialogButton::No);
    QVERIFY(AskSettingFileToSave().isEmpty());
    QCOMPARE(w.dialogs->calls.last().text, QString("File Exist, Overwrite It?"));
}

QTEST_MAIN(SettingFileUiTest)
#include "tst_setting_file_ui.moc"
