#include "base/program_log.h"

#include <QDateTime>
#include <QTest>
#include <QTime>

#include <cstdlib>
#include <ctime>

// The time of day that starts each log line: as the local clock shows it, in the zone the program runs
// in, also across midnight and in a zone whose offset is not whole hours.
class LogTimeStampTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void stamps_data();
    void stamps();
    void agreesWithTheLocalClock();
};

void LogTimeStampTest::initTestCase() {
    // Before the first stamp, which looks the offset up: five and a half hours east of UTC.
    qputenv("TZ", "XST-5:30");
    tzset();
}

void LogTimeStampTest::stamps_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<qint64>("offsetMs");
    QTest::addColumn<QString>("stamp");
    constexpr qint64 kHour = 3600 * 1000;
    const qint64 day = QDateTime(QDate(2026, 12, 16), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("UTC midnight") << day << qint64(0) << "00:00:00.000";
    QTest::newRow("milliseconds and seconds padded") << day + 3723004 << qint64(0) << "01:02:03.004";
    QTest::newRow("half hour east") << day + 20 * kHour << qint64(5 * kHour + kHour / 2) << "01:30:00.000";
    QTest::newRow("west, before midnight UTC") << day + kHour << -8 * kHour << "17:00:00.000";
    QTest::newRow("last millisecond of a day") << day - 1 << qint64(0) << "23:59:59.999";
    QTest::newRow("before 1970") << qint64(-1) << qint64(0) << "23:59:59.999";
}

void LogTimeStampTest::stamps() {
    QFETCH(qint64, ms);
    QFETCH(qint64, offsetMs);
    QFETCH(QString, stamp);
    QCOMPARE(TimeOfDayStamp(ms, offsetMs), stamp);
}

void LogTimeStampTest::agreesWithTheLocalClock() {
    for (int i = 0; i < 3; ++i) {
        const QTime before = QTime::currentTime();
        const QTime stamped = QTime::fromString(LogLineTimeStamp(), "hh:mm:ss.zzz");
        const QTime after = QTime::currentTime();
        QVERIFY(stamped.isValid());
        if (after < before)
            continue; // midnight passed between the readings
        QVERIFY2(before <= stamped && stamped <= after,
                 qPrintable(QString("%1 not within %2..%3")
                                .arg(stamped.toString("hh:mm:ss.zzz"), before.toString("hh:mm:ss.zzz"),
                                     after.toString("hh:mm:ss.zzz"))));
        QTest::qWait(5);
    }
}

QTEST_GUILESS_MAIN(LogTimeStampTest)
#include "tst_log_time_stamp.moc"
