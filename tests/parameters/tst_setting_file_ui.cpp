/*
 * Drives loading and saving of setting files on the main window, with an emulated chip behind it
 * and scripted answers in place of the user's. SetWindow identifies the chip and saves files of
 * known bytes; a test then often edits such a file with Rewrite, queues the dialog answers and
 * starts the load. Answers have to be queued before the click, because the dialogs open inside it.
 * The outcome is read from the page's fields, the File column of the OTP grid, the recorded
 * dialogs and the emulator's registers and command log. VerifyIdle checks that the load has let go
 * of its flags and locks.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "base/base_state.h"
#include "base/dialog_service.h"
#include "base/trans_form.h"
#include "chip/chip_state.h"
#include "definitions/element_records.h"
#include "definitions/string_grid_model.h"
#include "fault_matches.h"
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
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <optional>

// The "Setting File" button and the setting-file dialogs on the real main window: what the load shows,
// the boxes of its failures, and every state it takes given back on every way out.
class SettingFileUiTest : public QObject {
    Q_OBJECT
private slots:
    void loadShowsTheFileAndWritesTheChip();
    void tuningPageSettingsTravelWithTheFile();
    void checksumFailureWarnsAndKeepsTheEarlierFile();
    void refusedFileIsNamedWithItsReasonAndLeavesThePage_data();
    void refusedFileIsNamedWithItsReasonAndLeavesThePage();
    void identityReadFailingIsToldAsAFailedRead_data();
    void identityReadFailingIsToldAsAFailedRead();
    void conversionErrorGivesEveryStateBack();
    void refusalsBeforeTheLoad_data();
    void refusalsBeforeTheLoad();
    void filesThatAreNoSettingFileChangeNothing_data();
    void filesThatAreNoSettingFileChangeNothing();
    void saveDialogAsksBeforeOverwriting();
};

namespace {
// The burn table's rows in these tests: grid rows 1..48, registers 0x40..0x6F.
constexpr int kRows = 48;

// An identified chip with its window. The cell at column 1, row 2 of the IC information grid is
// set to 6, the IC code the saved files carry; refusalsBeforeTheLoad blanks the same cell to act
// as if the information had not been read.
struct SetWindow : IdentificationWindowFixture {
    explicit SetWindow(Persona persona = Persona::Full) : IdentificationWindowFixture(persona) {
        Identify();
        Chip().ic_info_grid->SetRowCount(std::max(Chip().ic_info_grid->RowCount(), 3));
        Chip().ic_info_grid->SetCell(1, 2, "6");
    }
    TiStart* Window() const { return Forms().iStart; }
    QString FileName() const { return Window()->Ctl<QLineEdit>("tntedit_setting_file_name")->text(); }
    QString FileCs() const { return Window()->Ctl<QLineEdit>("edit_file_cs")->text(); }
    // The offset counts from the start of the emulator's window, so the first burn row is at 0x40.
    uint8_t Register(int offset) const { return static_cast<uint8_t>(emulator->Window().at(offset)); }
    // A file saved from the window with the buffer column holding the values.
    QString Saved(const QString& name, uint8_t first) {
        // Row i + 1 gets first + i, cut to a byte: with 0x31 the rows hold 0x31..0x60. Tests work
        // out expected values from this rule, such as 0x25 for DATA05 of a file begun at 0x20.
        StringGridModel& grid = *Parameters().otp_grid;
        for (int i = 0; i < kRows; ++i)
            grid.SetCell(kOtpColBuffer, i + 1, QString::asprintf("0x%02X", (first + i) & 0xFF));
        const QString path = home->File(name);
        // The save also puts the new checksum into the page's checksum field, so a later save
        // replaces what an earlier one left there.
        if (!IsGood(SaveSettingFileFromWindow(path, kOtpColBuffer, SettingFilePage().edit_file_cs).result))
            QTest::qFail("the setting file was not saved", __FILE__, __LINE__);
        // Empties the image cells, so that values seen in the grid after a load come from that
        // load and not from this save.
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

// A file that cannot be opened gives empty bytes, so callers notice it by the text they miss.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces every occurrence, so the text has to be unique in the file; callers add a leading line
// end or the field name for that. A text that is not found fails the test, since the file would
// otherwise be loaded unedited. Bytes are read and written raw, which keeps the \r\n line ends.
void Rewrite(const QString& path, const QByteArray& from, const QByteArray& to) {
    QByteArray bytes = ReadAll(path);
    if (!bytes.contains(from))
        QTest::qFail("the text to rewrite is not in the file", __FILE__, __LINE__);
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
    // The save left its checksum in this field. Clearing it makes the comparison with cs below
    // show that the load filled it.
    w.Window()->Ctl<QLineEdit>("edit_file_cs")->clear();
    w.dialogs->AllowUnscriptedMessages(false);
    w.dialogs->AnswerPath(path);
    // Taken after the save and just before the load, so that Since(mark) holds the load's commands
    // only.
    const uint64_t mark = w.Mark();
    btn_from_setting_fileClick(SettingFilePage());
    // One dialog, the choice of the file: a good load brings up no message box.
    QCOMPARE(w.dialogs->calls.size(), 1);
    QCOMPARE(w.dialogs->calls[0].kind, ScriptedDialogs::Kind::OpenFile);
    QCOMPARE(w.dialogs->calls[0].file.title, QString("Load Setting File"));
    QCOMPARE(w.dialogs->calls[0].file.filter, QString("Setting File(*.Set)|*.Set"));
    QCOMPARE(w.FileName(), path);
    QCOMPARE(w.FileCs(), cs);
    QCOMPARE(Base().TransPromptText, QString("Load Setting File"));
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{1});
    // The file was saved from 0x31 on, so rows 1..48 show 0x31..0x60.
    for (int i = 0; i < kRows; ++i) {
        QCOMPARE(Parameters().otp_grid->Cell(kOtpColFile, i + 1), QString::asprintf("0x%02X", 0x31 + i));
    }
    // Each byte went to its register; the defaults sent after the load may change single fields again.
    QList<int> written;
    // A write counts when its address byte, cdb[6], lies in 0x40..0x6F and its data is that row's
    // file value, for example 0x36 at 0x45. Each register is listed once, so repeated writes do
    // not raise the count, and 48 means that each row was written with its own value.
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
    // Looks the field up by name at each use, which lets one table of names and texts serve to
    // fill, clear and check the fields.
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
    // A line may be the last of the file and have no line end, hence the second test. Asking for
    // the \r\n keeps a longer value, such as 30 for 3, from passing as a match.
    for (const QByteArray line : {"WAVEFORM_RATIO=87.5", "SET_MAX_SPEED=3000", "SET_MAX_LEAD_ANGLE=12",
                                  "SET_MIN_SPEED=500", "SET_MIN_LEAD_ANGLE=3", "SIGNED_EQMONITOR_VALUE=1"})
        QVERIFY2(saved.contains(line + "\r\n") || saved.endsWith(line), line.constData());

    // The fields still hold the texts that were saved; without clearing them the checks after the
    // load would pass even if it restored nothing.
    for (const auto& [name, text] : shown)
        edit(name)->clear();
    sign->setChecked(false);
    w.dialogs->AnswerPath(path);
    // Removes a sign that is already up, so that the one read after the load is the load's own.
    TakeDownActionSign();
    QTest::mouseClick(w.Window()->Ctl<QPushButton>("btn_from_setting_file"), Qt::LeftButton);
    // Polls until the name appears or the time runs out, and processes events meanwhile.
    QTRY_COMPARE(w.FileName(), path);
    for (const auto& [name, text] : shown)
        QCOMPARE(edit(name)->text(), QString(text));
    QVERIFY(sign->isChecked());
    // A good load has no box: its sign names the file.
    QCOMPARE(ShownActionSign(), QString("Setting File Loaded: pages.Set"));
    QCOMPARE(w.dialogs->MessageTexts(), QStringList());
    w.VerifyIdle();
}

void SettingFileUiTest::checksumFailureWarnsAndKeepsTheEarlierFile() {
    SetWindow w;
    const QString path = w.Saved("bad.Set", 0x10);
    // Puts a 1 before the digits, so a CS of 0x0768 becomes 0x10768 and cannot match the DATA
    // lines, which stay as they were. The leading \r\n ties the text to the start of a line.
    Rewrite(path, "\r\nCS=0x", "\r\nCS=0x1");
    // Sets by hand what a loaded file leaves on the page: its name, a File cell and the burnable
    // flag. 0x5A is not the 0x10 that the refused file has for this row.
    w.Window()->Ctl<QLineEdit>("tntedit_setting_file_name")->setText("earlier.Set");
    Parameters().otp_grid->SetCell(kOtpColFile, 1, "0x5A");
    Parameters().SettingFileBurnable = 1;
    const uint8_t register40 = w.Register(0x40);
    // Two answers in the order they are needed: the path for the file dialog, then OK for the
    // warning.
    w.dialogs->AnswerPath(path).AnswerButton(DialogButton::Ok);
    btn_from_setting_fileClick(SettingFilePage());
    QCOMPARE(w.dialogs->calls.size(), 2);
    QVERIFY2(w.dialogs->calls[1].text.startsWith("Checksum Is Not Correct! Setting File Is Not Reliable.\n"),
             qPrintable(w.dialogs->calls[1].text));
    QCOMPARE(w.dialogs->calls[1].icon, DialogIcon::Warning);
    // The page keeps the file it showed, which stays burnable; the chip did not take the refused file.
    QCOMPARE(w.FileName(), QString("earlier.Set"));
    QCOMPARE(Parameters().otp_grid->Cell(kOtpColFile, 1), QString("0x5A"));
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{1});
    QCOMPARE(w.Register(0x40), register40);
    w.VerifyIdle();
}

namespace {
// The 1-based line of the file that starts with the text; 0 when none does.
int LineOf(const QString& path, const QByteArray& start) {
    // Splitting at \n leaves a \r at the end of the lines, which does not disturb a test of how
    // they start.
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(start))
            return i + 1;
    }
    return 0;
}

QString NamedReason(const QString& path, int line, const QString& what) {
    return line > 0 ? QString("File \"%1\", line %2: %3").arg(path).arg(line).arg(what)
                    : QString("File \"%1\": %2").arg(path, what);
}

QString Plain(const char* name) {
    return Forms().iStart->Ctl<QTextEdit>(name)->toPlainText();
}

// Takes the whole column, heading row included, so that one comparison finds a change in any cell.
QStringList FileColumn() {
    QStringList texts;
    for (int row = 0; row < Parameters().otp_grid->RowCount(); ++row)
        texts << Parameters().otp_grid->Cell(kOtpColFile, row);
    return texts;
}
} // namespace

void SettingFileUiTest::refusedFileIsNamedWithItsReasonAndLeavesThePage_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("lineStart"); // the line the reason names; empty for none
    QTest::addColumn<QString>("what");
    // The result's text is the first line of the box. A file without a CS shares it with files
    // made for another chip; only the reason on the second line tells them apart.
    const QString mismatch = "IC ID Is Mismatched.";
    const QString checksum = "Checksum Is Not Correct! Setting File Is Not Reliable.";
    QTest::newRow("junk") << "junk" << mismatch << QByteArray()
                          << "no checksum (CS) in [ICOTP]: not a setting file.";
    QTest::newRow("empty") << "empty" << mismatch << QByteArray()
                           << "no checksum (CS) in [ICOTP]: not a setting file.";
    QTest::newRow("another part") << "part" << mismatch << QByteArray("ICNum")
                                  << "it was made for part number 4D20, the chip is part number 4D21.";
    QTest::newRow("another IC code") << "code" << mismatch << QByteArray("ICCode")
                                     << "it was made for IC code 7, the chip's IC code is 6.";
    QTest::newRow("another chip version") << "version" << mismatch << QByteArray("ChipVersion")
                                          << "its chip version 3 is none of the model's chip versions (2).";
    QTest::newRow("unlisted old format") << "old"
                                         << "Setting File Not Supported." << QByteArray("PartNum")
                                         << "its old-format part name \"XX1234\" is none this "
                                            "program reads.";
    // %1 is filled in the test, once the saved file's sum is known: with 0768 the reason reads
    // 0x10768 against 0x0768.
    QTest::newRow("wrong checksum") << "checksum" << checksum << QByteArray("CS=")
                                    << "its CS is 0x1%1, but its DATA values sum to 0x%1.";
    // %1 is the CS as saved and %2 the sum without the entry whose address was changed.
    QTest::newRow("another burn table")
        << "table" << checksum << QByteArray("CS=")
        << "its CS is 0x%1, but its DATA values sum to 0x%2; 1 of its ADDRESS entries (the first on line "
           "21) name no row of the model's burn table and are not counted.";
}

// A refused file is named with the reason in its box, under the text of its result; the page keeps the
// file it showed before (name, File column and checksum, display lines), so that Burn from File still
// burns that file; no OTP byte is written.
void SettingFileUiTest::refusedFileIsNamedWithItsReasonAndLeavesThePage() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QByteArray, lineStart);
    QFETCH(QString, what);
    SetWindow w;
    HostileFiles files;
    QString path;
    // Junk and empty files are written from scratch. The other kinds start as a good save and
    // differ from it only in the edited fields, so the refusal can be put down to those.
    if (kind == "junk") {
        path = files.Write("notes.Set", "1 2 3\r\n4 5 6\r\n");
    } else if (kind == "empty") {
        path = files.Write("empty.Set", "");
    } else {
        path = w.Saved("refused.Set", 0x10);
        if (kind == "part")
            Rewrite(path, "ICNum           4D21", "ICNum           4D20");
        if (kind == "code")
            Rewrite(path, "ICCode          6", "ICCode          7");
        if (kind == "version")
            Rewrite(path, "ChipVersion     2", "ChipVersion     3");
        // Three header fields change together for an old-format file: no ICNum, release 0.1, and a
        // part name that is not on the list.
        if (kind == "old") {
            Rewrite(path, "ICNum           4D21", "ICNum           ");
            Rewrite(path, "ReleaseVersion  0.2", "ReleaseVersion  0.1");
            Rewrite(path, "PartNum         ZX4D21", "PartNum         XX1234");
        }
        // Takes the digits from the first line with "CS=": "CS=0x0768\r" loses its \r through
        // trimmed and its first five characters through mid, which leaves 0768. It has to run
        // before the checksum is rewritten, or it would pick up the added 1.
        const QString sum =
            QString::fromLatin1(ReadAll(path)).split('\n').filter("CS=").value(0).trimmed().mid(5);
        if (kind == "checksum") {
            Rewrite(path, "\r\nCS=0x", "\r\nCS=0x1");
            what = what.arg(sum);
        }
        if (kind == "table") {
            // Row 6's value is left out of the sum, as a file made for another burn table has it.
            Rewrite(path, "ADDRESS05=TUNE45,8008_0045", "ADDRESS05=TUNE45,8008_00F5");
            // The CS stays as saved, while the changed entry's value, 0x10 + 5 = 0x15, is missing
            // from the sum: 0768 would become 0753. Four digits keep the leading zero.
            what = what.arg(sum, QString::asprintf("%04X", sum.toUInt(nullptr, 16) - 0x15));
        }
    }
    // Comes after the save of the refused file, because Saved clears the image cells and replaces
    // the checksum field. Loading it then gives the page the state that the refusal must leave
    // alone.
    const QString earlier = w.Saved("earlier.Set", 0x31);
    w.dialogs->AnswerPath(earlier);
    QTest::mouseClick(w.Window()->Ctl<QPushButton>("btn_from_setting_file"), Qt::LeftButton);
    QCOMPARE(w.FileName(), earlier);
    QCOMPARE(w.dialogs->MessageTexts(), QStringList());
    const QStringList column = FileColumn();
    const QString cs = w.FileCs();
    const QString lines = Plain("memo_lcm_display");
    // Makes sure that the display lines really tell of the loaded file, so that comparing them
    // later means something.
    QVERIFY(lines.contains(cs));
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{1});

    // Both are taken after the good load and before the refused one, so that a difference can only
    // come from the refused file.
    const QByteArray window = w.emulator->Window();
    const size_t otpEvents = w.emulator->OtpEvents().size();
    // Drops the good load's dialogs; the checks below then see the refused load's alone.
    w.dialogs->calls.clear();
    w.dialogs->AnswerPath(path).AnswerButton(DialogButton::Ok);
    QTest::mouseClick(w.Window()->Ctl<QPushButton>("btn_from_setting_file"), Qt::LeftButton);
    const int line = lineStart.isEmpty() ? 0 : LineOf(path, lineStart);
    QCOMPARE(w.dialogs->MessageTexts(), QStringList{text + "\n" + NamedReason(path, line, what)});
    QCOMPARE(w.dialogs->calls.last().icon, DialogIcon::Warning);
    QCOMPARE(w.FileName(), earlier);
    QCOMPARE(FileColumn(), column);
    QCOMPARE(w.FileCs(), cs);
    QCOMPARE(Plain("memo_lcm_display"), lines);
    QCOMPARE(w.emulator->OtpEvents().size(), otpEvents);
    // The chip's image holds none of the refused file's values.
    QCOMPARE(w.emulator->Window().mid(0x40, kRows).toHex(' '), window.mid(0x40, kRows).toHex(' '));
    w.VerifyIdle();

    // Burn from File takes the earlier file, as before the choice.
    w.Window()->Ctl<QRadioButton>("rdo_from_file")->setChecked(true);
    w.Window()->Ctl<QRadioButton>("rdo_to_buffer")->setChecked(true);
    w.dialogs->calls.clear();
    w.dialogs->AnswerButton(DialogButton::Ok);
    const uint64_t mark = w.Mark();
    QTest::mouseClick(w.Window()->Ctl<QPushButton>("btn_burn"), Qt::LeftButton);
    QCOMPARE(w.dialogs->MessageTexts(), QStringList{"Burn To Buffer Complete!"});
    QList<int> written;
    // Counts registers as in the test of the good load. The values must run from 0x31, the earlier
    // file's, while a file saved as refused.Set would have given 0x10 at 0x40.
    for (const CommandRecord& r : w.Since(mark)) {
        if (r.family == CommandFamily::RegWrite8 && r.cdb[6] >= 0x40 && r.cdb[6] < 0x40 + kRows &&
            uint8_t(r.out.at(0)) == uint8_t(0x31 + r.cdb[6] - 0x40) && !written.contains(r.cdb[6]))
            written << r.cdb[6];
    }
    // All 48 rows came from the earlier file.
    QCOMPARE(written.size(), kRows);
    QCOMPARE(w.emulator->OtpEvents().size(), otpEvents);
}

void SettingFileUiTest::identityReadFailingIsToldAsAFailedRead_data() {
    QTest::addColumn<int>("persona");
    // The persona travels as an int and is cast back in the test, so the enum needs no metatype.
    QTest::newRow("full") << int(Persona::Full);
    QTest::newRow("lite") << int(Persona::Lite);
}

// Load Setting File with the chip's IC-code read (an OTP data read) failing every time it is sent: the box
// tells a failed read, not a chip the file was not made for, the page keeps the file it showed and nothing of
// the file reaches the chip.
void SettingFileUiTest::identityReadFailingIsToldAsAFailedRead() {
    QFETCH(int, persona);
    SetWindow w{Persona(persona)};
    // Both files fit the chip and are left unedited, so the failing read is the only thing that
    // can stop the second load.
    const QString path = w.Saved("fits.Set", 0x10);
    const QString earlier = w.Saved("earlier.Set", 0x31);
    w.dialogs->AnswerPath(earlier);
    QTest::mouseClick(w.Window()->Ctl<QPushButton>("btn_from_setting_file"), Qt::LeftButton);
    QCOMPARE(w.FileName(), earlier);
    const QByteArray window = w.emulator->Window();
    // Set only after the earlier file is loaded, because that load needs the same read. The fault
    // is tied to the low byte of the IC code element's address, not to a count of commands, so
    // repeating the read does not get past it.
    w.emulator->Faults().FailWhere(OtpAt(uint8_t(Element("aICCode").address & 0xFF)));
    w.dialogs->calls.clear();
    w.dialogs->AnswerPath(path).AnswerButton(DialogButton::Ok);
    QTest::mouseClick(w.Window()->Ctl<QPushButton>("btn_from_setting_file"), Qt::LeftButton);
    QCOMPARE(w.dialogs->MessageTexts(),
             QStringList{"Access Register Abnormal!\nReading the chip's IC code failed: nothing was loaded. "
                         "Check the chip in its socket and the adapter, then load the file again."});
    QCOMPARE(w.FileName(), earlier);
    QCOMPARE(w.emulator->Window().mid(0x40, kRows).toHex(' '), window.mid(0x40, kRows).toHex(' '));
    w.VerifyIdle();
}

void SettingFileUiTest::conversionErrorGivesEveryStateBack() {
    SetWindow w;
    const QString path = w.Saved("broken.Set", 0x20);
    // DATA05 holds 0x20 + 5 = 0x25 in the saved file. The new text keeps the 0x form but is no
    // number, so the load ends in a conversion error.
    Rewrite(path, "DATA05=0x25", "DATA05=0x2Z");
    // The page shows a file loaded before; the load cut short leaves it as it was.
    w.Window()->Ctl<QLineEdit>("tntedit_setting_file_name")->setText("earlier.Set");
    w.Window()->Ctl<QLineEdit>("edit_file_cs")->setText("0x005A");
    Parameters().otp_grid->SetCell(kOtpColFile, 1, "0x5A");
    Parameters().SettingFileBurnable = 1;
    w.dialogs->AnswerPath(path).AnswerButton(DialogButton::Ok);
    btn_from_setting_fileClick(SettingFilePage());
    // The file dialog and one box, which has to quote the text that could not be converted.
    QCOMPARE(w.dialogs->calls.size(), 2);
    QVERIFY(w.dialogs->calls[1].text.contains("0x2Z"));
    QCOMPARE(w.FileName(), QString("earlier.Set"));
    QCOMPARE(w.FileCs(), QString("0x005A"));
    QCOMPARE(Parameters().otp_grid->Cell(kOtpColFile, 1), QString("0x5A"));
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{1});
    // The error cuts the load short, so the flag, the job mask, the disabled tabs and the popup
    // have to be given back on this way out too.
    w.VerifyIdle();
}

void SettingFileUiTest::refusalsBeforeTheLoad_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // The numbers are the cases of the switch in the test; 3 falls to its default.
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
        // The path is never created, so the choice itself succeeds and the refusal follows it.
        w.dialogs->AnswerPath(w.home->File("gone.Set")).AnswerButton(DialogButton::Ok);
        break;
    case 2:
        // Only an OK is queued here and in the next case, as the refusal is expected before a file
        // is asked for.
        Chip().ic_info_grid->SetCell(1, 2, " ");
        w.dialogs->AnswerButton(DialogButton::Ok);
        break;
    default:
        w.emulator->Faults().NoChip();
        w.dialogs->AnswerButton(DialogButton::Ok);
        break;
    }
    btn_from_setting_fileClick(SettingFilePage());
    // No answer may be left over: one that is would mean that an expected dialog did not open.
    QCOMPARE(w.dialogs->PendingAnswers(), 0);
    QCOMPARE(w.dialogs->MessageTexts(), text.isEmpty() ? QStringList() : QStringList{text});
    // Reads are allowed, since the chip may be asked before the refusal; register and buffer
    // writes are not.
    for (const CommandRecord& record : w.Since(mark))
        QVERIFY(record.family != CommandFamily::RegWrite8 && record.family != CommandFamily::BufWrite);
    QCOMPARE(Parameters().LoadingSetFile, uint8_t{0});
}

void SettingFileUiTest::filesThatAreNoSettingFileChangeNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("words");
    // The words follow the file's path in the box, so they begin with the verb.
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
    // The last branch takes the kind "oversized". The locked file has an [ICOTP] section with a
    // CS, so that it is the missing permission and not the content that is told.
    const QString path = kind == "fifo"         ? files.Fifo()
                         : kind == "device"     ? files.DeviceLink()
                         : kind == "folder"     ? files.Folder()
                         : kind == "unreadable" ? files.Write("locked.Set", "[ICOTP]\r\nCS=0x0000\r\n")
                                                : files.Oversized(100 * 1024 * 1024);
    // Lives in an optional outside the if, so that the lock lasts through the load and not just to
    // the end of the block. If it does not hold, the row stops here, because the file would be
    // read and refused for another reason.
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
    // The whole window is compared, not just the burn rows: a file that cannot be read must not
    // change any register.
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
    // An empty path tells the caller that nothing is to be saved.
    QVERIFY(AskSettingFileToSave().isEmpty());
    QCOMPARE(w.dialogs->calls[0].file.title, QString("Save File"));
    QCOMPARE(w.dialogs->calls[1].text, QString("File Exist, Overwrite It?"));
    w.dialogs->AnswerPath(path).AnswerButton(DialogButton::Yes);
    QCOMPARE(AskSettingFileToSave(), path);
    // Nothing is deleted up front: the old file stays until a new one is written whole.
    QCOMPARE(ReadAll(path), QByteArray("old"));
    w.dialogs->AnswerPath(w.home->File("new.Set"));
    QCOMPARE(AskSettingFileToSave(), w.home->File("new.Set"));
    // Two dialogs for the No, two for the Yes and one for new.Set, which does not exist and so
    // raises no question.
    QCOMPARE(w.dialogs->calls.size(), 5);
    // A file that is there but cannot be read is asked about too: the save would replace it.
    const UnreadableFile locked(path);
    QVERIFY(locked.Holds());
    // calls.last() is checked below, as the list still holds the five earlier dialogs.
    w.dialogs->AnswerPath(path).AnswerButton(DialogButton::No);
    QVERIFY(AskSettingFileToSave().isEmpty());
    QCOMPARE(w.dialogs->calls.last().text, QString("File Exist, Overwrite It?"));
}

// Unlike the reader's test, this needs a full QApplication, since it shows and clicks real
// widgets.
QTEST_MAIN(SettingFileUiTest)
#include "tst_setting_file_ui.moc"
