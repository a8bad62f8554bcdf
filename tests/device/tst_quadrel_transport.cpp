/*
 * Exercises the two functions that carry a command block to the adapter, SendCdbDirect and
 * SendCdbBuffered, and checks what comes back: the status, the caller's bytes, the log lines and
 * the number of sends. A fake adapter placed in Device().AdapterHandle records the commands that
 * arrive and answers through its hook, or fails them through its refuse and failAt settings. The
 * tests steer the senders through fields shared by way of Device() and Base(), so those must be
 * set before the send they are meant to affect. The later tests use zero-delay timers to see
 * whether the Qt event queue was served during a call.
 */
#include "app/app_state.h"
#include "base/base_state.h"
#include "device/device_state.h"
#include "device/quadrel_transport.h"
#include "device/vendor_commands.h"
#include "fake_adapter.h"
#include "log_listener.h"
#include "parameters/parameters_state.h"
#include "test_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

// Qt Test runs init and cleanup around each row of a _data table, not once per table, so a row
// starts with a new fake adapter whose log and count are empty.
class QuadrelTransportTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void noAdapterSendsNothing_data();
    void noAdapterSendsNothing();
    void dataInChangesExactlyLength_data();
    void dataInChangesExactlyLength();
    void dataOutSendsCallerBytes();
    void lengthZeroLeavesBuffer();
    void deviceStatusIsPassedOnWithData();
    void everyStatusByteIsKept_data();
    void everyStatusByteIsKept();
    void refusedRequestLogsErrorCode_data();
    void refusedRequestLogsErrorCode();
    void sendAgainRule_data();
    void sendAgainRule();
    void noSendAgainToAnotherAdapter();
    void writeSentAgainCarriesTheSameBytes();
    void overlongLengthIsRefused_data();
    void overlongLengthIsRefused();
    void pumpsWhileReadingIcInfo();
    void litePausePumpsAfterEveryDirectCommand();
    void bufferedNeverPumps();
    void litePauseWaitsItsTimeInOneSleep();
    void longWaitServesEventsAsTheyComeDue();

private:
    std::unique_ptr<TestHome> home;
    // Shared with Device().AdapterHandle. A test can therefore drop or replace that handle and
    // still look into this adapter's log afterwards.
    std::shared_ptr<FakeAdapter> fake;
};

using Sender = ScsiStatus (*)(const Cdb&, uint8_t*, uint32_t, uint8_t, uint32_t);
// Qt Test keeps table columns as meta types, so the function pointer has to be declared as one. A
// pointer carries no default arguments, which is why calls through Sender also pass the timeout.
Q_DECLARE_METATYPE(Sender)
Q_DECLARE_METATYPE(ScsiStatus)

void QuadrelTransportTest::init() {
    home = std::make_unique<TestHome>();
    fake = std::make_shared<FakeAdapter>();
    Device().AdapterHandle = fake;
    // With kind 0 a direct command does not serve the event queue afterwards; with kind 1 it does.
    // The tests that depend on the difference set the kind themselves.
    Device().AdapterKind = 0;
}

void QuadrelTransportTest::cleanup() {
    fake.reset();
    home.reset();
}

void QuadrelTransportTest::noAdapterSendsNothing_data() {
    QTest::addColumn<Sender>("send");
    QTest::newRow("direct") << Sender(&SendCdbDirect);
    QTest::newRow("buffered") << Sender(&SendCdbBuffered);
}

void QuadrelTransportTest::noAdapterSendsNothing() {
    QFETCH(Sender, send);
    LogListener listener;
    // The handle is dropped but the member still owns the fake, so its empty log proves that
    // nothing was sent.
    Device().AdapterHandle.reset();
    std::array<uint8_t, 4> buffer{1, 2, 3, 4};
    QCOMPARE(send(InquiryBlock(), buffer.data(), 4, kDataIn, 7), ScsiStatus::CheckCondition);
    QCOMPARE(buffer, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    QVERIFY(fake->log.empty());
    // A missing adapter fails silently, unlike a refused request, which logs an ErrorCode line.
    QVERIFY(listener.Take().isEmpty());
}

void QuadrelTransportTest::dataInChangesExactlyLength_data() {
    QTest::addColumn<Sender>("send");
    QTest::newRow("direct") << Sender(&SendCdbDirect);
    QTest::newRow("buffered") << Sender(&SendCdbBuffered);
}

void QuadrelTransportTest::dataInChangesExactlyLength() {
    QFETCH(Sender, send);
    // The hook fills whatever span it is handed and returns the status byte. A span longer than
    // the requested length would show up in the bytes behind it.
    fake->hook = [](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
        std::fill(data.begin(), data.end(), 0x5A);
        return 0;
    };
    // Twice as long as the transfer: the four trailing EE bytes must survive a read of length 4.
    std::array<uint8_t, 8> buffer;
    buffer.fill(0xEE);
    QCOMPARE(send(RegisterBlock(0x80080010, 1, false), buffer.data(), 4, kDataIn, 7), ScsiStatus::Good);
    QCOMPARE(buffer, (std::array<uint8_t, 8>{0x5A, 0x5A, 0x5A, 0x5A, 0xEE, 0xEE, 0xEE, 0xEE}));
    QCOMPARE(fake->log.size(), size_t(1));
    QCOMPARE(fake->log[0].dir, DataDirection::In);
    QCOMPARE(fake->log[0].length, 4u);
    // The timeout argument counts seconds and reaches the adapter in milliseconds, so 7 becomes
    // 7000.
    QCOMPARE(fake->lastTimeoutMs, 7000u);
}

void QuadrelTransportTest::dataOutSendsCallerBytes() {
    std::array<uint8_t, 4> buffer{0x11, 0x22, 0x33, 0x44};
    QCOMPARE(SendCdbDirect(RegisterBlock(0x80080010, 2, true), buffer.data(), 4, kDataOut), ScsiStatus::Good);
    QCOMPARE(fake->log[0].out, Hex("11 22 33 44"));
    QCOMPARE(fake->log[0].dir, DataDirection::Out);
    std::vector<uint8_t> image(4096, 0xA5);
    QCOMPARE(SendCdbBuffered(SettingImageBlock(kAccessWrite, 0), image.data(), 4096, kDataOut),
             ScsiStatus::Good);
    QCOMPARE(fake->log[1].out, QByteArray(4096, char(0xA5)));
}

void QuadrelTransportTest::lengthZeroLeavesBuffer() {
    // The hook would overwrite any byte it could reach. A length of 0 must give it an empty span,
    // even though the caller passes a valid pointer.
    fake->hook = [](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
        std::fill(data.begin(), data.end(), 0x5A);
        return 0;
    };
    std::array<uint8_t, 4> buffer{9, 9, 9, 9};
    QCOMPARE(SendCdbDirect(LinkOpenBlock(), buffer.data(), 0, kDataIn), ScsiStatus::Good);
    QCOMPARE(buffer, (std::array<uint8_t, 4>{9, 9, 9, 9}));
    QCOMPARE(fake->log[0].length, 0u);
}

void QuadrelTransportTest::deviceStatusIsPassedOnWithData() {
    // Status 2 comes together with data. The data must still reach the caller, or the reply of a
    // command that ended in a check condition would be lost.
    fake->hook = [](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
        data[0] = 0x77;
        return 2;
    };
    std::array<uint8_t, 4> buffer{};
    QCOMPARE(SendCdbDirect(RegisterBlock(0x80080000, 1, false), buffer.data(), 4, kDataIn),
             ScsiStatus::CheckCondition);
    QCOMPARE(buffer[0], uint8_t(0x77));
    // Cleared so that the buffered check cannot pass on the 0x77 left by the direct one.
    buffer.fill(0);
    QCOMPARE(SendCdbBuffered(ChipBufferBlock(false, 0, 4), buffer.data(), 4, kDataIn),
             ScsiStatus::CheckCondition);
    QCOMPARE(buffer[0], uint8_t(0x77));
}

void QuadrelTransportTest::everyStatusByteIsKept_data() {
    QTest::addColumn<Sender>("send");
    QTest::addColumn<int>("status");
    // Busy and reservation conflict are failures of their own, not the "no adapter" status 2.
    for (const int status : {0x08, 0x18, 0x28}) {
        QTest::addRow("direct %02X", status) << Sender(&SendCdbDirect) << status;
        QTest::addRow("buffered %02X", status) << Sender(&SendCdbBuffered) << status;
    }
}

void QuadrelTransportTest::everyStatusByteIsKept() {
    QFETCH(Sender, send);
    QFETCH(int, status);
    fake->hook = [status](const Cdb&, std::span<uint8_t>, DataDirection) -> std::optional<uint8_t> {
        return uint8_t(status);
    };
    std::array<uint8_t, 4> buffer{};
    const ScsiStatus got = send(RegisterBlock(0x80080000, 1, false), buffer.data(), 4, kDataIn, 7);
    QCOMPARE(got, ScsiStatusFromByte(uint8_t(status)));
    // The expected value above goes through the same conversion as the result, so it could miss
    // two statuses folded into one. Turning the result back into its byte catches that.
    QCOMPARE(int(StatusByte(got)), status);
    QVERIFY(!IsGood(got));
}

void QuadrelTransportTest::refusedRequestLogsErrorCode_data() {
    QTest::addColumn<Sender>("send");
    QTest::addColumn<int>("error");
    // 19 and 110 are the Linux errno values ENODEV and ETIMEDOUT. The first ends the attempt at
    // once, the second allows repeats.
    QTest::newRow("direct, device gone") << Sender(&SendCdbDirect) << 19;
    QTest::newRow("buffered, timed out") << Sender(&SendCdbBuffered) << 110;
}

void QuadrelTransportTest::refusedRequestLogsErrorCode() {
    QFETCH(Sender, send);
    QFETCH(int, error);
    LogListener listener;
    fake->refuse = true;
    fake->refuseErrno = error;
    // Bytes written here must not reach the caller when the request is refused; the buffer is
    // compared with its old content below.
    fake->hook = [](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
        std::fill(data.begin(), data.end(), 0x5A);
        return 0;
    };
    std::array<uint8_t, 4> buffer{1, 2, 3, 4};
    QCOMPARE(send(InquiryBlock(), buffer.data(), 4, kDataIn, 7), ScsiStatus::CheckCondition);
    QCOMPARE(buffer, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    // An adapter gone is not asked again; a request refused on its way is sent again, twice.
    const QString refused = QString("ErrorCode=%1").arg(error);
    // With error 110 there are three refusals and an announcement before each of the two repeats,
    // which makes five lines in this order.
    const QStringList lines =
        error == 19 ? QStringList{refused}
                    : QStringList{refused, "Send again (2 of 3)", refused, "Send again (3 of 3)", refused};
    QCOMPARE(listener.Take(), lines);
    QCOMPARE(fake->count, error == 19 ? 1 : 3);
}

void QuadrelTransportTest::sendAgainRule_data() {
    QTest::addColumn<int>("failing");      // sends that fail, from the first
    QTest::addColumn<bool>("refusal");     // the platform refuses them (ETIMEDOUT), else status 2
    QTest::addColumn<QByteArray>("block"); // the command
    QTest::addColumn<int>("scope");        // 0 none, 1 a single-send scope, 2 the drive discovery
    QTest::addColumn<int>("sends");
    QTest::addColumn<ScsiStatus>("status");
    // A one-byte register read; the address 0x80080041 stands in bytes 3 to 6, high byte first.
    const QByteArray read = Hex("F7 00 00 80 08 00 41 00 00 04 00 00");
    const QByteArray fwBlock = Hex("FA 00 01 00 00 FF 00 00 00 00 00 00");
    const auto good = ScsiStatus::Good;
    const auto failed = ScsiStatus::CheckCondition;
    QTest::newRow("goes through: one send") << 0 << false << read << 0 << 1 << good;
    QTest::newRow("status 2 once: sent again") << 1 << false << read << 0 << 2 << good;
    QTest::newRow("status 2 twice: third send") << 2 << false << read << 0 << 3 << good;
    // Five failures are more than the three sends allowed, so no attempt can succeed.
    QTest::newRow("status 2 on every send: three") << 5 << false << read << 0 << 3 << failed;
    QTest::newRow("refused once: sent again") << 1 << true << read << 0 << 2 << good;
    QTest::newRow("refused on every send: three") << 5 << true << read << 0 << 3 << failed;
    // In this row and the next two just the first send fails, so a second would have gone through.
    // One send with a failed status therefore shows that no repeat was tried.
    QTest::newRow("firmware block: once") << 1 << false << fwBlock << 0 << 1 << failed;
    QTest::newRow("single-send scope: once") << 1 << false << read << 1 << 1 << failed;
    QTest::newRow("drive discovery: once") << 1 << true << read << 2 << 1 << failed;
}

// The one place a failed command is sent again: how many sends, what the caller gets.
void QuadrelTransportTest::sendAgainRule() {
    QFETCH(int, failing);
    QFETCH(bool, refusal);
    QFETCH(QByteArray, block);
    QFETCH(int, scope);
    QFETCH(int, sends);
    QFETCH(ScsiStatus, status);
    // The timed tests use 1.0 here. Zero keeps waits between the sends from slowing the table
    // down.
    Device().DelayScale = 0.0;
    Cdb cdb{};
    std::copy_n(block.constData(), 12, cdb.begin());
    // Each send answers its own number, so the caller's bytes show which send they came from.
    fake->hook = [&](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
        // The count already includes the send being answered. With failing = 2, sends 1 and 2
        // return status 2, send 3 returns 0, and the caller must find 0x13 in its buffer.
        std::fill(data.begin(), data.end(), uint8_t(0x10 + fake->count));
        return !refusal && fake->count <= failing ? 2 : 0;
    };
    if (refusal && failing > 0) {
        fake->refuseErrno = 110;
        // Refusals are set by a starting send and a flag, not by a number: failing = 1 refuses the
        // first send alone, anything larger refuses from there on. A refusal row meant to fail
        // exactly twice would need another setup.
        fake->refuseAt = 1;
        fake->failsAgain = failing > 1;
    }
    // The scope acts while the object exists. Holding it in an optional lets it be created on
    // demand and still last through the send below.
    std::optional<SingleSendScope> once;
    if (scope == 1)
        once.emplace();
    Device().Discovering = scope == 2 ? 1 : 0;
    std::array<uint8_t, 4> reply{};
    QCOMPARE(SendCdbDirect(cdb, reply.data(), 4, kDataIn), status);
    Device().Discovering = 0;
    QCOMPARE(fake->count, sends);
    // A repeat must carry the same block as the first send.
    for (const auto& command : fake->log)
        QCOMPARE(command.cdb, cdb);
    // The reply is the send's that went through, never a failed one's.
    if (status == ScsiStatus::Good)
        QCOMPARE(reply, (std::array<uint8_t, 4>{uint8_t(0x10 + sends), uint8_t(0x10 + sends),
                                                uint8_t(0x10 + sends), uint8_t(0x10 + sends)}));
}

// A failed command is sent again only to the adapter it began on: another one plugged in meanwhile gets
// nothing.
void QuadrelTransportTest::noSendAgainToAnotherAdapter() {
    Device().DelayScale = 0.0;
    auto other = std::make_shared<FakeAdapter>();
    // The swap happens while the first send is still being answered, so the sender finds a
    // different handle when it comes to decide about a repeat. Status 2 alone would have led to
    // one.
    fake->hook = [&other](const Cdb&, std::span<uint8_t>, DataDirection) -> std::optional<uint8_t> {
        Device().AdapterHandle = other;
        return 2;
    };
    std::array<uint8_t, 4> reply{};
    QCOMPARE(SendCdbDirect(RegisterBlock(0x80080041, 1, false), reply.data(), 4, kDataIn),
             ScsiStatus::CheckCondition);
    QCOMPARE(fake->count, 1);
    QCOMPARE(other->count, 0);
}

// A write sent again carries the caller's bytes every time.
void QuadrelTransportTest::writeSentAgainCarriesTheSameBytes() {
    Device().DelayScale = 0.0;
    // Send 1 fails, and clearing failsAgain lets send 2 through. Left set, it would make the
    // repeats fail as well.
    fake->failAt = 1;
    fake->failsAgain = false;
    std::array<uint8_t, 4> out{0x11, 0x22, 0x33, 0x44};
    QCOMPARE(SendCdbDirect(RegisterBlock(0x80080041, 1, true), out.data(), 4, kDataOut), ScsiStatus::Good);
    QCOMPARE(fake->count, 2);
    QCOMPARE(fake->log[0].out, QByteArray("\x11\x22\x33\x44", 4));
    QCOMPARE(fake->log[1].out, QByteArray("\x11\x22\x33\x44", 4));
}

void QuadrelTransportTest::overlongLengthIsRefused_data() {
    QTest::addColumn<Sender>("send");
    QTest::addColumn<uint32_t>("length");
    QTest::addColumn<ScsiStatus>("status");
    // The rows sit on both sides of each limit: 512 bytes for a direct command, 65536 for a
    // buffered one. The limit itself still passes.
    QTest::newRow("direct 512") << Sender(&SendCdbDirect) << 512u << ScsiStatus::Good;
    QTest::newRow("direct 513") << Sender(&SendCdbDirect) << 513u << ScsiStatus::CheckCondition;
    QTest::newRow("buffered 65536") << Sender(&SendCdbBuffered) << 65536u << ScsiStatus::Good;
    QTest::newRow("buffered 65537") << Sender(&SendCdbBuffered) << 65537u << ScsiStatus::CheckCondition;
}

void QuadrelTransportTest::overlongLengthIsRefused() {
    QFETCH(Sender, send);
    QFETCH(uint32_t, length);
    QFETCH(ScsiStatus, status);
    std::vector<uint8_t> buffer(length, 0x3C);
    QCOMPARE(send(AdapterMemoryBlock(kAccessRead, 0xF800, 0), buffer.data(), length, kDataIn, 7), status);
    // The length is checked before anything is sent, so a refused one leaves the log empty and is
    // not tried again.
    QCOMPARE(fake->log.size(), size_t(IsGood(status) ? 1 : 0));
    if (!IsGood(status))
        QCOMPARE(buffer, std::vector<uint8_t>(length, 0x3C));
}

void QuadrelTransportTest::pumpsWhileReadingIcInfo() {
    bool ran = false;
    bool ranBeforeSend = false;
    fake->hook = [&](const Cdb&, std::span<uint8_t>, DataDirection) -> std::optional<uint8_t> {
        ranBeforeSend = ran;
        return 0;
    };
    Device().PumpWhileSending = 0;
    // A zero timer runs when the event queue is next served. It works as a probe: once ran is
    // true, somebody has pumped.
    QTimer::singleShot(0, [&] { ran = true; });
    QCOMPARE(SendCdbDirect(LinkOpenBlock(), nullptr, 0, kDataIn), ScsiStatus::Good);
    QVERIFY(!ranBeforeSend);
    // Serves the queue until the timer has run, so it cannot fire in the second half and spoil
    // that check.
    QTRY_VERIFY(ran);

    ran = false;
    Device().PumpWhileSending = 1;
    Base().LastPumpMs = -1000; // the pump runs at most every 10 ms
    QTimer::singleShot(0, [&] { ran = true; });
    QCOMPARE(SendCdbDirect(LinkOpenBlock(), nullptr, 0, kDataIn), ScsiStatus::Good);
    // The hook copied ran as the command arrived, so this proves that the pump came before the
    // send and not after it.
    QVERIFY(ranBeforeSend);
}

void QuadrelTransportTest::litePausePumpsAfterEveryDirectCommand() {
    bool ran = false;
    Device().AdapterKind = 0;
    QTimer::singleShot(0, [&] { ran = true; });
    QCOMPARE(SendCdbDirect(LinkOpenBlock(), nullptr, 0, kDataIn), ScsiStatus::Good);
    QVERIFY(!ran);
    QTRY_VERIFY(ran);

    ran = false;
    Device().AdapterKind = 1;
    // Puts the last pump far enough back that the 10 ms limit cannot hold this one off.
    Base().LastPumpMs = -1000;
    QTimer::singleShot(0, [&] { ran = true; });
    fake->refuse = true; // after a failure as well
    QCOMPARE(SendCdbDirect(LinkOpenBlock(), nullptr, 0, kDataIn), ScsiStatus::CheckCondition);
    QVERIFY(ran);
}

void QuadrelTransportTest::bufferedNeverPumps() {
    bool ran = false;
    // Both settings that make a direct command pump are on, and the last pump is long past, so the
    // missing pump can be put down to the buffered path alone.
    Device().AdapterKind = 1;
    Device().PumpWhileSending = 1;
    Base().LastPumpMs = -1000;
    QTimer::singleShot(0, [&] { ran = true; });
    std::array<uint8_t, 256> image{};
    QCOMPARE(SendCdbBuffered(ChipBufferBlock(false, 0, 256), image.data(), 256, kDataIn), ScsiStatus::Good);
    QVERIFY(!ran);
    // Shows that the timer was waiting all along, and lets it run while ran, which it holds by
    // reference, still exists.
    QTRY_VERIFY(ran);
}

// The Lite adapter's pause after a direct command: at least its millisecond, slept in one go. A loop of
// short sleeps woke the program ten times a pause, a fifth of its time while the monitor sampled.
void QuadrelTransportTest::litePauseWaitsItsTimeInOneSleep() {
    Device().AdapterKind = 1;
    Device().DelayScale = 1.0;
    constexpr int kCommands = 50;
    rusage before{};
    // RUSAGE_THREAD counts this thread alone, so switches in other threads do not disturb the
    // figure.
    getrusage(RUSAGE_THREAD, &before);
    QElapsedTimer took;
    took.start();
    for (int i = 0; i < kCommands; ++i)
        QCOMPARE(SendCdbDirect(LinkOpenBlock(), nullptr, 0, kDataIn), ScsiStatus::Good);
    const qint64 ns = took.nsecsElapsed();
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    // 50 commands at 1,000,000 ns each must take at least 50 ms.
    QVERIFY2(ns >= kCommands * 1000000LL,
             qPrintable(QString("%1 ns for %2 commands").arg(ns).arg(kCommands)));
    // A sleep gives the processor away once; the pump between them never waits.
    const long wakeUps = after.ru_nvcsw - before.ru_nvcsw;
    // Two switches per pause leave room for chance ones: the limit is 100 for 50 commands, while
    // ten short sleeps a pause would come to about 500.
    QVERIFY2(wakeUps <= 2 * kCommands,
             qPrintable(QString("%1 wake-ups for %2 pauses").arg(wakeUps).arg(kCommands)));
    QCOMPARE(fake->log.size(), size_t(kCommands));
}

// A wait longer than the pump's interval serves the queue during it, not only at its start: a timer
// that comes due in the middle runs before the wait ends.
void QuadrelTransportTest::longWaitServesEventsAsTheyComeDue() {
    Device().DelayScale = 1.0;
    Base().LastPumpMs = -1000;
    bool ran = false;
    // Due after the pump at the start and well before the end at 60 ms. No event loop runs between
    // DeviceDelay and the check, so ran can be set only from inside the wait.
    QTimer::singleShot(15, [&] { ran = true; });
    QElapsedTimer took;
    took.start();
    DeviceDelay(60);
    QVERIFY(took.elapsed() >= 60);
    QVERIFY(ran);
}

// Creates a QCoreApplication, which the timers need, without asking for a display.
QTEST_GUILESS_MAIN(QuadrelTransportTest)
#include "tst_quadrel_transport.moc"
