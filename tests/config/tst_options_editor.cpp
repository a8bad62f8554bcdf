/*
 * Drives the options editor dialog end to end under Qt Test: the password gates in front of it,
 * the loading of the INI file into its fields, the editing of its waveform and model lists, and
 * Update writing the file back. A fresh session with its own home folder is built before a test
 * runs and torn down after it, so files and global state start from the defaults. Dialogs are
 * scripted: a test queues the answers first, then makes the call or click that raises the dialogs,
 * and afterwards reads the recorded calls. Results are checked in the widgets, in those recorded
 * calls and in the INI file as read back from disk.
 */
#include "app/app_state.h"
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "base/message_texts.h"
#include "base/number_edit_ui.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "config/options_editor_form.h"
#include "config/options_gate_ui.h"
#include "config/options_password.h"
#include "log_listener.h"
#include "session_gui.h"
#include "unreadable_file.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTextStream>

#include <optional>

namespace {
constexpr const char* kPassword = "Fan-Motor 7";

// Feeds the password as one line of input, the way a prompt would read it. A failed QCOMPARE
// returns from this helper only, but it still marks the test as failed.
void InstallPassword(const TestHome& home) {
    QString in = QString(kPassword) + "\n";
    QTextStream input(&in);
    QString error;
    QCOMPARE(SetOptionsPassword(input, home.Path(), error), 0);
}

// Fills row 1 of the grid, the row the Add button takes its waveform from. QStringList::value
// gives an empty string for a missing cell, so a short list blanks the remaining columns.
void SetRow(Tini_options* e, const QStringList& cells) {
    for (int c = 0; c < 4; ++c)
        e->grid_waveform_list->item(1, c)->setText(cells.value(c));
}

// Fills the eight model edits in the order in which a model's list item joins them, with the alias
// fifth and the IC code last. setText does not pass through the keystroke filter, so tests can
// place text here that a user could not type.
void SetModel(Tini_options* e, const QStringList& fields) {
    QLineEdit* edits[] = {e->edit_def_xml, e->edit_def_cs,  e->edit_xml_xml,  e->edit_xml_cs,
                          e->edit_alias,   e->edit_partnum, e->edit_chip_ver, e->edit_ic_code};
    for (int i = 0; i < 8; ++i)
        edits[i]->setText(fields.value(i));
}

// Returns the item texts in display order, so callers can check both the content and the sorting
// of a list.
QStringList Items(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Opens the editor through the IC OTP page gate.
Tini_options* OpenEditor(ScriptedDialogs& dialogs) {
    // The gate asks for the password inside the click handler, so the answer has to be queued
    // before the call. The returned form belongs to Forms() and must not be deleted by the caller.
    dialogs.AnswerText(kPassword);
    btn_optionClick(OptionsGatePage());
    return Forms().ini_options;
}
} // namespace

// Qt Test runs the private slots as tests, calling init and cleanup around them. A slot ending in
// _data supplies the rows for the test of the same name, and init and cleanup then run once per
// row.
class OptionsEditorTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void passwordHash();
    void setPasswordRefuses_data();
    void setPasswordRefuses();
    void gates_data();
    void gates();
    void gateTextsFromLanguageSlots();
    void buttonsRunTheGates();
    void passwordNeverLogged();
    void opensWithFileContents();
    void updateWritesKnownKeysOnly();
    void updateMessageByPage();
    void productionModeClearsInitialSetting();
    void emptyPowerPulseIsRefused();
    void numberEditsTakeWhatTheirNumberHolds_data();
    void numberEditsTakeWhatTheirNumberHolds();
    void outOfRangeNumbersAreRefused_data();
    void outOfRangeNumbersAreRefused();
    void saveFailureIsShown();
    void waveformEditing();
    void waveformLimitsAndDuplicates();
    void modelEditing();
    void modelChecks_data();
    void modelChecks();
    void filePickers();

private:
    // Optional so that init can construct a session and cleanup can destroy it while the test
    // object itself lives on through the whole run.
    std::optional<GuiSession> session_;
};

// The password is read only when a gate asks for it.
void OptionsEditorTest::init() {
    // The session comes first because the home folder that receives the password belongs to it.
    session_.emplace(SessionOptions{.adapter = false}, WindowStart::Hidden);
    InstallPassword(session_->Home());
}

void OptionsEditorTest::cleanup() {
    // A failed check returns early from its test and can leave the editor open, so it is closed
    // here while the session still exists. The pointer is tested first because a test may end
    // without the form having been made.
    if (Forms().ini_options && Forms().ini_options->isVisible())
        Forms().ini_options->close();
    session_.reset();
}

// Checks the key derivation first and then the key file built on it: the right password matches, a
// change of case does not, and the file does not hold the password as plain text.
void OptionsEditorTest::passwordHash() {
    // Published PBKDF2-HMAC-SHA256 vectors.
    QCOMPARE(Pbkdf2Sha256("password", "salt", 1).toHex(),
             QByteArray("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"));
    // With one iteration there is nothing to chain. The 4096-iteration vector also covers the loop
    // that feeds each HMAC result into the next and combines them by XOR.
    QCOMPARE(Pbkdf2Sha256("password", "salt", 4096).toHex(),
             QByteArray("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"));
    QVERIFY(OptionsPasswordMatches(kPassword, session_->Home().Path()));
    QVERIFY(!OptionsPasswordMatches("fan-motor 7", session_->Home().Path()));
    QFile key(session_->Home().File("Zorvex.key"));
    QVERIFY(key.open(QIODevice::ReadOnly));
    QVERIFY(!key.readAll().contains(kPassword));
    // The demo home carries a password of its own, separate from the one installed by init.
    QVERIFY(OptionsPasswordMatches("kestrum-demo", DemoHomeSource()));
    // Without the key file even the right password must be refused: a missing key means no access,
    // not free access.
    QFile::remove(session_->Home().File("Zorvex.key"));
    QVERIFY(!OptionsPasswordMatches(kPassword, session_->Home().Path()));
}

// Three inputs that may not become a password: a blank line, a stream that ends before any line,
// and the text the prompt is already filled with.
void OptionsEditorTest::setPasswordRefuses_data() {
    QTest::addColumn<QString>("input");
    QTest::newRow("empty") << "\n";
    QTest::newRow("nothing") << "";
    QTest::newRow("the prompt's preset") << "Password\n";
}

// A refusal returns 1 with an error text and leaves the existing key alone, which is why the
// password installed by init must still match at the end.
void OptionsEditorTest::setPasswordRefuses() {
    QFETCH(QString, input);
    QTextStream in(&input);
    QString error;
    QCOMPARE(SetOptionsPassword(in, session_->Home().Path(), error), 1);
    QVERIFY(!error.isEmpty());
    QVERIFY(OptionsPasswordMatches(kPassword, session_->Home().Path()));
}

// Rows cover both gates. An empty message means that no box may follow the prompt.
void OptionsEditorTest::gates_data() {
    QTest::addColumn<bool>("production");
    QTest::addColumn<QString>("entry"); // "<cancel>" cancels the prompt
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message");
    QTest::newRow("otp: right") << false << kPassword << true << "";
    QTest::newRow("otp: wrong") << false << "guess" << false << "Password Incorrect!";
    QTest::newRow("otp: case matters") << false << "fan-motor 7" << false << "Password Incorrect!";
    // Cancelling this gate is silent, while the production gate below answers a cancel with the
    // same error box as a wrong password.
    QTest::newRow("otp: cancel") << false << "<cancel>" << false << "";
    QTest::newRow("otp: untouched preset") << false << "Password" << false << "Password Incorrect!";
    QTest::newRow("production: right") << true << kPassword << true << "";
    QTest::newRow("production: wrong") << true << "guess" << false << "Password Incorrect!";
    QTest::newRow("production: cancel") << true << "<cancel>" << false << "Password Incorrect!";
}

// Runs one gate with one scripted entry, then checks the prompt, whether the editor opened and
// which box followed. When the editor did open, its Close button must undo what opening did to the
// main window.
void OptionsEditorTest::gates() {
    QFETCH(bool, production);
    QFETCH(QString, entry);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    // Gives the error box a known title, which is compared further down.
    MessageTexts().stop = "Stop";
    if (entry == "<cancel>")
        session_->Dialogs().AnswerCancel();
    else
        session_->Dialogs().AnswerText(entry);
    // A refusal raises a second dialog, so it needs a second answer. It is queued only for rows
    // that expect a message.
    if (!message.isEmpty())
        session_->Dialogs().AnswerButton(DialogButton::Ok);
    if (production)
        bitbtn_mp_optionClick(OptionsGatePage());
    else
        btn_optionClick(OptionsGatePage());

    // value(0) yields a default-constructed call if no dialog came up, so the comparisons below
    // fail cleanly instead of indexing an empty list.
    const ScriptedDialogs::Call query = session_->Dialogs().calls.value(0);
    QCOMPARE(query.title, QString("Sercurity Check"));
    QCOMPARE(query.text, QString("Please Enter Password To Access This Page."));
    QVERIFY(query.password);
    QCOMPARE(Forms().ini_options->isVisible(), opens);
    // The main window stops repainting while the editor is open, so the flag is the opposite of
    // the editor's visibility. Closing the editor must turn it back on, or the main window would
    // stay frozen on screen.
    QCOMPARE(Forms().iStart->updatesEnabled(), !opens);
    if (message.isEmpty()) {
        QCOMPARE(session_->Dialogs().calls.size(), 1);
    } else {
        QCOMPARE(session_->Dialogs().MessageTexts(), QStringList{message});
        QCOMPARE(session_->Dialogs().calls[1].title, QString("Stop"));
    }
    if (opens) {
        Forms().ini_options->btn_ini_close->click();
        QVERIFY(!Forms().ini_options->isVisible());
        QVERIFY(Forms().iStart->updatesEnabled());
    }
}

// The keyed language texts replace the prompt and error texts of the first gate only. The
// production gate keeps its built-in wording even while the keys are set.
void OptionsEditorTest::gateTextsFromLanguageSlots() {
    MessageTexts().keyed["btn_password_title_msg"] = "Sicherheit";
    MessageTexts().keyed["btn_password_text_msg"] = "Passwort eingeben";
    MessageTexts().keyed["btn_password_error_msg"] = "Falsch!";
    session_->Dialogs().AnswerText("guess").AnswerButton(DialogButton::Ok);
    btn_optionClick(OptionsGatePage());
    QCOMPARE(session_->Dialogs().calls[0].title, QString("Sicherheit"));
    // The gate appends the full stop itself: the slot holds "Passwort eingeben" and the prompt
    // shows "Passwort eingeben.".
    QCOMPARE(session_->Dialogs().calls[0].text, QString("Passwort eingeben."));
    QCOMPARE(session_->Dialogs().calls[1].text, QString("Falsch!"));

    // Dropping the recorded calls makes index 0 the prompt and index 1 the error box of the second
    // gate.
    session_->Dialogs().calls.clear();
    session_->Dialogs().AnswerText("guess").AnswerButton(DialogButton::Ok);
    bitbtn_mp_optionClick(OptionsGatePage());
    QCOMPARE(session_->Dialogs().calls[0].title, QString("Sercurity Check"));
    QCOMPARE(session_->Dialogs().calls[1].text, QString("Password Incorrect!"));
}

// Clicks the real buttons of the main window, found by object name, to prove that they are
// connected to the gate handlers the other tests call directly.
void OptionsEditorTest::buttonsRunTheGates() {
    for (const char* name : {"btn_option", "bitbtn_mp_option"}) {
        auto* button = Forms().iStart->findChild<QAbstractButton*>(name);
        if (!button)
            QSKIP("the main window has no options buttons yet");
        session_->Dialogs().AnswerText(kPassword);
        button->click();
        QVERIFY(Forms().ini_options->isVisible());
        // The editor must be hidden again before the next round, or its visibility would prove
        // nothing about the second button.
        Forms().ini_options->close();
    }
    // Two clicks with the right password give exactly two prompts and no message boxes.
    QCOMPARE(session_->Dialogs().calls.size(), 2);
}

// Sends a wrong and a right password through the gates with logging on, then searches both log
// outputs and the dialog texts for them.
void OptionsEditorTest::passwordNeverLogged() {
    // The listener has to be bound before any gate runs, since it can only collect what is sent
    // while it listens.
    LogListener morvane;
    QVERIFY(morvane.Bound());
    Base().DebugLogEnabled = 1;
    Base().DebugLogFileName = session_->Home().File("DebugLog.Log");
    session_->Dialogs().AnswerText("WrongSecret 42").AnswerButton(DialogButton::Ok);
    btn_optionClick(OptionsGatePage());
    Tini_options* editor = OpenEditor(session_->Dialogs());
    QVERIFY(editor->isVisible());
    // Update takes its settings from the check boxes, so this one is ticked to agree with the
    // logging flag set above.
    editor->chkbox_enable_debug_log->setChecked(true);
    SetModel(editor, {"d.xml", "", "r.xml", "", "M", "1", "1", "1"});
    editor->btn_add_model->click(); // logs the new item
    session_->Dialogs().AnswerButton(DialogButton::Ok);
    editor->btn_ini_update->click();
    editor->close();
    session_->Dialogs().AnswerText(kPassword);
    bitbtn_mp_optionClick(OptionsGatePage());

    QFile file(Base().DebugLogFileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray debug = file.readAll();
    // The added model must show up in the file and, below, in the listener's output. This proves
    // that both were recording; without it an empty log would pass the search for secrets.
    QVERIFY(debug.contains("d.xml,,r.xml,,M,1,1,1"));
    const QString sink = morvane.Take().join('\n');
    QVERIFY(sink.contains("d.xml,,r.xml,,M,1,1,1"));
    for (const char* secret : {kPassword, "WrongSecret 42"}) {
        QVERIFY(!debug.contains(secret));
        QVERIFY(!sink.contains(secret));
    }
    // The entered password must not be echoed in the title or text of any dialog either.
    for (const ScriptedDialogs::Call& call : session_->Dialogs().calls)
        QVERIFY(!call.text.contains(kPassword) && !call.title.contains(kPassword));
}

// Writes a prepared INI file, opens the editor and compares the widgets with the file's values.
void OptionsEditorTest::opensWithFileContents() {
    QStringList ini = DefaultIniLines();
    // The default line must exist exactly as written: indexOf returns -1 for an unknown line, and
    // that is not a valid index.
    ini[ini.indexOf("12V_FREQ=1")] = "12V_FREQ=7";
    ini[ini.indexOf("START_PAGE=")] = "START_PAGE=lang.xml";
    ini[ini.indexOf("DEF_FILE00=")] = "DEF_FILE00=a.xml";
    // Each entry replaces the empty default line with the same key. "DEF_CS00=0x0001" is cut at
    // the first equals sign to "DEF_CS00=", and that line is looked up and overwritten.
    for (const char* key : {"DEF_CS00=0x0001", "XML_FILE00=r.xml", "XML_CS00=0x0002", "PART_NUM00=1234",
                            "CHIP_VER00=1A", "IC_CODE00=5", "ALIAS00=M1"})
        ini[ini.indexOf(QString(key).section('=', 0, 0) + "=")] = key;
    for (const char* key : {"DEF_FILE01=b.xml", "DEF_CS01=0x0003", "XML_FILE01=s.xml", "XML_CS01=0x0004",
                            "PART_NUM01=1", "CHIP_VER01=2", "IC_CODE01=3"})
        ini[ini.indexOf(QString(key).section('=', 0, 0) + "=")] = key; // ALIAS01 empty ends the list
    // Must be saved before the editor opens, because opening is what loads the file into the
    // fields.
    SaveIniText(Config().IniFilePath, ini);

    Tini_options* e = OpenEditor(session_->Dialogs());
    QVERIFY(e->chkbox_close_read_protect->isChecked());
    QVERIFY(e->chkbox_lcm->isChecked());
    QVERIFY(!e->chkbox_eqc_mode->isChecked());
    QVERIFY(!e->chkbox_selftest->isVisible());
    QCOMPARE(e->edit_12v_freq->text(), QString("7"));
    QCOMPARE(e->edit_start_page->text(), QString("lang.xml"));
    // The list is shown sorted, not in file order: the two Asy presets come last in the file's
    // seven but first here.
    QCOMPARE(Items(e->listbox_waveform).mid(0, 3),
             (QStringList{"Asy_0,0,ASY001,50,100,253,236,225,212,197,180,162,142,120,98,74,50,20,0",
                          "Asy_0,0,ASY002,253,253,253,253,253,253,253,253,253,253,253,253,253,253,253,253",
                          "Sin_1,0,SIN001,25,50,74,97,120,141,161,180,196,211,224,235,243,249,252,253"}));
    // Slot 01 has its other fields filled but no alias, so just the model of slot 00 is listed.
    QCOMPARE(Items(e->listbox_model), QStringList{"a.xml,0x0001,r.xml,0x0002,M1,1234,1A,5"});
}

// Update changes the values of lines already in the file and leaves the rest of it as it was. The
// expected text is built from the starting file and compared in full, so a lost, added or moved
// line fails the test.
void OptionsEditorTest::updateWritesKnownKeysOnly() {
    QStringList before = DefaultIniLines();
    // TESTER is a key the editor does not handle. It has to survive the update in its place.
    before.insert(before.indexOf("[MISC]") + 1, "TESTER=1");
    // These two values differ from the defaults, so an update that wrote defaults over them would
    // be noticed.
    before[before.indexOf("USE_LAST_FOLDER=0")] = "USE_LAST_FOLDER=1";
    before[before.indexOf("DISABLE_I2C_TIMEOUT=0")] = "DISABLE_I2C_TIMEOUT=5";
    // With this line gone from the file, the value typed for it below must not bring it back: an
    // update does not add missing keys.
    before.removeAll("START_PAGE_CS=");
    SaveIniText(Config().IniFilePath, before);

    Tini_options* e = OpenEditor(session_->Dialogs());
    e->chkbox_flash_tool->setChecked(true);
    e->chkbox_ap_buffer_check->setChecked(true);
    e->edit_12v_freq->setText("3");
    // The surrounding blanks are there to be trimmed; the file gets "START_PAGE=lang.xml".
    e->edit_start_page->setText("  lang.xml ");
    e->edit_start_page_cs->setText("0x1234");
    // The chip versions are given in lower case as "1a3" and are expected in the file as "1A3".
    SetModel(e, {"d.xml", "0x0AB1", "r.xml", "0x0C02", "M1", "12AB", "1a3", "7"});
    e->btn_add_model->click();
    session_->Dialogs().AnswerButton(DialogButton::Ok);
    e->btn_ini_update->click();

    QStringList expected = before;
    expected[expected.indexOf("TAB_FLASH_BIN_ENABLE=0")] = "TAB_FLASH_BIN_ENABLE=1";
    expected[expected.indexOf("AP_BUFFER_CHECK=0")] = "AP_BUFFER_CHECK=1";
    expected[expected.indexOf("12V_FREQ=1")] = "12V_FREQ=3";
    expected[expected.indexOf("START_PAGE=")] = "START_PAGE=lang.xml";
    for (const char* key : {"DEF_FILE00=d.xml", "DEF_CS00=0x0AB1", "XML_FILE00=r.xml", "XML_CS00=0x0C02",
                            "PART_NUM00=12AB", "CHIP_VER00=1A3", "IC_CODE00=7", "ALIAS00=M1"})
        expected[expected.indexOf(QString(key).section('=', 0, 0) + "=")] = key;
    // The list is sorted: the two Asy presets come first.
    const int wave = expected.indexOf("[WAVEFORM]") + 1;
    const QStringList presets = DefaultIniLines().mid(DefaultIniLines().indexOf("[WAVEFORM]") + 1, 7);
    // Maps the sorted position to the position in the default file. For n = 0 the value of preset
    // 5 goes into WAVE00, for n = 2 that of preset 0 goes into WAVE02. The slot names stay in
    // order and only the values move.
    const int order[7] = {5, 6, 0, 1, 2, 3, 4};
    for (int n = 0; n < 7; ++n)
        expected[wave + n] = QString::asprintf("WAVE%02d=", n) + presets[order[n]].section('=', 1);
    QCOMPARE(LoadIniText(Config().IniFilePath), expected);
    QCOMPARE(session_->Dialogs().MessageTexts(),
             QStringList{"Update OK, Remeber To Re-Press [Read IC Info]!"});
    // Update also applies the new settings at once: the configuration in memory changes and the
    // main window's tabs follow without a restart.
    QCOMPARE(Config().ApBufferCheck, uint8_t(1));
    QVERIFY(Forms().iStart->SheetControl->isTabVisible(TiStart::kSheetFlash));
    QVERIFY(!Forms().iStart->SheetControl->isTabVisible(TiStart::kSheetRegister));
}

// The success text depends on the page selected in the main window. On the product page the user
// is told to restart, whereas the preceding test gets the hint to read the IC info again.
void OptionsEditorTest::updateMessageByPage() {
    Forms().iStart->SheetControl->setTabVisible(TiStart::kSheetProduct, true);
    Forms().iStart->SheetControl->setCurrentIndex(TiStart::kSheetProduct);
    Tini_options* e = OpenEditor(session_->Dialogs());
    session_->Dialogs().AnswerButton(DialogButton::Ok);
    e->btn_ini_update->click();
    QCOMPARE(session_->Dialogs().MessageTexts(), QStringList{"Update OK, Remeber To Re-Start AP!"});
    QCOMPARE(session_->Dialogs().calls.last().icon, DialogIcon::None);
}

// Production mode overrides the initial setting option. The file has both on, the editor opens
// with the second one unticked, and Update then writes it back as 0.
void OptionsEditorTest::productionModeClearsInitialSetting() {
    QStringList ini = DefaultIniLines();
    ini[ini.indexOf("TAB_INITIAL_PARAMETER_SETTING_ENABLE=0")] = "TAB_INITIAL_PARAMETER_SETTING_ENABLE=1";
    ini[ini.indexOf("PRODUCTION_MODE=0")] = "PRODUCTION_MODE=1";
    SaveIniText(Config().IniFilePath, ini);
    Tini_options* e = OpenEditor(session_->Dialogs());
    QVERIFY(e->chkbox_production_mode->isChecked());
    QVERIFY(!e->chkbox_initial_sw_setting->isChecked());
    session_->Dialogs().AnswerButton(DialogButton::Ok);
    e->btn_ini_update->click();
    QVERIFY(LoadIniText(Config().IniFilePath).contains("TAB_INITIAL_PARAMETER_SETTING_ENABLE=0"));
}

// An empty or non-numeric pulse count makes Update refuse as a whole. The box ticked alongside it
// is a second change, and the file must still equal the defaults afterwards.
void OptionsEditorTest::emptyPowerPulseIsRefused() {
    Tini_options* e = OpenEditor(session_->Dialogs());
    for (const QString& text : {QString(), QString("abc")}) {
        e->edit_12v_freq->setText(text);
        e->chkbox_pwm_support->setChecked(true);
        session_->Dialogs().AnswerButton(DialogButton::Ok);
        e->btn_ini_update->click();
        // The refusal names the field by the caption beside it.
        QCOMPARE(session_->Dialogs().MessageTexts().last(),
                 QString("Power Control Pulse: Data Format Error!"));
        QCOMPARE(session_->Dialogs().calls.last().icon, DialogIcon::Warning);
        QCOMPARE(LoadIniText(Config().IniFilePath), DefaultIniLines());
    }
    // The keystroke filter lets digits and backspace through only.
    e->edit_12v_freq->clear();
    // keyClicks sends real key events, so the filter applies here, unlike with setText above.
    // "1a2-" leaves "12", and "1gAf" in the hexadecimal edit leaves "1Af" with its case kept.
    e->edit_12v_freq->setFocus();
    QTest::keyClicks(e->edit_12v_freq, "1a2-");
    QCOMPARE(e->edit_12v_freq->text(), QString("12"));
    QTest::keyClicks(e->edit_chip_ver, "1gAf");
    QCOMPARE(e->edit_chip_ver->text(), QString("1Af"));
}

// Typed or pasted, each number edit keeps only the characters its number is written with: digits for
// the pulse count, hexadecimal digits for the part number and the IC code and chip versions; every digit
// typed stays, a value out of range being refused where it is taken.
void OptionsEditorTest::numberEditsTakeWhatTheirNumberHolds_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("kept");
    // 70000 exceeds 65535 but stays in the edit, since the range is checked at Update and not
    // while typing.
    QTest::newRow("pulse: above 16 bits kept") << "edit_12v_freq"
                                               << "70000" << false << "70000";
    // Pasted text is taken whole or not at all: "12V" leaves the edit empty rather than "12".
    // Typed text loses only the wrong characters, as in the row that turns "12g3F4" into "123F4".
    QTest::newRow("pulse: letters pasted") << "edit_12v_freq"
                                           << "12V" << true << "";
    QTest::newRow("pulse: digits pasted") << "edit_12v_freq"
                                          << "65535" << true << "65535";
    QTest::newRow("part number: hexadecimal") << "edit_partnum"
                                              << "12g3F4" << false << "123F4";
    QTest::newRow("part number: a prefix pasted") << "edit_partnum"
                                                  << "0x12" << true << "";
    QTest::newRow("IC code: above 8 bits kept") << "edit_ic_code"
                                                << "1FF" << false << "1FF";
    QTest::newRow("chip versions: letters pasted") << "edit_chip_ver"
                                                   << "1G" << true << "";
    // Six versions may stand in the edit although Add accepts no more than five.
    QTest::newRow("chip versions: six digits pasted") << "edit_chip_ver"
                                                      << "12345A" << true << "12345A";
}

void OptionsEditorTest::numberEditsTakeWhatTheirNumberHolds() {
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, kept);
    Tini_options* e = OpenEditor(session_->Dialogs());
    QLineEdit* field = e->findChild<QLineEdit*>(edit);
    QVERIFY(field);
    // The number of dialogs so far, the password prompt included. It must not grow, because
    // dropping characters happens without a message.
    const size_t asked = session_->Dialogs().calls.size();
    field->clear();
    field->setFocus();
    if (pasted) {
        // paste() reads the application clipboard, so the text has to be placed there first.
        QGuiApplication::clipboard()->setText(typed);
        field->paste();
    } else {
        QTest::keyClicks(field, typed);
    }
    QCOMPARE(field->text(), kept);
    QCOMPARE(session_->Dialogs().calls.size(), asked);
}

// A number out of its range, typed in full, is refused where it is taken with a box naming the field:
// the pulse at Update (the INI file is left as it was), the part number and IC code at Add (no model is
// added).
void OptionsEditorTest::outOfRangeNumbersAreRefused_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("range");
    QTest::newRow("pulse at Update") << "edit_12v_freq"
                                     << "70000"
                                     << "btn_ini_update"
                                     << "0~65535";
    QTest::newRow("part number at Add") << "edit_partnum"
                                        << "123F4"
                                        << "btn_add_model"
                                        << "0~FFFF";
    // Seventeen hexadecimal digits need more than 64 bits, so converting them to a 64-bit number
    // fails. The user must still be told that the value is out of range, not that its format is
    // wrong.
    QTest::newRow("part number beyond 64 bits at Add") << "edit_partnum"
                                                       << "123456789ABCDEF01"
                                                       << "btn_add_model"
                                                       << "0~FFFF";
    // Hexadecimal 1FF is 511, above the 8-bit limit of 255.
    QTest::newRow("IC code at Add") << "edit_ic_code"
                                    << "1FF"
                                    << "btn_add_model"
                                    << "0~FF";
}

void OptionsEditorTest::outOfRangeNumbersAreRefused() {
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, range);
    Tini_options* e = OpenEditor(session_->Dialogs());
    // Starts from a model that Add would accept, so the one field changed below is the sole cause
    // of the refusal.
    SetModel(e, {"d.xml", "", "r.xml", "", "M", "1", "1", "1"});
    QLineEdit* field = e->findChild<QLineEdit*>(edit);
    field->clear();
    field->setFocus();
    QTest::keyClicks(field, typed);
    // Confirms that the edit took every digit, so that the check at the button sees the full
    // number.
    QCOMPARE(field->text(), typed);
    const size_t asked = session_->Dialogs().calls.size();
    session_->Dialogs().AnswerButton(DialogButton::Ok);
    e->findChild<QAbstractButton*>(button)->click();
    QCOMPARE(session_->Dialogs().calls.size(), asked + 1);
    // The three-argument form of arg replaces the markers in one pass, so a percent sign in a
    // caption could not be taken for a marker. For the pulse the text ends in "70000 Is Out Of
    // Range!(0~65535)".
    QCOMPARE(session_->Dialogs().calls.last().text,
             QString("%1: %2 Is Out Of Range!(%3)").arg(FieldCaption(field), typed, range));
    // The comparison above uses FieldCaption on both occasions it matters, so it would pass even
    // if the object name came back. This check makes sure that a real caption was found.
    QVERIFY(!FieldCaption(field).startsWith("edit_"));
    QCOMPARE(session_->Dialogs().calls.last().icon, DialogIcon::Error);
    QCOMPARE(e->listbox_model->count(), 0);
    QCOMPARE(LoadIniText(Config().IniFilePath), DefaultIniLines());
    // The refused text stays in the edit so that the user can correct it.
    QCOMPARE(field->text(), typed);
}

void OptionsEditorTest::saveFailureIsShown() {
    Tini_options* e = OpenEditor(session_->Dialogs());
    // Redirected after the editor has loaded, into a folder that does not exist, so that loading
    // works and only the save fails.
    Config().IniFilePath = session_->Home().Path() + "missing/Zorvex.ini";
    session_->Dialogs().AnswerButton(DialogButton::Ok);
    e->btn_ini_update->click();
    QCOMPARE(session_->Dialogs().calls.last().icon, DialogIcon::Error);
    QVERIFY(session_->Dialogs().calls.last().text.contains("missing/Zorvex.ini"));
    // The options must be usable again after the failure, or the user could not retry.
    QVERIFY(e->gb_options->isEnabled());
}

// Follows one waveform from the list into the grid row, through the method box, the copy and paste
// menu, adding and removing, to the clearing of the row on close. Several handlers are called
// directly, as selecting a row or cell in code does not count as a click.
void OptionsEditorTest::waveformEditing() {
    Tini_options* e = OpenEditor(session_->Dialogs());
    // Row 2 of the sorted list is the first Sin_1 preset, after the two Asy ones.
    e->listbox_waveform->setCurrentRow(2);
    e->listbox_waveformClick();
    QCOMPARE(e->grid_waveform_list->item(1, 0)->text(), QString("Sin_1"));
    QCOMPARE(e->grid_waveform_list->item(1, 2)->text(), QString("SIN001"));
    // Just the first three commas separate cells. The remaining ones belong to the data, which
    // stays together in the last column.
    QCOMPARE(e->grid_waveform_list->item(1, 3)->text(),
             QString("25,50,74,97,120,141,161,180,196,211,224,235,243,249,252,253"));

    // A click in the method column brings up a combo box over the choice; picking an entry writes
    // it into the cell and hides the box again.
    e->grid_waveform_listMouseUp(1, 0);
    QVERIFY(e->cb_options_method->isVisible());
    e->cb_options_method->setCurrentIndex(0);
    e->cb_options_methodChange();
    QCOMPARE(e->grid_waveform_list->item(1, 0)->text(), QString("Asy_0"));
    QVERIFY(!e->cb_options_method->isVisible());

    // The menu is set up for the current cell when it pops up: copying is off in column 1 and on
    // in column 2.
    e->grid_waveform_list->setCurrentCell(1, 1);
    e->popup_waveformPopup();
    QVERIFY(!e->waveform_copy->isEnabled());
    e->grid_waveform_list->setCurrentCell(1, 2);
    e->popup_waveformPopup();
    QVERIFY(e->waveform_copy->isEnabled() && e->waveform_paste->isEnabled());
    e->waveform_copyClick();
    // Overwritten between copy and paste, so that the old text can only come back through the
    // paste.
    e->grid_waveform_list->item(1, 2)->setText("X");
    e->waveform_pasteClick();
    QCOMPARE(e->grid_waveform_list->item(1, 2)->text(), QString("SIN001"));

    SetRow(e, {"Asy_0", "1", "NEW1", "1,2,3"});
    e->btn_add_waveformlist->click();
    QVERIFY(Items(e->listbox_waveform).contains("Asy_0,1,NEW1,1,2,3"));
    // "Asy_0,1" sorts after the two "Asy_0,0" presets and before the Sin ones, which gives index
    // 2.
    QCOMPARE(Items(e->listbox_waveform).indexOf("Asy_0,1,NEW1,1,2,3"), 2); // kept sorted
    // After an add the last row is selected, which is not the row of the new item.
    QCOMPARE(e->listbox_waveform->currentRow(), e->listbox_waveform->count() - 1);

    // A row that Add must refuse, with the column that the cursor has to jump to.
    struct Bad {
        QStringList cells;
        int column;
    };
    // One fault per case: a letter in the data, an empty second cell, an empty method, and an
    // underscore in the name.
    for (const Bad& bad : {Bad{{"Asy_0", "0", "A1", "10,20,x"}, 3}, Bad{{"Asy_0", "", "A1", "1"}, 1},
                           Bad{{"", "0", "A1", "1"}, 0}, Bad{{"Asy_0", "0", "A_1", "1"}, 2}}) {
        SetRow(e, bad.cells);
        session_->Dialogs().AnswerButton(DialogButton::Ok);
        e->btn_add_waveformlist->click();
        QCOMPARE(session_->Dialogs().MessageTexts().last(), QString("Data Format Error!"));
        QCOMPARE(e->grid_waveform_list->currentColumn(), bad.column);
        QCOMPARE(e->grid_waveform_list->currentRow(), 1);
    }

    e->listbox_waveform->setCurrentRow(0);
    e->btn_remove_waveformlist->click();
    // Seven presets plus the one added and less the one removed. The four refused rows have added
    // nothing.
    QCOMPARE(e->listbox_waveform->count(), 7);
    e->close();
    for (int c = 0; c < 4; ++c)
        QVERIFY(e->grid_waveform_list->item(1, c)->text().isEmpty());
}

void OptionsEditorTest::waveformLimitsAndDuplicates() {
    Tini_options* e = OpenEditor(session_->Dialogs());
    // The same text as a preset. Add reports the duplicate and selects the existing item in row 2
    // instead of adding a second one.
    SetRow(e, {"Sin_1", "0", "SIN001", "25,50,74,97,120,141,161,180,196,211,224,235,243,249,252,253"});
    session_->Dialogs().AnswerButton(DialogButton::Ok);
    e->btn_add_waveformlist->click();
    QCOMPARE(session_->Dialogs().MessageTexts().last(), QString("Data Duplicated!"));
    QCOMPARE(e->listbox_waveform->count(), 7);
    QCOMPARE(e->listbox_waveform->currentRow(), 2);

    // Starts at the seven presets and adds W0 to W92. The loop ends only because each add
    // succeeds, so the rows have to be valid and differ from one another.
    for (int n = 0; e->listbox_waveform->count() < 100; ++n) {
        SetRow(e, {"Asy_0", "0", QString("W%1").arg(n), "1"});
        e->btn_add_waveformlist->click();
    }
    SetRow(e, {"Asy_0", "0", "Extra", "1"});
    session_->Dialogs().AnswerButton(DialogButton::Ok);
    e->btn_add_waveformlist->click();
    QCOMPARE(session_->Dialogs().MessageTexts().last(),
             QString("Only Accept 100 Items, Please Remove Item For Add New Waveform!"));
    session_->Dialogs().AnswerButton(DialogButton::Ok);
    e->btn_ini_update->click();
    const QStringList ini = LoadIniText(Config().IniFilePath);
    QVERIFY(!ini.contains("WAVE99="));
    // With 100 waveforms in the list no slot from WAVE00 to WAVE99 may be left without a value.
    QVERIFY(ini.filter(QRegularExpression("^WAVE\\d\\d=$")).isEmpty());
}

// Models keep the order the user gives them, unlike the sorted waveforms, and that order decides
// their slot numbers in the file.
void OptionsEditorTest::modelEditing() {
    Tini_options* e = OpenEditor(session_->Dialogs());
    for (int i = 0; i < 5; ++i) {
        SetModel(e, {QString("d%1.xml").arg(i), "0x0001", "r.xml", "0x0002", QString("M%1").arg(i), "12", "1",
                     "5"});
        e->btn_add_model->click();
    }
    // Removing row 2 leaves M0, M1, M3, M4. Moving row 1 up then gives M1, M0, M3, M4, and the
    // selection travels with the moved item to row 0.
    e->listbox_model->setCurrentRow(2);
    e->btn_remove_model->click();
    e->listbox_model->setCurrentRow(1);
    e->bitbtn_upClick();
    QCOMPARE(e->listbox_model->currentRow(), 0);
    e->listbox_model->setCurrentRow(0);
    e->bitbtn_upClick(); // first item: nothing
    e->listbox_model->setCurrentRow(3);
    e->bitbtn_downClick(); // last item: nothing
    e->listbox_model->setCurrentRow(1);
    // Clicking an item copies it back into the edits. Row 1 now holds M0, which also shows that
    // the moves at both ends of the list changed nothing.
    e->listbox_modelClick();
    QCOMPARE(e->edit_alias->text(), QString("M0"));
    QCOMPARE(e->edit_def_xml->text(), QString("d0.xml"));
    session_->Dialogs().AnswerButton(DialogButton::Ok);
    e->btn_ini_update->click();
    const QStringList ini = LoadIniText(Config().IniFilePath);
    QVERIFY(ini.contains("ALIAS00=M1"));
    QVERIFY(ini.contains("ALIAS01=M0"));
    QVERIFY(ini.contains("ALIAS02=M3"));
    QVERIFY(ini.contains("ALIAS03=M4"));
    // Slots behind the last model are written empty, up to slot 19, the last of the 20.
    QVERIFY(ini.contains("ALIAS04="));
    QVERIFY(ini.contains("DEF_FILE19="));

    // Equal in all eight fields to the model now in row 0, which is therefore selected after the
    // refusal.
    SetModel(e, {"d1.xml", "0x0001", "r.xml", "0x0002", "M1", "12", "1", "5"});
    session_->Dialogs().AnswerButton(DialogButton::Ok);
    e->btn_add_model->click();
    QCOMPARE(session_->Dialogs().MessageTexts().last(), QString("Data Duplicated!"));
    QCOMPARE(e->listbox_model->currentRow(), 0);
    // Numbering from 10 keeps the file names apart from d0 to d4, so no add is taken for a
    // duplicate. Sixteen adds bring the list from 4 to 20.
    for (int i = 10; e->listbox_model->count() < 20; ++i) {
        SetModel(e, {QString("d%1.xml").arg(i), "", "r.xml", "", "M", "1", "1", "1"});
        e->btn_add_model->click();
    }
    SetModel(e, {"x.xml", "", "r.xml", "", "M", "1", "1", "1"});
    session_->Dialogs().AnswerButton(DialogButton::Ok);
    e->btn_add_model->click();
    QCOMPARE(session_->Dialogs().MessageTexts().last(),
             QString("Only Accept 20 Items, Please Remove Item For Add New Model!"));
}

// An empty message means that no box may appear, and an empty focus that the focus is not checked.
void OptionsEditorTest::modelChecks_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("five versions pass") << QStringList{"d.xml", "", "r.xml", "", "M", "1", "12345", "1"} << ""
                                        << "";
    // Each character counts as one version, so "12345" above is the longest entry accepted and
    // "123456" is one too many.
    QTest::newRow("six versions") << QStringList{"d.xml", "", "r.xml", "", "M", "1", "123456", "1"}
                                  << "Chip Version Only Accept Less Or Equal 5 Items!"
                                  << "";
    QTest::newRow("alias with underscore")
        << QStringList{"d.xml", "", "r.xml", "", "A_1", "1", "1", "1"} << "Data Format Error!"
        << "edit_alias";
    QTest::newRow("DEF name with a blank")
        << QStringList{"d e.xml", "", "r.xml", "", "M", "1", "1", "1"} << "Data Format Error!"
        << "edit_def_xml";
    // Typing could not produce this "G", but text set in code can, so Add has to check the format
    // itself.
    QTest::newRow("IC code not hex") << QStringList{"d.xml", "", "r.xml", "", "M", "1", "1", "G"}
                                     << "Data Format Error!"
                                     << "edit_ic_code";
    // A model without an IC code, or without an alias as in the next row, is not added, and no
    // message says so.
    QTest::newRow("no IC code: silent") << QStringList{"d.xml", "", "r.xml", "", "M", "1", "1", ""} << ""
                                        << "";
    QTest::newRow("no alias: silent") << QStringList{"d.xml", "", "r.xml", "", "", "1", "1", "1"} << ""
                                      << "";
}

void OptionsEditorTest::modelChecks() {
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Tini_options* e = OpenEditor(session_->Dialogs());
    // focusWidget reports a widget only while its window is active, so the editor is activated
    // before the focus is compared.
    QApplication::setActiveWindow(e);
    SetModel(e, fields);
    if (!message.isEmpty())
        session_->Dialogs().AnswerButton(DialogButton::Ok);
    e->btn_add_model->click();
    const bool added = e->listbox_model->count() == 1;
    // Fields 4 and 7 are the alias and the IC code. A model counts as added only when no message
    // is expected and both are filled.
    QCOMPARE(added, message.isEmpty() && !fields[4].isEmpty() && !fields[7].isEmpty());
    if (!message.isEmpty())
        QCOMPARE(session_->Dialogs().MessageTexts(), QStringList{message});
    // Polls for a while, because the focus may reach the edit only after pending events have been
    // handled.
    if (!focus.isEmpty())
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                     focus);
}

// Covers the pickers for the DEF, XML and start page files: what they ask for, what they put into
// the fields, and which choices they turn down.
void OptionsEditorTest::filePickers() {
    Tini_options* e = OpenEditor(session_->Dialogs());
    QDir().mkpath(session_->Home().Path() + "XML/sub");
    QFile def(session_->Home().Path() + "XML/demo.xml");
    QVERIFY(def.open(QIODevice::WriteOnly));
    // Two bytes of 255 add up to 510, which is 0x01FE, the value expected in the field next to the
    // file name.
    def.write(QByteArray(2, '\xFF'));
    def.close();

    session_->Dialogs().AnswerPath(session_->Home().Path() + "XML/demo.xml");
    e->btn_def_sel->click();
    // Copied, because later dialogs are appended to the same list and would change what last()
    // refers to.
    const ScriptedDialogs::Call picker = session_->Dialogs().calls.last();
    QCOMPARE(picker.title, QString("Load Define File"));
    QCOMPARE(picker.file.filter, QString("XML File(*.xml)|*.xml"));
    QCOMPARE(picker.file.folder, session_->Home().Path() + "XML/");
    QCOMPARE(picker.file.fileName, session_->Home().Path() + "XML/*.xml");
    // The field takes the bare file name without its folder, which is why a file must lie directly
    // in the XML folder.
    QCOMPARE(e->edit_def_xml->text(), QString("demo.xml"));
    QCOMPARE(e->edit_def_cs->text(), QString("0x01FE"));
    QCOMPARE(e->windowTitle(), QDir::currentPath());

    // The DEF picker has changed the title to the current directory. It is set back here to show
    // that the XML picker leaves it alone.
    e->setWindowTitle("Initialize Kestrum Parameters");
    session_->Dialogs().AnswerPath(session_->Home().Path() + "XML/demo.xml");
    e->btn_xml_sel->click();
    QCOMPARE(e->edit_xml_cs->text(), QString("0x01FE"));
    QCOMPARE(e->windowTitle(), QString("Initialize Kestrum Parameters"));

    // A file in a subfolder, one outside the XML folder, and an empty path. The three are refused
    // alike, and the start page field stays empty.
    for (const QString& path :
         {session_->Home().Path() + "XML/sub/demo.xml", session_->Home().Path() + "demo.xml", QString()}) {
        session_->Dialogs().AnswerPath(path).AnswerButton(DialogButton::Ok);
        e->btn_start_page_sel->click();
        QCOMPARE(session_->Dialogs().MessageTexts().last(), QString("No Available File Name!"));
    }
    QVERIFY(e->edit_start_page->text().isEmpty());

    // A file that is there but cannot be read is named with the reason; the fields keep what they held.
    const QString locked = session_->Home().Path() + "XML/locked.xml";
    QFile::copy(session_->Home().Path() + "XML/demo.xml", locked);
    {
        // The block limits how long the file is held unreadable. Holds() confirms that the
        // condition is in effect before the picker is tried.
        const UnreadableFile unreadable(locked);
        QVERIFY(unreadable.Holds());
        session_->Dialogs().AnswerPath(locked).AnswerButton(DialogButton::Ok);
        e->btn_def_sel->click();
    }
    QCOMPARE(session_->Dialogs().MessageTexts().last(),
             QString("File \"%1\" cannot be opened: Permission denied.").arg(locked));
    QCOMPARE(e->edit_def_xml->text(), QString("demo.xml"));
    QCOMPARE(e->edit_def_cs->text(), QString("0x01FE"));
}

// Supplies main with the application object that the widgets need. The moc output is included
// below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(OptionsEditorTest)
#include "tst_options_editor.moc"
