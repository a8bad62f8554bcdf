/*
 * Drives the OTP page through its widgets and compares what the user would see (message boxes,
 * checksum fields, grid cells) with values planted in the emulator, the grid or the shared state.
 * Each test builds its own fixture first, since the helpers reach the form and the grid through
 * global accessors. Most then call ReadyPage, plant data, script the dialog answer and click.
 * Tests of a refused load also take a mark in the command record and require that nothing was sent
 * after it.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/control_pools_ui.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "identification_fixture.h"
#include "parameters/ic_info.h"
#include "parameters/ic_info_grid_ui.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"
#include "sync_test_util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

// The IC OTP page's buttons and radios on the real main window against the emulated demo chip.
class OtpPageTest : public QObject {
    Q_OBJECT
private slots:
    void bufferLoadShowsItsChecksum();
    void blankBufferWarnsAndEmptiesTheChecksum();
    void zeroOtpBankWarnsAndEmptiesTheChecksum();
    void loadsNeedTheIcInformation_data();
    void loadsNeedTheIcInformation();
    void readProtectedChipIsNotDumped();
    void failedBufferLinkIsWarnedAndKeepsTheChecksum();
    void quietOtpLoadShowsNothing();
    void otpLoadIsRefusedInApBufferMode();
    void quadrelLoadShowsItsTable();
    void clearAllEmptiesTheCopies();
    void comparedCellsShowRed();
    void radiosKeepSourceAndTargetApart();
    void icInfoCombosSitOverTheirRows();
    void clearIcViewEmptiesThePage_data();
    void clearIcViewEmptiesThePage();
    void displayFieldsNeverKeepTheCaret();
};

namespace {
StringGridModel& Grid() {
    return *Parameters().otp_grid;
}

QLineEdit* Edit(const char* name) {
    return Forms().iStart->Ctl<QLineEdit>(name);
}

// Directly connected slots run before click() returns, so the answer to a box has to be scripted
// before this call. A disabled button ignores click().
void Click(const char* name) {
    Forms().iStart->Ctl<QAbstractButton>(name)->click();
}

// The window identified the demo chip and read its IC information, as Read IC Info leaves it.
void ReadyPage(IdentificationWindowFixture& fixture) {
    // A failing QCOMPARE returns from this helper only; the calling test goes on with the failure
    // recorded. Note the opposite success values: 0 from Identify, 1 from ReadIcInfo.
    QCOMPARE(fixture.Identify(), uint8_t(0));
    QCOMPARE(ReadIcInfo(Grid(), *Chip().ic_info_grid, ChecksumCaption(),
                        IcInfoSettingsOf(Config(), Chip(), Definitions()),
                        IcInfoStateOf(Config(), Device(), Chip(), Parameters())),
             uint8_t(1));
    // Drops the calls recorded during setup, so that ExpectOneMessage counts only what the click
    // under test shows.
    fixture.dialogs->calls.clear();
}

void ExpectOneMessage(ScriptedDialogs& dialogs, DialogIcon icon, const QString& text) {
    // The count comes first: on a mismatch QCOMPARE returns, so calls[0] is not read from an empty
    // list. It also catches a second box after the expected one.
    QCOMPARE(dialogs.calls.size(), 1);
    QCOMPARE(dialogs.calls[0].icon, icon);
    QCOMPARE(dialogs.calls[0].text, text);
}
} // namespace

void OtpPageTest::bufferLoadShowsItsChecksum() {
    IdentificationWindowFixture fixture;
    ReadyPage(fixture);
    uint16_t sum = 0;
    // Stores the ramp 0 to 47 at addresses 0x40 to 0x6F. The sum is 47 * 48 / 2 = 1128, so the
    // field has to show 0x0468.
    for (int i = 0; i < 0x30; ++i) {
        fixture.emulator->Chip().SetStored(uint8_t(0x40 + i), uint8_t(i));
        sum = uint16_t(sum + i);
    }
    // Starts from a nonzero value, so the final check for 0 proves that the load reset it.
    Parameters().CompareType = 6;
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    Click("btn_from_ic_buffer");
    ExpectOneMessage(*fixture.dialogs, DialogIcon::Information, "Load Data From IC Buffer Complete!");
    QCOMPARE(Edit("edit_buffer_cs")->text(), QString::asprintf("0x%04X", sum));
    // Data rows begin at 1, so row 2 holds the second byte, stored at 0x41 with the value 1.
    QCOMPARE(Grid().Cell(kOtpColBuffer, 2), QString("0x01"));
    QCOMPARE(Parameters().CompareType, uint8_t(0));
}

void OtpPageTest::blankBufferWarnsAndEmptiesTheChecksum() {
    IdentificationWindowFixture fixture;
    ReadyPage(fixture);
    for (int i = 0; i < 0x30; ++i)
        fixture.emulator->Chip().SetStored(uint8_t(0x40 + i), 0xFF);
    // An old checksum is planted so that the empty field below shows the load cleared it. The 48
    // bytes of 0xFF would add up to 0x2FD0, but a blank buffer gets no checksum, while its bytes
    // still go into the grid.
    Edit("edit_buffer_cs")->setText("0x1234");
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    Click("btn_from_ic_buffer");
    ExpectOneMessage(*fixture.dialogs, DialogIcon::Warning, "All Buffer Data Is Empty(0xFF)!");
    QCOMPARE(Edit("edit_buffer_cs")->text(), QString());
    QCOMPARE(Grid().Cell(kOtpColBuffer, 1), QString("0xFF"));
}

void OtpPageTest::zeroOtpBankWarnsAndEmptiesTheChecksum() {
    IdentificationWindowFixture fixture;
    ReadyPage(fixture);
    // The used-bank combo box shows "Auto": the chip's bank 1, 0x10 onward.
    for (int i = 0; i < 0x30; ++i)
        fixture.emulator->Chip().OtpArray().Poke(uint8_t(0x10 + i), 0x00);
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    Click("btn_ic_otp");
    ExpectOneMessage(*fixture.dialogs, DialogIcon::Warning, "All OTP Data Is 0x00!");
    QCOMPARE(Edit("edit_otp_cs")->text(), QString());
    QCOMPARE(Grid().Cell(kOtpColOtp, 1), QString("0x00"));
    // The flag has to be back at 0 even though the load ended in a warning.
    QCOMPARE(Parameters().ReadingOtp, uint8_t(0));
}

void OtpPageTest::loadsNeedTheIcInformation_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("IC Buffer") << "btn_from_ic_buffer";
    QTest::newRow("IC OTP") << "btn_ic_otp";
    QTest::newRow("Quadrel") << "btn_quadrel";
}

void OtpPageTest::loadsNeedTheIcInformation() {
    QFETCH(QString, button);
    IdentificationWindowFixture fixture;
    QCOMPARE(fixture.Identify(), uint8_t(0));
    // Takes the read-protection refusal out of play, so the click is answered for the missing IC
    // information.
    Parameters().IcReadProtected = 0;
    fixture.dialogs->calls.clear();
    // Taken after Identify, whose own commands would otherwise count against the click.
    const uint64_t mark = fixture.Mark();
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    Click(qPrintable(button));
    ExpectOneMessage(*fixture.dialogs, DialogIcon::Warning, "Press [Read IC Info] For More Data, Please!");
    QVERIFY(fixture.Since(mark).empty());
}

void OtpPageTest::readProtectedChipIsNotDumped() {
    IdentificationWindowFixture fixture;
    ReadyPage(fixture);
    Parameters().IcReadProtected = 1;
    // A marker value: if the refused load touched the column, 0x42 would be gone at the end.
    Grid().SetCell(kOtpColOtp, 1, "0x42");
    const uint64_t mark = fixture.Mark();
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    Click("btn_ic_otp");
    ExpectOneMessage(*fixture.dialogs, DialogIcon::Warning,
                     "This IC Is Read Protected, Not Allow To Dump Data!");
    QVERIFY(fixture.Since(mark).empty());
    QCOMPARE(Grid().Cell(kOtpColOtp, 1), QString("0x42"));
}

void OtpPageTest::failedBufferLinkIsWarnedAndKeepsTheChecksum() {
    IdentificationWindowFixture fixture;
    ReadyPage(fixture);
    Edit("edit_buffer_cs")->setText("0x0ABC");
    Grid().SetCell(kOtpColBuffer, 1, "0x0A");
    // Only link-open commands fail. The load then has to leave both marker values alone, unlike a
    // blank buffer, which does empty the checksum.
    fixture.emulator->Faults().FailWhere(FamilyOnly(CommandFamily::LinkOpen));
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    Click("btn_from_ic_buffer");
    ExpectOneMessage(*fixture.dialogs, DialogIcon::Warning, "Read Buffer NG(0-1)! Process Terminated.");
    QCOMPARE(Edit("edit_buffer_cs")->text(), QString("0x0ABC"));
    QCOMPARE(Grid().Cell(kOtpColBuffer, 1), QString("0x0A"));
}

void OtpPageTest::quietOtpLoadShowsNothing() {
    IdentificationWindowFixture fixture;
    ReadyPage(fixture);
    // No dialog answer is scripted in this test, because with this flag set neither the failed
    // load nor the good one may open a box.
    Parameters().QuietLoadFlag = 1;
    fixture.emulator->Faults().FailWhere(FamilyOnly(CommandFamily::LinkOpen));
    Click("btn_ic_otp");
    QVERIFY(fixture.dialogs->calls.isEmpty());
    fixture.emulator->Faults().Clear();
    Click("btn_ic_otp");
    QVERIFY(fixture.dialogs->calls.isEmpty());
    // With no box to go by, the filled cell is the evidence that the second load read the chip.
    QVERIFY(!Grid().Cell(kOtpColOtp, 1).isEmpty());
}

void OtpPageTest::otpLoadIsRefusedInApBufferMode() {
    IdentificationWindowFixture fixture;
    ReadyPage(fixture);
    // Set only after ReadyPage, so that identification and the IC information read run without
    // this mode.
    Device().ApBufferMode = 1;
    const uint64_t mark = fixture.Mark();
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    Click("btn_ic_otp");
    ExpectOneMessage(*fixture.dialogs, DialogIcon::Warning,
                     "Not Support This Function Under AP Buffer Mode!");
    QVERIFY(fixture.Since(mark).empty());
}

void OtpPageTest::quadrelLoadShowsItsTable() {
    IdentificationWindowFixture fixture;
    ReadyPage(fixture);
    QByteArray& image = fixture.emulator->SettingImage();
    // These are the first two of the 48 bytes summed below, and they show in grid rows 1 and 2.
    // The reference edits the emulator's own image, so this has to come before the click.
    image[112 + 0x40] = char(0x12);
    image[112 + 0x41] = char(0x34);
    // The other 46 bytes count as the image holds them. The uint8_t cast matters where char is
    // signed: a byte 0xFF would otherwise add -1 instead of 255.
    uint16_t sum = 0;
    for (int i = 0; i < 0x30; ++i)
        sum = uint16_t(sum + uint8_t(image[112 + 0x40 + i]));
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    Click("btn_quadrel");
    ExpectOneMessage(*fixture.dialogs, DialogIcon::Information, "Load Data From Quadrel Complete!");
    QCOMPARE(Grid().Cell(kOtpColQuadrel, 1), QString("0x12"));
    QCOMPARE(Grid().Cell(kOtpColQuadrel, 2), QString("0x34"));
    QCOMPARE(Edit("edit_quadrel_cs")->text(), QString::asprintf("0x%04X", sum));
}

void OtpPageTest::clearAllEmptiesTheCopies() {
    IdentificationWindowFixture fixture;
    ReadyPage(fixture);
    // Clear All empties the copies but keeps the spec column, so its text is saved for comparison
    // and the loops start at column 1.
    const QString spec = Grid().Cell(kOtpColSpec, 1);
    for (int column = 1; column < kOtpGridColumns; ++column)
        Grid().SetCell(column, 1, "0x01");
    for (const char* name :
         {"tntedit_setting_file_name", "edit_file_cs", "edit_buffer_cs", "edit_otp_cs", "edit_quadrel_cs"})
        Edit(name)->setText("x");
    Parameters().CompareType = 5;
    Click("btn_clear");
    QCOMPARE(Grid().Cell(kOtpColSpec, 1), spec);
    for (int column = 1; column < kOtpGridColumns; ++column)
        QCOMPARE(Grid().Cell(column, 1), QString());
    for (const char* name :
         {"tntedit_setting_file_name", "edit_file_cs", "edit_buffer_cs", "edit_otp_cs", "edit_quadrel_cs"})
        QCOMPARE(Edit(name)->text(), QString());
    QCOMPARE(Parameters().CompareType, uint8_t(0));
    QVERIFY(fixture.dialogs->calls.isEmpty());
}

void OtpPageTest::comparedCellsShowRed() {
    IdentificationWindowFixture fixture;
    ReadyPage(fixture);
    Grid().SetCell(kOtpColFile, 1, "0x0A");
    // Read as decimal, 10 would equal 0x0A, yet row 1 is expected to show as different. Row 2
    // holds the same text twice and has to stay plain.
    Grid().SetCell(kOtpColBuffer, 1, "10");
    Grid().SetCell(kOtpColFile, 2, "0x0B");
    Grid().SetCell(kOtpColBuffer, 2, "0x0B");
    Parameters().CompareType = 5;
    auto* grid = Forms().iStart->Ctl<QTableView>("otp_grid");
    // A selection highlight could change the colours that the pixel test looks at.
    grid->clearSelection();
    const QImage image = grid->viewport()->grab().toImage();
    // One strongly red pixel is enough, as text covers little of its cell. White fails on green
    // and blue, black fails on red. visualRect gives viewport coordinates, which is why the
    // viewport was grabbed and not the whole view. The Qt index takes row then column, the reverse
    // of Grid().Cell.
    const auto hasRed = [&](int column, int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                    return true;
            }
        }
        return false;
    };
    QVERIFY(hasRed(kOtpColFile, 1));
    QVERIFY(hasRed(kOtpColBuffer, 1));
    QVERIFY(!hasRed(kOtpColFile, 2));
    QVERIFY(!hasRed(kOtpColBuffer, 2));
    // The OTP column takes no part in compare type 5.
    QVERIFY(!hasRed(kOtpColOtp, 1));
}

void OtpPageTest::radiosKeepSourceAndTargetApart() {
    IdentificationWindowFixture fixture;
    auto radio = [](const char* name) { return Forms().iStart->Ctl<QRadioButton>(name); };
    // The page layout starts with From File and To IC Buffer.
    radio("rdo_to_otp")->click();
    // The target is already OTP, so choosing OTP as source pushes the target on to Quadrel.
    radio("rdo_from_otp")->click();
    QVERIFY(radio("rdo_from_otp")->isChecked());
    QVERIFY(radio("rdo_to_quadrel")->isChecked());
    QVERIFY(!radio("rdo_to_otp")->isChecked());

    // The same clash again: source Quadrel meets target Quadrel, and the target moves to File.
    radio("rdo_from_quadrel")->click();
    QVERIFY(radio("rdo_to_file")->isChecked());
    // In the other direction the source wins: a target equal to the current source is not
    // accepted, and File stays chosen.
    radio("rdo_to_quadrel")->click();
    QVERIFY(radio("rdo_from_quadrel")->isChecked());
    QVERIFY(radio("rdo_to_file")->isChecked());
}

void OtpPageTest::icInfoCombosSitOverTheirRows() {
    IdentificationWindowFixture fixture;
    ReadyPage(fixture);
    ShowIcInfoRows();
    auto* grid = Forms().iStart->Ctl<QTableView>("ic_info_grid");
    // A view's row height takes in its grid line; the frame lies around the rows.
    const int pitch = grid->rowHeight(0);
    const int rows = Chip().ic_info_grid->RowCount() - 1;
    QCOMPARE(grid->height(), pitch * rows + 2 * grid->frameWidth());
    const QList<QComboBox*>& combos = PoolView(Forms().iStart)->Widgets(kPoolIcInformation).Combos;
    // One entry index serves both the row table and the combo list, so the two have to keep the
    // same order.
    const int bank = FindIcInfoEntry(Element("aOTPBank"));
    QCOMPARE(Parameters().IcInfoComboRows[size_t(bank)], 2);
    // Row 2 has two rows above it. With a pitch of 20, a frame of 1 and the grid at y 100, the
    // combo sits at 141.
    QCOMPARE(combos[bank]->y(), pitch * 2 + grid->y() + grid->frameWidth());
    QVERIFY(combos[bank]->isVisible());
}

void OtpPageTest::clearIcViewEmptiesThePage_data() {
    QTest::addColumn<bool>("tester");
    QTest::newRow("no tester board") << false;
    QTest::newRow("tester board") << true;
}

void OtpPageTest::clearIcViewEmptiesThePage() {
    QFETCH(bool, tester);
    IdentificationWindowFixture fixture;
    ReadyPage(fixture);
    fixture.emulator->SetTesterPresent(tester);
    Grid().SetCell(kOtpColFile, 1, "0x01");
    // Without a tester board this text has to survive the clearing, so it is saved first.
    const QString message = Edit("edit_velmora_msg")->text();
    // Makes sure there is a signature to clear, or the check after ClearIcView would prove
    // nothing.
    QVERIFY(!Config().ModelSignature.isEmpty());
    ClearIcView();
    for (int row = 1; row < Grid().RowCount(); ++row) {
        // Starts at column 0: unlike Clear All, this clearing takes the spec column as well.
        for (int column = 0; column < kOtpGridColumns; ++column)
            QCOMPARE(Grid().Cell(column, row), QString());
    }
    for (int row = 0; row < Chip().ic_info_grid->RowCount(); ++row)
        QVERIFY(Chip().ic_info_grid->Cell(0, row).isEmpty() && Chip().ic_info_grid->Cell(1, row).isEmpty());
    for (const ControlState& combo : Pool(kPoolIcInformation).Combos) {
        QVERIFY(!combo.Visible);
        QVERIFY(combo.Items.isEmpty());
    }
    QVERIFY(Config().ModelSignature.isEmpty());
    QCOMPARE(Edit("edit_velmora_msg")->text(), tester ? QString("Turn Power Off!") : message);
    if (tester)
        QCOMPARE(Forms().iStart->Ctl<QAbstractButton>("btn_pwr_off")->text(), QString("Power On"));
}

void OtpPageTest::displayFieldsNeverKeepTheCaret() {
    IdentificationWindowFixture fixture;
    Forms().iStart->activateWindow();
    // Keyboard focus is given only in an active window, so the focus checks below would mean
    // nothing without this wait.
    QVERIFY(QTest::qWaitForWindowActive(Forms().iStart));
    QWidget* box = Forms().iStart->Ctl<QWidget>("gb_info_window");
    for (const char* name : {"tntedit_setting_file_name", "edit_velmora_msg"}) {
        // Moves the focus away before each click; otherwise the second pass would start with the
        // group box already focused by the first.
        Forms().iStart->Ctl<QWidget>("btn_clear")->setFocus();
        QTest::mouseClick(Edit(name), Qt::LeftButton);
        QVERIFY2(!Edit(name)->hasFocus(), name);
        QCOMPARE(QApplication::focusWidget(), box);
    }
}

// QTEST_MAIN creates the QApplication that the widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(OtpPageTest)
#include "tst_otp_page.moc"
