#include "base/design_table_ui.h"
#include "missing_control_guard.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

// The builder finds a row's parent and an existing control by name as a lookup under the root would:
// a control that is a direct child of a parent wins over one deeper in an earlier sibling's subtree.
class DesignTableTest : public QObject {
    Q_OBJECT
private slots:
    void rowsFindTheControlALookupFinds();
    void laterRowsFindControlsEarlierRowsMade();
    void missingParentIsReportedAndTheRowSkipped();
    void cachedLookupsAnswerAsFindChild();
    void pageWorkWaitsForTheFirstShow();
};

void DesignTableTest::rowsFindTheControlALookupFinds() {
    QWidget root;
    auto* outer = new QGroupBox(&root);
    outer->setObjectName("outer");
    auto* deep = new QGroupBox(outer);
    deep->setObjectName("box");
    auto* direct = new QGroupBox(&root);
    direct->setObjectName("box");
    QCOMPARE(root.findChild<QWidget*>("box"), direct);

    const DesignRow rows[] = {
        {DesignKind::Label, "lbl_in_box", "box", 1, 2, 30, 12, "x"},
        {DesignKind::Group, "box", "outer", 5, 6, 70, 80, "", false, true},
    };
    BuildDesign(&root, rows);
    auto* label = root.findChild<QLabel*>("lbl_in_box");
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), direct);
    // The adopting row moves the control a lookup finds, not the deeper one of the same name.
    QCOMPARE(direct->parentWidget(), outer);
    QCOMPARE(direct->geometry(), QRect(5, 6, 70, 80));
    QCOMPARE(deep->parentWidget(), outer);
}

void DesignTableTest::laterRowsFindControlsEarlierRowsMade() {
    QWidget root;
    const DesignRow rows[] = {
        {DesignKind::Group, "gb_a", "", 0, 0, 200, 100, "A"},
        {DesignKind::Edit, "edit_a", "gb_a", 4, 20, 60, 22, "1"},
        {DesignKind::Edit, "edit_a", "", 9, 9, 9, 9, "again"}, // exists: left alone
        {DesignKind::Label, "", "gb_a", 70, 20, 30, 12, "caption"},
        {DesignKind::Label, "", "gb_a", 70, 40, 30, 12, "second caption"},
    };
    BuildDesign(&root, rows);
    auto* box = root.findChild<QGroupBox*>("gb_a");
    QVERIFY(box);
    const auto edits = root.findChildren<QLineEdit*>("edit_a");
    QCOMPARE(edits.size(), 1);
    QCOMPARE(edits.front()->parentWidget(), box);
    QCOMPARE(edits.front()->text(), QString("1"));
    QCOMPARE(box->findChildren<QLabel*>().size(), 2); // unnamed captions are never looked up
}

void DesignTableTest::missingParentIsReportedAndTheRowSkipped() {
    QWidget root;
    root.setObjectName("root");
    const DesignRow rows[] = {{DesignKind::Label, "lbl_orphan", "gb_missing", 0, 0, 10, 10, "x"}};
    MissingControlRecorder recorder;
    BuildDesign(&root, rows);
    QCOMPARE(recorder.lines, QStringList{"missing control: gb_missing (QWidget under root)"});
    QVERIFY(!root.findChild<QLabel*>("lbl_orphan"));
}

void DesignTableTest::cachedLookupsAnswerAsFindChild() {
    QWidget root;
    root.setObjectName("root");
    auto* outer = new QGroupBox(&root);
    outer->setObjectName("outer");
    auto* deepLabel = new QLabel(outer);
    deepLabel->setObjectName("dup");
    auto* deepEdit = new QLineEdit(outer);
    deepEdit->setObjectName("dup");
    auto* side = new QGroupBox(&root);
    side->setObjectName("side");
    QWidget other;

    // Each step changes the tree or a name under a live cache; every look-up must still give what
    // findChild gives.
    const auto same = [&root](const char* step) {
        for (const char* name : {"dup", "outer", "side", "renamed", "late", "none"}) {
            const QString n = QString::fromLatin1(name);
            const QByteArray where = QByteArray(step) + ": " + name;
            QVERIFY2(FindCtl<QWidget>(&root, n) == root.findChild<QWidget*>(n), where.constData());
            QVERIFY2(FindCtl<QLabel>(&root, n) == root.findChild<QLabel*>(n), where.constData());
            QVERIFY2(FindCtl<QLineEdit>(&root, n) == root.findChild<QLineEdit*>(n), where.constData());
            QVERIFY2(FindCtl<QGroupBox>(&root, n) == root.findChild<QGroupBox*>(n), where.constData());
        }
    };
    {
        const ControlLookupCache lookups(&root);
        same("built");
        QCOMPARE(ControlLookupCache::Lookup(&root, "dup"), deepLabel);
        QCOMPARE(FindCtl<QLineEdit>(&root, "dup"), deepEdit); // the first of the type asked for
        QVERIFY(!ControlLookupCache::Lookup(&other, "dup"));  // another root is not served

        auto* direct = new QLineEdit(&root); // a direct child of the root comes before any subtree
        direct->setObjectName("dup");
        same("direct child added");
        QCOMPARE(FindCtl<QWidget>(&root, "dup"), direct);

        delete direct;
        same("direct child deleted");
        deepLabel->setObjectName("renamed");
        same("label renamed");
        deepEdit->setParent(side);
        same("edit moved");
        auto* late = new QLabel;
        late->setObjectName("late");
        late->setParent(side);
        same("named before added");

        MissingControlRecorder recorder;
        QVERIFY(!Ctl<QWidget>(&root, "none"));
        QCOMPARE(recorder.lines, QStringList{"missing control: none (QWidget under root)"});
    }
    QVERIFY(!ControlLookupCache::Lookup(&root, "side"));
    same("cache gone");
}

void DesignTableTest::pageWorkWaitsForTheFirstShow() {
    QTabWidget tabs;
    auto* first = new QWidget;
    auto* second = new QWidget;
    tabs.addTab(first, "first");
    tabs.addTab(second, "second");
    QStringList ran;
    WhenPageFirstShown(second, [&] { ran << "rows"; });
    WhenPageFirstShown(second, [&] {
        ran << "look";
        // Work asked for by the work itself finds the page on screen and runs at once.
        WhenPageFirstShown(second, [&] { ran << "late"; });
    });
    QVERIFY(PageWaitsForShow(second));
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QVERIFY(ran.isEmpty()); // the page behind is not shown
    // A page on screen runs work at once.
    WhenPageFirstShown(first, [&] { ran << "first"; });
    QCOMPARE(ran, QStringList{"first"});
    QVERIFY(!PageWaitsForShow(first));

    tabs.setCurrentWidget(second);
    QCOMPARE(ran, (QStringList{"first", "rows", "look", "late"}));
    QVERIFY(!PageWaitsForShow(second));
    tabs.setCurrentWidget(first);
    tabs.setCurrentWidget(second);
    QCOMPARE(ran.size(), 4); // once only

    // A reader before the show runs the waiting work itself, once.
    QWidget hidden;
    int built = 0;
    WhenPageFirstShown(&hidden, [&] { ++built; });
    BuildPageNow(&hidden);
    BuildPageNow(&hidden);
    QCOMPARE(built, 1);
    hidden.show();
    QCOMPARE(built, 1);
}

QTEST_MAIN(DesignTableTest)
#include "tst_design_table.moc"
