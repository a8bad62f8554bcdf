/*
 * Checks when a text put in a message slot takes the place of the built-in one. A slot goes into
 * the shared MessageTexts() state, under keyed or under areas, and MessageText() then has to
 * return either that slot or the built-in text, depending on their printf placeholders. The last
 * test follows a refused slot further, into the debug log and through a real formatting call.
 */
#include "base/base_state.h"
#include "base/message_texts.h"
#include "test_home.h"

#include <QFile>
#include <QTest>

class MessageTextsTest : public QObject {
    Q_OBJECT
private slots:
    void placeholders_data();
    void placeholders();
    void slotOrBuiltIn_data();
    void slotOrBuiltIn();
    void mismatchIsLoggedAndFormatsSafely();
};

void MessageTextsTest::placeholders_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("specs");
    QTest::newRow("none") << "Burn To OTP Complete!" << QStringList();
    // %% prints a percent sign and takes no argument, so it must not be listed.
    QTest::newRow("percent sign") << "100%% done" << QStringList();
    // Width, zero flag and precision belong to the placeholder, the literal 0x before %04X does
    // not.
    QTest::newRow("several") << "Read IC Index NG(%d)! %s 0x%04X %0.2f"
                             << QStringList{"%d", "%s", "%04X", "%0.2f"};
    QTest::newRow("lone percent at end") << "50%" << QStringList{"%"};
    QTest::newRow("stray conversion") << "%y" << QStringList{"%y"};
    // * takes an extra int argument and %n writes through a pointer, so neither may go unnoticed.
    QTest::newRow("n and star") << "%*d%n" << QStringList{"%*d", "%n"};
}

void MessageTextsTest::placeholders() {
    QFETCH(QString, text);
    QFETCH(QStringList, specs);
    QCOMPARE(FormatPlaceholders(text), specs);
}

void MessageTextsTest::slotOrBuiltIn_data() {
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("builtIn");
    QTest::addColumn<QString>("shown");
    const QString english = "Read Buffer NG(%d)! Process Terminated.";
    QTest::newRow("empty slot") << "" << english << english;
    QTest::newRow("same placeholder") << "Puffer NG(%d)!" << english << "Puffer NG(%d)!";
    QTest::newRow("placeholder missing") << "Puffer NG!" << english << english;
    QTest::newRow("extra placeholders") << "%s%s%s%n" << english << english;
    // The same placeholders in another order are refused too: %s would be handed the int.
    QTest::newRow("other order") << "%s %d"
                                 << "%d %s"
                                 << "%d %s";
    // A built-in text without placeholders sets no condition, even though printf would read "% f"
    // in this slot as a conversion.
    QTest::newRow("plain text takes any slot") << "Brenne 50% fertig"
                                               << "Burn"
                                               << "Brenne 50% fertig";
}

void MessageTextsTest::slotOrBuiltIn() {
    QFETCH(QString, slot);
    QFETCH(QString, builtIn);
    QFETCH(QString, shown);
    TestHome home;
    MessageTexts().keyed["btn_burn_read_buffer_ng"] = slot;
    QCOMPARE(MessageText("btn_burn_read_buffer_ng", builtIn), shown);
    // Emptied so that only areas holds the slot for the second lookup.
    MessageTexts().keyed.clear();
    MessageTexts().areas["btn_power_on"] = slot;
    QCOMPARE(MessageText("btn_power_on", builtIn), shown);
}

void MessageTextsTest::mismatchIsLoggedAndFormatsSafely() {
    TestHome home;
    Base().DebugLogEnabled = 1;
    Base().DebugLogFileName = home.File("log.txt");
    MessageTexts().keyed["btn_burn_read_buffer_ng"] = "%s%s%s%n";
    const QString format = MessageText("btn_burn_read_buffer_ng", "Read Buffer NG(%d)! Process Terminated.");
    // One int is passed. Had the slot got through, its three %s and its %n would take arguments
    // that do not exist.
    QCOMPARE(QString::asprintf(format.toLatin1().constData(), 7),
             QString("Read Buffer NG(7)! Process Terminated."));
    QFile log(Base().DebugLogFileName);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(log.readAll());
    QVERIFY2(text.contains("btn_burn_read_buffer_ng") && text.contains("%d"), qPrintable(text));
}

QTEST_GUILESS_MAIN(MessageTextsTest)
#include "tst_message_texts.moc"
