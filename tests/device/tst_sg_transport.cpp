/*
 * Puts a lambda in place of the SG_IO call beneath SgTransport and checks the status the senders
 * return, the bytes they leave in the caller's buffer and the lines they log. Answering turns a
 * described answer into that lambda, the test stores a transport built on it as the shared device
 * state's AdapterHandle, and SendCdbDirect or SendCdbBuffered reaches it from there. The handle
 * therefore has to be set before a send, and it is dropped after each test. A second test uses the
 * same lambda to copy out the request header.
 */
#include "device/device_state.h"
#include "device/quadrel_transport.h"
#include "device/sg_transport.h"
#include "device/vendor_commands.h"
#include "log_listener.h"
#include "test_home.h"

#include <QTest>

#include <cerrno>
#include <cstring>

// The SG_IO back-end through its request seam: a fake device answers each request as the kernel
// would fill the header, and the sender sees a command as answered only when every byte came back
// with host, driver and SCSI status good. Each failure is logged once, with its reason.
class SgTransportTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void headerCarriesTheCommand();
};

namespace {
constexpr int kNoErrno = 0;

// One answer of the fake device: the bytes it delivers (resid counts those it did not), the three
// status fields, sense data, or a refusal of the request itself.
struct DeviceAnswer {
    int deliver = -1; // data-in bytes written; -1 all that were asked for
    uint8_t status = 0;
    uint16_t host = 0;
    uint16_t driver = 0;
    QByteArray sense;
    // Any other value makes the request itself fail, and the remaining members except deliver's
    // default are then of no effect.
    int refuseErrno = kNoErrno;
};

// The answer is captured by value, so a temporary may be passed; seen is a bare pointer and must
// outlive the last request sent through the transport.
SgIoRequest Answering(const DeviceAnswer& answer, sg_io_hdr_t* seen = nullptr) {
    return [answer, seen](int, sg_io_hdr_t& header) {
        // Copied before anything is filled in, so the test sees the header as it was sent, not the
        // answer.
        if (seen)
            *seen = header;
        if (answer.refuseErrno != kNoErrno) {
            // Fails the way ioctl does, with errno set and -1 returned, and leaves the header's
            // result fields untouched.
            errno = answer.refuseErrno;
            return -1;
        }
        const int asked = static_cast<int>(header.dxfer_len);
        // For 36 bytes asked, deliver = 4 writes 4 and leaves a resid of 32; -1 writes 36 and
        // leaves 0. The upper limit keeps the memset inside the sender's buffer.
        const int delivered = answer.deliver < 0 ? asked : std::min(answer.deliver, asked);
        if (header.dxfer_direction == SG_DXFER_FROM_DEV)
            std::memset(header.dxferp, 0x5A, static_cast<size_t>(delivered));
        header.resid = header.dxfer_direction == SG_DXFER_FROM_DEV ? asked - delivered : 0;
        header.status = answer.status;
        // The older form of the status byte, shifted right by one: 0x02 becomes 0x01.
        header.masked_status = static_cast<unsigned char>(answer.status >> 1);
        header.host_status = answer.host;
        header.driver_status = answer.driver;
        // The sense copy is cut to the room the sender offered, and sb_len_wr reports the length
        // really written.
        const int senseLength = std::min<int>(answer.sense.size(), header.mx_sb_len);
        std::memcpy(header.sbp, answer.sense.constData(), static_cast<size_t>(senseLength));
        header.sb_len_wr = static_cast<unsigned char>(senseLength);
        return 0;
    };
}

DeviceAnswer Answer(int deliver, uint8_t status = 0, uint16_t host = 0, uint16_t driver = 0,
                    const QByteArray& sense = {}, int refuseErrno = kNoErrno) {
    DeviceAnswer answer;
    answer.deliver = deliver;
    answer.status = status;
    answer.host = host;
    answer.driver = driver;
    answer.sense = sense;
    answer.refuseErrno = refuseErrno;
    return answer;
}

// Builds sense data in the fixed format: response code 0x70, the key in byte 2, and in byte 7 the
// count of bytes that follow it, 8 + 10 = 18.
QByteArray FixedSense(uint8_t key) {
    QByteArray sense(18, '\0');
    sense[0] = char(0x70);
    sense[2] = char(key);
    sense[7] = 10;
    return sense;
}
} // namespace

// Lets QTest keep a DeviceAnswer in a table column; it must stand at global scope, after the
// complete type and before its first use in addColumn.
Q_DECLARE_METATYPE(DeviceAnswer)

void SgTransportTest::init() {
    Device().AdapterKind = 0;
}

void SgTransportTest::cleanup() {
    // The lambda may hold a pointer to a local of the test that just ended, so the transport must
    // not stay reachable.
    Device().AdapterHandle.reset();
}

void SgTransportTest::answers_data() {
    QTest::addColumn<DeviceAnswer>("answer");
    QTest::addColumn<bool>("buffered");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("dataCopied");
    QTest::addColumn<QString>("logged");

    const QString node = "/dev/sg9: ";
    QTest::newRow("whole answer") << Answer(-1) << false << 0 << true << QString();
    QTest::newRow("whole buffered answer") << Answer(-1) << true << 0 << true << QString();
    // The 4 bytes that did arrive must not show in the caller's buffer, not even on the direct
    // path: a short answer counts as failed although its SCSI status is good.
    QTest::newRow("short data-in") << Answer(4) << false << 2 << false
                                   << node + "short data-in, 4 of 36 bytes";
    QTest::newRow("short buffered data-in")
        << Answer(0) << true << 2 << false << node + "short data-in, 0 of 36 bytes";
    // The device did answer, so its status and data are passed on. The driver status 0x08 that
    // comes with the sense data is not reported as a failure of its own; with a good SCSI status,
    // in a later row, it is.
    QTest::newRow("check condition with sense") << Answer(-1, 0x02, 0, 0x08, FixedSense(0x05)) << false << 2
                                                << true << node + "SCSI status 0x02, sense key 0x5";
    QTest::newRow("busy") << Answer(-1, 0x08) << false << 8 << true << node + "SCSI status 0x08";
    QTest::newRow("host time-out") << Answer(-1, 0, 0x03) << false << 2 << false
                                   << node + "SG_IO host status 0x03";
    QTest::newRow("host lost the device")
        << Answer(-1, 0, 0x01) << true << 2 << false << node + "SG_IO host status 0x01";
    QTest::newRow("driver error with good status")
        << Answer(-1, 0, 0, 0x08) << false << 2 << false << node + "SG_IO driver status 0x08";
    QTest::newRow("driver time-out") << Answer(-1, 0, 0, 0x06) << false << 2 << false
                                     << node + "SG_IO driver status 0x06";
    // ENODEV is 19 on Linux, which is the number in the expected line.
    QTest::newRow("request refused") << Answer(-1, 0, 0, 0, {}, ENODEV) << false << 2 << false
                                     << "ErrorCode=19";
}

void SgTransportTest::answers() {
    QFETCH(DeviceAnswer, answer);
    QFETCH(bool, buffered);
    QFETCH(int, status);
    QFETCH(bool, dataCopied);
    QFETCH(QString, logged);
    TestHome home;
    LogListener listener;
    // The descriptor -1 is enough because the lambda ignores its first argument.
    Device().AdapterHandle = std::make_shared<SgTransport>(-1, "/dev/sg9", Answering(answer));

    std::array<uint8_t, 36> reply;
    // A filler other than the device's 0x5A, so that untouched bytes can be told from copied ones.
    reply.fill(0xEE);
    // One send: the back-end's reason is what is asked here, not the link's repeats.
    const SingleSendScope once;
    const ScsiStatus got = buffered ? SendCdbBuffered(InquiryBlock(), reply.data(), 36, kDataIn)
                                    : SendCdbDirect(InquiryBlock(), reply.data(), 36, kDataIn);
    QCOMPARE(StatusByte(got), uint8_t(status));
    std::array<uint8_t, 36> expected;
    expected.fill(dataCopied ? 0x5A : 0xEE);
    QCOMPARE(reply, expected);
    // The reason once, and nothing else for the same command.
    QTRY_COMPARE(listener.Take(), logged.isEmpty() ? QStringList() : QStringList{logged});
}

void SgTransportTest::headerCarriesTheCommand() {
    sg_io_hdr_t seen{};
    Device().AdapterHandle = std::make_shared<SgTransport>(-1, "/dev/sg9", Answering(Answer(-1), &seen));
    std::array<uint8_t, 4> out{1, 2, 3, 4};
    QVERIFY(IsGood(SendCdbDirect(RegisterBlock(0x80080010, 2, true), out.data(), 4, kDataOut)));
    QCOMPARE(seen.interface_id, int('S'));
    QCOMPARE(seen.cmd_len, uint8_t(12));
    QCOMPARE(seen.dxfer_direction, SG_DXFER_TO_DEV);
    QCOMPARE(seen.dxfer_len, 4u);
    QCOMPARE(seen.timeout, 7000u);
    // A zero length overrides the direction asked for: kDataIn with no bytes goes out as
    // SG_DXFER_NONE.
    QVERIFY(IsGood(SendCdbDirect(LinkOpenBlock(), out.data(), 0, kDataIn)));
    QCOMPARE(seen.dxfer_direction, SG_DXFER_NONE);
}

QTEST_GUILESS_MAIN(SgTransportTest)
#include "tst_sg_transport.moc"
