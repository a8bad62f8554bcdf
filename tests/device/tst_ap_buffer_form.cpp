/*
 * Opens the TiAPBuffer viewer in its two views and checks what it shows and what it writes to the
 * shared Device() state. ApBufferModelIndex, set before show(), chooses the view in these tests:
 * -1 gives the list of aliases from the ini file, 99 the grid filled from Definitions().BurnTable.
 * The list tests therefore write the ini file first, the grid tests the burn table. Two grid tests
 * do not show the window and call FillApBufferGrid() directly.
 */
#include "config/config_state.h"
#include "config/ini_store.h"
#include "definitions/definitions_state.h"
#include "definitions/string_grid_model.h"
#include "device/ap_buffer.h"
#include "device/ap_buffer_form.h"
#include "device/device_state.h"
#include "emulated_session.h"
#include "log_listener.h"
#include "parameters/parameters_state.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <optional>

// The IC buffer viewer: the model list of AP Buffer Mode and the AP buffer grid.
class ApBufferFormTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void modelListStopsAtFirstEmptyAlias();
    void selectPicksSlot();
    void selectWithoutItemDoesNothing();
    void quitLeavesPickPending();
    void gridViewAfterNormalRead();
    void singleRowRange();
    void malformedBurnTableRowEndsRebuild();
    void addressesFollowTheBurnTableNotTheGridColumn();
    void refusalBox();

private:
    void WriteIni(const QStringList& aliases);
    std::optional<EmulatedSession> session;
    // Has to go before the session; cleanup() resets it first, and the member order gives the same
    // result on destruction.
    std::unique_ptr<TiAPBuffer> viewer;
};

void ApBufferFormTest::init() {
    session.emplace(SessionOptions{.adapter = false});
    Config().IniFilePath = session->Home().File("Zorvex.ini");
    viewer = std::make_unique<TiAPBuffer>();
}

void ApBufferFormTest::cleanup() {
    viewer.reset();
    session.reset();
}

// Aliases become slots numbered from 00, so {"Demo", "Second"} gives ALIAS00=Demo and
// ALIAS01=Second. An empty string still writes its key, with nothing after the equals sign.
void ApBufferFormTest::WriteIni(const QStringList& aliases) {
    QStringList lines{"[SHEET]", "TAB_FLASH_BIN_ENABLE=0", "[MODEL]"};
    for (int slot = 0; slot < aliases.size(); ++slot)
        lines << QString::asprintf("ALIAS%02d=", slot) + aliases[slot];
    lines << "[WAVEFORM]";
    SaveIniText(Config().IniFilePath, lines);
}

void ApBufferFormTest::modelListStopsAtFirstEmptyAlias() {
    LogListener listener;
    listener.StartReader();
    WriteIni({"Demo", "Second", "", "Later"});
    Device().ApBufferModelIndex = -1;
    viewer->show();
    QCOMPARE(viewer->list_model->count(), 2);
    QCOMPARE(viewer->list_model->item(0)->text(), QString("Demo"));
    QCOMPARE(viewer->list_model->item(1)->text(), QString("Second"));
    QVERIFY(viewer->grid_ap_buffer->isHidden());
    QVERIFY(!viewer->list_model->isHidden());
    QVERIFY(!viewer->btn_model_select->isHidden());
    QCOMPARE(viewer->windowTitle(), QString("iBuffer"));
    QCOMPARE(viewer->list_model->width(), viewer->lbl_model->width());
    QCOMPARE(viewer->btn_model_select->x(), viewer->list_model->x() + viewer->list_model->width() + 30);
    // The log arrives through a reader, so the test has to wait. The line without a name belongs
    // to the empty third slot, where the list ends; once it is in, the lines before it are in too.
    QTRY_VERIFY(listener.Take().contains("strAlias=>>"));
    const QStringList lines = listener.Take();
    // Matches the eight lines WriteIni() wrote: three at the top, four aliases and [WAVEFORM].
    QVERIFY(lines.contains("Count=8"));
    QVERIFY(lines.contains("strAlias=>>Demo"));
    QVERIFY(!lines.contains("strAlias=>>Later"));
}

void ApBufferFormTest::selectPicksSlot() {
    WriteIni({"Demo", "Second"});
    Device().ApBufferModelIndex = -1;
    viewer->show();
    viewer->list_model->setCurrentRow(1);
    // setCurrentRow() moves the selection without a click, so the click handler is called by hand.
    // It already stores the index; the button then closes the window and leaves the index as it
    // is.
    viewer->list_modelClick();
    QCOMPARE(Device().ApBufferModelIndex, 1);
    viewer->btn_model_select->click();
    QCOMPARE(Device().ApBufferModelIndex, 1);
    QVERIFY(!viewer->isVisible());
}

void ApBufferFormTest::selectWithoutItemDoesNothing() {
    WriteIni({"Demo"});
    Device().ApBufferModelIndex = -1;
    viewer->show();
    // No row is current, so the button must neither store an index nor close the viewer.
    viewer->btn_model_select->click();
    QCOMPARE(Device().ApBufferModelIndex, -1);
    QVERIFY(viewer->isVisible());
}

void ApBufferFormTest::quitLeavesPickPending() {
    WriteIni({"Demo"});
    Device().ApBufferModelIndex = -1;
    viewer->show();
    viewer->list_model->setCurrentRow(0);
    viewer->list_modelClick();
    viewer->btn_model_quit->click();
    // The click on row 0 does not last: after quitting, the index is -1 again, as before the pick.
    QCOMPARE(Device().ApBufferModelIndex, -1);
    QCOMPARE(Device().ApBufferMode, uint8_t(0));
    QVERIFY(!viewer->isVisible());
}

void ApBufferFormTest::gridViewAfterNormalRead() {
    Definitions().BurnTable = {"aSpeedSlope1,8008_0046,2[15:0]h", "aSpeedSlope1,8008_0047,2[15:8]h",
                               "aLowSpeedDutyIndex,8008_0041,1[7:0]h"};
    ApGrid().SetGridRowCount(6);
    ApGrid().SetCell(1, 1, "0x12"); // values survive a rebuild
    Device().ApBufferModelIndex = 99;
    viewer->show();
    QVERIFY(!viewer->grid_ap_buffer->isHidden());
    QVERIFY(viewer->list_model->isHidden());
    QCOMPARE(ApGrid().GridRowCount(), 3 + 6); // as the OTP page's grid after the load: caption, specs, spares
    // Cell() takes the column, then the row. Row 0 holds the caption, so entry n of the table,
    // counted from 0, is in row n + 1.
    QCOMPARE(ApGrid().Cell(0, 1), QString("aSpeedSlope1,8008_0046,2[15:0]h"));
    QCOMPARE(ApGrid().Cell(0, 3), QString("aLowSpeedDutyIndex,8008_0041,1[7:0]h"));
    QCOMPARE(ApGrid().Cell(0, 4), QString());
    QCOMPARE(ApGrid().Cell(1, 1), QString("0x12"));
    // The range runs from the first entry's address to the last one's in table order, not from
    // lowest to highest, so the end can lie below the start.
    QCOMPARE(Device().ApBufferStart, 0x80080046u);
    QCOMPARE(Device().ApBufferEnd, 0x80080041u);
    QCOMPARE(viewer->grid_ap_buffer->model()->headerData(0, Qt::Horizontal).toString(), QString("Address"));
    QCOMPARE(viewer->grid_ap_buffer->model()->headerData(1, Qt::Horizontal).toString(), QString("Value"));
    QCOMPARE(viewer->grid_ap_buffer->columnWidth(0), 200);
    QCOMPARE(viewer->width(), static_cast<int>(2 * 24 + 1.1 * 320));
}

void ApBufferFormTest::singleRowRange() {
    // The blank second entry adds no address, so the range ends where it starts.
    Definitions().BurnTable = {"X,8008_0044,1[7:0]h", " "};
    FillApBufferGrid(viewer.get());
    QCOMPARE(Device().ApBufferStart, 0x80080044u);
    QCOMPARE(Device().ApBufferEnd, 0x80080044u);
}

void ApBufferFormTest::malformedBurnTableRowEndsRebuild() {
    // The second entry has no address to read. The range keeps the last good entry and the window
    // still opens.
    Definitions().BurnTable = {"X,8008_0044,1[7:0]h", "garbage"};
    Device().ApBufferModelIndex = 99;
    viewer->show();
    QVERIFY(viewer->isVisible());
    QCOMPARE(Device().ApBufferStart, 0x80080044u);
    QCOMPARE(Device().ApBufferEnd, 0x80080044u);
}

// The OTP page's grid may show a production set's addresses in its first column; the AP buffer takes the
// loaded model's burn table all the same.
void ApBufferFormTest::addressesFollowTheBurnTableNotTheGridColumn() {
    Definitions().BurnTable = {"X,8008_0044,1[7:0]h", "Y,8008_0045,1[7:0]h"};
    // Three rows here against two in the burn table: if this grid were the source, row 3 of the AP
    // grid would be filled and the range would be 8008_0050 to 8008_0052.
    StringGridModel& otp = *Parameters().otp_grid;
    otp.SetCell(0, 1, "SET,8008_0050,1[7:0]h");
    otp.SetCell(0, 2, "SET,8008_0051,1[7:0]h");
    otp.SetCell(0, 3, "SET,8008_0052,1[7:0]h");
    FillApBufferGrid(viewer.get());
    QCOMPARE(ApGrid().Cell(0, 1), QString("X,8008_0044,1[7:0]h"));
    QCOMPARE(ApGrid().Cell(0, 2), QString("Y,8008_0045,1[7:0]h"));
    QCOMPARE(ApGrid().Cell(0, 3), QString());
    QCOMPARE(Device().ApBufferStart, 0x80080044u);
    QCOMPARE(Device().ApBufferEnd, 0x80080045u);
}

void ApBufferFormTest::refusalBox() {
    // The answer has to be lined up before the call that asks for it.
    session->Dialogs().AnswerButton(DialogButton::Ok);
    ShowApBufferModeUnsupported();
    QCOMPARE(session->Dialogs().MessageTexts(), QStringList{"AP Buffer Mode Not Support!"});
    QCOMPARE(session->Dialogs().calls[0].icon, DialogIcon::Warning);
}

// The viewer is a widget and needs the QApplication that QTEST_MAIN creates; the guiless variant
// has none.
QTEST_MAIN(ApBufferFormTest)
#include "tst_ap_buffer_form.moc"
