#include "base/message_texts.h"
#include "config/language_keys.h"
#include "config/model_catalogue.h"
#include "test_home.h"

#include <QTest>

class MessageKeysTest : public QObject {
    Q_OBJECT
private slots:
    void modelCheckTexts();
    void keyTables();
};

void MessageKeysTest::modelCheckTexts() {
    TestHome home;
    QCOMPARE(ModelCheckText(uint8_t(2)), QString("No Define File."));
    MessageTexts().areas["fetch_ic_error_no_def"] = "Keine DEF.";
    MessageTexts().keyed.clear(); // emptying the message area leaves them
    QCOMPARE(ModelCheckText(uint8_t(2)), QString("Keine DEF."));
}

void MessageKeysTest::keyTables() {
    QCOMPARE(MessageAreaKeys().size(), 191);
    QCOMPARE(QSet<QString>(MessageAreaKeys().begin(), MessageAreaKeys().end()).size(), 191);
    // The titles, the prompts, the model checks and the message area, then the words of three failed file
    // writes and reads, the 102 of failed steps and the 22 of the production verdict.
    QCOMPARE(LanguageKeyTable("SheetMessagePage").size(), 217 + 3 + 102 + 22);
    QCOMPARE(ModelCheckKeys().size(), 13);
    QSet<QString> all;
    int total = 0;
    for (const QString& group : LanguageGroupNames()) {
        for (const LanguageKeyRow& row : LanguageKeyTable(group)) {
            all.insert(row.key);
            ++total;
        }
    }
    QCOMPARE(all.size(), total); // no key in two groups or twice in one
    QVERIFY(LanguageKeyTable("sheetotppage").isEmpty());
    int areaSlots = 0;
    for (const QString& group : LanguageGroupNames()) {
        for (const LanguageKeyRow& row : LanguageKeyTable(group)) {
            for (const LanguageTarget& t : row.targets)
                areaSlots += t.kind == LanguageTargetKind::AreaSlot ? 1 : 0;
        }
    }
    // 10 keyed OTP and tester slots, 17 Speed Curve, 4 Motion Control, 3 monitor, 6 popup, 1 adapter.
    QCOMPARE(areaSlots, 41);
}

QTEST_GUILESS_MAIN(MessageKeysTest)
#include "tst_message_keys.moc"
