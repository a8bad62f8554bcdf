/*
 * Drives the main window against an emulated adapter and checks the status dot, the controls, the
 * dialogs, the log lines and the exact command blocks sent. A test prepares the emulator and
 * dialog answers, calls Start, takes a mark, performs an action and then compares the blocks
 * recorded since that mark. Adapter and tester board can be absent independently, so the tests
 * cover both. Checks that depend on events or repaints poll with the QTRY macros, while results
 * expected straight after a handler are compared at once.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/device_operation.h"
#include "base/message_pump.h"
#include "config/config_state.h"
#include "device/adapter_controls_form.h"
#include "device/device_events.h"
#include "device/device_state.h"
#include "emulator/quadrel_emulator.h"
#include "fake_adapter.h"
#include "log_listener.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <optional>

// The main window's adapter controls and hot plug, with the adapter as the first drive candidate.
class AdapterControlsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void connectedAtStartUp();
    void withoutAdapterAtStartUp();
    void tooOldAtStartUp_data();
    void tooOldAtStartUp();
    void quadrelInfoHandsTheFocusToTheFlashGroup();
    void unplugAndPlug();
    void removalOfAnotherDeviceKeepsAdapter();
    void arrivalWhileOpenOnlyLogs();
    void paintInsideAnOperationSendsNothing();
    void tooOldOnArrival_data();
    void tooOldOnArrival();
    void testerAbsentShowsNoControls();
    void boardCheckFailureSendsNothingElse();
    void powerButtonToggles();
    void buzzerOff();
    void productionButtons();
    void socketButtonSteps_data();
    void socketButtonSteps();
    void formatSlotNumber_data();
    void formatSlotNumber();
    void productionLogStyles_data();
    void productionLogStyles();

private:
    void Start();
    QByteArrayList BlocksSince(uint64_t mark) const;
    // A position in the emulator's command record. Taken just before an action, it lets
    // BlocksSince leave out whatever start-up sent.
    uint64_t Mark() const { return session->Mark(); }
    std::optional<GuiSession> session;
};

// The adapter is set up first: several cases unplug or change it before the start-up scan.
void AdapterControlsTest::init() {
    session.emplace(SessionOptions{}, WindowStart::ByTest);
}

void AdapterControlsTest::cleanup() {
    session.reset();
}

// Does the start-up that init leaves to the test. Whatever start-up should meet, such as a missing
// adapter, an old revision or a queued dialog answer, has to be set before this call.
void AdapterControlsTest::Start() {
    QVERIFY(CreateForms());
    QVERIFY(session->ShowMainWindow());
}

// Renders the first 12 bytes of each recorded command as spaced upper-case hex, so a failed
// comparison prints readable blocks. Data sent along with a command is not included; a test that
// needs it reads the record's out field.
QByteArrayList AdapterControlsTest::BlocksSince(uint64_t mark) const {
    QByteArrayList blocks;
    for (const CommandRecord& record : session->Since(mark))
        blocks << QByteArray(reinterpret_cast<const char*>(record.cdb.data()), 12).toHex(' ').toUpper();
    return blocks;
}

// Drops the status reads of repaints after the handler's own two blocks.
static QByteArrayList WithoutRepaint(QByteArrayList blocks) {
    const QByteArray status = Hex("F8 0F 00 01 00 00 00 00 00 00 00 00").toHex(' ').toUpper();
    // The size limit protects the handler's own blocks, and just trailing status reads are
    // dropped. For example, status, power, status, status becomes status, power, while a status
    // read followed by another command stays and fails the comparison.
    while (blocks.size() > 2 && blocks.last() == status)
        blocks.removeLast();
    return blocks;
}

// Looks the dot up by object name on each call, so no pointer is kept from one session to the
// next.
static AdapterStatusDot* Dot() {
    return Forms().iStart->findChild<AdapterStatusDot*>("adapter_status_dot");
}

static QLineEdit* Edit(const char* name) {
    return Forms().iStart->Ctl<QLineEdit>(name);
}

void AdapterControlsTest::connectedAtStartUp() {
    LogListener listener;
    listener.StartReader();
    Start();
    TiStart* window = Forms().iStart;
    QTRY_COMPARE(Dot()->Colour(), QColor(Qt::green));
    QVERIFY(window->SheetControl->isEnabled());
    QCOMPARE(Edit("edit_quadrel_info")->text(), QString("Zorvex  Quadrel      B00D"));
    QVERIFY(window->Ctl<QWidget>("btn_pwr_off")->isVisible());
    QVERIFY(window->Ctl<QWidget>("btn_buzzer_off")->isVisible());
    QVERIFY(Edit("edit_velmora_msg")->isVisible());
    // The caption names what the next click will do, not the present state: power is off here.
    QCOMPARE(window->Ctl<QPushButton>("btn_pwr_off")->text(), QString("Power On"));
    QTRY_VERIFY(listener.Has("Bridge board connected!"));
    // The match is on a whole line, so a longer line that merely includes this word would not
    // count.
    QVERIFY(listener.Take().contains("emulator"));
    QVERIFY(session->Dialogs().calls.isEmpty());
}

void AdapterControlsTest::withoutAdapterAtStartUp() {
    LogListener listener;
    listener.StartReader();
    // Must come before Start, so that the start-up scan already finds no adapter.
    session->Emulator().Unplug();
    Start();
    TiStart* window = Forms().iStart;
    QVERIFY(!Device().AdapterHandle);
    QTRY_COMPARE(Dot()->Colour(), QColor(Qt::red));
    QVERIFY(!window->SheetControl->isEnabled());
    QVERIFY(!window->Ctl<QWidget>("btn_pwr_off")->isVisible());
    QTRY_VERIFY(listener.Has("Bridge board disconnected!"));
    // The count covers the whole session, which shows that start-up sent no command at all without
    // an adapter.
    QCOMPARE(session->Emulator().Log().Total(), uint64_t(0));
}

void AdapterControlsTest::tooOldAtStartUp_data() {
    QTest::addColumn<QByteArray>("product");
    QTest::addColumn<QByteArray>("revision");
    QTest::addColumn<QString>("warning");
    // B00C is one below the B00D that the warning asks for, and C000 in the next row is one below
    // C001, so both rows sit right at the limit.
    QTest::newRow("full B00C")
        << QByteArray("Quadrel         ") << QByteArray("B00C")
        << "Warning! Your Quadrel Version Is Too Old.\nPlease Update To Version B00D or Higher!";
    QTest::newRow("lite C000")
        << QByteArray("Quadrel  Lite   ") << QByteArray("C000")
        << "Warning! Your Quadrel Lite Version Is Too Old.\nPlease Update To Version C001 or "
           "Higher!";
}

void AdapterControlsTest::tooOldAtStartUp() {
    QFETCH(QByteArray, product);
    QFETCH(QByteArray, revision);
    QFETCH(QString, warning);
    session->Emulator().SetProduct(product);
    session->Emulator().SetRevision(revision);
    // The warning comes up while Start is running, so its answer has to be queued beforehand.
    session->Dialogs().AnswerButton(DialogButton::Ok);
    Start();
    QCOMPARE(session->Dialogs().MessageTexts(), QStringList{warning});
    QCOMPARE(session->Dialogs().calls[0].icon, DialogIcon::Warning);
}

void AdapterControlsTest::quadrelInfoHandsTheFocusToTheFlashGroup() {
    // An adapter too old to work with leaves the Flash Tool page, where a user goes on.
    session->Emulator().SetRevision("B00C");
    session->Dialogs().AnswerButton(DialogButton::Ok);
    Start();
    TiStart* window = Forms().iStart;
    window->activateWindow();
    // QApplication::focusWidget returns null unless a window of the application is active, so the
    // focus checks have to wait for activation.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(window->SheetControl->currentIndex(), int(TiStart::kSheetFlash));
    QLineEdit* info = Edit("edit_quadrel_info");
    QWidget* group = window->Ctl<QWidget>("gb_flash");
    QWidget* elsewhere = window->SheetControl->tabBar();
    // The group hands the focus on to its first control that takes it.
    const auto inGroup = [group] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == group || group->isAncestorOf(focus));
    };
    // Moves the focus out of the group first. Otherwise a focus that was already inside would let
    // the check after the click pass without the click doing anything.
    elsewhere->setFocus();
    QVERIFY(!inGroup());
    QTest::mouseClick(info, Qt::LeftButton);
    QVERIFY(!info->hasFocus());
    QVERIFY(inGroup());
    elsewhere->setFocus();
    QTest::mouseDClick(info, Qt::LeftButton);
    QVERIFY(!info->hasFocus());
    QVERIFY(inGroup());
    // A double click in a QLineEdit normally selects a word, so an empty selection shows that the
    // field did not treat it as an edit.
    QVERIFY(!info->hasSelectedText());
}

void AdapterControlsTest::unplugAndPlug() {
    LogListener listener;
    listener.StartReader();
    Start();
    TiStart* window = Forms().iStart;
    QTRY_COMPARE(Dot()->Colour(), QColor(Qt::green));
    // Puts a text in the field so that the later check for an empty one proves that unplugging
    // clears it.
    Edit("edit_velmora_msg")->setText("Turn DC 12V On!");

    listener.Take();
    session->Emulator().Unplug();
    QTRY_COMPARE(Dot()->Colour(), QColor(Qt::red));
    QVERIFY(!window->SheetControl->isEnabled());
    QCOMPARE(Edit("edit_quadrel_info")->text(), QString());
    QCOMPARE(Edit("edit_velmora_msg")->text(), QString());
    QVERIFY(!Edit("edit_velmora_msg")->isVisible());
    QVERIFY(!window->Ctl<QWidget>("btn_pwr_off")->isVisible());
    QVERIFY(!Device().AdapterHandle);
    QCOMPARE(Device().AdapterKind, uint8_t(2));
    // The reader thread may not have picked up the last datagrams yet.
    QTRY_VERIFY(listener.Has("Device Lost"));
    QTRY_VERIFY(listener.Has("ErrorCode=19"));
    QTRY_VERIFY(listener.Has("Bridge board disconnected!"));

    listener.Take();
    // Taken before Plug so that the first block found is the first command sent to the newly found
    // adapter.
    const uint64_t before = Mark();
    session->Emulator().Plug();
    QTRY_VERIFY(Device().AdapterHandle);
    QCOMPARE(Dot()->Colour(), QColor(Qt::green));
    QVERIFY(window->SheetControl->isEnabled());
    QCOMPARE(Edit("edit_quadrel_info")->text(), QString("Zorvex  Quadrel      B00D"));
    // Compares the first block alone, because the number of commands that follow, repaint reads
    // included, is not fixed here.
    QCOMPARE(BlocksSince(before).first(), Hex("12 00 00 00 24 00 00 00 00 00 00 00").toHex(' ').toUpper());
    QTRY_VERIFY(listener.Has("Device Found_00"));
    QTRY_VERIFY(listener.Has("emulator"));
    QTRY_VERIFY(listener.Has("Device Found_01"));
    QVERIFY(session->Dialogs().calls.isEmpty());
}

void AdapterControlsTest::removalOfAnotherDeviceKeepsAdapter() {
    Start();
    QTRY_COMPARE(Dot()->Colour(), QColor(Qt::green));
    const auto handle = Device().AdapterHandle;
    // Sends the removal signal by hand while the emulated adapter stays plugged in. The handler
    // therefore has to find out that its own adapter is still there, and must keep the same handle
    // instead of reopening it.
    emit DeviceNotifier().RemoveComplete();
    QCOMPARE(Device().AdapterHandle, handle);
    QCOMPARE(Dot()->Colour(), QColor(Qt::green));
    QVERIFY(Forms().iStart->SheetControl->isEnabled());
    QCOMPARE(Edit("edit_quadrel_info")->text(), QString("Zorvex  Quadrel      B00D"));
}

void AdapterControlsTest::arrivalWhileOpenOnlyLogs() {
    Start();
    // Created after Start, so the listener holds no start-up lines and the exact list below can be
    // compared.
    LogListener listener;
    const uint64_t before = Mark();
    emit DeviceNotifier().Arrival();
    // An unchanged mark means that no command was recorded: with a handle already open, the
    // arrival must not trigger another scan of the adapter.
    QCOMPARE(Mark(), before);
    QCOMPARE(listener.Take(), QStringList{"Device Found_00"});
}

// A Lite burn pumps messages between its bytes; a repaint of the main window served there must not
// query the tester board: that command would come between two of the burn's, and the transport refuses
// it with a log line that reads like a fault. The first paint after the operation queries as before.
void AdapterControlsTest::paintInsideAnOperationSendsNothing() {
    Start();
    QTRY_COMPARE(Dot()->Colour(), QColor(Qt::green));
    LogListener listener;
    listener.StartReader();
    const uint64_t before = Mark();
    {
        // The operation lasts as long as this object. The closing brace ends it, so the repaint
        // further down counts as the first one outside.
        const DeviceOperation operation;
        Forms().iStart->repaint();
        // Repeated pumping gives queued paint events the chance to be served while the operation
        // is still active.
        for (int n = 0; n < 20; ++n)
            ProcessMessages();
        QCOMPARE(BlocksSince(before), QByteArrayList());
    }
    // A refused command leaves no block behind, so the empty block list alone could not tell a
    // skipped query from one that was tried and refused. The log line makes that difference
    // visible.
    QVERIFY(!listener.Take().contains("Command Refused, Operation In Process"));
    const QByteArray status = Hex("F8 0F 00 01 00 00 00 00 00 00 00 00").toHex(' ').toUpper();
    Forms().iStart->repaint();
    QTRY_VERIFY(BlocksSince(before).contains(status));
}

void AdapterControlsTest::tooOldOnArrival_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<QByteArray>("revision");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("terminates");
    const QString full =
        "Warning! Your Quadrel Version Is Too Old.\nPlease Update To Version B00D or Higher!";
    QTest::newRow("full B00C") << int(Persona::FullTooOld) << QByteArray() << full << false;
    QTest::newRow("full B00D") << int(Persona::Full) << QByteArray() << QString() << false;
    // Of all the rows, this alone expects a request to terminate; the full model that is too old
    // gets a warning and carries on.
    QTest::newRow("lite C000")
        << int(Persona::LiteTooOld) << QByteArray()
        << "Warning! Your Quadrel Lite Version Is Too Old.\nPlease Update To Version C001 or "
           "Higher!"
        << true;
    QTest::newRow("lite C001") << int(Persona::Lite) << QByteArray() << QString() << false;
    // Revision 0000 is below C001, yet the boot code must bring up neither a warning nor a
    // termination.
    QTest::newRow("lite boot code") << int(Persona::LiteBoot) << QByteArray("0000") << QString() << false;
    // The G keeps C0G1 from being a hex number. This row expects the warning text of the full
    // model and no termination, although the persona is Lite.
    QTest::newRow("lite, version no number") << int(Persona::Lite) << QByteArray("C0G1") << full << false;
}

void AdapterControlsTest::tooOldOnArrival() {
    QFETCH(int, persona);
    QFETCH(QByteArray, revision);
    QFETCH(QString, warning);
    QFETCH(bool, terminates);
    session->Emulator().Unplug();
    Start();
    // Waits until the missing adapter is really displayed, so that the arrival afterwards starts
    // from a settled state.
    QTRY_VERIFY(!Dot()->isHidden() && Dot()->Colour() == QColor(Qt::red));
    if (!warning.isEmpty())
        session->Dialogs().AnswerButton(DialogButton::Ok);
    session->Emulator().Plug(static_cast<Persona>(persona));
    // Replaces the persona's revision before the wait below starts to run events. An empty
    // revision in the row means that the persona's own value stays.
    if (!revision.isEmpty())
        session->Emulator().SetRevision(revision);
    QTRY_VERIFY(Device().AdapterHandle);
    // Rows without a warning compare against an empty list, so an unexpected dialog fails them as
    // well.
    QCOMPARE(session->Dialogs().MessageTexts(), warning.isEmpty() ? QStringList() : QStringList{warning});
    QCOMPARE(Device().TerminateRequested, terminates);
}

// The dot stands for the adapter and not for the tester board: it turns green although the board
// is missing, and just the board's controls stay hidden.
void AdapterControlsTest::testerAbsentShowsNoControls() {
    session->Emulator().SetTesterPresent(false);
    Start();
    QTRY_COMPARE(Dot()->Colour(), QColor(Qt::green));
    QVERIFY(!Forms().iStart->Ctl<QWidget>("btn_pwr_off")->isVisible());
    QVERIFY(!Edit("edit_velmora_msg")->isVisible());
}

void AdapterControlsTest::boardCheckFailureSendsNothingElse() {
    Start();
    // Removed after Start, so the board has already answered once. That is what brings the
    // repeated status reads: three in all, and no power block after them.
    session->Emulator().SetTesterPresent(false);
    const uint64_t before = Mark();
    btn_pwr_offClick(AdapterControlsPage());
    // The board answered before on this adapter: its status read is sent again before it counts as gone.
    QCOMPARE(BlocksSince(before),
             HexList({"F8 0F 00 01 00 00 00 00 00 00 00 00", "F8 0F 00 01 00 00 00 00 00 00 00 00",
                      "F8 0F 00 01 00 00 00 00 00 00 00 00"}));
    QCOMPARE(Edit("edit_velmora_msg")->text(), QString("No Velmora Found(Err255)!"));
    QCOMPARE(Edit("edit_velmora_msg")->palette().color(QPalette::Text), QColor(Qt::red));

    session->Emulator().SetTesterPresent(true);
    // Now the board answers, but with status 7. The message must show that number, padded to 07,
    // instead of the 255 used for a board that does not answer.
    session->Emulator().SetTesterStatus(7);
    btn_buzzer_offClick(AdapterControlsPage());
    QCOMPARE(Edit("edit_velmora_msg")->text(), QString("No Velmora Found(Err07)!"));
}

void AdapterControlsTest::powerButtonToggles() {
    Start();
    TiStart* window = Forms().iStart;
    auto* button = window->Ctl<QPushButton>("btn_pwr_off");
    // With this set, the blocks below carry 80 for on and 82 for off in the fifth byte. The
    // production buttons, tested without setting it, send 00 and 02 there.
    Config().BuzzerRelay = 1;
    // A filled signature shows the difference between the two clicks: switching on keeps it,
    // switching off empties it.
    Config().ModelSignature = "4D21";
    uint64_t before = Mark();
    button->click();
    // The pump at the end may repaint the dot, which asks the board again.
    QCOMPARE(WithoutRepaint(BlocksSince(before)),
             HexList({"F8 0F 00 01 00 00 00 00 00 00 00 00", "F8 0F 00 06 80 00 00 00 00 00 00 00"}));
    QCOMPARE(button->text(), QString("Power Off"));
    QCOMPARE(Edit("edit_velmora_msg")->text(), QString("Turn DC 12V On!"));
    QCOMPARE(Config().ModelSignature, QString("4D21"));

    // A new mark, so that the blocks of the first click are not counted again for the second.
    before = Mark();
    button->click();
    QCOMPARE(WithoutRepaint(BlocksSince(before)),
             HexList({"F8 0F 00 01 00 00 00 00 00 00 00 00", "F8 0F 00 06 82 00 00 00 00 00 00 00"}));
    QCOMPARE(button->text(), QString("Power On"));
    QCOMPARE(Edit("edit_velmora_msg")->text(), QString("Turn Power Off!"));
    QCOMPARE(Edit("edit_velmora_msg")->palette().color(QPalette::Text), QColor(Qt::blue));
    QVERIFY(Config().ModelSignature.isEmpty());
}

// The board is asked for its status before the buzzer block goes out, as with the power button.
void AdapterControlsTest::buzzerOff() {
    Start();
    const uint64_t before = Mark();
    Forms().iStart->Ctl<QPushButton>("btn_buzzer_off")->click();
    QCOMPARE(BlocksSince(before),
             HexList({"F8 0F 00 01 00 00 00 00 00 00 00 00", "F8 0F 00 05 00 00 00 00 00 00 00 00"}));
    QCOMPARE(Edit("edit_velmora_msg")->text(), QString("Buzzer Off"));
}

void AdapterControlsTest::productionButtons() {
    Start();
    TiStart* window = Forms().iStart;
    const char* status = "F8 0F 00 01 00 00 00 00 00 00 00 00";
    uint64_t before = Mark();
    window->Ctl<QAbstractButton>("btn_mp_12v_on")->click();
    window->Ctl<QAbstractButton>("btn_mp_12v_off")->click();
    window->Ctl<QAbstractButton>("btn_mp_buzzer_off")->click();
    // Both 12V buttons read the status before their own block, but the buzzer button sends its
    // block straight away. Three clicks therefore give five blocks.
    QCOMPARE(BlocksSince(before),
             HexList({status, "F8 0F 00 06 00 00 00 00 00 00 00 00", status,
                      "F8 0F 00 06 02 00 00 00 00 00 00 00", "F8 0F 00 05 00 00 00 00 00 00 00 00"}));
    session->Emulator().SetTesterPresent(false);
    before = Mark();
    window->Ctl<QAbstractButton>("btn_mp_12v_on")->click();
    // With the board gone, the status read is made three times and the 12V block is held back.
    QCOMPARE(BlocksSince(before), HexList({status, status, status}));
}

// Each row gives the caption before the click, the caption after it and the full block sequence.
// The caption is the button's state: a number moves on to the next socket, and 8 goes back to 1.
void AdapterControlsTest::socketButtonSteps_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QByteArrayList>("blocks");
    const char* reset26 = "F8 0B 20 26 00 00 00 00 00 00 00 00";
    const char* all25 = "F8 0B 20 25 FF 00 00 00 00 00 00 00";
    const char* step1 = "F8 0A 01 00 00 00 00 00 00 00 00 00";
    const char* step2 = "F8 0A 02 00 00 00 00 00 00 00 00 00";
    QTest::newRow("8 wraps to 1") << "8"
                                  << "1"
                                  << HexList({reset26, all25, step1, step2,
                                              "F8 0A 11 80 01 00 00 00 00 00 00 00",
                                              "F8 0B 20 26 01 00 00 00 00 00 00 00",
                                              "F8 0B 20 25 FE 00 00 00 00 00 00 00", reset26});
    QTest::newRow("Socket starts at 1")
        << "Socket"
        << "1"
        << HexList({reset26, all25, step1, step2, "F8 0A 11 80 01 00 00 00 00 00 00 00",
                    "F8 0B 20 26 01 00 00 00 00 00 00 00", "F8 0B 20 25 FE 00 00 00 00 00 00 00", reset26});
    // Socket n uses bit n-1, so socket 3 gives 04 in the select blocks. The block starting F8 0B
    // 20 25 carries the complement, FF minus 04, which is FB. For socket 1 the same pair is 01 and
    // FE.
    QTest::newRow("2 goes to 3") << "2"
                                 << "3"
                                 << HexList({reset26, all25, step1, step2,
                                             "F8 0A 11 80 04 00 00 00 00 00 00 00",
                                             "F8 0B 20 26 04 00 00 00 00 00 00 00",
                                             "F8 0B 20 25 FB 00 00 00 00 00 00 00", reset26});
    // This caption does not step. It sends three pairs of blocks and stays as it is, so the next
    // click repeats the same sequence.
    QTest::newRow("OLT Test")
        << "OLT Test"
        << "OLT Test"
        << HexList({"F7 00 00 80 08 00 8D 00 00 04 00 00", "F7 01 00 80 08 00 8D 00 00 04 00 00",
                    "F7 02 00 80 08 00 84 00 00 04 00 00", "F7 03 00 80 08 00 84 00 00 04 00 00",
                    "F7 00 00 80 08 00 89 00 00 04 00 00", "F7 01 00 80 08 00 89 00 00 04 00 00"});
    // A caption that is neither a number nor one of the two known texts must send nothing and stay
    // unchanged.
    QTest::newRow("other caption") << "Idle"
                                   << "Idle" << QByteArrayList();
}

void AdapterControlsTest::socketButtonSteps() {
    QFETCH(QString, caption);
    QFETCH(QString, next);
    QFETCH(QByteArrayList, blocks);
    Start();
    auto* button = Forms().iStart->Ctl<QPushButton>("btn_socket_sw");
    // Setting the text is enough to choose the starting point, since the handler works from the
    // caption.
    button->setText(caption);
    const uint64_t before = Mark();
    btn_socket_swClick(AdapterControlsPage());
    QCOMPARE(BlocksSince(before), blocks);
    QCOMPARE(button->text(), next);
    // The button must be usable again once the handler returns, whichever sequence it ran.
    QVERIFY(button->isEnabled());
    if (caption == "OLT Test") {
        // The block comparison above ends the test on a mismatch, so six records exist here and
        // the indexes are valid. The odd ones are the second block of each pair, and their data is
        // not part of the 12 bytes compared before.
        const std::vector<CommandRecord> sent = session->Since(before);
        QCOMPARE(sent[1].out, Hex("01 00 00 00"));
        QCOMPARE(sent[3].out, Hex("2C 01 00 00"));
        QCOMPARE(sent[5].out, Hex("01 00 00 00"));
    }
}

void AdapterControlsTest::formatSlotNumber_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("two digits") << "No Velmora Found(Err%02d)!" << 7 << "No Velmora Found(Err07)!";
    // The 02 is a minimum width: 7 is padded to 07, while 255 keeps its three digits.
    QTest::newRow("three digits") << "No Velmora Found(Err%02d)!" << 255 << "No Velmora Found(Err255)!";
    QTest::newRow("hex") << "Update To Version %X or Higher!" << 0xC001
                         << "Update To Version C001 or Higher!";
    // Just the number placeholder is replaced. The %s and %n have no argument to go with them and
    // must come through as plain text, which a printf call would not do.
    QTest::newRow("other percent stays") << "%s %n (%d)" << 3 << "%s %n (3)";
    QTest::newRow("no placeholder") << "Board missing" << 3 << "Board missing";
}

void AdapterControlsTest::formatSlotNumber() {
    QFETCH(QString, format);
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(FormatSlotNumber(format, value), text);
}

void AdapterControlsTest::productionLogStyles_data() {
    QTest::addColumn<LogMeaning>("meaning");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("size");
    QTest::newRow("step") << LogMeaning::Info << int(Qt::black) << 16;
    QTest::newRow("value") << LogMeaning::Value << int(Qt::blue) << 16;
    // Problem and Fail share the colour red and differ by size, 16 against 32, so the final
    // verdict stands out from an error along the way.
    QTest::newRow("problem") << LogMeaning::Problem << int(Qt::red) << 16;
    QTest::newRow("final pass") << LogMeaning::Pass << int(Qt::darkGreen) << 32;
    QTest::newRow("final failure") << LogMeaning::Fail << int(Qt::red) << 32;
}

void AdapterControlsTest::productionLogStyles() {
    QFETCH(LogMeaning, meaning);
    QFETCH(int, colour);
    QFETCH(int, size);
    const ProductionLogStyle style = StyleOfProductionLine(meaning);
    // The expected colours are stored as int in the data table, so the style's colour is converted
    // to match.
    QCOMPARE(int(style.colour), colour);
    QCOMPARE(style.size, size);
}

QTEST_MAIN(AdapterControlsTest)
#include "tst_adapter_controls.moc"
