/*
 * Runs SpeedCommand with types 0 to 6 against a fake adapter and checks both the returned number
 * and the exact command bytes sent. Readings come either from a hook that fills the reply or from
 * the fake's register map, and are then scaled by a pole text and by zone results. Most tests set
 * these in program-wide state, which Scale() gathers at the moment of the call, so poles, zones
 * and elements have to be set before SpeedCommand runs. Failures are expected as -1, while a pole
 * text that is no number is expected to throw.
 */
#include "chip/chip_state.h"
#include "chip/speed_command.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "demo_elements.h"
#include "device/device_state.h"
#include "fake_adapter.h"
#include "log_listener.h"
#include "test_home.h"

#include "base/text_utils.h"

#include <QTest>

// Qt Test runs init() and cleanup() around each data row, so every row starts with a new adapter
// and an empty log. That is why the tests can index log[0], log[1] and log[2] directly.
class SpeedCommandTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pwmOutput();
    void speedCount_data();
    void speedCount();
    void realSpeed_data();
    void realSpeed();
    void targetSpeedLogs();
    void eqMonitor_data();
    void eqMonitor();
    void inputDuty_data();
    void inputDuty();
    void failuresGiveMinusOne();
    void speedSourceMode_data();
    void speedSourceMode();
    void scaleComesWithTheCall_data();
    void scaleComesWithTheCall();

private:
    std::unique_ptr<TestHome> home;
    std::shared_ptr<FakeAdapter> fake;

    // What the readings scale by, read from the pages as the forms do.
    static SpeedScale Scale() { return SpeedScaleOf(Definitions().FixedControls, Chip()); }
    // The Speed Curve page's pole-number choice, as the user picked it.
    static void SetPoleText(const QString& text) {
        // The list is cut down to the one given text before it is selected, so a test can offer
        // texts such as "" or "4 poles" as the current choice.
        ControlState& poles = FixedControl("cb_vDefaultMotorPoleNum");
        poles.SetItems({text});
        poles.Select(0);
    }
};

void SpeedCommandTest::init() {
    home = std::make_unique<TestHome>();
    fake = std::make_shared<FakeAdapter>();
    Device().AdapterHandle = fake;
    Device().AdapterKind = 0;
    SetPoleText("4");
    FillDemoElements();
    // Zone results live outside the test object, so a row marked valid by one test would otherwise
    // decide the zone used by the next.
    for (int zone = 0; zone < 4; ++zone)
        ZoneResultRow(zone) = ZoneResult{};
}

void SpeedCommandTest::cleanup() {
    InitializeElements();
    fake.reset();
    home.reset();
}

void SpeedCommandTest::pwmOutput() {
    QCOMPARE(SpeedCommand(0, 505.9, Scale()), 0.0);
    // The duty travels inside the command, high byte first and with its fraction cut off: 505.9
    // becomes 505, or 01 F9, where rounding would give 01 FA.
    QCOMPARE(CdbBytes(fake->log[0].cdb), Hex("F8 0C 10 10 00 00 00 00 01 F9 04 00"));
    QCOMPARE(fake->log[0].length, 4u);
    QCOMPARE(fake->log[0].dir, DataDirection::In);
}

// The reply is a signed 32-bit count, low byte first: E8 03 00 00 is 1000 and 18 FC FF FF is
// -1000. The expected speed is count * 12 / poles, so 1000 * 12 / 4 = 3000. Pole 0 has no quotient
// and gives -1.
void SpeedCommandTest::speedCount_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("pole");
    QTest::addColumn<double>("rpm");
    QTest::newRow("1000 counts, 4 poles") << Hex("E8 03 00 00") << "4" << 3000.0;
    QTest::newRow("1000 counts, 8 poles") << Hex("E8 03 00 00") << "8" << 1500.0;
    QTest::newRow("negative count") << Hex("18 FC FF FF") << "4" << -3000.0;
    QTest::newRow("pole 0") << Hex("E8 03 00 00") << "0" << -1.0;
}

void SpeedCommandTest::speedCount() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, pole);
    QFETCH(double, rpm);
    SetPoleText(pole);
    // The reply is captured by value because the fake adapter keeps the hook after this function's
    // locals are gone.
    fake->hook = [reply](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
        std::copy_n(reply.constData(), 4, data.begin());
        return 0;
    };
    QCOMPARE(SpeedCommand(1, 0, Scale()), rpm);
    QCOMPARE(CdbBytes(fake->log[0].cdb), Hex("F8 0C 10 11 00 00 00 00 00 00 04 00"));
}

// Every row reads the same raw value, 0x0190 = 400. With nRPSC 16 the expected speed is 400 / 16 *
// 60 = 1500 at 4 poles and half that at 8. A validZone of -1 stands for row 0.
void SpeedCommandTest::realSpeed_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("validZone");
    QTest::addColumn<double>("nRPSC");
    QTest::addColumn<QString>("pole");
    QTest::addColumn<double>("rpm");
    QTest::newRow("method 0, zone 0") << 0 << -1 << 16.0 << "4" << 1500.0;
    QTest::newRow("method 1, zone 2") << 1 << 2 << 16.0 << "4" << 1500.0;
    QTest::newRow("combo pole 8") << 0 << -1 << 16.0 << "8" << 750.0;
    QTest::newRow("nRPSC 0") << 0 << -1 << 0.0 << "4" << -1.0;
    QTest::newRow("pole 0") << 0 << -1 << 16.0 << "0" << -1.0;
}

void SpeedCommandTest::realSpeed() {
    QFETCH(int, method);
    QFETCH(int, validZone);
    QFETCH(double, nRPSC);
    QFETCH(QString, pole);
    QFETCH(double, rpm);
    Element("vSpeedCurveMethod").value = static_cast<float>(method);
    SetPoleText(pole);
    const int zone = validZone < 0 ? 0 : validZone;
    ZoneResultRow(zone).nRPSC = nRPSC;
    ZoneResultRow(zone).valid = 1;
    // Both low bits start set, so the zero expected in the write below shows that they were
    // cleared and not merely left alone.
    fake->registers[0x80080014] = 0x03;
    fake->registers[0x80080016] = 0x90;
    fake->registers[0x80080017] = 0x01;
    QCOMPARE(SpeedCommand(2, 0, Scale()), rpm);
    // Three commands make one reading: a read and a write that set the select, then the read of
    // the speed itself.
    QCOMPARE(fake->log.size(), size_t(3));
    QCOMPARE(fake->log[1].out, Hex("00 00 00 00")); // the real-speed select into bits 1..0
    QCOMPARE(CdbBytes(fake->log[2].cdb), Hex("F7 02 00 80 08 00 16 00 00 04 00 00"));
}

void SpeedCommandTest::targetSpeedLogs() {
    LogListener listener;
    // Only row 1 gets a scale here, so 1500 shows that the reading took its nRPSC from the valid
    // row.
    ZoneResultRow(1).nRPSC = 16.0;
    ZoneResultRow(1).valid = 1;
    fake->registers[0x80080016] = 0x90;
    fake->registers[0x80080017] = 0x01;
    QCOMPARE(SpeedCommand(3, 0, Scale()), 1500.0);
    QCOMPARE(fake->log[1].out, Hex("01 00 00 00"));
    QCOMPARE(listener.Take(),
             (QStringList{"get Target RPM and Save, Buffer[0]=90h,Buffer[1]=1h", "TargetRPM1500"}));
    // count + 1 picks the next command to be sent, so the second reading fails at its first step
    // and still has to log its -1 result.
    fake->failAt = fake->count + 1;
    QCOMPARE(SpeedCommand(3, 0, Scale()), -1.0);
    QCOMPARE(listener.Take().last(), QString("TargetRPM-1"));
}

// The byte is a fraction of 127, so 64 gives about 50.39 percent.
void SpeedCommandTest::eqMonitor_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<double>("percent");
    QTest::newRow("127") << 127 << 100.0;
    QTest::newRow("0") << 0 << 0.0;
    QTest::newRow("64") << 64 << 64 * (1.0 / 127.0) * 100.0;
}

void SpeedCommandTest::eqMonitor() {
    QFETCH(int, byte);
    QFETCH(double, percent);
    fake->registers[0x80080019] = static_cast<uint8_t>(byte);
    QCOMPARE(SpeedCommand(4, 0, Scale()), percent);
    QCOMPARE(fake->log[1].out, Hex("03 00 00 00"));
    QCOMPARE(fake->registers[0x80080018], uint8_t(3));
}

// The sent value is percent of (2^bits - 1), with the fraction dropped: 10 bits at 50 % is 511.5,
// sent as 511 = 0x1FF, and 8 bits at 20 % is 255 * 0.2 = 51 = 0x33.
void SpeedCommandTest::inputDuty_data() {
    QTest::addColumn<float>("bits");
    QTest::addColumn<double>("percent");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("10 bits, 50 %") << 10.0f << 50.0 << Hex("FF 01 00 00");
    QTest::newRow("10 bits, 100 %") << 10.0f << 100.0 << Hex("FF 03 00 00");
    QTest::newRow("8 bits, 20 %") << 8.0f << 20.0 << Hex("33 00 00 00");
}

void SpeedCommandTest::inputDuty() {
    QFETCH(float, bits);
    QFETCH(double, percent);
    QFETCH(QByteArray, sent);
    Element("vInputPWMDutyResolutionBit").value = bits;
    // A top bit of 15 leaves room for the largest value tested, the ten-bit 0x3FF.
    Element("aInputDutyCommand").msb = 15;
    QCOMPARE(SpeedCommand(5, percent, Scale()), 0.0);
    QCOMPARE(fake->log[1].out, sent);
    QCOMPARE(CdbBytes(fake->log[1].cdb), Hex("F7 03 00 80 08 00 12 00 00 04 00 00"));
}

void SpeedCommandTest::failuresGiveMinusOne() {
    // Type 3 is left out because targetSpeedLogs() covers its failure.
    for (uint32_t type : {0u, 1u, 2u, 4u, 5u}) {
        fake->failAt = fake->count + 1;
        const size_t before = fake->log.size();
        QCOMPARE(SpeedCommand(type, 50, Scale()), -1.0);
        QCOMPARE(fake->log.size(), before + kLinkSends); // the failed command on every send, nothing after it
    }
    // A type past the known ones and a missing adapter both end in the same -1 as a failed
    // command.
    QCOMPARE(SpeedCommand(6, 0, Scale()), -1.0);
    Device().AdapterHandle.reset();
    QCOMPARE(SpeedCommand(1, 0, Scale()), -1.0);
}

// The highest valid row gives the mode, whatever gaps lie below it, so rows 1 and 3 give 3. With
// no valid row the mode is 0, the same as for row 0 alone.
void SpeedCommandTest::speedSourceMode_data() {
    QTest::addColumn<QList<int>>("valid");
    QTest::addColumn<int>("mode");
    QTest::newRow("rows 0, 1, 2") << QList<int>{0, 1, 2} << 2;
    QTest::newRow("row 0 only") << QList<int>{0} << 0;
    QTest::newRow("row 3") << QList<int>{3} << 3;
    QTest::newRow("rows 1, 3") << QList<int>{1, 3} << 3;
    QTest::newRow("none") << QList<int>{} << 0;
}

void SpeedCommandTest::speedSourceMode() {
    QFETCH(QList<int>, valid);
    QFETCH(int, mode);
    for (int zone : valid)
        ZoneResultRow(zone).valid = 1;
    QCOMPARE(int(SpeedSourceMode(Chip().ZoneResults)), mode);
}

// The throwing rows also fix the order of work: the commands have already gone out when the pole
// text is converted, so a bad text does not keep the chip from being accessed.
void SpeedCommandTest::scaleComesWithTheCall_data() {
    QTest::addColumn<uint32_t>("type");
    QTest::addColumn<QString>("pole");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<double>("result");
    QTest::addColumn<int>("commands"); // sent before the pole text is read
    QTest::newRow("count, empty pole text") << 1u << "" << true << 0.0 << 1;
    QTest::newRow("count, pole text no number") << 1u << "4 poles" << true << 0.0 << 1;
    QTest::newRow("count, 4 poles") << 1u << "4" << false << 3000.0 << 1;
    QTest::newRow("real speed, empty pole text") << 2u << "" << true << 0.0 << 3;
    QTest::newRow("real speed, pole text no number") << 2u << "x" << true << 0.0 << 3;
    QTest::newRow("real speed, zone 2 of the call") << 2u << "4" << false << 1500.0 << 3;
    QTest::newRow("target, empty pole text") << 3u << "" << true << 0.0 << 3;
    QTest::newRow("target, 8 poles") << 3u << "8" << false << 750.0 << 3;
    QTest::newRow("PWM output reads no pole") << 0u << "" << false << 0.0 << 1;
    QTest::newRow("input duty reads no pole") << 5u << "" << false << 0.0 << 2;
}

// The pole text and the zone results are the call's: the page's combo box says 2 poles and the program's
// zone table is empty, so a reading that looked there would differ.
void SpeedCommandTest::scaleComesWithTheCall() {
    QFETCH(uint32_t, type);
    QFETCH(QString, pole);
    QFETCH(bool, throws);
    QFETCH(double, result);
    QFETCH(int, commands);
    SetPoleText("2");
    // With method 1 the reading takes the valid zone, here row 2 of the scale passed in.
    Element("vSpeedCurveMethod").value = 1.0f;
    SpeedScale scale{pole, {}};
    scale.zones[2].nRPSC = 16.0;
    scale.zones[2].valid = 1;
    // Only the count reading takes its reply from a hook; the speed readings need the register map
    // to answer their select and their read.
    if (type == 1) {
        fake->hook = [](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
            std::copy_n(Hex("E8 03 00 00").constData(), 4, data.begin());
            return 0;
        };
    }
    fake->registers[0x80080016] = 0x90;
    fake->registers[0x80080017] = 0x01;
    if (throws)
        QVERIFY_THROWS_EXCEPTION(ConversionError, SpeedCommand(type, 50, scale));
    else
        QCOMPARE(SpeedCommand(type, 50, scale), result);
    QCOMPARE(int(fake->log.size()), commands);
    if (type == 1)
        QCOMPARE(CdbBytes(fake->log[0].cdb), Hex("F8 0C 10 11 00 00 00 00 00 00 04 00"));
    if (type == 2 || type == 3)
        QCOMPARE(CdbBytes(fake->log[2].cdb), Hex("F7 02 00 80 08 00 16 00 00 04 00 00"));
}

// A core application without a GUI is enough, as the combo box is set through its ControlState and
// no window is opened.
QTEST_GUILESS_MAIN(SpeedCommandTest)
#include "tst_speed_command.moc"
