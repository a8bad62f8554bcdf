/*
 * Drives the self-test page of the main window through its widgets, against an emulated Lite
 * adapter, and checks both what the page shows and what the adapter receives. A test starts a
 * session, puts files on disk, queues answers for the coming dialogs, clicks a button by name and
 * compares the tree, the queue list, the grid, the dialog log and the commands sent since a mark.
 * Answers must be queued before the click, because the dialogs run inside it. The helpers share
 * one session, made anew when a test starts and dropped after it.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "base/outside_file.h"
#include "device/device_state.h"
#include "device/quadrel_transport.h"
#include "hostile_files.h"
#include "self_test_files.h"
#include "session_gui.h"
#include "tools/command_queue.h"
#include "tools/self_test_ui.h"
#include "tools/tools_state.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <optional>

using namespace self_test_files;

namespace {

// Start() has to have run CreateForms() before this is used, since the window is taken from the
// shared Forms() state each time and not kept here.
TiStart* Window() {
    return Forms().iStart;
}

// Finds a widget of the page by its object name. Callers dereference the result at once, so name
// and type must both fit a widget that exists.
template <class T> T* C(const char* name) {
    return Window()->Ctl<T>(name);
}

void Click(const char* name) {
    C<QAbstractButton>(name)->click();
}

// Takes the column first, while QTableWidget::item() wants the row first. Row 0 and column 0 are
// not table data: the byte at offset n stands in row n / 16 + 1, column n % 16 + 1, and its
// character 16 columns further right. A cell without an item reads as an empty string.
QString GridCell(int column, int row) {
    QTableWidgetItem* item = C<QTableWidget>("memory_selftest")->item(row, column);
    return item ? item->text() : QString();
}

QStringList QueueTexts() {
    QStringList texts;
    QListWidget* list = C<QListWidget>("listbox_selftest_cqf");
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Lists the root's text and then its children, so a definition with two items gives three strings.
// An empty tree gives an empty list, which is how the tests recognise a load that was refused.
QStringList TreeTexts() {
    QStringList texts;
    QTreeWidget* tree = C<QTreeWidget>("treeview_selftest");
    if (tree->topLevelItemCount() == 0)
        return texts;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    texts << root->text(0);
    for (int i = 0; i < root->childCount(); ++i)
        texts << root->child(i)->text(0);
    return texts;
}

// Clears the selection first, so that an earlier selection, such as the root in queueButtons(),
// cannot take part in the next click. The index counts from 0 below the root, and a definition
// must be loaded.
void SelectItem(int index) {
    QTreeWidget* tree = C<QTreeWidget>("treeview_selftest");
    tree->clearSelection();
    tree->topLevelItem(0)->child(index)->setSelected(true);
}

// The linked name is looked up in the SelfCQF folder, so a test passes a bare file name and writes
// the file there before it opens the definition.
QString DemoWithQueue(const QString& queueName) {
    return Definition(DemoItems(), "<CommandQueueFile>" + queueName + "</CommandQueueFile>\n");
}

} // namespace

class SelfTestPageTest : public QObject {
    Q_OBJECT

    std::optional<GuiSession> session_;

    // Valid only after Start() has filled session_; before that, and after cleanup(), the optional
    // is empty and must not be dereferenced.
    GuiSession& Session() { return *session_; }

    // The Lite adapter with its self-test engine, and the main window on screen.
    void Start() {
        SessionOptions options;
        options.persona = Persona::Lite;
        // Lets the emulator run the self test by itself once the table is written.
        // openWriteRunAndParse() relies on it: it never starts a run, yet expects a run count of
        // 1.
        options.prepare = [](QuadrelEmulator& emu) { emu.Options().autoRunSelfTest = true; };
        session_.emplace(options, WindowStart::ByTest);
        // Messages that come up while the window is being built are let through without a scripted
        // answer. The permission ends before the test proper, so that an unexpected box there does
        // not pass unnoticed.
        Session().Dialogs().AllowUnscriptedMessages(true);
        QVERIFY(CreateForms());
        QVERIFY(Session().ShowMainWindow());
        Session().Dialogs().AllowUnscriptedMessages(false);
        // Drops the calls logged during start-up, so that calls.at(0) and the size of the log
        // count from the test's own first dialog.
        Session().Dialogs().calls.clear();
        QCOMPARE(int(Device().AdapterKind), 1);
    }

    // Writes below the folder the page opens definitions from and returns the path to feed to the
    // picker. A failed write ends the program through qFatal, because QVERIFY returns without a
    // value and so cannot be used in a function that returns a QString.
    QString WriteXml(const QString& text, const QString& name = "demo.xml") {
        const QString path = Base().ExeFolder + "SelfXML/" + name;
        if (!WriteFile(path, text.toUtf8()))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    void Open(const QString& path) {
        // click() runs the button's handler before it returns, so the picker asks for its path
        // during the next line.
        Session().Dialogs().AnswerPath(path);
        Click("btn_selftest_open");
    }

    // Opens a file whose load ends with one box, answered with OK.
    void OpenWithBox(const QString& path) {
        // The answers are given in the order the dialogs appear: the picker first, then the box
        // that reports the outcome.
        Session().Dialogs().AnswerPath(path).AnswerButton(DialogButton::Ok);
        Click("btn_selftest_open");
    }

private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one, so
    // no window, emulator state or unused answer reaches the next test.
    void cleanup() { session_.reset(); }

    // Follows one definition through the whole page: load with its linked queue, write, run,
    // parse, dump and a picture of the result.
    void openWriteRunAndParse() {
        Start();
        // The queue file has to be there before the definition is opened, because the load of the
        // XML fills the queue list from it.
        QVERIFY(WriteFile(Base().ExeFolder + "SelfCQF/demo.cqf",
                          CommandQueueFileBytes(DemoInfo(), {"ChipVersion", "PartNumber"})));
        const QString xml = WriteXml(DemoWithQueue("demo.cqf"));
        Open(xml);
        QCOMPARE(Session().Dialogs().calls.at(0).title, QString("Load SelfTest File"));
        QCOMPARE(Session().Dialogs().calls.at(0).file.filter, QString("XML File(*.XML)|*.xml"));
        QCOMPARE(C<QLineEdit>("edit_selftest_xml_filename")->text(), xml);
        QCOMPARE(TreeTexts(), (QStringList{"Demo Fan Driver", "ChipVersion", "PartNumber"}));
        QCOMPARE(QueueTexts(), (QStringList{"ChipVersion", "PartNumber"}));

        // Site 2 fails at the part-number item when the adapter runs the table.
        Session().Emulator().FailSelfTestSite(1, 2, 0x05);
        Session().Dialogs().AnswerButton(DialogButton::Ok);
        Click("btn_selftest_write_cmd_table");
        QCOMPARE(Session().Dialogs().MessageTexts().last(), QString("Write Data To Table Completed!"));
        QCOMPARE(Session().Dialogs().calls.last().icon, DialogIcon::Information);
        // The run took place within the click on the write button, started by the emulator's
        // autoRunSelfTest option.
        QCOMPARE(Session().Emulator().SelfTest().RunCount(), 1);
        // The first byte of the table. The grid shows 16 bytes a row, so row 2, column 2 below is
        // offset 16 + 1 = 17, and row 61 begins at 60 * 16 = 960.
        QCOMPARE(GridCell(1, 1), QString("53"));
        QCOMPARE(GridCell(17, 1), QString("S"));
        QCOMPARE(GridCell(2, 2), QString("02"));  // queue: item 2 at offset 17
        QCOMPARE(GridCell(17, 61), QString("d")); // the file name at 960

        Click("btn_selftest_result_parse");
        // The emulator counts sites from 0, so its site 1 is shown as Site:2. The value printed
        // after the limits is decimal: 0x4D21 is 19745.
        QCOMPARE(C<QTextEdit>("memo_result_table")->toPlainText(),
                 QString("Site:2, Cycle:1, Command:PartNumber(5)\nField(s):PN(0x4D21~0x4D21):19745"));
        QVERIFY(TreeTexts().contains("PartNumber"));

        // The Result table's site record as the dump shows it: cycle 1, item 2, code 5.
        C<QComboBox>("cb_dump_table")->setCurrentIndex(1);
        Session().Dialogs().AnswerButton(DialogButton::Ok);
        Click("btn_dump_table");
        QCOMPARE(Session().Dialogs().MessageTexts().last(), QString("Dump Data From Table Completed!"));
        QCOMPARE(GridCell(1, 1), QString("52"));
        QStringList site;
        // Site records follow a 16-byte head and are 32 bytes long, so the second site begins at
        // 16 + 32 = 48, which is row 4. The last two bytes, 4D 21, are the value the parse printed
        // as 19745.
        for (int c = 1; c <= 8; ++c)
            site << GridCell(c, 4);
        QCOMPARE(site, (QStringList{"00", "00", "00", "01", "02", "05", "4D", "21"}));

        Window()->SheetControl->setTabVisible(TiStart::kSheetSelftest, true);
        Window()->SheetControl->setCurrentIndex(TiStart::kSheetSelftest);
        QWidget* page = Window()->Sheet(TiStart::kSheetSelftest);
        QVERIFY(QDir().mkpath(QString(KESTRUM_BINARY_DIR) + "/screenshots"));
        const QString shot = QString(KESTRUM_BINARY_DIR) + "/screenshots/self_test_page.png";
        // grab() paints the widget into a pixmap itself, so other windows on the screen cannot get
        // into the picture. The size check below catches a page that was never laid out.
        const QImage image = page->grab().toImage();
        QVERIFY(image.save(shot));
        QVERIFY(image.width() > 600 && image.height() > 400);
        QCOMPARE(C<QTreeWidget>("treeview_selftest")->topLevelItem(0)->childCount(), 2);
    }

    // Right appends the selected tree item, left removes the current row, and up and down move the
    // current row and keep it current. The same item may be queued more than once.
    void queueButtons() {
        Start();
        Open(WriteXml(Definition()));
        QVERIFY(QueueTexts().isEmpty());
        // Nothing with the root selected.
        C<QTreeWidget>("treeview_selftest")->topLevelItem(0)->setSelected(true);
        Click("btn_selftest_right");
        QVERIFY(QueueTexts().isEmpty());
        SelectItem(1);
        Click("btn_selftest_right");
        SelectItem(0);
        Click("btn_selftest_right");
        Click("btn_selftest_right");
        QCOMPARE(QueueTexts(), (QStringList{"PartNumber", "ChipVersion", "ChipVersion"}));
        QListWidget* list = C<QListWidget>("listbox_selftest_cqf");
        list->setCurrentRow(0);
        // The first row cannot move up, so the order stays; in the same way the last row stays
        // when moved down further below.
        Click("btn_selftest_up");
        QCOMPARE(QueueTexts(), (QStringList{"PartNumber", "ChipVersion", "ChipVersion"}));
        Click("btn_selftest_down");
        QCOMPARE(QueueTexts(), (QStringList{"ChipVersion", "PartNumber", "ChipVersion"}));
        QCOMPARE(list->currentRow(), 1);
        list->setCurrentRow(2);
        Click("btn_selftest_down");
        QCOMPARE(list->currentRow(), 2);
        // Removes row 2, the second ChipVersion, since that is still the current row.
        Click("btn_selftest_left");
        QCOMPARE(QueueTexts(), (QStringList{"ChipVersion", "PartNumber"}));

        // The queue holds 40 entries built by hand.
        SelectItem(0);
        // Each click adds one entry, so the list goes from 2 to 40 in 38 clicks. No answer is
        // queued for them: no box may appear before the limit is reached.
        while (list->count() < 40)
            Click("btn_selftest_right");
        // The next click would make 41 entries. This limit is for queues built by hand;
        // longQueueIsRefused() loads 60 from a file.
        Session().Dialogs().AnswerButton(DialogButton::Ok);
        Click("btn_selftest_right");
        QCOMPARE(Session().Dialogs().MessageTexts().last(), QString("Command Queue Only Support 40 Items!"));
        QCOMPARE(Session().Dialogs().calls.last().title, QString("Stop"));
        QCOMPARE(list->count(), 40);

        // Save, then a second save over it that the user declines.
        const QString path = Base().ExeFolder + "SelfCQF/mine.cqf";
        Session().Dialogs().AnswerPath(path);
        Click("btn_selftest_save_cqf");
        QCOMPARE(C<QLineEdit>("edit_selftest_cqf_filename")->text(), path);
        const QByteArray saved = ReadFile(path);
        QCOMPARE(saved, CommandQueueFileBytes(Tools().SelfTest.info, QueueTexts()));
        // With one entry fewer the queue no longer equals the file, so a save that ignored the No
        // would change the bytes compared below.
        Click("btn_selftest_left");
        Session().Dialogs().AnswerPath(path).AnswerButton(DialogButton::No);
        Click("btn_selftest_save_cqf");
        QCOMPARE(Session().Dialogs().MessageTexts().last(), QString("File Exist, Overwrite It?"));
        QCOMPARE(ReadFile(path), saved);

        // Open brings the 40 entries back.
        Session().Dialogs().AnswerPath(path);
        // The list grows back to 40, which shows that opening a queue file replaces the shortened
        // list.
        Click("btn_selftest_open_cqf");
        QCOMPARE(list->count(), 40);
    }

    // A load that fails leaves no tree, no items and no count behind.
    void failedLoadClearsTheTree_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QString many;
        // One item more than the 20 the message allows.
        for (int i = 0; i < 21; ++i)
            many += Item(QString("Item%1").arg(i), "1", OneField("A", "1", "0"));
        QTest::newRow("21 items") << Definition(many) << "Command List Only Support 20 Items.";
        // The unreadable number sits in the last item, after two good ones, so items already read
        // must be dropped too. An empty message means that only the appearance of a box is checked
        // and not its text.
        QTest::newRow("no number") << Definition(DemoItems() + Item("Bad", "1,zz", OneField("A", "1", "0")))
                                   << "";
    }
    void failedLoadClearsTheTree() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Start();
        Open(WriteXml(Definition()));
        // The tree has to be filled first; otherwise finding it empty after the bad load would
        // prove nothing.
        QCOMPARE(TreeTexts().size(), 3);
        OpenWithBox(WriteXml(text, "bad.xml"));
        // No answer left over means that the box did come up and took its OK.
        QCOMPARE(Session().Dialogs().PendingAnswers(), 0);
        if (!message.isEmpty())
            QCOMPARE(Session().Dialogs().MessageTexts().value(0), message);
        QVERIFY(TreeTexts().isEmpty());
        QCOMPARE(Tools().SelfTest.count, 0);
        // Write Table has nothing to write now.
        const uint64_t mark = Session().Mark();
        Click("btn_selftest_write_cmd_table");
        QVERIFY(Session().Since(mark).empty());
    }

    // The file exists one level above SelfCQF and its contents fit the definition, so the refusal
    // can only come from the path in the link.
    void linkedQueueOutsideItsFolderIsRefused() {
        Start();
        QVERIFY(
            WriteFile(Base().ExeFolder + "secret.cqf", CommandQueueFileBytes(DemoInfo(), {"PartNumber"})));
        OpenWithBox(WriteXml(DemoWithQueue("../secret.cqf")));
        QCOMPARE(Session().Dialogs().MessageTexts().last(), QString("cqf File Not Exist!"));
        QVERIFY(QueueTexts().isEmpty());
    }

    void linkedQueueMismatchKeepsTheList() {
        Start();
        SelfTestInfo other = DemoInfo();
        // Only the IC code differs from the definition, so this one field is enough to reject the
        // queue.
        other.ICCode = "7";
        QVERIFY(
            WriteFile(Base().ExeFolder + "SelfCQF/other.cqf", CommandQueueFileBytes(other, {"PartNumber"})));
        OpenWithBox(WriteXml(DemoWithQueue("other.cqf")));
        QCOMPARE(Session().Dialogs().MessageTexts().last(),
                 QString("Command Quese File(IC Code) Is Not Match XML!"));
        QCOMPARE(Session().Dialogs().calls.last().icon, DialogIcon::Stop);
        QVERIFY(QueueTexts().isEmpty());
    }

    void failedTableAccessIsReported() {
        Start();
        QVERIFY(WriteFile(Base().ExeFolder + "SelfCQF/demo.cqf",
                          CommandQueueFileBytes(DemoInfo(), {"PartNumber"})));
        Open(WriteXml(DemoWithQueue("demo.cqf")));
        // 0xFE00 is the second half of the Command table. The fault stays set for the rest of the
        // test, so the write, the dump and the parse all meet it.
        Session().Emulator().Faults().FailWhere(AdapterAt(0xFE00));
        Session().Dialogs().AnswerButton(DialogButton::Ok);
        Click("btn_selftest_write_cmd_table");
        QCOMPARE(Session().Dialogs().MessageTexts().last(), QString("Write Data To Table Failed!"));
        QCOMPARE(Session().Dialogs().calls.last().icon, DialogIcon::Stop);
        Session().Dialogs().AnswerButton(DialogButton::Ok);
        Click("btn_dump_table");
        QCOMPARE(Session().Dialogs().MessageTexts().last(),
                 QString("Dumping the data from the table failed (status 2)."));
        // The parse reports its failure in the text field and not in a box, so no answer is queued
        // for it.
        Click("btn_selftest_result_parse");
        QCOMPARE(C<QTextEdit>("memo_result_table")->toPlainText(), QString("Table Acess Error!"));
    }

    // The Result table's reset is part of the write: a reset that failed would leave the last run's
    // results for the parse, so the write is not shown completed, though the Command table went in, and
    // the half whose reset failed is named.
    void failedResultResetIsNoCompletedWrite_data() {
        QTest::addColumn<int>("half");
        QTest::addColumn<QString>("told");
        QTest::addRow("first half")
            << 0xF800
            << "Clearing the first half of the self test's result table failed: it may "
               "still hold earlier results. Write the table again.";
        QTest::addRow("second half")
            << 0xFA00
            << "Clearing the second half of the self test's result table failed: it may "
               "still hold earlier results. Write the table again.";
    }
    void failedResultResetIsNoCompletedWrite() {
        QFETCH(int, half);
        QFETCH(QString, told);
        Start();
        QVERIFY(WriteFile(Base().ExeFolder + "SelfCQF/demo.cqf",
                          CommandQueueFileBytes(DemoInfo(), {"PartNumber"})));
        Open(WriteXml(DemoWithQueue("demo.cqf")));
        // The link repeats a failing command, kLinkSends times in all. The fault lasts just as
        // long, so no repeat gets through, and the Command table's own writes are not touched.
        Session().Emulator().Faults().FailWhere(AdapterAt(uint32_t(half)), kLinkSends);
        Session().Dialogs().AnswerButton(DialogButton::Ok);
        const uint64_t mark = Session().Mark();
        Click("btn_selftest_write_cmd_table");
        QCOMPARE(Session().Dialogs().MessageTexts().last(), told);
        QCOMPARE(Session().Dialogs().calls.last().icon, DialogIcon::Warning);
        // Both halves of the Command table were written all the same.
        int commandHalves = 0;
        // Byte 5 of the command is the high byte of the address, so 0xFC and 0xFE pick the two
        // Command halves and leave out the Result halves at 0xF8 and 0xFA. Each match adds 1 to
        // the count.
        for (const CommandRecord& r : Session().Since(mark))
            commandHalves += r.family == CommandFamily::MemWrite && r.status == 0 &&
                             (r.cdb[5] == 0xFC || r.cdb[5] == 0xFE);
        QCOMPARE(commandHalves, 2);
    }

    // A loaded queue longer than the table's 48 entries is refused before anything is written.
    void longQueueIsRefused() {
        Start();
        QVERIFY(WriteFile(Base().ExeFolder + "SelfCQF/long.cqf",
                          CommandQueueFileBytes(DemoInfo(), QStringList(60, "PartNumber"))));
        Open(WriteXml(DemoWithQueue("long.cqf")));
        // The load itself accepts all 60 entries; the limit of 48 is applied only when the table
        // is to be written.
        QCOMPARE(QueueTexts().size(), 60);
        const uint64_t mark = Session().Mark();
        Session().Dialogs().AnswerButton(DialogButton::Ok);
        Click("btn_selftest_write_cmd_table");
        QCOMPARE(Session().Dialogs().MessageTexts().last(),
                 QString("The command table takes at most 48 queue entries."));
        QVERIFY(Session().Since(mark).empty());
    }

    // What is no definition file gets one box naming it, and no item is offered.
    void openRefusesWhatIsNoDefinition_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("fifo") << "fifo"
                              << "is a pipe, not a file.";
        QTest::newRow("device link") << "device"
                                     << "is a device, not a file.";
        QTest::newRow("100 MB") << "oversized"
                                << "is too large (more than 8 MiB).";
        QTest::newRow("deep XML")
            << "deep" << QString("nests its XML elements deeper than %1 levels. (Line 2)").arg(kMaxXmlDepth);
    }
    void openRefusesWhatIsNoDefinition() {
        QFETCH(QString, kind);
        QFETCH(QString, words);
        Start();
        HostileFiles files;
        Open(WriteXml(Definition()));
        QCOMPARE(TreeTexts().size(), 3);
        // Any kind not named here falls through to the oversized file, 104857600 bytes against a
        // limit of 8 MiB, or 8388608.
        const QString path = kind == "fifo"     ? files.Fifo()
                             : kind == "device" ? files.DeviceLink()
                             : kind == "deep"   ? files.DeepXml(100000, "Info")
                                                : files.Oversized(100 * 1024 * 1024, "big.xml");
        OpenWithBox(path);
        // Compares the whole list, so a second box would fail the test. The two-argument arg()
        // fills both places in one pass, so a percent sign in the path is not taken for a
        // placeholder.
        QCOMPARE(Session().Dialogs().MessageTexts(), QStringList{QString("File \"%1\" %2").arg(path, words)});
        QVERIFY(TreeTexts().isEmpty());
        QCOMPARE(Tools().SelfTest.count, 0);
    }

    void openWithoutDefinitionFolderSaysSo() {
        Start();
        const QString folder = Base().ExeFolder + "SelfXML/";
        QDir(folder).removeRecursively();
        // No path is queued, because the picker must not open when its folder is gone. The single
        // logged call at the end confirms that the box was the only dialog.
        Session().Dialogs().AnswerButton(DialogButton::Ok);
        Click("btn_selftest_open");
        QCOMPARE(
            Session().Dialogs().MessageTexts(),
            QStringList{
                QString("Folder \"%1\" does not exist: there is no self-test file to open.").arg(folder)});
        QCOMPARE(Session().Dialogs().calls.size(), 1);
    }

    // A queue file that is no regular file or is too large is named in the box; the queue stays.
    void openQueueRefusesWhatIsNoQueueFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("fifo") << "fifo"
                              << "is a pipe, not a file.";
        QTest::newRow("device link") << "device"
                                     << "is a device, not a file.";
        QTest::newRow("100 MB") << "oversized"
                                << "is too large (more than 1 MiB).";
    }
    void openQueueRefusesWhatIsNoQueueFile() {
        QFETCH(QString, kind);
        QFETCH(QString, words);
        Start();
        HostileFiles files;
        QVERIFY(WriteFile(Base().ExeFolder + "SelfCQF/demo.cqf",
                          CommandQueueFileBytes(DemoInfo(), {"ChipVersion", "PartNumber"})));
        Open(WriteXml(DemoWithQueue("demo.cqf")));
        // Two known entries are in place before the bad file is chosen. Unlike a refused
        // definition, which empties the tree, a refused queue file must leave these as they are.
        QCOMPARE(QueueTexts(), QStringList({"ChipVersion", "PartNumber"}));
        const QString path = kind == "fifo"     ? files.Fifo()
                             : kind == "device" ? files.DeviceLink()
                                                : files.Oversized(100 * 1024 * 1024, "big.cqf");
        Session().Dialogs().AnswerPath(path).AnswerButton(DialogButton::Ok);
        Click("btn_selftest_open_cqf");
        QCOMPARE(Session().Dialogs().MessageTexts(), QStringList{QString("File \"%1\" %2").arg(path, words)});
        QCOMPARE(QueueTexts(), QStringList({"ChipVersion", "PartNumber"}));
    }
};

// Creates the QApplication that widgets need. The moc file is included after the class because a
// class with Q_OBJECT in a .cpp file needs its generated code in the same file.
QTEST_MAIN(SelfTestPageTest)
#include "tst_self_test_page.moc"
