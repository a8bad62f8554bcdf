/*
 * Calls the tester-board functions against a FakeAdapter and compares the exact command blocks
 * sent, their order and the results. Before each test a new fake is put into the shared device
 * state, where the functions find it; the test then sets configuration values or the fake's
 * replies, makes the call and reads the fake's log through Blocks. Several expected lists hold the
 * same block three times, because a step that keeps failing is sent three times before it is given
 * up. Messages meant for the window are caught with signal spies on DeviceNotifier.
 */
#include "config/config_state.h"
#include "device/device_events.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "fake_adapter.h"
#include "test_home.h"

#include <QSignalSpy>
#include <QTest>

class TesterBoardTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void status_data();
    void status();
    void statusInBootCodeSendsNothing();
    void power_data();
    void power();
    void powerInBootCodeSendsNothing();
    void buzzer_data();
    void buzzer();
    void twelveVolt();
    void switchTo7V5();
    void forceI2c_data();
    void forceI2c();
    void selectSocket_data();
    void selectSocket();
    void socketRelay_data();
    void socketRelay();

private:
    QByteArrayList Blocks() const;
    std::unique_ptr<TestHome> home;
    // Shared with the device state, so the test can read the log and change the replies while the
    // functions use the same object.
    std::shared_ptr<FakeAdapter> fake;
};

// Gives the logged commands in the order sent, as upper-case hex with blanks, so that a whole
// sequence is checked with one comparison and a surplus command fails it as well.
QByteArrayList TesterBoardTest::Blocks() const {
    QByteArrayList blocks;
    for (const auto& command : fake->log)
        blocks << CdbBytes(command.cdb).toHex(' ').toUpper();
    return blocks;
}

void TesterBoardTest::init() {
    home = std::make_unique<TestHome>();
    // A new fake means an empty log: log[0] is the first command of the test, and failAt counts
    // from there.
    fake = std::make_shared<FakeAdapter>();
    Device().AdapterHandle = fake;
    Device().AdapterKind = 0;
    Device().DelayScale = 0.0;
}

void TesterBoardTest::cleanup() {
    // Gives up the test's own reference; the device state's handle is a second owner of the fake.
    fake.reset();
    home.reset();
}

void TesterBoardTest::status_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("answers");
    // Codes 0 and 2 count as a board that answers, while 7 is returned as it is but does not. A
    // missing board reads as 255.
    QTest::newRow("ready") << true << 0 << 0 << true;
    QTest::newRow("ready, code 2") << true << 2 << 2 << true;
    QTest::newRow("error code") << true << 7 << 7 << false;
    QTest::newRow("absent") << false << 0 << 255 << false;
}

void TesterBoardTest::status() {
    QFETCH(bool, present);
    QFETCH(int, code);
    QFETCH(int, result);
    QFETCH(bool, answers);
    fake->testerPresent = present;
    fake->testerStatus = static_cast<uint8_t>(code);
    const uint8_t status = ReadTesterBoardStatus();
    QCOMPARE(int(status), result);
    QCOMPARE(TesterBoardAnswers(status), answers);
    // One block is expected in every row, for the absent board too: the status read is not
    // repeated as the switching commands are.
    QCOMPARE(Blocks(), HexList({"F8 0F 00 01 00 00 00 00 00 00 00 00"}));
    QCOMPARE(fake->log[0].length, 4u);
}

void TesterBoardTest::statusInBootCodeSendsNothing() {
    Device().AdapterBootCode = 1;
    // In boot code the function returns 1 by itself, and the empty log below proves that no
    // command was sent.
    QCOMPARE(ReadTesterBoardStatus(), uint8_t(1));
    QVERIFY(fake->log.empty());
}

void TesterBoardTest::power_data() {
    QTest::addColumn<int>("buzzerRelay");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArrayList>("blocks");
    // With BuzzerRelay 0 the relay command (05) goes along with the supply command (06), and the
    // order matters: the relay is closed before the supply goes on and opened after it went off.
    // Mode 0x01 leaves the relay alone.
    QTest::newRow("relay, on") << 0 << 0x80
                               << HexList({"F8 0F 00 05 01 00 00 00 00 00 00 00",
                                           "F8 0F 00 06 80 00 00 00 00 00 00 00"});
    QTest::newRow("relay, off") << 0 << 0x82
                                << HexList({"F8 0F 00 06 82 00 00 00 00 00 00 00",
                                            "F8 0F 00 05 00 00 00 00 00 00 00 00"});
    QTest::newRow("relay, 7.5 V") << 0 << 0x01 << HexList({"F8 0F 00 06 01 00 00 00 00 00 00 00"});
    // With BuzzerRelay 1 the output is a buzzer, so switching the supply must not send command 05.
    QTest::newRow("buzzer, on") << 1 << 0x80 << HexList({"F8 0F 00 06 80 00 00 00 00 00 00 00"});
    QTest::newRow("buzzer, off") << 1 << 0x82 << HexList({"F8 0F 00 06 82 00 00 00 00 00 00 00"});
}

void TesterBoardTest::power() {
    QFETCH(int, buzzerRelay);
    QFETCH(int, mode);
    QFETCH(QByteArrayList, blocks);
    Config().BuzzerRelay = static_cast<uint8_t>(buzzerRelay);
    QCOMPARE(SetTesterBoardPower(static_cast<uint8_t>(mode)), Success::Done);
    QCOMPARE(Blocks(), blocks);
    for (const auto& command : fake->log)
        QCOMPARE(command.length, command.cdb[3] == 0x06 ? 4u : 0u);
    fake->testerPresent = false;
    // The same mode must fail once the board is gone. The blocks were compared before this, so
    // what the failed call adds to the log does not matter.
    QCOMPARE(SetTesterBoardPower(static_cast<uint8_t>(mode)), Success::Failed);
}

void TesterBoardTest::powerInBootCodeSendsNothing() {
    Device().AdapterBootCode = 1;
    QCOMPARE(SetTesterBoardPower(kSupplyOn), Success::Failed);
    QVERIFY(fake->log.empty());
}

void TesterBoardTest::buzzer_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("block");
    QTest::newRow("off") << 0 << Hex("F8 0F 00 05 00 00 00 00 00 00 00 00");
    QTest::newRow("on") << 1 << Hex("F8 0F 00 05 01 00 00 00 00 00 00 00");
    // Values 0 and 1 go into byte 4 as they are. A larger one is sent as 02 with the value behind
    // it, high byte first: 0x1234 becomes 02 12 34.
    QTest::newRow("value") << 0x1234 << Hex("F8 0F 00 05 02 12 34 00 00 00 00 00");
}

void TesterBoardTest::buzzer() {
    QFETCH(int, value);
    QFETCH(QByteArray, block);
    QCOMPARE(SetTesterBoardBuzzer(static_cast<uint16_t>(value)), ScsiStatus::Good);
    QCOMPARE(CdbBytes(fake->log[0].cdb), block);
    QCOMPARE(fake->log[0].length, 0u);
}

void TesterBoardTest::twelveVolt() {
    // 0x0BB8 has two different non-zero bytes, so the blocks below also show the byte order. The
    // first argument is byte 4; with a second argument of 0 bytes 9 and 10 hold 00 01, with 1 they
    // hold this setting, 0B B8.
    Config().Freq12V = 0x0BB8;
    SetTesterBoard12V(1, 0);
    SetTesterBoard12V(1, 1);
    SetTesterBoard12V(0, 1);
    QCOMPARE(Blocks(), HexList({"F8 0F 00 04 01 00 00 00 00 00 01 00", "F8 0F 00 04 01 00 00 00 00 0B B8 00",
                                "F8 0F 00 04 00 00 00 00 00 0B B8 00"}));
}

void TesterBoardTest::switchTo7V5() {
    // The spy has to exist before the call, since it records just what is emitted after it was
    // made.
    QSignalSpy messages(&DeviceNotifier(), &DeviceEvents::VelmoraMessage);
    QCOMPARE(SwitchTesterBoardTo7V5(), Success::Done);
    QCOMPARE(Blocks(), HexList({"F8 0F 00 06 01 00 00 00 00 00 00 00"}));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0][0].toString(), QString("Turn DC 7.5V On!"));
    QCOMPARE(messages[0][1].value<Qt::GlobalColor>(), Qt::blue);
    // The status is not looked at first; a board that refuses the switch every time it is sent is not
    // shown switched, and the switch failed.
    fake->log.clear();
    fake->testerPresent = false;
    QCOMPARE(SwitchTesterBoardTo7V5(), Success::Failed);
    QCOMPARE(Blocks(), HexList({"F8 0F 00 06 01 00 00 00 00 00 00 00", "F8 0F 00 06 01 00 00 00 00 00 00 00",
                                "F8 0F 00 06 01 00 00 00 00 00 00 00"}));
    // Still the one message of the successful switch above; the refused one added none.
    QCOMPARE(messages.size(), 1);
}

void TesterBoardTest::forceI2c_data() {
    QTest::addColumn<int>("buzzerRelay");
    QTest::addColumn<int>("supplyReply");
    QTest::addColumn<QByteArrayList>("blocks");
    QTest::addColumn<QString>("message");
    const char* force = "F8 0F 00 03 00 00 00 00 00 00 00 00";
    const char* supply = "F8 0F 00 06 00 00 00 00 00 00 00 00";
    const char* buzzerOn = "F8 0F 00 05 01 00 00 00 00 00 00 00";
    // The force command is followed by two supply commands with mode 0, and the reply to them
    // picks the message: 1 reports 12 V, 0 reports 7.5 V and has the force command sent once more.
    // With BuzzerRelay 0 the relay command comes before all of it.
    QTest::newRow("relay, 12 V answer")
        << 0 << 1 << HexList({buzzerOn, force, supply, supply}) << "Turn DC 12V On!";
    QTest::newRow("buzzer, reply 0 forces again")
        << 1 << 0 << HexList({force, supply, supply, force}) << "Turn DC 7.5V On!";
}

void TesterBoardTest::forceI2c() {
    QFETCH(int, buzzerRelay);
    QFETCH(int, supplyReply);
    QFETCH(QByteArrayList, blocks);
    QFETCH(QString, message);
    QSignalSpy messages(&DeviceNotifier(), &DeviceEvents::VelmoraMessage);
    QSignalSpy captions(&DeviceNotifier(), &DeviceEvents::PowerButtonCaption);
    Config().BuzzerRelay = static_cast<uint8_t>(buzzerRelay);
    fake->supplyReply = static_cast<uint8_t>(supplyReply);
    ForceChipI2cMode();
    QCOMPARE(Blocks(), blocks);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0][0].toString(), message);
    // The caption changes once in both rows, whichever supply was reported.
    QCOMPARE(captions.size(), 1);
    QCOMPARE(captions[0][0].toString(), QString("Power Off"));
}

void TesterBoardTest::selectSocket_data() {
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("failAt");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArrayList>("blocks");
    const char* one = "F8 0A 01 00 00 00 00 00 00 00 00 00";
    const char* two = "F8 0A 02 00 00 00 00 00 00 00 00 00";
    // A result of 99 means that all three steps went through; otherwise the result is the number
    // of the failed step. Socket 3 becomes the mask 1 << 2 = 0x04, and 8 becomes 0x80.
    QTest::newRow("socket 3") << 8 << 3 << 0 << 99
                              << HexList({one, two, "F8 0A 11 80 04 00 00 00 00 00 00 00"});
    // With 255 the second mask is FF, and the first one is 80 although a is 1 here.
    QTest::newRow("all sockets") << 1 << 255 << 0 << 99
                                 << HexList({one, two, "F8 0A 11 80 FF 00 00 00 00 00 00 00"});
    // A step that fails is sent three times in all, and nothing after it.
    const char* masks = "F8 0A 11 02 01 00 00 00 00 00 00 00";
    QTest::newRow("first step fails") << 8 << 3 << 1 << 1 << HexList({one, one, one});
    QTest::newRow("second step fails") << 8 << 3 << 2 << 2 << HexList({one, two, two, two});
    QTest::newRow("masks fail") << 2 << 1 << 3 << 3 << HexList({one, two, masks, masks, masks});
}

void TesterBoardTest::selectSocket() {
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, failAt);
    QFETCH(int, result);
    QFETCH(QByteArrayList, blocks);
    // The command at this position fails, and so do its repeats; 0 lets all of them pass.
    fake->failAt = failAt;
    QCOMPARE(int(SelectTesterSocket(static_cast<uint8_t>(a), static_cast<uint8_t>(b))), result);
    QCOMPARE(Blocks(), blocks);
    for (const auto& command : fake->log) {
        QCOMPARE(command.dir, DataDirection::Out);
        // These commands carry everything in the block, so no data follows although the direction
        // is Out.
        QCOMPARE(command.length, 0u);
    }
}

void TesterBoardTest::socketRelay_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("socket");
    QTest::addColumn<int>("failAt");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArrayList>("blocks");
    // Type 0 clears output 26 and then sets all bits of output 25; the socket number plays no part
    // in the blocks.
    QTest::newRow("type 0") << 0 << 0 << 0 << true
                            << HexList({"F8 0B 20 26 00 00 00 00 00 00 00 00",
                                        "F8 0B 20 25 FF 00 00 00 00 00 00 00"});
    // Type 1 works on one socket: bit 1 << 2 = 0x04 is set in output 26, output 25 gets the
    // complement 0xFB, and then 26 is cleared again.
    QTest::newRow("type 1, socket 3")
        << 1 << 3 << 0 << true
        << HexList({"F8 0B 20 26 04 00 00 00 00 00 00 00", "F8 0B 20 25 FB 00 00 00 00 00 00 00",
                    "F8 0B 20 26 00 00 00 00 00 00 00 00"});
    // Socket 8 gives 0x80 and its complement 0x7F. After the second step has failed three times
    // the closing clear of output 26 is not sent, so 26 is left at 0x80.
    QTest::newRow("type 1 stops at a failure")
        << 1 << 8 << 2 << false
        << HexList({"F8 0B 20 26 80 00 00 00 00 00 00 00", "F8 0B 20 25 7F 00 00 00 00 00 00 00",
                    "F8 0B 20 25 7F 00 00 00 00 00 00 00", "F8 0B 20 25 7F 00 00 00 00 00 00 00"});
    // Types 2 and 3 write output 25 alone, with FF and 00; socket 5 leaves no trace in the block.
    QTest::newRow("type 2") << 2 << 5 << 0 << true << HexList({"F8 0B 20 25 FF 00 00 00 00 00 00 00"});
    QTest::newRow("type 3") << 3 << 5 << 0 << true << HexList({"F8 0B 20 25 00 00 00 00 00 00 00 00"});
    QTest::newRow("type 3 fails") << 3 << 5 << 1 << false
                                  << HexList({"F8 0B 20 25 00 00 00 00 00 00 00 00",
                                              "F8 0B 20 25 00 00 00 00 00 00 00 00",
                                              "F8 0B 20 25 00 00 00 00 00 00 00 00"});
}

void TesterBoardTest::socketRelay() {
    QFETCH(int, type);
    QFETCH(int, socket);
    QFETCH(int, failAt);
    QFETCH(bool, result);
    QFETCH(QByteArrayList, blocks);
    fake->failAt = failAt;
    QCOMPARE(SwitchTesterSocketRelay(static_cast<uint8_t>(type), static_cast<uint8_t>(socket)), result);
    QCOMPARE(Blocks(), blocks);
}

// A core application without a window system is enough here: the signals are caught by spies, and
// the colour constant belongs to Qt's core.
QTEST_GUILESS_MAIN(TesterBoardTest)
#include "tst_tester_board.moc"
