/*
 * Checks how a language XML file changes message texts, control captions, window titles and the
 * OTP grid header. The tests build a small file, store it with WriteFile under the test home, load
 * it, and read the result back from the live forms and MessageTexts(). Loading happens either by a
 * direct LoadLanguageXml call or through the START_PAGE settings, which must be saved before
 * CreateForms runs. Forms() and MessageTexts() are shared program state, so a GuiSession is set up
 * first, and AddNamedControls must run before a test reads controls the program has not built.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "base/message_texts.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "config/language_ui.h"
#include "config/model_catalogue.h"
#include "device/device_state.h"
#include "hostile_files.h"
#include "log_listener.h"
#include "session_gui.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace {
struct Field {
    QString key;
    QString caption;
};

// A language file: each group block is a GroupName (or none) followed by its fields.
QString LanguageXml(const QList<QPair<QString, QList<Field>>>& groups, const QString& root = "Info") {
    // The root name is a parameter so that badFiles_data can get a well-formed file whose root is
    // not Info; the other callers keep the default.
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">\n<!-- test -->\n";
    xml += "<ReleaseDate>2026/12/14</ReleaseDate>\n<Display>\n";
    for (const auto& [group, fields] : groups) {
        xml += "<SheetGroup>";
        if (!group.isEmpty())
            xml += "<GroupName>" + group + "</GroupName>";
        // Captions are escaped because a bare & or < would make the file malformed: "A & B" is
        // written as "A &amp; B" and the XML reader turns it back. Keys and group names go in as
        // they are, so they must not hold such characters.
        for (const Field& f : fields)
            xml += "<field><ObjName>" + f.key + "</ObjName><Caption>" + f.caption.toHtmlEscaped() +
                   "</Caption></field>";
        xml += "</SheetGroup>\n";
    }
    xml += "</Display>\n</" + root + ">\n";
    return xml;
}

// Returns the full path, ready for LoadLanguageXml or FileChecksum16. The QFile closes when the
// function ends, so the bytes are on disk before the caller opens the file. home.Path() has to end
// in a slash, since "XML" is appended directly.
QString WriteFile(const TestHome& home, const QString& name, const QByteArray& bytes) {
    QDir().mkpath(home.Path() + "XML");
    const QString path = home.Path() + "XML/" + name;
    QFile f(path);
    // Truncate lets a test write the same name repeatedly; the padding loop in startPageGate
    // depends on no old bytes staying behind. Empty input still creates a file, of length 0.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

// The control of that name, made here when the program does not build it yet.
template <class T> T* Add(QWidget* parent, const char* name) {
    // The main window is searched first, so a control that the program has built is reused and no
    // second one gets its name. With two of the same name, findChild could return the one that the
    // language code did not change. The type counts too: an object of that name but another class
    // is not found.
    if (auto* existing = Forms().iStart->window()->findChild<T*>(name))
        return existing;
    // Covers parents in another window, such as iRealMonitor, whose children a search from the
    // main window may not reach.
    if (auto* existing = parent->window()->findChild<T*>(name))
        return existing;
    auto* w = new T(parent);
    w->setObjectName(name);
    return w;
}

// Reads the text of a button or label in the main window. A missing control or another widget type
// gives a null string, so a comparison with a real caption fails cleanly and does not crash.
// Window titles, tool tips and group box titles need their own lookup.
QString Caption(const char* name) {
    QObject* o = Forms().iStart->findChild<QObject*>(name);
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(o))
        return l->text();
    return QString();
}

// The header texts are data in row 0 of the model, not Qt header sections, so they are read like
// ordinary cells. The lookup by QTableView also finds a QTableWidget, which derives from it. The
// grid must exist, so AddNamedControls has to run first.
QString OtpHeader(int column) {
    auto* grid = Forms().iStart->findChild<QTableView*>("otp_grid");
    return grid->model()->index(0, column).data().toString();
}

// The controls a few keys name; most pages are not built in these tests.
void AddNamedControls() {
    TiStart* w = Forms().iStart;
    QWidget* otp = w->Sheet(TiStart::kSheetOtp);
    // "form" marks a caption that nothing has replaced yet. A test that still finds it later knows
    // that neither the built-in texts nor the language file wrote to that control.
    for (const char* name : {"btn_burn", "btn_quadrel", "btn_pwr_off", "btn_g_scan", "btn_register_new"})
        Add<QPushButton>(otp, name)->setText("form");
    for (const char* name :
         {"lbl_point1_target_rpm", "lbl_point2_target_rpm", "lbl_point3_target_rpm", "lbl_point4_target_rpm",
          "lbl_point5_target_rpm", "lbl_lead_angle_unit_0", "lbl_lead_angle_unit_1", "lbl_g_control_rpm"})
        Add<QLabel>(otp, name)->setText("form");
    // A grid the program has built is resized to 30 rows and 5 columns; otherwise a plain view
    // gets a model of that size. Both give OtpHeader a row 0 to read.
    if (auto* grid = w->findChild<QTableWidget*>("otp_grid")) {
        grid->setColumnCount(5);
        grid->setRowCount(30);
    } else {
        auto* view = Add<QTableView>(otp, "otp_grid");
        // setModel does not take ownership, so the view is also passed as the model's parent and
        // deletes it.
        view->setModel(new QStandardItemModel(30, 5, view));
    }
    auto* menu = Add<QMenu>(w, "sheet_popup");
    // The test finds the entry by the action's object name, not by its text "x". The menu owns the
    // action and sits below the main window, so a recursive findChild from iStart reaches it.
    menu->addAction("x")->setObjectName("APBufferCheck1");
    Add<QLabel>(Forms().iRealMonitor, "lbl_cmd_a")->setText("form");
}
} // namespace

// QtTest runs the private slots as tests and feeds a slot named x from the one named x_data, so a
// pair must be renamed together. Inside a slot, QFETCH looks columns up by the name given to
// addColumn.
class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void filesThatAreNoLanguageFileAreRefused_data();
    void filesThatAreNoLanguageFileAreRefused();
    void builtInTexts();
    void startPageReplacesTexts();
    void startPageGate_data();
    void startPageGate();
    void strayPlaceholderKeepsEnglish();
    void groupSelection();
    void fieldsOfOneGroup();
    void otpPairsRefreshPowerButtonAndGridHeader();
    void captionsReachControlsBuiltLater();
    void badFiles_data();
    void badFiles();
};

// Pins the texts that MakeUIDefaultLanguage sets without a language file. Spaces count: "RPM " for
// the lead angle unit ends in one, and "RPM  &&" has two in the middle.
void LanguageTest::builtInTexts() {
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    AddNamedControls();
    MakeUIDefaultLanguage();
    QCOMPARE(MessageTexts().warning, QString("Warning"));
    QCOMPARE(MessageTexts().stop, QString("Stop"));
    QCOMPARE(MessageText("msg_window_title", "x"), QString("In Progess"));
    QCOMPARE(MessageText("rpm_unit", "x"), QString("RPM  &&"));
    // For these two keys the built-in set stores no text, so MessageText hands back the caller's
    // fallback. The fallback "none" makes that visible, whereas the "x" in the lines above must
    // not come back.
    QCOMPARE(MessageText("btn_scan", "none"), QString("none"));
    QCOMPARE(MessageText("adapter_version_too_old", "none"), QString("none"));
    QCOMPARE(MessageTexts().turnDc12VOff, QString("Turn DC 12V Off!"));
    QCOMPARE(Caption("btn_burn"), QString("Burn"));
    QCOMPARE(Caption("btn_g_scan"), QString("Scan(ms)"));
    QCOMPARE(Caption("lbl_point3_target_rpm"), QString("Target RPM"));
    QCOMPARE(Caption("lbl_lead_angle_unit_1"), QString("RPM "));
    QCOMPARE(Caption("lbl_g_control_rpm"), QString("Output(Duty%)"));
    QCOMPARE(Caption("btn_register_new"), QString("form")); // Register Access keeps its form texts
    QCOMPARE(Forms().iStart->findChild<QAction*>("APBufferCheck1")->text(), QString("Ap Buffer Check"));
    QCOMPARE(Forms().iStart->SheetControl->tabText(TiStart::kSheetPwm), QString("Output PWM and Waveform"));
    QCOMPARE(Forms().iRealMonitor->windowTitle(), QString("Speed Monitor"));
    QCOMPARE(Forms().iRealMonitor->findChild<QLabel*>("lbl_cmd_a")->text(), QString("CMD A:"));
}

void LanguageTest::startPageReplacesTexts() {
    GuiSession session({.adapter = false}, WindowStart::ByTest);
    LogListener log;
    const QString xml = LanguageXml({{"SheetOTPPage", {{"sheet_otp", "IC-OTP-Seite"}}},
                                     {"SheetMessagePage",
                                      {{"warning", "Warnung"},
                                       {"btn_burn_to_otp_ok", "Gebrannt!"},
                                       {"fetch_ic_error_no_def", "Keine DEF."}}}});
    const QString path = WriteFile(session.Home(), "lang.xml", xml.toUtf8());
    QStringList ini = DefaultIniLines();
    // indexOf matches whole lines, so this works because the default file has both keys with empty
    // values. The checksum is taken from the file as written, in the form 0x plus four upper-case
    // hex digits, and everything is saved before CreateForms reads the settings.
    ini[ini.indexOf("START_PAGE=")] = "START_PAGE=lang.xml";
    ini[ini.indexOf("START_PAGE_CS=")] = QString::asprintf("START_PAGE_CS=0x%04X", FileChecksum16(path));
    SaveIniText(session.Home().File("Zorvex.ini"), ini);
    QVERIFY(CreateForms());
    Forms().iStart->show();
    QCOMPARE(Forms().iStart->SheetControl->tabText(TiStart::kSheetOtp), QString("IC-OTP-Seite"));
    QCOMPARE(MessageTexts().warning, QString("Warnung"));
    QCOMPARE(MessageText("btn_burn_to_otp_ok", "Burn To OTP Complete!"), QString("Gebrannt!"));
    // Model check code 2 takes its text from the key fetch_ic_error_no_def, so the German caption
    // must show up here as well.
    QCOMPARE(ModelCheckText(uint8_t(2)), QString("Keine DEF."));
    QVERIFY(!log.Take().filter("Start Page: lang.xml").isEmpty());
    QVERIFY(log.Take().filter("Fail").isEmpty());
}

void LanguageTest::startPageGate_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("checksum"); // "*" the file's own, "*lower" its lower-case form
    QTest::addColumn<QString>("logged");
    // The same number in lower case must be refused: a file sum of 0x1A2B given as 0x1a2b fails,
    // so the check compares text and not values.
    QTest::newRow("lower-case digits") << "lang.xml"
                                       << "*lower"
                                       << "Start Page Xml Checksum Fail!";
    QTest::newRow("wrong checksum") << "lang.xml"
                                    << "0x0001"
                                    << "Start Page Xml Checksum Fail!";
    // An empty name tells the test to remove both key lines. Missing keys read as "0", not as
    // empty, so the check still runs and logs a failure.
    QTest::newRow("missing keys give 0") << ""
                                         << ""
                                         << "Start Page Xml Checksum Fail!";
    // "=" leaves START_PAGE_CS at its empty default. The start page is then skipped without a log
    // line, although a file name is set.
    QTest::newRow("empty checksum: no log") << "lang.xml"
                                            << "="
                                            << "";
}

void LanguageTest::startPageGate() {
    QFETCH(QString, name);
    QFETCH(QString, checksum);
    QFETCH(QString, logged);
    GuiSession session({.adapter = false}, WindowStart::ByTest);
    LogListener log;
    // Pad the file until its checksum has letter digits, so that their case matters.
    QString xml = LanguageXml({{"SheetMessagePage", {{"warning", "W!"}}}});
    QString path;
    QString sum;
    // Each round adds one space after the root element, where XML allows it, and sums the file
    // again. A sum such as 0x1234 would be the same in lower case and the "*lower" row would then
    // match, so the loop goes on until a letter from A to F appears.
    do {
        xml += ' ';
        path = WriteFile(session.Home(), "lang.xml", xml.toUtf8());
        sum = QString::asprintf("0x%04X", FileChecksum16(path));
    } while (!sum.contains(QRegularExpression("[A-F]")));
    QStringList ini = DefaultIniLines();
    if (name.isEmpty()) {
        ini.removeAll("START_PAGE=");
        ini.removeAll("START_PAGE_CS=");
    } else {
        ini[ini.indexOf("START_PAGE=")] = "START_PAGE=" + name;
        if (checksum != "=")
            ini[ini.indexOf("START_PAGE_CS=")] =
                "START_PAGE_CS=" + (checksum == "*lower" ? sum.toLower() : checksum);
    }
    SaveIniText(session.Home().File("Zorvex.ini"), ini);
    QVERIFY(CreateForms());
    Forms().iStart->show();
    // In the four rows the file's "W!" must not arrive; the built-in text stays, whether or not a
    // failure is logged.
    QCOMPARE(MessageTexts().warning, QString("Warning"));
    const QStringList lines = log.Take();
    if (logged.isEmpty())
        QVERIFY(lines.filter("Start Page").isEmpty());
    else
        QVERIFY2(lines.contains(logged), qPrintable(lines.join('|')));
}

// A caption whose placeholders differ from those of the English text is passed over, because
// callers hand the result to asprintf with fixed arguments. "%s%s%s%n" in place of one %d would
// make it read arguments that were not passed and write through one of them.
void LanguageTest::strayPlaceholderKeepsEnglish() {
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    AddNamedControls();
    const QString path = WriteFile(session.Home(), "lang.xml",
                                   LanguageXml({{"SheetMessagePage",
                                                 {{"btn_burn_read_buffer_ng", "%s%s%s%n"},
                                                  {"adapter_version_too_old", "Alt %s"},
                                                  {"update_ic_info_to_otp_ng_00", "Kein IC!"}}}})
                                       .toUtf8());
    QCOMPARE(LoadLanguageXml(path), Success::Done);
    const QString english = "Read Buffer NG(%d)! Process Terminated.";
    const QString format = MessageText("btn_burn_read_buffer_ng", english);
    QCOMPARE(format, english);
    // Uses the returned format the way a caller does: with the English text kept, the argument 3
    // gives "Read Buffer NG(3)! Process Terminated."
    QCOMPARE(QString::asprintf(format.toLatin1().constData(), 3),
             QString("Read Buffer NG(3)! Process Terminated."));
    // One placeholder on both sides is not enough, its kind must agree: %s does not replace %X.
    // The next text has none in either language, so its translation is taken.
    QCOMPARE(MessageText("adapter_version_too_old", "Too old, %X"), QString("Too old, %X"));
    QCOMPARE(MessageText("update_ic_info_to_otp_ng_00", "No IC Found!"), QString("Kein IC!"));
}

void LanguageTest::groupSelection() {
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    AddNamedControls();
    MakeUIDefaultLanguage();
    // Fields before the GroupName, a lower-case group name and a key of another group do nothing;
    // a second GroupName switches the group for the fields after it.
    QString xml =
        "<Info><Display>"
        "<SheetGroup><field><ObjName>btn_burn</ObjName><Caption>Early</Caption></field>"
        "<GroupName>SheetOTPPage</GroupName>"
        "<field><ObjName>btn_quadrel</ObjName><Caption>Q1</Caption></field>"
        "<GroupName>SheetMessagePage</GroupName>"
        "<field><ObjName>btn_burn</ObjName><Caption>Wrong group</Caption></field>"
        "<field><ObjName>stop</ObjName><Caption>Halt</Caption></field>"
        "<GroupName>NoSuchGroup</GroupName>"
        "<field><ObjName>error</ObjName><Caption>Fehler</Caption></field></SheetGroup>"
        "<SheetGroup><GroupName>sheetotppage</GroupName>"
        "<field><ObjName>btn_burn</ObjName><Caption>Lower</Caption></field></SheetGroup>"
        "<SheetGroup><field><ObjName>question</ObjName><Caption>Unselected</Caption></field></SheetGroup>"
        "</Display></Info>";
    QCOMPARE(LoadLanguageXml(WriteFile(session.Home(), "g.xml", xml.toUtf8())), Success::Done);
    // btn_burn is named three times and none counts: once before a GroupName, once under
    // SheetMessagePage, and once under a group name in the wrong case.
    QCOMPARE(Caption("btn_burn"), QString("Burn"));
    QCOMPARE(Caption("btn_quadrel"), QString("Q1"));
    QCOMPARE(MessageTexts().stop, QString("Halt"));
    // NoSuchGroup does not clear the selection. SheetMessagePage stays in force, so the key error
    // after it is still applied.
    QCOMPARE(MessageTexts().error, QString("Fehler"));
    // The selection ends with its SheetGroup element. The last block has no GroupName, so its key
    // question is ignored even though SheetMessagePage was chosen earlier in the file.
    QCOMPARE(MessageTexts().question, QString("Question"));
}

// Follows single keys to their targets: one key may set several controls, a stored message text, a
// window title or a tool tip. The XML has two Display elements, and the fields of both must be
// read.
void LanguageTest::fieldsOfOneGroup() {
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    AddNamedControls();
    MakeUIDefaultLanguage();
    QString xml =
        "<Info><Display><SheetGroup><GroupName>SheetOTPPage</GroupName>"
        "<field><ObjName>btn_burn</ObjName><Caption></Caption></field>"
        "<field><ObjName>btn_quadrel</ObjName><Caption>A</Caption><Caption>B</Caption></field>"
        "<field><ObjName>btn_from_ic_buffer</ObjName><Caption>Nothing</Caption></field>"
        "</SheetGroup></Display>"
        "<Display><SheetGroup><GroupName>SheetSpeedPage</GroupName>"
        "<field><ObjName>lbl_target_rpm</ObjName><Caption>Ziel</Caption></field>"
        "<field><ObjName>btn_scan</ObjName><Caption>Abtasten</Caption></field></SheetGroup>"
        "<SheetGroup><GroupName>SheetMotionControlPage</GroupName>"
        "<field><ObjName>lbl_lead_angle_unit_0</ObjName><Caption>U/min</Caption></field></SheetGroup>"
        "<SheetGroup><GroupName>SheetRealTimeMonitorPage</GroupName>"
        "<field><ObjName>irealmonitor_Caption</ObjName><Caption>Monitor</Caption></field></SheetGroup>"
        "<SheetGroup><GroupName>SheetRegisterAccess</GroupName>"
        "<field><ObjName>btn_register_new</ObjName><Caption>Neue Seite</Caption></field>"
        "<field><ObjName>form_select_caption</ObjName><Caption>Modus</Caption></field></SheetGroup>"
        "<SheetGroup><GroupName>SheetMessagePage</GroupName>"
        "<field><ObjName>btn_from_ic_buffer</ObjName><Caption>Aus Puffer?</Caption></field>"
        "</SheetGroup></Display></Info>";
    QCOMPARE(LoadLanguageXml(WriteFile(session.Home(), "f.xml", xml.toUtf8())), Success::Done);
    // An empty Caption leaves the current text alone, while of two Caption elements in one field
    // the last wins, hence "B" and not "A".
    QCOMPARE(Caption("btn_burn"), QString("Burn"));
    QCOMPARE(Caption("btn_quadrel"), QString("B"));
    for (const char* name : {"lbl_point1_target_rpm", "lbl_point5_target_rpm"})
        QCOMPARE(Caption(name), QString("Ziel"));
    // One key does two jobs here: lbl_target_rpm sets the point labels and is also stored for
    // MessageText. btn_scan does the same with the button btn_g_scan.
    QCOMPARE(MessageText("lbl_target_rpm", ""), QString("Ziel"));
    QCOMPARE(Caption("btn_g_scan"), QString("Abtasten"));
    QCOMPARE(MessageText("btn_scan", ""), QString("Abtasten"));
    QCOMPARE(Caption("lbl_lead_angle_unit_0"), QString("U/min"));
    // The file names only lbl_lead_angle_unit_0, but that key writes both unit labels.
    QCOMPARE(Caption("lbl_lead_angle_unit_1"), QString("U/min"));
    QCOMPARE(Forms().iRealMonitor->windowTitle(), QString("Monitor"));
    QCOMPARE(Forms().iSelectPage->windowTitle(), QString("Modus"));
    auto* registerNew = Forms().iStart->findChild<QPushButton*>("btn_register_new");
    // For btn_register_new the caption goes to the tool tip, and the button text must stay "form".
    QCOMPARE(registerNew->toolTip(), QString("Neue Seite"));
    QCOMPARE(registerNew->text(), QString("form"));
    // btn_from_ic_buffer also stands under SheetOTPPage with "Nothing"; the message text must come
    // from the SheetMessagePage field.
    QCOMPARE(MessageText("btn_from_ic_buffer", "Load?"), QString("Aus Puffer?"));
}

void LanguageTest::otpPairsRefreshPowerButtonAndGridHeader() {
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    AddNamedControls();
    MakeUIDefaultLanguage();
    // Put back to "form" so that the "Power On" checked below can only come from the load. The
    // file has no key for this button: loading OTP captions refreshes it anyway.
    Forms().iStart->findChild<QAbstractButton*>("btn_pwr_off")->setText("form");
    const QString xml = LanguageXml({{"SheetOTPPage", {{"otp_grid_file", "Datei"}, {"not_a_key", "x"}}}});
    QCOMPARE(LoadLanguageXml(WriteFile(session.Home(), "o.xml", xml.toUtf8())), Success::Done);
    QCOMPARE(Caption("btn_pwr_off"), QString("Power On"));
    QCOMPARE(OtpHeader(0), QString("Address"));
    QCOMPARE(OtpHeader(1), QString("Datei"));
    QCOMPARE(OtpHeader(2), QString("IC Buffer"));
    QCOMPARE(OtpHeader(3), QString("IC OTP"));
    // Header column 2 depends on this mode: "IC Buffer" before, "AP Buffer" with 1. The test loads
    // the same file again after the change, because the load is what rewrites the header.
    Device().ApBufferMode = 1;
    QCOMPARE(LoadLanguageXml(WriteFile(session.Home(), "o.xml", xml.toUtf8())), Success::Done);
    QCOMPARE(OtpHeader(2), QString("AP Buffer"));
}

void LanguageTest::captionsReachControlsBuiltLater() {
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    // Makes sure the control is absent while the file is loaded; deleting a null pointer does
    // nothing, so it may already be missing. The load must still succeed.
    delete Forms().iStart->findChild<QWidget*>("gb_tsd_protect_parameter");
    const QString xml = LanguageXml({{"SheetProtectPage", {{"gb_tsd_protect_parameter", "TSD-Schutz"}}}});
    QCOMPARE(LoadLanguageXml(WriteFile(session.Home(), "p.xml", xml.toUtf8())), Success::Done);
    auto* box = new QGroupBox(Forms().iStart->Sheet(TiStart::kSheetProtection));
    box->setObjectName("gb_tsd_protect_parameter");
    // The load has kept the caption, and this call hands it to controls that exist by now. Code
    // that builds a page after the language was loaded needs it to get translated texts.
    ApplyLanguageCaptions();
    QCOMPARE(box->title(), QString("TSD-Schutz"));
}

void LanguageTest::badFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("logged");
    QTest::newRow("root not Info")
        << LanguageXml({{"SheetMessagePage", {{"warning", "W"}}}}, "Other").toUtf8() << "No Info";
    QTest::newRow("Info without children") << QByteArray("<Info><!-- nothing --></Info>") << "";
    QTest::newRow("not well-formed") << QByteArray("<Info><Display></Info>") << "";
    QTest::newRow("empty file") << QByteArray() << "";
}

void LanguageTest::badFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, logged);
    GuiSession session({.adapter = false}, WindowStart::ByTest);
    LogListener log;
    QVERIFY(CreateForms());
    MakeUIDefaultLanguage();
    QCOMPARE(LoadLanguageXml(WriteFile(session.Home(), "bad.xml", bytes)), Success::Failed);
    QCOMPARE(MessageTexts().warning, QString("Warning"));
    // Only whether the column is empty matters here, its text is not compared. contains looks for
    // a log line that is exactly "No Info", which must appear for the wrong root and must be
    // absent for the other rows.
    QCOMPARE(log.Take().contains("No Info"), !logged.isEmpty());
    QCOMPARE(LoadLanguageXml(session.Home().Path() + "XML/missing.xml"), Success::Failed);
}

void LanguageTest::filesThatAreNoLanguageFileAreRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("device link") << "device";
    QTest::newRow("100 MB") << "oversized";
    QTest::newRow("deep XML") << "deep";
}

// Refused before a document is built; the built-in texts stay.
void LanguageTest::filesThatAreNoLanguageFileAreRefused() {
    QFETCH(QString, kind);
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    HostileFiles files;
    // The last branch takes whatever kind is left, so a new row without its own case here would
    // silently test the 100 MB file. Opening a FIFO that has no writer normally blocks, so a
    // loader that opened it blindly would hang the test.
    const QString path = kind == "fifo"     ? files.Fifo()
                         : kind == "device" ? files.DeviceLink()
                         : kind == "deep"   ? files.DeepXml(1000000, "Info")
                                            : files.Oversized(100 * 1024 * 1024, "big.xml");
    QCOMPARE(LoadLanguageXml(path), Success::Failed);
    QCOMPARE(MessageText("load_set_chip_incorrect", "IC ID Is Mismatched."), QString("IC ID Is Mismatched."));
}

// Starts a full GUI application, which the widgets in these tests need. The moc include below is
// required because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
