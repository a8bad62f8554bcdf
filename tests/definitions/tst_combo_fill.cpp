/*
 * Tests how the combo boxes of the register pools get their items, working on the plain state
 * objects without widgets. Commit() gives a pool row its register field and Texts() stores value
 * texts under the same address and bit range; FillDefCombos() then joins the two for one bit of
 * GroupRefreshMask, and FillAllDefCombos() does so for the bits that are set. A bit must be set in
 * the mask before its pool is filled, and filling clears it. Each test opens a TestHome before it
 * touches this shared state.
 */
#include "definitions/combo_fill.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/reg_xml.h"
#include "test_home.h"
#include "tuning/tuning_state.h"

#include <QTest>

#include <cmath>

namespace {
// Stands in for the step that assigns a register field to a row: it sets the address and bit range
// and makes the row visible. The value is the default that the feedback reload tests use.
void Commit(int group, int row, uint32_t address, int lsb, int msb, float value = 0.0f) {
    COMBO_ATTR& entry = Pool(group).Attrs[static_cast<size_t>(row)];
    entry.address = address;
    entry.lsb = static_cast<uint8_t>(lsb);
    entry.msb = static_cast<uint8_t>(msb);
    entry.value = value;
    Pool(group).Combos[static_cast<size_t>(row)].Visible = true;
    // Not every pool has labels, and indexing an empty list would be out of range.
    if (!Pool(group).Labels.empty())
        Pool(group).Labels[static_cast<size_t>(row)].Visible = true;
}

// The key is made of address, bit range and value, so lsb and msb must match those given to
// Commit() or the row finds no texts.
void Texts(uint32_t address, int lsb, int msb, const QList<QPair<int, QString>>& texts) {
    for (const auto& [index, text] : texts)
        Definitions().VLE.Append(ValueTextKey(address, lsb, msb, index), text);
}
} // namespace

class ComboFillTest : public QObject {
    Q_OBJECT
private slots:
    void itemsStopAtTheFirstGap();
    void defaultPreselection_data();
    void defaultPreselection();
    void emptyEntryHidesOnlyItsRow();
    void fillsOncePerBit();
    void waveformPoints();
    void feedbackReloadUsesDefDefault();
    void feedbackReloadDefaultOutOfRange_data();
    void feedbackReloadDefaultOutOfRange();
    void protectionKeepsItemIndex();
    void bitsWithoutPool();
    void clearedPoolsHideEveryRow();
    void hideControlPoolsLeavesIcInformation();
};

void ComboFillTest::itemsStopAtTheFirstGap() {
    TestHome home;
    Commit(kPoolHall, 0, 0x80080074, 0, 2);
    // Value 4 has no text, so the list ends with "d" and the text for 5 is not used. This keeps an
    // item's position equal to its register value.
    Texts(0x80080074, 0, 2, {{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}, {5, "f"}});
    Definitions().GroupRefreshMask = kAllComboFillBits;
    FillDefCombos(0x8, 2);
    QCOMPARE(Pool(kPoolHall).Combos[0].Items, (QStringList{"a", "b", "c", "d"}));
    // Just the bit of the filled pool is cleared; the other pools remain due.
    QCOMPARE(Definitions().GroupRefreshMask, kAllComboFillBits & ~0x8u);
}

void ComboFillTest::defaultPreselection_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("selected");
    QTest::newRow("later default wins") << QStringList{"0:x", "1:y (default)", "2:z (default)"} << 2;
    // The match is case sensitive, so "(Default)" leaves the selection at the first item.
    QTest::newRow("capital D does not count") << QStringList{"0:x", "1:y (Default)"} << 0;
    QTest::newRow("no default") << QStringList{"0:x", "1:y"} << 0;
}

void ComboFillTest::defaultPreselection() {
    QFETCH(QStringList, texts);
    QFETCH(int, selected);
    TestHome home;
    // The previous combo box of the pool had another default; it must not carry over.
    Commit(kPoolSoftStart, 0, 0x80080076, 0, 1);
    Texts(0x80080076, 0, 1, {{0, "0:p"}, {1, "1:q (default)"}});
    Commit(kPoolSoftStart, 1, 0x80080076, 3, 4);
    for (int i = 0; i < texts.size(); ++i)
        Texts(0x80080076, 3, 4, {{i, texts[i]}});
    Definitions().GroupRefreshMask = 0x20;
    FillDefCombos(0x20, 2);
    QCOMPARE(Pool(kPoolSoftStart).Combos[0].ItemIndex, 1);
    QCOMPARE(Pool(kPoolSoftStart).Combos[1].Items, texts);
    QCOMPARE(Pool(kPoolSoftStart).Combos[1].ItemIndex, selected);
    // The selection is kept twice, in the combo box and in the row's attributes, and both have to
    // agree for this pool.
    QCOMPARE(int(Pool(kPoolSoftStart).Attrs[1].ItemIndex), selected);
}

void ComboFillTest::emptyEntryHidesOnlyItsRow() {
    TestHome home;
    Commit(kPoolPi, 0, 0x80080070, 0, 3);
    Commit(kPoolPi, 2, 0x80080073, 0, 1);
    // Row 1 is visible and holds an old item but was not committed, so it has no register address.
    // Filling must empty and hide it and still go on to row 2.
    Pool(kPoolPi).Combos[1].Visible = true;
    Pool(kPoolPi).Labels[1].Visible = true;
    Pool(kPoolPi).Combos[1].SetItems({"old"});
    Texts(0x80080070, 0, 3, {{0, "kp0"}});
    Texts(0x80080073, 0, 1, {{0, "lim0"}, {1, "lim1"}});
    Definitions().GroupRefreshMask = 0x4;
    FillDefCombos(0x4, 2);
    const ControlPool& pool = Pool(kPoolPi);
    QVERIFY(!pool.Combos[1].Visible);
    QVERIFY(!pool.Labels[1].Visible);
    QVERIFY(pool.Combos[1].Items.isEmpty());
    QVERIFY(pool.Combos[0].Visible);
    QCOMPARE(pool.Combos[2].Items, (QStringList{"lim0", "lim1"}));
}

void ComboFillTest::fillsOncePerBit() {
    TestHome home;
    Commit(kPoolTools, 0, 0x8008007D, 0, 0);
    Texts(0x8008007D, 0, 0, {{0, "first"}});
    Definitions().GroupRefreshMask = kAllComboFillBits;
    FillDefCombos(0x4000, 8);
    // The texts change while the bit is already cleared, so the second call does nothing and
    // "first" stays. Setting the bit again makes the third call read "second".
    Definitions().VLE.Clear();
    Texts(0x8008007D, 0, 0, {{0, "second"}});
    FillDefCombos(0x4000, 8);
    QCOMPARE(Pool(kPoolTools).Combos[0].Items, QStringList{"first"});
    Definitions().GroupRefreshMask |= 0x4000;
    FillDefCombos(0x4000, 8);
    QCOMPARE(Pool(kPoolTools).Combos[0].Items, QStringList{"second"});
    // A value that is no single bit of the 19 does nothing.
    Definitions().GroupRefreshMask = kAllComboFillBits;
    FillDefCombos(0x3, 1);
    // The 19 bits are 0 to 18, and 0x80000 is bit 19, the first one outside. The 0x3 above fails
    // for having two bits set.
    FillDefCombos(0x80000, 8);
    QCOMPARE(Definitions().GroupRefreshMask, kAllComboFillBits);
}

void ComboFillTest::waveformPoints() {
    TestHome home;
    Commit(kPoolWaveform, 0, 0x80080020, 0, 1);
    Commit(kPoolWaveform, 1, 0x80080021, 0, 7);
    Commit(kPoolWaveform, 2, 0x80080022, 0, 7);
    Texts(0x80080020, 0, 1, {{0, "0:Sine (default)"}, {1, "1:Square"}});
    Texts(0x80080021, 0, 7, {{0, "00(default)"}, {1, "01"}});
    // PointEdits[n] belongs to combo row n + 1, because row 0 holds the waveform mode. This edit
    // goes with row 2, which has no texts.
    Definitions().PointEdits[1].Visible = false;
    Definitions().GroupRefreshMask = 0x2;
    FillAllDefCombos();
    const ControlPool& pool = Pool(kPoolWaveform);
    QCOMPARE(pool.Combos[0].Items.size(), 2);
    // Only two texts exist for this row, yet it gets 256 items: the point list is generated as
    // three-digit numbers, from "000" to "255", and does not copy the texts.
    QCOMPARE(pool.Combos[1].Items.size(), 256);
    QCOMPARE(pool.Combos[1].Items.first(), QString("000"));
    QCOMPARE(pool.Combos[1].Items.last(), QString("255"));
    QCOMPARE(pool.Combos[1].ItemIndex, 0);
    QVERIFY(Definitions().PointEdits[0].Visible);
    QVERIFY(pool.Combos[2].Items.isEmpty());
    QVERIFY(!Definitions().PointEdits[1].Visible);
    QCOMPARE(Definitions().GroupRefreshMask, 0u);
}

void ComboFillTest::feedbackReloadUsesDefDefault() {
    TestHome home;
    // In a feedback reload the value 3.7 is cut to 3 and selects item 3, although the texts mark
    // item 1 as the default.
    Commit(kPoolPi, 0, 0x80080070, 0, 3, 3.7f);
    Commit(kPoolCurrentProtect, 0, 0x80080077, 0, 2, 3.7f);
    Commit(kPoolHall, 0, 0x80080074, 0, 2, 3.7f);
    for (uint32_t address : {0x80080070u, 0x80080077u})
        for (int i = 0; i < 8; ++i)
            Texts(address, 0, address == 0x80080070u ? 3 : 2,
                  {{i, QString("v%1%2").arg(i).arg(i == 1 ? " (default)" : "")}});
    for (int i = 0; i < 8; ++i)
        Texts(0x80080074, 0, 2, {{i, QString("h%1%2").arg(i).arg(i == 1 ? " (default)" : "")}});
    Definitions().FeedbackModeReload = 1;
    // 0x204 joins the bits of the PI pool (0x4) and the current protection pool (0x200). The Hall
    // pool (0x8) is filled in the same pass but ignores the value and takes item 1 from its text.
    Definitions().GroupRefreshMask = 0x204 | 0x8;
    FillAllDefCombos();
    QCOMPARE(Pool(kPoolPi).Combos[0].ItemIndex, 3);
    QCOMPARE(int(Pool(kPoolPi).Attrs[0].ItemIndex), 3);
    QCOMPARE(Pool(kPoolCurrentProtect).Combos[0].ItemIndex, 3);
    QCOMPARE(Pool(kPoolHall).Combos[0].ItemIndex, 1);
}

void ComboFillTest::feedbackReloadDefaultOutOfRange_data() {
    QTest::addColumn<float>("value");
    // Converting a float that does not fit the integer type is undefined in C++, so these values,
    // NaN included, have to be caught before the conversion.
    QTest::newRow("1e30") << 1e30f;
    QTest::newRow("-3e9") << -3e9f;
    QTest::newRow("nan") << std::nanf("");
    QTest::newRow("infinity") << HUGE_VALF;
    QTest::newRow("3e9") << 3e9f;
}

void ComboFillTest::feedbackReloadDefaultOutOfRange() {
    QFETCH(float, value);
    TestHome home;
    Commit(kPoolPi, 0, 0x80080070, 0, 3, value);
    for (int i = 0; i < 4; ++i)
        Texts(0x80080070, 0, 3, {{i, QString("v%1%2").arg(i).arg(i == 1 ? " (default)" : "")}});
    Definitions().FeedbackModeReload = 1;
    Definitions().GroupRefreshMask = 0x204;
    FillAllDefCombos();
    // No 32-bit value selects no item, as a default beyond the list does; item 0 is never taken for it.
    QCOMPARE(Pool(kPoolPi).Combos[0].ItemIndex, -1);
    // The attribute is a single unsigned byte, so the -1 of the combo box is stored as 255.
    QCOMPARE(int(Pool(kPoolPi).Attrs[0].ItemIndex), 0xFF);
}

void ComboFillTest::protectionKeepsItemIndex() {
    TestHome home;
    for (int group : {int(kPoolTsdProtect), int(kPoolComm3Trim)}) {
        Commit(group, 0, 0x80080079, 0, 1);
        // A list of two items cannot produce 7, so finding it afterwards proves that the fill left
        // the attribute alone. The combo box itself still moves to its default.
        Pool(group).Attrs[0].ItemIndex = 7;
    }
    Texts(0x80080079, 0, 1, {{0, "a"}, {1, "b (default)"}});
    Definitions().GroupRefreshMask = kAllComboFillBits;
    FillAllDefCombos();
    QCOMPARE(Pool(kPoolTsdProtect).Combos[0].ItemIndex, 1);
    QCOMPARE(int(Pool(kPoolTsdProtect).Attrs[0].ItemIndex), 7);
    QCOMPARE(int(Pool(kPoolComm3Trim).Attrs[0].ItemIndex), 7);
}

void ComboFillTest::bitsWithoutPool() {
    TestHome home;
    // 0x1C0 is 0x40 + 0x80 + 0x100. These bits have no rows to fill but must still be cleared, or
    // the mask would never reach zero.
    Definitions().GroupRefreshMask = 0x1C0;
    FillDefCombos(0x40, 2);
    FillDefCombos(0x80, 2);
    FillDefCombos(0x100, 2);
    QCOMPARE(Definitions().GroupRefreshMask, 0u);
}

void ComboFillTest::clearedPoolsHideEveryRow() {
    TestHome home;
    for (int group = 0; group < kPoolGroupCount; ++group) {
        if (!PoolHasRows(group))
            continue;
        for (int row = 0; row < Pool(group).Size(); ++row)
            Commit(group, row, 0x80080070, 0, 0);
    }
    Commit(kPoolIcInformation, 0, 0x80080001, 0, 3);
    Pool(kPoolIcInformation).Combos[0].Visible = true;
    SpaceTestRegisterPool().Attrs[3].address = 0x8008007E;
    // Every row was committed to this address, so a row whose address survived ClearComboPools()
    // would find a text here and stay visible.
    Texts(0x80080070, 0, 0, {{0, "x"}});
    ClearComboPools();
    QCOMPARE(SpaceTestRegisterPool().Attrs[3].address, 0u);
    // The IC information pool is exempt from clearing, and its combo box must also come through
    // the full fill below.
    QCOMPARE(Pool(kPoolIcInformation).Attrs[0].address, 0x80080001u);
    QVERIFY(Pool(kPoolPwm).Combos[0].Visible); // controls are not touched
    Definitions().GroupRefreshMask = kAllComboFillBits;
    FillAllDefCombos();
    for (int group = 0; group < kPoolGroupCount; ++group) {
        if (!PoolHasRows(group))
            continue;
        for (int row = 0; row < Pool(group).Size(); ++row) {
            QVERIFY(!Pool(group).Combos[row].Visible);
            QVERIFY(!Pool(group).Labels[row].Visible);
        }
    }
    QVERIFY(Pool(kPoolIcInformation).Combos[0].Visible);
}

void ComboFillTest::hideControlPoolsLeavesIcInformation() {
    TestHome home;
    // One sample each of edits, labels and point edits, the last two at high indexes, so a loop
    // that ends too early is noticed.
    Pool(kPoolComm0Trim).Edits[2].Visible = true;
    Pool(kPoolOthersMode).Labels[29].Visible = true;
    Definitions().PointEdits[15].Visible = true;
    Pool(kPoolIcInformation).Combos[4].Visible = true;
    HideControlPools();
    QVERIFY(!Pool(kPoolComm0Trim).Edits[2].Visible);
    QVERIFY(!Pool(kPoolOthersMode).Labels[29].Visible);
    QVERIFY(!Definitions().PointEdits[15].Visible);
    QVERIFY(Pool(kPoolIcInformation).Combos[4].Visible);
}

// A QCoreApplication is enough here, since the pools are state objects and no widget is created.
QTEST_GUILESS_MAIN(ComboFillTest)
#include "tst_combo_fill.moc"
