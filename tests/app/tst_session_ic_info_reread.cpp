#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The built program in a desktop with a window manager, driven by mouse and keys: Read IC Info a second
// time on the same demo chip, on the full and the Lite emulated adapter, with the chip's part-number read
// (register 8008_000A) failing once and answering when sent again. The read asks whether to reload the
// defaults as a clean re-read does, shows nothing else, and after No the emulator's record of what
// reached the chip holds no write of a parameter register.
class SessionIcInfoRereadTest : public QObject {
    Q_OBJECT
private slots:
    void reReadWithThePartNumberReadFailingOnce_data();
    void reReadWithThePartNumberReadFailingOnce();
};

namespace {
// One command of a KESTRUM_EMULATOR_RECORD line: "0378 F7 02 00 80 08 00 0A 00 00 04 00 00 in 4 → 0 [..]
// RegRead16".
struct Recorded {
    qulonglong seq = 0;
    QString family;
    int offset = -1; // the register window offset of a single-register command
    int status = -1;
};

QList<Recorded> RecordedCommands(const QString& recordPath) {
    static const QRegularExpression kLine(
        QString::fromUtf8("^(\\d+) ((?:[0-9A-F]{2} ){12}).* \u2192 (\\d+).* (\\w+)$"));
    QList<Recorded> commands;
    for (const QString& line : RecordedCommandLines(recordPath)) {
        const QRegularExpressionMatch m = kLine.match(line.trimmed());
        if (!m.hasMatch())
            continue;
        Recorded r;
        r.seq = m.captured(1).toULongLong();
        r.status = m.captured(3).toInt();
        r.family = m.captured(4);
        const QStringList bytes = m.captured(2).split(' ', Qt::SkipEmptyParts);
        if (bytes[0] == "F7" && bytes[2] == "00" && bytes[3] == "80" && bytes[4] == "08" && bytes[5] == "00")
            r.offset = bytes[6].toInt(nullptr, 16);
        commands << r;
    }
    return commands;
}

// Writes of the chip's parameter registers: single writes past the OTP access registers (0x00..0x07,
// which every identity read drives) and every block write.
QStringList ParameterWrites(const QList<Recorded>& commands, qulonglong after) {
    QStringList writes;
    for (const Recorded& r : commands) {
        if (r.seq <= after)
            continue;
        if (((r.family == "RegWrite8" || r.family == "RegWrite16") && r.offset >= 0x08) ||
            r.family == "BufWrite")
            writes << QString("%1 %2 %3").arg(r.seq).arg(r.family).arg(r.offset, 2, 16, QChar('0'));
    }
    return writes;
}

// The program started beside its reference with Read IC Info done in both; the emulator records every
// command into the file. The count of commands the program sent up to then, read from the record.
qulonglong CommandsAfterFirstRead(const QString& record) {
    const QList<Recorded> commands = RecordedCommands(record);
    return commands.isEmpty() ? 0 : commands.last().seq;
}
} // namespace

void SessionIcInfoRereadTest::reReadWithThePartNumberReadFailingOnce_data() {
    QTest::addColumn<bool>("lite");
    QTest::newRow("full") << false;
    QTest::newRow("lite") << true;
}

void SessionIcInfoRereadTest::reReadWithThePartNumberReadFailingOnce() {
    QFETCH(bool, lite);
    QTemporaryDir recordDir;
    QVERIFY(recordDir.isValid());
    // A clean start and first read, to learn how many commands they send: the fault is armed from the
    // program's start, to fire at the first part-number read after them.
    qulonglong firstRead = 0;
    {
        const QString record = recordDir.filePath("clean.txt");
        OPEN_SESSION_BESIDE(session, ref,
                            {.lite = lite, .environment = {{QString(), "KESTRUM_EMULATOR_RECORD", record}}});
        Q_UNUSED(ref);
        const QString idle = session.WaitIdle();
        QVERIFY2(idle.isEmpty(), qPrintable(idle));
        firstRead = CommandsAfterFirstRead(record);
        QVERIFY2(firstRead > 0, qPrintable(record));
    }

    const QString record = recordDir.filePath("commands.txt");
    const QString fault = QString("RegRead16 0A after %1 once").arg(firstRead);
    OPEN_SESSION_BESIDE(session, ref,
                        {.lite = lite,
                         .environment = {{QString(), "KESTRUM_EMULATOR_FAILS", fault},
                                         {QString(), "KESTRUM_EMULATOR_RECORD", record}}});
    const QString idle = session.WaitIdle();
    QVERIFY2(idle.isEmpty(), qPrintable(idle));
    QCOMPARE(CommandsAfterFirstRead(record), firstRead);

    session.WatchShownWindows();
    const int mark = session.LogCount();
    CLICK(session, ref, "btn_read_ic_info");
    const bool asked = session.AnswerBox("Question", 30000, "alt+n");
    const QString idleAfter = session.WaitIdle();
    QVERIFY2(idleAfter.isEmpty(), qPrintable(idleAfter));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));

    const QList<Recorded> commands = RecordedCommands(record);
    QStringList partReads;
    for (const Recorded& r : commands) {
        if (r.seq > firstRead && r.family == "RegRead16" && r.offset == 0x0A)
            partReads << QString::number(r.status);
    }
    const QStringList written = ParameterWrites(commands, firstRead);
    QVERIFY2(written.isEmpty(),
             qPrintable(QString("%1 parameter-register writes after the re-read (asked: %2): %3")
                            .arg(written.size())
                            .arg(asked ? "yes" : "no")
                            .arg(written.mid(0, 12).join(", "))));
    QVERIFY2(asked, qPrintable("no question; log:\n" + session.LogSince(mark).join('\n')));
    // The failed read was sent again and answered.
    QVERIFY2(partReads.size() >= 3 && partReads[0] == "2" && partReads[1] == "0",
             qPrintable("part-number reads answered: " + partReads.join(", ")));
    // One window: the question (its title may be gone before it is read), no warning.
    const QStringList shown = session.WindowsShownSinceWatch();
    QVERIFY2(shown.size() == 1 && !shown.contains("Warning") && !shown.contains("Error"),
             qPrintable("windows shown: " + shown.join(", ")));
    QVERIFY2(!session.LogSeenSince(mark, "Total Read IC time(ms)="),
             qPrintable(session.LogSince(mark).join('\n')));
}

REAL_SESSION_MAIN(SessionIcInfoRereadTest)
#include "tst_session_ic_info_reread.moc"
