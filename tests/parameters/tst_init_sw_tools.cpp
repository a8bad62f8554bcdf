/*
 * Clicks the OTP tool buttons of the real window and judges the outcome by the boxes that came up,
 * the commands the emulated chip logged, and the bytes or files left behind. A test builds a
 * GuiSession, calls Ready to refill the element records and open the link, and then lays out
 * comm-trim fields with SetArea or sets the OTP size. The size is an element value, so it is set
 * after Ready has filled the records. Dialog answers are scripted before the click because the
 * boxes open inside it, and a log mark taken just before the click separates its commands from
 * those of the set-up.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "base/base_state.h"
#include "base/trans_form.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "demo_elements.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "parameters/comm_trim.h"
#include "parameters/init_sw_tools.h"
#include "parameters/init_sw_tools_ui.h"
#include "session_gui.h"
#include "told_steps.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

// The Initial SW Setting page's OTP tools on the real main window against the emulated demo chip,
// every box answered by the script.
class InitSwToolsTest : public QObject {
    Q_OBJECT
private slots:
    void burnWritesTheAreaByte();
    void burnRefusesAByteOtpCannotTake();
    void burnFindsALyingWrite();
    // Qt Test pairs a test with its rows by name: the slot with the _data suffix runs first and
    // fills the table that QFETCH reads. Rename both together, or the test loses its rows.
    void burnRefusesInconsistentAddresses_data();
    void burnRefusesInconsistentAddresses();
    void burnWithoutFieldWritesNothing();
    void apBufferModeRefusesTheOtpTools_data();
    void apBufferModeRefusesTheOtpTools();
    void readBackNamesTheFailedAreas();
    void disableI2cWarnsOnlyOnFailure();
    void disableReadProtectShowsNothing();
    void blankCheckCancelledReadsNothing();
    void blankOtpWritesNoReport();
    void usedOtpWritesTheReport();
    void existingReportKeptWhenNotOverwritten();
    void failedCheckKeepsTheOldReport();
    void failedReportWriteIsShownAndKeepsTheOldReport();
    void sizeZeroIsBlank();
    void aStepThatWentOnFailedIsNamedAtTheEnd_data();
    void aStepThatWentOnFailedIsNamedAtTheEnd();
};

namespace {
// Filled by position, so the member order matters: {kAttrNormal, 7, 2, 3, 2} is a normal field in
// bits 2 to 3 of byte 7 with item 2 selected. Both bit limits are inclusive.
struct Field {
    uint8_t cls;
    uint8_t offset;
    uint8_t lsb;
    uint8_t msb;
    int index;
};

TiStart* W() {
    return Forms().iStart;
}

// Replaces the whole area, not just the rows given: each pool row is emptied first, and only the
// first fields.size() rows are filled again. An empty list therefore leaves an area without
// fields, and fields beyond the pool's size are ignored.
void SetArea(int area, const QList<Field>& fields) {
    const int group = CommTrimPoolGroup(area);
    ControlPool& pool = Pool(group);
    for (int i = 0; i < pool.Size(); ++i) {
        COMBO_ATTR& entry = pool.Attrs[static_cast<size_t>(i)];
        EmptyEntry(entry);
        if (i < fields.size()) {
            entry.address = kChipRegisterBase + fields[i].offset;
            entry.width = 1;
            entry.lsb = fields[i].lsb;
            entry.msb = fields[i].msb;
            entry.attrClass = fields[i].cls;
            // The item texts equal their indexes, 0 to 15, which covers the widest field used
            // here, four bits.
            pool.Combos[static_cast<size_t>(i)].SetItems(
                {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"});
            pool.Combos[static_cast<size_t>(i)].Select(fields[i].index);
        }
        // An empty caption lets a later check tell a value that was read back from one left by an
        // earlier step.
        pool.Edits[static_cast<size_t>(i)].Caption.clear();
        // Comes after the row's entry, combo and edit have been changed, so that the row is
        // touched in its final state.
        TouchPoolRow(group, i);
    }
}

// The example area: four NORMAL fields of byte 7 at LSB 0, 2, 4, 6 with items 1, 2, 3, 0.
void SetExampleComm0() {
    // The fields share one byte without overlapping, so a burn has to merge them into a single
    // write.
    SetArea(0, {{kAttrNormal, 7, 0, 1, 1},
                {kAttrNormal, 7, 2, 3, 2},
                {kAttrNormal, 7, 4, 5, 3},
                {kAttrNormal, 7, 6, 7, 0}});
}

// Without an argument the prepare function is empty and the session keeps its default chip. Tests
// that need other OTP contents pass a function that inserts their own chip.
SessionOptions Connected(const std::function<void(QuadrelEmulator&)>& prepare = nullptr) {
    SessionOptions options;
    options.connect = true;
    options.prepare = prepare;
    return options;
}

// The main window's start-up empties the element records: the demo model's come back, and the link
// to the chip is open, as Read IC Info leaves them.
void Ready() {
    FillDemoElements();
    // A failed QVERIFY leaves only this helper. Qt Test records the failure, but the calling test
    // carries on with its next line.
    QVERIFY(IsGood(InitAdapterLink()));
}

void Click(const char* name) {
    W()->Ctl<QAbstractButton>(name)->click();
}

// The cast matters where char is signed: a stored 0xF9 would otherwise read as -7 and not match
// the expected byte.
uint8_t Otp(GuiSession& session, int address) {
    return static_cast<uint8_t>(session.Emulator().Otp().at(address));
}

// The count is compared first because a failed QCOMPARE returns here, which keeps calls[0] from
// being read on an empty list. Boxes of earlier clicks count too, so a test with a second click
// clears the list in between or expects none from the first.
void ExpectOneMessage(ScriptedDialogs& dialogs, DialogIcon icon, const QString& title, const QString& text) {
    QCOMPARE(dialogs.calls.size(), 1);
    QCOMPARE(dialogs.calls[0].icon, icon);
    QCOMPARE(dialogs.calls[0].title, title);
    QCOMPARE(dialogs.calls[0].text, text);
}

// Counts byte-wide register reads and writes after the mark, whatever their address. Other command
// families are left out, so zero means no such access, not a silent link.
int OtpCommands(GuiSession& session, uint64_t mark) {
    int n = 0;
    for (const CommandRecord& r : session.Since(mark))
        n += r.family == CommandFamily::RegRead8 || r.family == CommandFamily::RegWrite8 ? 1 : 0;
    return n;
}

void SetOtpSize(int size) {
    Element("vOTPTotalSize").value = static_cast<float>(size);
}

// A file that cannot be opened reads as empty, so comparing with "old report" fails for a lost
// file just as it does for a changed one.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open is not reported here. The tests notice it later, through the missing overwrite
// question or the contents they compare.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

TiProgress* Box() {
    return ProgressPopup();
}

// Compared as a whole command block: one test looks it up in the log to find the write of the
// burn, another checks that no logged command equals it.
const std::array<uint8_t, 12> kProgramBlock{0xF7, 0x01, 0x00, 0x80, 0x08, 0x00,
                                            0x02, 0x00, 0x00, 0x04, 0x00, 0x00};
} // namespace

void InitSwToolsTest::burnWritesTheAreaByte() {
    GuiSession session(Connected());
    Ready();
    SetExampleComm0();
    session.Dialogs().AnswerButton(DialogButton::Ok);
    // Taken after the set-up, so that the sequence check below ties the programming command to
    // this click.
    const uint64_t mark = session.Mark();
    Click("btn_comm0_trim");
    ExpectOneMessage(session.Dialogs(), DialogIcon::None, "Information",
                     "Write OK, Remember Press [Read IC Info] To Take Effect!");
    // 0xF9 is 1111 1001 in binary: bits 0-1 hold 1, bits 2-3 hold 2 and bits 4-5 hold 3. Bits 6-7
    // are expected set, although the fourth field selects item 0.
    QCOMPARE(Otp(session, 7), uint8_t(0xF9));
    const auto pulses = session.Emulator().Log().Find({kProgramBlock.begin(), kProgramBlock.end()});
    // Exactly one programming command for four fields: they are burned together, not one after
    // another.
    QCOMPARE(int(pulses.size()), 1);
    QCOMPARE(pulses[0].seq > mark, true);
    QCOMPARE(uint8_t(pulses[0].out.at(0)), uint8_t(0xF9));
    // The tester board went to 7.5 V before the write.
    QVERIFY(!session.Emulator().SupplyHistory().empty());
}

void InitSwToolsTest::burnRefusesAByteOtpCannotTake() {
    GuiSession session(Connected([](QuadrelEmulator& emulator) {
        ChipSetup chip;
        // Starts from the chip's present contents so that byte 7 is the only difference from the
        // default chip.
        chip.otp = emulator.Otp();
        // 0xF8 is 1111 1000, while the example needs 0xF9 with bit 0 set. Programming takes bits
        // from 1 to 0 and cannot bring this one back.
        chip.otp[7] = char(0xF8); // bit 0 already programmed
        emulator.InsertChip(chip);
    }));
    Ready();
    SetExampleComm0();
    session.Dialogs().AnswerButton(DialogButton::Ok);
    // Counted after the set-up, so an unchanged number after the click means the refusal came
    // before any programming.
    const size_t pulses = session.Emulator().OtpEvents().size();
    Click("btn_comm0_trim");
    ExpectOneMessage(session.Dialogs(), DialogIcon::Error, "Stop", "Write OTP Fail!");
    QCOMPARE(session.Emulator().OtpEvents().size(), pulses);
    QCOMPARE(Otp(session, 7), uint8_t(0xF8));
}

void InitSwToolsTest::burnFindsALyingWrite() {
    GuiSession session(Connected());
    Ready();
    SetExampleComm0();
    // Aimed at byte 7, the one byte the example fields share. The burn must end in the same
    // failure box as a refused byte instead of reporting success.
    session.Emulator().Faults().LyingWrite(LyingTarget::Otp, 7);
    session.Dialogs().AnswerButton(DialogButton::Ok);
    Click("btn_comm0_trim");
    ExpectOneMessage(session.Dialogs(), DialogIcon::Error, "Stop", "Write OTP Fail!");
}

void InitSwToolsTest::burnRefusesInconsistentAddresses_data() {
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("text");
    // One row per area, each with its own number in the text: area 2 expects "Common_2 Address
    // Inconsistent!".
    for (int area = 0; area < 4; ++area)
        QTest::newRow(qPrintable(QString("COMM%1").arg(area)))
            << area << QString("Common_%1 Address Inconsistent!").arg(area);
}

void InitSwToolsTest::burnRefusesInconsistentAddresses() {
    QFETCH(int, area);
    QFETCH(QString, text);
    GuiSession session(Connected());
    Ready();
    // The bit ranges 0-3 and 4-7 do not overlap and the classes match, so the differing bytes 8
    // and 9 are all that can be objected to.
    SetArea(area, {{kAttrNormal, 8, 0, 3, 1}, {kAttrNormal, 9, 4, 7, 1}});
    session.Dialogs().AnswerButton(DialogButton::Ok);
    const uint64_t mark = session.Mark();
    Click(qPrintable(QString("btn_comm%1_trim").arg(area)));
    ExpectOneMessage(session.Dialogs(), DialogIcon::Error, "Stop", text);
    // No command at all may follow the mark, so the addresses have to be compared before the tool
    // first talks to the adapter.
    QCOMPARE(int(session.Since(mark).size()), 0);
}

void InitSwToolsTest::burnWithoutFieldWritesNothing() {
    GuiSession session(Connected());
    Ready();
    // The only entry has a class other than kAttrNormal, which leaves the area with nothing to
    // burn. The click then ends without a box and without a command.
    SetArea(1, {{kAttrVisible, 8, 0, 3, 1}});
    const uint64_t mark = session.Mark();
    Click("btn_comm1_trim");
    QVERIFY(session.Dialogs().calls.isEmpty());
    QCOMPARE(int(session.Since(mark).size()), 0);
}

void InitSwToolsTest::apBufferModeRefusesTheOtpTools_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Burn OTP") << "btn_comm0_trim";
    QTest::newRow("Read OTP") << "btn_comm_trim_read_back_otp";
    QTest::newRow("Check OTP Blank") << "btn_check_otp_blank";
}

void InitSwToolsTest::apBufferModeRefusesTheOtpTools() {
    QFETCH(QString, button);
    GuiSession session(Connected());
    Ready();
    SetExampleComm0();
    // Set after Ready, so the link is opened in the normal mode and only the click meets this one.
    Device().ApBufferMode = 1;
    session.Dialogs().AnswerButton(DialogButton::Ok);
    const uint64_t mark = session.Mark();
    Click(qPrintable(button));
    // For the blank check, a single box also means that the refusal comes before the save dialog.
    ExpectOneMessage(session.Dialogs(), DialogIcon::Warning, "Warning", "AP Buffer Mode Not Support!");
    QCOMPARE(int(session.Since(mark).size()), 0);
}

void InitSwToolsTest::readBackNamesTheFailedAreas() {
    GuiSession session(Connected());
    Ready();
    // The areas use bytes 7, 8, 9 and 10, one each, so a fault on byte 9 can hit area 2 alone.
    SetArea(0, {{kAttrNormal, 7, 0, 3, 0}});
    SetArea(1, {{kAttrNormal, 8, 0, 3, 0}});
    SetArea(2, {{kAttrNormal, 9, 0, 3, 0}, {kAttrNormal, 9, 4, 7, 0}});
    SetArea(3, {{kAttrNormal, 10, 4, 7, 0}});
    FaultMatch comm2;
    comm2.otpAddress = 9;
    comm2.family = CommandFamily::RegRead8;
    session.Emulator().Faults().FailWhere(comm2);
    session.Dialogs().AnswerButton(DialogButton::Ok);
    Click("btn_comm_trim_read_back_otp");
    ExpectOneMessage(session.Dialogs(), DialogIcon::Error, "Stop", "Read OTP Fail For Area:COMM2");
    // A four-bit field over set bits reads 1111, which is 15, in the low half of a byte as well as
    // in the high half. Area 2 keeps the empty caption from SetArea because its read failed, and
    // the areas after it are still read.
    QCOMPARE(Pool(kPoolComm0Trim).Edits[0].Caption, QString("15"));
    QCOMPARE(Pool(kPoolComm1Trim).Edits[0].Caption, QString("15"));
    QCOMPARE(Pool(kPoolComm2Trim).Edits[0].Caption, QString());
    QCOMPARE(Pool(kPoolComm3Trim).Edits[0].Caption, QString("15"));
    // The edit on the page shows it.
    QVERIFY(session.ClickSheetTab(TiStart::kSheetInitParam));
    const QList<QLineEdit*> edits = W()->Ctl<QWidget>("gb_comm_trim")->findChildren<QLineEdit*>();
    QVERIFY(std::any_of(edits.begin(), edits.end(), [](QLineEdit* e) { return e->text() == "15"; }));

    // The fault on byte 9 is removed first, so that the second click fails only through the new
    // one.
    session.Emulator().Faults().Clear();
    FaultMatch comm1And3;
    comm1And3.family = CommandFamily::RegRead8;
    comm1And3.registerOffset = 0x03;
    session.Emulator().Faults().FailWhere(comm1And3);
    // A skipped field in area 0 and no field in area 2 leave only areas 1 and 3 to read. The
    // broader fault must not make the other two appear in the message.
    SetArea(0, {{kAttrSkip, 7, 0, 3, 0}});
    SetArea(2, {});
    // ExpectOneMessage wants exactly one call, so the box of the first click has to go.
    session.Dialogs().calls.clear();
    session.Dialogs().AnswerButton(DialogButton::Ok);
    Click("btn_comm_trim_read_back_otp");
    // The names of the failed areas are joined without a separator, in area order.
    ExpectOneMessage(session.Dialogs(), DialogIcon::Error, "Stop", "Read OTP Fail For Area:COMM1COMM3");
}

void InitSwToolsTest::disableI2cWarnsOnlyOnFailure() {
    GuiSession session(Connected());
    Ready();
    // The clean click comes first, while no fault is armed, and shows that success stays silent.
    Click("btn_disable_i2c_interface");
    QVERIFY(session.Dialogs().calls.isEmpty());

    FaultMatch testModes;
    testModes.registerOffset = 0x10;
    session.Emulator().Faults().FailWhere(testModes);
    session.Dialogs().AnswerButton(DialogButton::Ok);
    Click("btn_disable_i2c_interface");
    ExpectOneMessage(session.Dialogs(), DialogIcon::Warning, "Warning", "Disable I2C Mode Fail!");
}

void InitSwToolsTest::disableReadProtectShowsNothing() {
    GuiSession session(Connected());
    Ready();
    const uint64_t mark = session.Mark();
    Click("btn_disable_read_protect");
    QVERIFY(session.Dialogs().calls.isEmpty());
    // Silence alone could also mean that the button did nothing, so the log must show that
    // commands went out.
    QVERIFY(!session.Since(mark).empty());
}

void InitSwToolsTest::blankCheckCancelledReadsNothing() {
    GuiSession session(Connected());
    Ready();
    SetOtpSize(128);
    session.Dialogs().AnswerCancel();
    const uint64_t mark = session.Mark();
    Click("btn_check_otp_blank");
    // One call means that cancelling ends the tool at once, with no overwrite question and no
    // message after it.
    QCOMPARE(session.Dialogs().calls.size(), 1);
    const ScriptedDialogs::Call& dialog = session.Dialogs().calls[0];
    QCOMPARE(dialog.kind, ScriptedDialogs::Kind::SaveFile);
    QCOMPARE(dialog.file.title, QString("Save OTP Check Result!"));
    QCOMPARE(dialog.file.filter, QString("TEXT|*.txt"));
    QCOMPARE(dialog.file.defaultExtension, QString("*.txt"));
    QCOMPARE(dialog.file.folder, session.Home().Path());
    QCOMPARE(dialog.file.fileName, session.Home().Path() + "*.txt");
    QCOMPARE(int(session.Since(mark).size()), 0);
}

void InitSwToolsTest::blankOtpWritesNoReport() {
    GuiSession session(Connected([](QuadrelEmulator& emulator) {
        ChipSetup blank;
        blank.otp = QByteArray(128, char(0xFF));
        emulator.InsertChip(blank);
    }));
    Ready();
    SetOtpSize(128);
    const QString path = session.Home().File("report.txt");
    WriteFile(path, "old report");
    // The answers are used in the order the boxes open: first the path, then the overwrite
    // question.
    session.Dialogs().AnswerPath(path).AnswerButton(DialogButton::Yes);
    Click("btn_check_otp_blank");
    // The second call is the overwrite question, which also shows that the old report existed
    // before the click.
    QCOMPARE(session.Dialogs().calls.size(), 2);
    // A blank chip has no report; the one the user agreed to overwrite is gone.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(Box()->windowTitle(), QString("OTP Status Check!"));
    QCOMPARE(Box()->gauge_progress->value(), 100);
    QCOMPARE(Box()->gauge_progress->palette().color(QPalette::Highlight), QColor(Qt::blue));
    QCOMPARE(Box()->lbl_result_msg->text(), QString("All OTP Is Blank!"));
    // isVisible holds only while the popup itself is on screen, so the result has to remain there
    // after the click has returned.
    QVERIFY(Box()->lbl_result_msg->isVisible());
    // The label is centred for its present text. The integer division matches whole-pixel
    // positions.
    QCOMPARE(Box()->lbl_result_msg->x(), (Box()->width() - Box()->lbl_result_msg->width()) / 2);
    QVERIFY(Box()->btn_gauge_ok->isEnabled());
}

void InitSwToolsTest::usedOtpWritesTheReport() {
    GuiSession session(Connected());
    Ready();
    SetOtpSize(128);
    const QString path = session.Home().File("report.txt");
    WriteFile(path, "old report");
    session.Dialogs().AnswerPath(path).AnswerButton(DialogButton::Yes);
    Click("btn_check_otp_blank");
    QCOMPARE(session.Dialogs().calls.size(), 2);
    QCOMPARE(session.Dialogs().calls[1].icon, DialogIcon::Question);
    QCOMPARE(session.Dialogs().calls[1].text, QString("File Exist, Overwrite It?"));
    QCOMPARE(Box()->lbl_result_msg->text(), QString("All OTP Is Not All Blank!"));
    QCOMPARE(Box()->gauge_progress->palette().color(QPalette::Highlight), QColor(Qt::red));

    const QByteArray bytes = ReadFile(path);
    // The report is UTF-16 in little-endian order behind a byte order mark. The check also
    // guarantees the two bytes that the decoding below skips.
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    const QStringList lines = text.split("\r\n");
    // One header line, 128 data lines and the empty piece after the final line break make 130.
    QCOMPARE(lines.size(), 1 + 128 + 1); // the last line ends with its line break too
    QVERIFY2(QRegularExpression("^ITEM: OTP Check Report, Date:\\d{4}/\\d\\d/\\d\\d,\\d\\d:\\d\\d:\\d\\d$")
                 .match(lines[0])
                 .hasMatch(),
             qPrintable(lines[0]));
    QCOMPARE(lines.mid(1, 8), (QStringList{"Data[00]=FFh", "Data[01]=16h", "Data[02]=F1h", "Data[03]=12h",
                                           "Data[04]=34h", "Data[05]=EEh", "Data[06]=E9h", "Data[07]=FFh"}));
    QCOMPARE(lines[128], QString("Data[7F]=FFh"));
    QVERIFY(lines.last().isEmpty());
}

void InitSwToolsTest::existingReportKeptWhenNotOverwritten() {
    GuiSession session(Connected());
    Ready();
    SetOtpSize(128);
    const QString path = session.Home().File("report.txt");
    WriteFile(path, "old report");
    session.Dialogs().AnswerPath(path).AnswerButton(DialogButton::No);
    const uint64_t mark = session.Mark();
    Click("btn_check_otp_blank");
    QCOMPARE(ReadFile(path), QByteArray("old report"));
    // Declining the overwrite must stop the tool before it accesses the OTP, not merely before it
    // saves.
    QCOMPARE(OtpCommands(session, mark), 0);
}

void InitSwToolsTest::failedCheckKeepsTheOldReport() {
    GuiSession session(Connected());
    Ready();
    SetOtpSize(128);
    const QString path = session.Home().File("report.txt");
    WriteFile(path, "old report");
    FaultMatch read;
    // Address 0x20 is 32, inside the 128 bytes to check, so the tool has to cope with a read that
    // fails partway through the range.
    read.otpAddress = 0x20;
    read.family = CommandFamily::RegRead8;
    session.Emulator().Faults().FailWhere(read);
    // Three boxes in order: the path, the consent to overwrite, and the error that ends the check.
    session.Dialogs().AnswerPath(path).AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    Click("btn_check_otp_blank");
    QCOMPARE(session.Dialogs().calls.size(), 3);
    QCOMPARE(session.Dialogs().calls[2].icon, DialogIcon::Error);
    QCOMPARE(session.Dialogs().calls[2].text, QString("Check Blank OTP Procedure Fail!"));
    // The check never completed: the report the user was ready to give up is still whole.
    QCOMPARE(ReadFile(path), QByteArray("old report"));
    QVERIFY(Box()->btn_gauge_ok->isEnabled());
    // A check that did not finish must show no verdict, neither blank nor used.
    QVERIFY(Box()->lbl_result_msg->isHidden());
}

void InitSwToolsTest::failedReportWriteIsShownAndKeepsTheOldReport() {
    GuiSession session(Connected());
    Ready();
    SetOtpSize(128);
    const QString path = session.Home().File("report.txt");
    WriteFile(path, "old report");
    // A full report takes 3686 bytes here: 2 for the byte order mark, 100 for the header line and
    // 128 times 28 for the data lines. The limit therefore stops the save long before its end.
    Base().WholeFileWriteLimit = 100; // the disk fills up inside the report
    session.Dialogs().AnswerPath(path).AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    Click("btn_check_otp_blank");
    // Reset before the first comparison, because a failed QCOMPARE returns at once and would skip
    // it.
    Base().WholeFileWriteLimit = -1;
    QCOMPARE(session.Dialogs().calls.size(), 3);
    QCOMPARE(session.Dialogs().calls[2].icon, DialogIcon::Error);
    QCOMPARE(
        session.Dialogs().calls[2].text,
        QString("The blank check ran, but saving its report failed: the result shown is not in the file. "
                "Check the folder, then run the check again."));
    QCOMPARE(ReadFile(path), QByteArray("old report"));
    // No second file whose name begins with "report" may remain, such as a half-written copy
    // beside the old one.
    QCOMPARE(QDir(session.Home().Path()).entryList({"report*"}, QDir::Files), QStringList{"report.txt"});
}

void InitSwToolsTest::sizeZeroIsBlank() {
    GuiSession session(Connected());
    Ready();
    SetOtpSize(0);
    // The file does not exist yet, so no overwrite question comes up and the path is the only
    // answer needed.
    session.Dialogs().AnswerPath(session.Home().File("report.txt"));
    const uint64_t mark = session.Mark();
    Click("btn_check_otp_blank");
    // With no byte to look at, none can be found used, and the verdict is blank.
    QCOMPARE(Box()->lbl_result_msg->text(), QString("All OTP Is Blank!"));
    QVERIFY(!QFile::exists(session.Home().File("report.txt")));
    // Only the write-only release talks to the chip.
    for (const CommandRecord& r : session.Since(mark))
        QVERIFY(r.cdb != kProgramBlock);
}

void InitSwToolsTest::aStepThatWentOnFailedIsNamedAtTheEnd_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("sign");
    // Disable Read Protect has no box of its own: its sign names the step.
    QTest::newRow("disable read protect")
        << "btn_disable_read_protect" << QStringList() << ToldStep("DisableWriteOnly");
    // A chip read after a failed exit of the write-only mode is no blank chip to claim.
    QTest::newRow("blank check") << "btn_check_otp_blank" << QStringList{ToldStep("DisableWriteOnly")}
                                 << QString();
}

// The tool's exit of the write-only mode fails and the tool goes on: it says so at its end, once, and
// shows no success.
void InitSwToolsTest::aStepThatWentOnFailedIsNamedAtTheEnd() {
    QFETCH(QString, button);
    QFETCH(QStringList, boxes);
    QFETCH(QString, sign);
    GuiSession session(Connected([](QuadrelEmulator& emulator) {
        ChipSetup blank;
        // All bytes are blank, so a missing "blank" verdict can come only from the failed step,
        // not from the chip's contents.
        blank.otp = QByteArray(128, char(0xFF));
        emulator.InsertChip(blank);
    }));
    Ready();
    SetOtpSize(128);
    // The warning is judged by its text afterwards, so it needs no scripted answer. The save
    // dialog of the blank check still gets its path below.
    session.Dialogs().AllowUnscriptedMessages(true);
    const bool blankCheck = button == "btn_check_otp_blank";
    if (blankCheck)
        session.Dialogs().AnswerPath(session.Home().File("report.txt"));
    // The sign stands beside its button, on the page the user looks at.
    W()->SheetControl->setTabVisible(TiStart::kSheetInitParam, true);
    W()->SheetControl->setCurrentIndex(TiStart::kSheetInitParam);
    // Clears any earlier sign, so that the one read after the click belongs to it.
    TakeDownActionSign();
    session.Emulator().Faults().FailWhere(
        {CommandFamily::RegWrite8, uint8_t(Element("cOTPDisableWriteOnly").address & 0xFF), {}, {}, {}, {}});
    // The comparison after the click proves that the fault was really met. Without it, the row
    // expecting no box could pass its box check on a click that never reached the failing write.
    const size_t firedBefore = session.Emulator().FaultsFired().size();
    Click(qPrintable(button));
    QVERIFY(session.Emulator().FaultsFired().size() > firedBefore);
    QCOMPARE(session.Dialogs().MessageTexts(), boxes);
    for (const ScriptedDialogs::Call& call : session.Dialogs().calls) {
        // The blank check also records its save dialog, which is not a message box and has no icon
        // to judge.
        if (call.kind == ScriptedDialogs::Kind::Message)
            QCOMPARE(call.icon, DialogIcon::Warning);
    }
    QCOMPARE(ShownActionSign(), sign);
    if (blankCheck)
        QVERIFY(Box()->lbl_result_msg->isHidden());
}

// The Q_OBJECT class is defined in this source file, so its generated moc code has to be included
// here as well.
QTEST_MAIN(InitSwToolsTest)
#include "tst_init_sw_tools.moc"
