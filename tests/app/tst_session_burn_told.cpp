#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "told_steps.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The built program in a desktop with a window manager, driven by mouse and keys: IC Buffer burned into
// the OTP of the demo chip on the emulated adapter (the full and the Lite one), where the IC information
// read after the burn fails. The burn's verdict stands on its verify of the chip, and the user is told
// the failed read in a warning box in place of the completion.
class SessionBurnToldTest : public QObject {
    Q_OBJECT
private slots:
    void burnToOtpWithTheIcInfoReadFailing_data();
    void burnToOtpWithTheIcInfoReadFailing();
};

namespace {
// The statuses the emulated adapter answered, by command number, from the file KESTRUM_EMULATOR_RECORD
// named ("0123 F7 ... in 4 → 2 [..] RegRead8"); empty when it could not be read.
QMap<qulonglong, QString> AnsweredStatuses(const QString& path) {
    static const QRegularExpression kLine(QString::fromUtf8("^(\\d+) .* \u2192 (\\S+)"));
    QMap<qulonglong, QString> statuses;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return statuses;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = kLine.match(line);
        if (m.hasMatch())
            statuses.insert(m.captured(1).toULongLong(), m.captured(2));
    }
    return statuses;
}
} // namespace

void SessionBurnToldTest::burnToOtpWithTheIcInfoReadFailing_data() {
    // The OTP data reads fail from the IC information read after the burn on, counted from the program's
    // start on this path (start, Read IC Info, the burn): the burn's own reads and its verify come before
    // it. That read opens the link and checks the write-only mode with one read of its own, which is
    // spared so that the read of the information alone fails. A changed path moves the count; a clean
    // run with KESTRUM_EMULATOR_RECORD set shows it: the last "LinkOpen", then the reads of offsets 05,
    // 01, 00 and 03, the count being that read of offset 03.
    QTest::addColumn<bool>("lite");
    QTest::addColumn<qulonglong>("readStartsAfter");
    // The question and the warning; the Lite adapter's burn shows its progress window between them.
    QTest::addColumn<int>("windows");
    QTest::newRow("full") << false << 2823ULL << 2;
    QTest::newRow("lite") << true << 2340ULL << 3;
}

// The burn goes through and is verified; the IC information read after it fails. The user sees a warning
// box naming the failed read, and never the completion box; the verdict line in the log is the burn's
// pass.
void SessionBurnToldTest::burnToOtpWithTheIcInfoReadFailing() {
    QFETCH(bool, lite);
    QFETCH(qulonglong, readStartsAfter);
    QFETCH(int, windows);
    QTemporaryDir recordDir;
    QVERIFY(recordDir.isValid());
    const QString record = recordDir.filePath("commands.txt");
    const QString fault = QString("RegRead8 03 after %1").arg(readStartsAfter);
    OPEN_SESSION_BESIDE(session, ref,
                        {.lite = lite,
                         .environment = {{QString(), "KESTRUM_EMULATOR_FAILS", fault},
                                         {QString(), "KESTRUM_EMULATOR_RECORD", record}}});

    CHOOSE(session, ref, "rdo_from_buffer");
    CHOOSE(session, ref, "rdo_to_otp");
    session.WatchShownWindows();
    const int mark = session.LogCount();
    CLICK(session, ref, "btn_burn");
    QVERIFY2(session.AnswerBox("Question", 30000, "alt+y"), qPrintable(session.LastLog(12).join('\n')));

    // The verdict is logged before the burn's end shows its box.
    const QString verdict = "Burn PASS, Buffer To OTP: Burn To OTP Complete!";
    QVERIFY2(session.WaitLog(verdict, 90000), qPrintable(session.LogSince(mark).join('\n')));
    const QString failed = ToldStep("Read IC Info After Burn");
    const QImage warning = session.GrabWindowNamed("Warning", 30000);
    QVERIFY2(!warning.isNull(), qPrintable(QString("no warning; windows shown: %1\n%2")
                                               .arg(session.WindowsShownSinceWatch().join(", "),
                                                    session.LogSince(mark).join('\n'))));
    QVERIFY(RealSession::SaveShot(warning,
                                  QString("session_burn_told_ic_info_%1.png").arg(lite ? "lite" : "full")));
    QCOMPARE(session.WindowSizeNamed("Warning"),
             MessageBoxSize(QMessageBox::Warning, "Warning", failed, QMessageBox::Ok));
    QVERIFY2(ColourCount(warning) > 8, "the warning's body is painted");
    QVERIFY(session.AnswerBox("Warning", 10000));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));

    // No completion box before or after the warning (a box's title may be gone before it is read: every
    // window the program showed counts).
    const QStringList shown = session.WindowsShownSinceWatch();
    QVERIFY2(shown.size() == windows && !shown.contains("Information"),
             qPrintable("windows shown: " + shown.join(", ")));
    const QStringList logged = session.LogSince(mark);
    QVERIFY2(logged.contains("Burn PASS, Buffer To OTP: Burn To OTP Complete!"),
             qPrintable(logged.join('\n')));
    QVERIFY2(logged.contains("Read IC Info After Burn Fail"), qPrintable(logged.join('\n')));

    // The fault met the IC information read only: every command up to it went through, the burn's
    // program pulses and verify among them, and commands after it failed.
    const QMap<qulonglong, QString> statuses = AnsweredStatuses(record);
    QVERIFY2(statuses.size() > int(readStartsAfter), qPrintable(record));
    int failedAfter = 0;
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it) {
        if (it.key() <= readStartsAfter)
            QVERIFY2(it.value() == "0",
                     qPrintable(QString("command %1 answered %2").arg(it.key()).arg(it.value())));
        else if (it.value() == "2")
            ++failedAfter;
    }
    QVERIFY(failedAfter > 0);
}

REAL_SESSION_MAIN(SessionBurnToldTest)
#include "tst_session_burn_told.moc"
