/*
 * Presses the Burn and Compare buttons of the real main window against an emulated adapter and
 * chip, then checks the boxes shown, the commands sent and what the chip, the adapter's table and
 * the grid hold. BurnPage brings the window to a state in which a burn can start. A test then
 * usually fills the file column, selects source and target, queues an answer for each box it
 * expects, takes a log mark and clicks. Answers are used up in the order they were queued, so that
 * order has to follow the order of the boxes. The grid, the configuration and the chip and device
 * state are program-wide, which is why many tests copy a value before the click and compare it
 * afterwards.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "base/base_state.h"
#include "base/dialog_service.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/control_pools_ui.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/string_grid_model.h"
#include "device/ap_buffer.h"
#include "device/device_state.h"
#include "device/quadrel_transport.h"
#include "device/register_access.h"
#include "identification_fixture.h"
#include "parameters/ic_info.h"
#include "parameters/otp_burn_ui.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <functional>

// Burn and Compare on the IC OTP page: real widgets, the emulated adapter and chip, scripted boxes.
class BurnCompareTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs a slot once for each row that the slot of the same name ending in _data adds.
    void fileToOtpBurnsAndReadsBack_data();
    void fileToOtpBurnsAndReadsBack();
    void fileNotLoadedWholeIsRefused();
    void commonChecksRefuse_data();
    void commonChecksRefuse();
    void noChipRefusalKeepsTheChipItKnew();
    void speedPointsAsShownStopTheBurn_data();
    void speedPointsAsShownStopTheBurn();
    void blankSourceAsksFirst_data();
    void blankSourceAsksFirst();
    void textThatIsNoNumberNeverBurns_data();
    void textThatIsNoNumberNeverBurns();
    void liteFileToBufferIsOneBlockEachWay();
    void liteByteThatDoesNotStickIsReported();
    void liteFailedFirstReadWritesNothing();
    void liteFailedWriteOrReadBackFails_data();
    void liteFailedWriteOrReadBackFails();
    void fullFileToBufferShowsEachReadBack();
    void fullFailedWriteGoesOnButFails();
    void failedSourceReadEndsTheBurn_data();
    void failedSourceReadEndsTheBurn();
    void bufferToFileAsksAtAChangedRegister_data();
    void bufferToFileAsksAtAChangedRegister();
    void testerTargetFromOtpDoesNothing();
    void testerTargetAsksBeforeOverwriting();
    void testerTargetExportsWithoutChecksum();
    void declinedOtpBurnEndsWithOtpModeZero_data();
    void declinedOtpBurnEndsWithOtpModeZero();
    void otpReadBackFailureAfterTheBurn();
    void otpBurnTellsABankTwoOfItsOwn_data();
    void otpBurnTellsABankTwoOfItsOwn();
    void handPickedBankThatCannotTakeTheImageNamesAutosBank_data();
    void handPickedBankThatCannotTakeTheImageNamesAutosBank();
    void compareNamesTheFirstBlankCopy();
    void compareResults_data();
    void compareResults();
    void compareFailedReadPaintsNothing();
    void compareLeavesTheFocusInItsBox();
};

namespace {
constexpr int kDemoRows = 0x30; // burn table 8008_0040..8008_006F

// Dereferences otp_grid without a null check, so it may be used only once a page fixture has been
// set up.
StringGridModel& Grid() {
    return *Parameters().otp_grid;
}

// Row 1 gives 0x24, row 2 0x41, and row 9 wraps from 0x10C to 0x0C. The 48 values all differ and
// none is 0x00 or 0xFF, so a moved row shows and the question about blank data is not raised.
uint8_t Pattern(int row) {
    return uint8_t((row * 29 + 7) & 0xFF);
}

// The main window after a good Read IC Info on the demo chip, with the debug log on.
struct BurnPage : IdentificationWindowFixture {
    explicit BurnPage(Persona persona = Persona::Full) : IdentificationWindowFixture(persona) {
        Base().DebugLogEnabled = 1;
        Base().DebugLogFileName = home->File("burn.log");
        // Removes an earlier log, so that searches in LogText see only what this page wrote.
        QFile::remove(Base().DebugLogFileName);
        // Burning needs the data this button reads; without it a burn ends with the request to
        // press Read IC Info, as commonChecksRefuse shows.
        Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info")->click();
        // Forgets the boxes of the read, so that calls[0] in a test is the first box of its own
        // action.
        dialogs->calls.clear();
        ValidSpeedCurve();
    }

    // Two rising points and the duty limits on the Speed Curve page, so that the curve check lets a burn
    // to OTP or file go on.
    static void ValidSpeedCurve() {
        const QStringList val0{"500", "2500"};
        const QStringList val1{"20", "100"};
        TiStart* window = Forms().iStart;
        // Points 1 and 2 become 500 at duty 20 and 2500 at duty 100. Points 3 to 9 are emptied and
        // their duty edits hidden, so no leftover value can break the rising order.
        for (int n = 1; n <= 9; ++n) {
            auto* duty = window->Ctl<QLineEdit>(QString("edit_point%1_val1").arg(n));
            duty->setVisible(n <= 2);
            duty->setText(n <= 2 ? val1[n - 1] : QString());
            window->Ctl<QLineEdit>(QString("edit_point%1_val0").arg(n))
                ->setText(n <= 2 ? val0[n - 1] : QString());
        }
        // The low and high limits equal the duties of the two points, and the switch-off duty 15
        // stays below the low limit of 20.
        window->Ctl<QLineEdit>("edit_aLowSpeedDutyIndex")->setText("20");
        window->Ctl<QLineEdit>("edit_aLowSpeedOffDutyIndex")->setText("15");
        window->Ctl<QLineEdit>("edit_aHighSpeedDutyIndex")->setText("100");
    }

    // Takes the object names of the radio buttons. setChecked emits toggled but not clicked, so a
    // slot connected to clicked does not run here; tests that want the click call click()
    // themselves.
    static void Check(const char* source, const char* target) {
        Forms().iStart->Ctl<QRadioButton>(source)->setChecked(true);
        Forms().iStart->Ctl<QRadioButton>(target)->setChecked(true);
    }
    // Column 1 as a whole setting-file load leaves it.
    static void FillFile(const std::function<uint8_t(int)>& value) {
        for (int row = 1; row <= kDemoRows; ++row)
            Grid().SetCell(kOtpColFile, row, QString::asprintf("0x%02X", value(row)));
        // Without this flag a burn from the file column is refused as unreliable, whatever the
        // cells hold.
        Parameters().SettingFileBurnable = 1;
    }
    static void Burn() { Forms().iStart->Ctl<QAbstractButton>("btn_burn")->click(); }
    static void Compare() { Forms().iStart->Ctl<QAbstractButton>("btn_compare")->click(); }
    static QString Edit(const char* name) { return Forms().iStart->Ctl<QLineEdit>(name)->text(); }

    // Opens the file on each call, so it shows the log as written so far. A log that cannot be
    // opened reads as an empty text.
    QString LogText() const {
        QFile file(Base().DebugLogFileName);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    int Count(CommandFamily family, uint64_t mark) const { return emulator->Log().Count(family, mark); }
    // Keeps the order of the log, so back() is the last command of its family and the records can
    // be compared by sequence number.
    std::vector<CommandRecord> OfFamily(CommandFamily family, uint64_t mark) const {
        std::vector<CommandRecord> found;
        for (const CommandRecord& r : Since(mark)) {
            if (r.family == family)
                found.push_back(r);
        }
        return found;
    }
    QStringList Texts() const { return dialogs->MessageTexts(); }
};

// The block commands for reading and writing differ only in their second byte, 0x00 for a read and
// 0x01 for a write.
Cdb BufferBlock(bool write) {
    return Cdb{0xF7, uint8_t(write ? 0x01 : 0x00), 0x09, 0, 0, 0, 0, 0, 0x01, 0x00, 0, 0};
}

Cdb Block(const CommandRecord& r) {
    return r.cdb;
}
} // namespace

void BurnCompareTest::fileToOtpBurnsAndReadsBack_data() {
    QTest::addColumn<Persona>("persona");
    QTest::newRow("full") << Persona::Full;
    QTest::newRow("lite") << Persona::Lite;
}

void BurnCompareTest::fileToOtpBurnsAndReadsBack() {
    QFETCH(Persona, persona);
    BurnPage page(persona);
    // The IC information is read again after the burn instead of being written.
    Forms().iStart->Ctl<QAbstractButton>("btn_write_ic_info")->setEnabled(true);
    BurnPage::FillFile(Pattern);
    BurnPage::Check("rdo_from_file", "rdo_to_otp");
    // One answer for each box, in order: Yes to the question, then Ok to the closing message.
    page.dialogs->AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList({"Are You Sure To Burn OTP?", "Burn To OTP Complete!"}));
    QCOMPARE(page.dialogs->calls[1].icon, DialogIcon::Information);
    uint16_t sum = 0;
    // Row 1 is programmed at OTP address 0x10 and row 48 at 0x3F. The OTP column has to match the
    // file column cell by cell, which shows that the chip was read back into the grid after the
    // burn.
    for (int row = 1; row <= kDemoRows; ++row) {
        QCOMPARE(Grid().Cell(kOtpColOtp, row), Grid().Cell(kOtpColFile, row));
        QCOMPARE(uint8_t(page.emulator->Otp().at(0x10 + row - 1)), Pattern(row));
        sum = uint16_t(sum + Pattern(row));
    }
    QCOMPARE(BurnPage::Edit("edit_otp_cs"), ChecksumText(sum));
    // The tester board was switched to 7.5 V before the first byte was programmed.
    QVERIFY(!page.emulator->SupplyHistory().empty());
    // Write IC Info is left to its button: the burn programs none of the IC information bytes 1 and 3..6.
    for (const OtpEvent& e : page.emulator->OtpEvents())
        QVERIFY2(e.address != 0x01 && (e.address < 0x03 || e.address > 0x06),
                 qPrintable(QString::number(e.address)));
}

// The cells hold good values here. Only the flag that tells of a whole load is missing, and that
// alone must stop the burn.
void BurnCompareTest::fileNotLoadedWholeIsRefused() {
    BurnPage page;
    BurnPage::FillFile(Pattern);
    // Has to follow FillFile, which sets the flag.
    Parameters().SettingFileBurnable = 0;
    BurnPage::Check("rdo_from_file", "rdo_to_otp");
    page.dialogs->AnswerButton(DialogButton::Ok);
    const uint64_t mark = page.Mark();
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{"Checksum Is Not Correct! Setting File Is Not Reliable."});
    QCOMPARE(page.dialogs->calls[0].icon, DialogIcon::Warning);
    QVERIFY(page.emulator->OtpEvents().empty());
    // Not even a register write is sent, so the refusal comes before the burn changes anything in
    // the chip.
    QCOMPARE(page.Count(CommandFamily::RegWrite8, mark), 0);
}

enum class Refusal { NoChip, ApBufferMode, LinkFails, NoIcInfo };
// QTest::addColumn and QFETCH look the type up by its meta-type id. The macro specialises a Qt
// template, so it has to stand at global scope, after the enum is complete.
Q_DECLARE_METATYPE(Refusal)

void BurnCompareTest::commonChecksRefuse_data() {
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("compare");
    QTest::addColumn<QString>("text");
    QTest::addColumn<DialogIcon>("icon");
    QTest::newRow("burn, no chip") << Refusal::NoChip << "rdo_to_otp" << false << "No IC Found!"
                                   << DialogIcon::Warning;
    // Compare goes through the same chip check as a burn, with the same text and icon.
    QTest::newRow("compare, no chip")
        << Refusal::NoChip << "rdo_to_buffer" << true << "No IC Found!" << DialogIcon::Warning;
    QTest::newRow("ap buffer mode") << Refusal::ApBufferMode << "rdo_to_otp" << false
                                    << "Not Support This Function Under AP Buffer Mode!"
                                    << DialogIcon::Warning;
    QTest::newRow("link fails") << Refusal::LinkFails << "rdo_to_quadrel" << false << "Read Buffer NG!"
                                << DialogIcon::Error;
    QTest::newRow("no ic info") << Refusal::NoIcInfo << "rdo_to_quadrel" << false
                                << "Press [Read IC Info] For More Data, Please!" << DialogIcon::Warning;
}

// The checks every burn passes before a target is touched.
void BurnCompareTest::commonChecksRefuse() {
    QFETCH(Refusal, refusal);
    QFETCH(QString, target);
    QFETCH(bool, compare);
    QFETCH(QString, text);
    QFETCH(DialogIcon, icon);
    BurnPage page;
    BurnPage::FillFile(Pattern);
    BurnPage::Check("rdo_from_file", qPrintable(target));
    // Copied before the fault is set, to be compared after the refusal.
    const QString signature = Config().ModelSignature;
    // With an empty signature the comparison after the refusal would hold without proving
    // anything.
    QVERIFY(!signature.isEmpty());
    FaultMatch match;
    // Each case spoils one condition and leaves the others good, so the box names the check that
    // refused.
    switch (refusal) {
    case Refusal::NoChip:
        page.emulator->Faults().NoChip();
        break;
    case Refusal::ApBufferMode:
        Device().ApBufferMode = 1;
        break;
    case Refusal::LinkFails:
        match.family = CommandFamily::LinkOpen;
        page.emulator->Faults().FailWhere(match);
        break;
    case Refusal::NoIcInfo:
        // One emptied cell of the information grid is enough to make the page count as not yet
        // read.
        Chip().ic_info_grid->SetCell(1, 2, QString());
        break;
    }
    page.dialogs->AnswerButton(DialogButton::Ok);
    const uint64_t mark = page.Mark();
    if (compare)
        BurnPage::Compare();
    else
        BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{text});
    QCOMPARE(page.dialogs->calls[0].icon, icon);
    // The chip read last stays known: a chip check that failed may have failed on the link.
    QCOMPARE(Config().ModelSignature, signature);
    // Neither the chip's buffer nor the adapter's table may receive a block, and the OTP memory
    // stays as it was.
    QCOMPARE(page.Count(CommandFamily::BufWrite, mark), 0);
    QCOMPARE(page.Count(CommandFamily::MemWrite, mark), 0);
    QVERIFY(page.emulator->OtpEvents().empty());
}

// A burn refused for want of a chip keeps the chip it knew. The chip check's reads failed on every send (a
// link gone bad), as they do for a chip taken out: the next Read IC Info of the same chip asks before it
// reloads, and No keeps the value the user set in it. (Taken for a new chip, it wrote the defaults over it.)
void BurnCompareTest::noChipRefusalKeepsTheChipItKnew() {
    BurnPage page;
    BurnPage::FillFile(Pattern);
    BurnPage::Check("rdo_from_file", "rdo_to_otp");
    // Stands for a value the user set in the chip. Register 0x40 belongs to the burn table, so a
    // reload of the defaults could overwrite it.
    page.emulator->Chip().SetStored(0x40, 0x11);
    FaultMatch from;
    // Lets nothing through from the next command on: with 120 commands logged so far, the fault
    // starts at number 121.
    from.fromCommand = page.emulator->Log().Total() + 1;
    page.emulator->Faults().FailWhere(from);
    page.dialogs->AnswerButton(DialogButton::Ok);
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{"No IC Found!"});
    QVERIFY(page.emulator->OtpEvents().empty());

    // The link works again and the same chip answers, which is the situation the second half
    // tests.
    page.emulator->Faults().Clear();
    page.dialogs->calls.clear();
    page.dialogs->AnswerButton(DialogButton::No);
    Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info")->click();
    // The question about an unchanged chip can come only if the refused burn kept the signature of
    // the chip read last.
    QCOMPARE(page.Texts(), QStringList{"IC No Change, Continue To Reload Default Value?"});
    QCOMPARE(page.emulator->Chip().Stored(0x40), uint8_t(0x11));
}

void BurnCompareTest::speedPointsAsShownStopTheBurn_data() {
    QTest::addColumn<Persona>("persona");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    for (const auto& [persona, name] : {std::pair{Persona::Full, "full"}, {Persona::Lite, "lite"}}) {
        QTest::addRow("%s, file to otp", name) << persona << "rdo_from_file"
                                               << "rdo_to_otp";
        QTest::addRow("%s, buffer to file", name) << persona << "rdo_from_buffer"
                                                  << "rdo_to_file";
    }
}

// Point 1's input duty emptied on the Speed Curve page and no Refresh since: the burn checks the points
// the page shows, not the ones the last Refresh took, and stops before a file dialog or an OTP byte.
void BurnCompareTest::speedPointsAsShownStopTheBurn() {
    QFETCH(Persona, persona);
    QFETCH(QString, source);
    QFETCH(QString, target);
    BurnPage page(persona);
    BurnPage::FillFile(Pattern);
    TiStart* window = Forms().iStart;
    // The edit has to be on the visible page, since a widget that is not shown does not receive
    // the focus.
    window->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    auto* duty = window->Ctl<QLineEdit>("edit_point1_val1");
    duty->setFocus();
    duty->selectAll();
    // A key press goes through the same signals as typing by the user. setText would not emit
    // textEdited.
    QTest::keyClick(duty, Qt::Key_Backspace);
    QCOMPARE(duty->text(), QString());
    // Back to the burn page without a Refresh, so the emptied edit and the points taken earlier
    // now disagree.
    window->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
    BurnPage::Check(qPrintable(source), qPrintable(target));
    page.dialogs->AnswerButton(DialogButton::Ok);
    const uint64_t mark = page.Mark();
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{"Speed/Percent/Duty Value Incorrect, Please Check!"});
    // A single call means that no save dialog was opened before the check, which matters for the
    // file target.
    QCOMPARE(page.dialogs->calls.size(), 1);
    QCOMPARE(page.dialogs->calls[0].icon, DialogIcon::Warning);
    QCOMPARE(page.Count(CommandFamily::BufWrite, mark), 0);
    QVERIFY(page.emulator->OtpEvents().empty());

    // The second part looks for the question that only a burn to OTP asks.
    if (target != "rdo_to_otp")
        return;
    // Typed back, the same burn goes past the check to the burn's own question.
    QTest::keyClicks(duty, "20");
    page.dialogs->calls.clear();
    // No ends the burn at its question: the test needs to see only that the speed check let it
    // pass.
    page.dialogs->AnswerButton(DialogButton::No);
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{"Are You Sure To Burn OTP?"});
    QVERIFY(page.emulator->OtpEvents().empty());
}

// The rows cover a file column of nothing but 0xFF or 0x00 and the blank copies of a fresh chip
// and adapter, each with the question that names its source.
void BurnCompareTest::blankSourceAsksFirst_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("fileValue"); // -1: column 1 stays empty
    QTest::addColumn<QString>("question");
    QTest::newRow("file FF to otp") << "rdo_from_file"
                                    << "rdo_to_otp" << 0xFF << "All File Data Is 0xFF, Continue To Burn?";
    QTest::newRow("file 00 to otp") << "rdo_from_file"
                                    << "rdo_to_otp" << 0x00 << "All File Data Is 0x00, Continue To Burn?";
    QTest::newRow("file FF to buffer")
        << "rdo_from_file"
        << "rdo_to_buffer" << 0xFF << "All File Data Is 0xFF, Continue To Burn?";
    QTest::newRow("file 00 to quadrel")
        << "rdo_from_file"
        << "rdo_to_quadrel" << 0x00 << "All File Data Is 0x00, Continue To Burn?";
    QTest::newRow("blank otp to buffer")
        << "rdo_from_otp"
        << "rdo_to_buffer" << -1 << "All OTP Data Is Empty(0xFF), Continue To Burn?";
    QTest::newRow("blank otp to file")
        << "rdo_from_otp"
        << "rdo_to_file" << -1 << "All OTP Data Is Empty(0xFF), Continue To Burn?";
    QTest::newRow("blank quadrel to buffer")
        << "rdo_from_quadrel"
        << "rdo_to_buffer" << -1 << "All Quadrel Data Is 0xFF, Continue To Burn?";
    QTest::newRow("blank quadrel to otp")
        << "rdo_from_quadrel"
        << "rdo_to_otp" << -1 << "All Quadrel Data Is 0xFF, Continue To Burn?";
}

// No to the blank-data question ends the burn before the tester board, the engine or the chip buffer
// is touched, and without a final box.
void BurnCompareTest::blankSourceAsksFirst() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(int, fileValue);
    QFETCH(QString, question);
    BurnPage page;
    // With -1 the file column is left alone, and the blank source is the chip's OTP or the
    // adapter's table, which is still in its fresh state.
    if (fileValue >= 0)
        BurnPage::FillFile([fileValue](int) { return uint8_t(fileValue); });
    BurnPage::Check(qPrintable(source), qPrintable(target));
    // The registers of the burn table, 0x40 to 0x6F, copied to show that a declined burn leaves
    // them as they are.
    const QByteArray tableBefore = page.emulator->Window().mid(0x40, kDemoRows);
    page.dialogs->AnswerButton(DialogButton::No);
    const uint64_t mark = page.Mark();
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{question});
    QCOMPARE(page.dialogs->calls[0].icon, DialogIcon::Question);
    // No is the default button, so pressing Enter without reading does not start a burn of blank
    // data.
    QCOMPARE(page.dialogs->calls[0].defaultButton, int(DialogButton::No));
    // The supply must not be switched before the answer, since a declined burn has no reason to
    // raise the voltage.
    QCOMPARE(page.Count(CommandFamily::Supply, mark), 0);
    QCOMPARE(page.Count(CommandFamily::BufWrite, mark), 0);
    QCOMPARE(page.Count(CommandFamily::MemWrite, mark), 0);
    QVERIFY(page.emulator->OtpEvents().empty());
    QCOMPARE(page.emulator->Window().mid(0x40, kDemoRows), tableBefore);
}

// The same bad cell is sent towards the chip's buffer, the OTP and the adapter's table, because
// each target has a path of its own.
void BurnCompareTest::textThatIsNoNumberNeverBurns_data() {
    QTest::addColumn<Persona>("persona");
    QTest::addColumn<QString>("target");
    QTest::newRow("full, buffer") << Persona::Full << "rdo_to_buffer";
    QTest::newRow("lite, buffer") << Persona::Lite << "rdo_to_buffer";
    QTest::newRow("full, otp") << Persona::Full << "rdo_to_otp";
    QTest::newRow("lite, quadrel") << Persona::Lite << "rdo_to_quadrel";
}

// A value text that is no number in the source column ends the burn with its conversion error: no
// copy receives a byte for it (least of all 0), nor any other byte of the image.
void BurnCompareTest::textThatIsNoNumberNeverBurns() {
    QFETCH(Persona, persona);
    QFETCH(QString, target);
    BurnPage page(persona);
    BurnPage::FillFile(Pattern);
    // Row 10 has nine good rows before it. A burn that converted and wrote row by row would
    // already have changed registers by the time it met the text.
    Grid().SetCell(kOtpColFile, 10, "0xZZ");
    BurnPage::Check("rdo_from_file", qPrintable(target));
    // More answers are queued than boxes expected: if the burn wrongly went on to its later boxes,
    // they would appear in the list of texts and fail the comparison.
    page.dialogs->AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    // The whole register window and the whole stored table are copied, so a byte written outside
    // the burn table would be noticed as well.
    const QByteArray window = page.emulator->Window();
    const QByteArray table = page.emulator->SettingImage();
    const uint64_t mark = page.Mark();
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{"'0xZZ' is not a valid integer value"});
    QCOMPARE(page.emulator->Window(), window);
    QCOMPARE(page.emulator->SettingImage(), table);
    QVERIFY(page.emulator->OtpEvents().empty());
    QCOMPARE(page.Count(CommandFamily::BufWrite, mark), 0);
    // The bad text stays in its cell, where the user can find and correct it.
    QCOMPARE(Grid().Cell(kOtpColFile, 10), QString("0xZZ"));
}

// The lite adapter moves the buffer as one block: a read to get the bytes the image does not
// cover, one write, and a read to check it.
void BurnCompareTest::liteFileToBufferIsOneBlockEachWay() {
    BurnPage page(Persona::Lite);
    BurnPage::FillFile(Pattern);
    BurnPage::Check("rdo_from_file", "rdo_to_buffer");
    page.dialogs->AnswerButton(DialogButton::Ok);
    const uint64_t mark = page.Mark();
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{"Burn To Buffer Complete!"});
    QCOMPARE(page.dialogs->calls[0].icon, DialogIcon::Information);
    const std::vector<CommandRecord> reads = page.OfFamily(CommandFamily::BufRead, mark);
    const std::vector<CommandRecord> writes = page.OfFamily(CommandFamily::BufWrite, mark);
    QCOMPARE(reads.size(), size_t(2));
    QCOMPARE(writes.size(), size_t(1));
    QCOMPARE(Block(reads[0]), BufferBlock(false));
    QCOMPARE(Block(writes[0]), BufferBlock(true));
    QCOMPARE(Block(reads[1]), BufferBlock(false));
    // The order matters as much as the counts: the first read supplies the bytes to keep, and the
    // second is of use only after the write.
    QVERIFY(reads[0].seq < writes[0].seq && writes[0].seq < reads[1].seq);
    QCOMPARE(reads[0].length, 256u);
    QCOMPARE(writes[0].dir, DataDirection::Out);
    // The block written is the block read with the image's bytes merged in.
    QByteArray expected = reads[0].in;
    uint16_t sum = 0;
    for (int row = 1; row <= kDemoRows; ++row) {
        // Row 1 replaces byte 0x40 of the block and row 48 byte 0x6F; the other bytes keep what
        // the first read returned.
        expected[0x40 + row - 1] = char(Pattern(row));
        sum = uint16_t(sum + Pattern(row));
    }
    // Compared as hexadecimal text, so a failure prints readable bytes.
    QCOMPARE(writes[0].out.toHex(), expected.toHex());
    QCOMPARE(page.emulator->Window().mid(0x40, kDemoRows), expected.mid(0x40, kDemoRows));
    QCOMPARE(BurnPage::Edit("edit_buffer_cs"), ChecksumText(sum));
    QVERIFY(!page.LogText().contains("Different, Index="));
}

void BurnCompareTest::liteByteThatDoesNotStickIsReported() {
    BurnPage page(Persona::Lite);
    // Pattern gives row 2 the value 0x41, whose top bit is clear, so the stuck bit would go
    // unnoticed. 0xA5 has that bit set.
    BurnPage::FillFile([](int row) { return row == 2 ? uint8_t(0xA5) : Pattern(row); });
    BurnPage::Check("rdo_from_file", "rdo_to_buffer");
    const QString checksumBefore = BurnPage::Edit("edit_buffer_cs");
    // Holds bit 7 of register 0x41 at 0. The 0xA5 written there reads back as 0x25, and the log
    // names the place as index 65, which is 0x41.
    page.emulator->Faults().StuckRegisterBits(0x41, 0x80, false);
    page.dialogs->AnswerButton(DialogButton::Ok);
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{"Read After Write Register Fail!"});
    QCOMPARE(page.dialogs->calls[0].icon, DialogIcon::Warning);
    const QString log = page.LogText();
    QVERIFY(log.contains("Different, Index=65, Dump=A5h, ReadBack=25h"));
    // Only the one wrong byte is reported; the other 47 rows compare equal.
    QCOMPARE(log.count("Different, Index="), 1);
    // The checksum edit is not refreshed, since the buffer does not hold the image.
    QCOMPARE(BurnPage::Edit("edit_buffer_cs"), checksumBefore);
}

// Outside AP Buffer Mode a failed first read must not be written back: its zeroed block would clear
// every register the image does not cover.
void BurnCompareTest::liteFailedFirstReadWritesNothing() {
    BurnPage page(Persona::Lite);
    BurnPage::FillFile(Pattern);
    BurnPage::Check("rdo_from_file", "rdo_to_buffer");
    // Copied to prove that the registers keep their values when the burn gives up after its first
    // read.
    const QByteArray before = page.emulator->Window().mid(0x40, kDemoRows);
    FaultMatch match;
    match.family = CommandFamily::BufRead;
    page.emulator->Faults().FailWhere(match, kLinkSends);
    page.dialogs->AnswerButton(DialogButton::Ok);
    const uint64_t mark = page.Mark();
    BurnPage::Burn();
    QCOMPARE(page.Texts(),
             QStringList{"Read Buffer NG!\nNothing was written into the chip's buffer. Check the "
                         "adapter, then burn again."});
    QCOMPARE(page.dialogs->calls[0].icon, DialogIcon::Warning);
    // This is the rule under test: with no good block to merge into, no write may follow.
    QCOMPARE(page.Count(CommandFamily::BufWrite, mark), 0);
    QCOMPARE(page.emulator->Window().mid(0x40, kDemoRows), before);
    QVERIFY(page.LogText().contains("Read Buffer NG!"));
}

void BurnCompareTest::liteFailedWriteOrReadBackFails_data() {
    QTest::addColumn<bool>("failWrite");
    QTest::newRow("write") << true;
    QTest::newRow("read-back") << false;
}

// Neither a failed block write nor a failed read-back may end as "Burn To Buffer Complete!".
void BurnCompareTest::liteFailedWriteOrReadBackFails() {
    QFETCH(bool, failWrite);
    BurnPage page(Persona::Lite);
    BurnPage::FillFile(Pattern);
    BurnPage::Check("rdo_from_file", "rdo_to_buffer");
    // A good run first shows where the block commands fall in the burn's command sequence.
    page.dialogs->AnswerButton(DialogButton::Ok);
    // Not const, because it is moved forward before the second burn so that old commands are not
    // found again.
    uint64_t mark = page.Mark();
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{"Burn To Buffer Complete!"});
    const CommandFamily family = failWrite ? CommandFamily::BufWrite : CommandFamily::BufRead;
    const std::vector<CommandRecord> blocks = page.OfFamily(family, mark);
    // Turns the sequence number into a position in the burn, counted from 1: with a mark of 100
    // and the block at 112 it is the 13th command. Taking the last block read picks the read-back
    // and not the read before the write.
    const uint64_t nth = blocks.back().seq - mark + 1;
    const QString checksumBefore = BurnPage::Edit("edit_buffer_cs");

    // The second burn sends another image, so a checksum edit that was refreshed by mistake would
    // show a different value.
    BurnPage::FillFile([](int row) { return uint8_t(Pattern(row) ^ 0x5A); });
    page.dialogs->calls.clear();
    page.dialogs->AnswerButton(DialogButton::Ok);
    // Relies on the second burn sending its commands in the same sequence as the first; the
    // position found above would otherwise hit another command.
    page.emulator->Faults().FailNth(nth, 2, true);
    mark = page.Mark();
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{"Read After Write Register Fail!"});
    QCOMPARE(page.dialogs->calls[0].icon, DialogIcon::Warning);
    // Confirms that the fault struck the intended block command and not one next to it.
    QCOMPARE(page.OfFamily(family, mark).back().status, uint8_t(2));
    QCOMPARE(BurnPage::Edit("edit_buffer_cs"), checksumBefore);
}

// The full adapter writes the buffer row by row and puts each value it reads back into the buffer
// column, in contrast to the single block of the lite adapter.
void BurnCompareTest::fullFileToBufferShowsEachReadBack() {
    BurnPage page;
    BurnPage::FillFile(Pattern);
    // A 16-bit field in the table: its low byte written, 0 above it, and its cell as the image grid
    // writes a 16-bit value.
    const QString wide = "aSpeedSlope1,8008_0046,2[15:0]h";
    // Row 7 normally covers the byte at 0x46. Its specification now describes two bytes, bits 15
    // to 0, while the file column still holds one byte.
    Grid().SetCell(kOtpColSpec, 7, wide);
    BurnPage::Check("rdo_from_file", "rdo_to_buffer");
    page.dialogs->AnswerButton(DialogButton::Ok);
    const uint64_t mark = page.Mark();
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{"Burn To Buffer Complete!"});
    uint16_t sum = 0;
    for (int row = 1; row <= kDemoRows; ++row) {
        // The 16-bit row shows four digits: Pattern(7) is 0xD2, so the cell reads 0x00D2, while
        // the other rows show two.
        const QString expected =
            row == 7 ? QString::asprintf("0x%04X", Pattern(row)) : QString::asprintf("0x%02X", Pattern(row));
        QCOMPARE(Grid().Cell(kOtpColBuffer, row), expected);
        sum = uint16_t(sum + Pattern(row));
    }
    QCOMPARE(BurnPage::Edit("edit_buffer_cs"), ChecksumText(sum));
    QCOMPARE(uint8_t(page.emulator->Window().at(0x46)), Pattern(7));
    // The first row: its register read, written with the value, then read back.
    const std::vector<CommandRecord> rows = page.Since(mark);
    // Bytes 3 to 6 carry the register address 8008_0040. Read and write differ only in the second
    // byte.
    const Cdb read40{0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x40, 0x00, 0x00, 0x04, 0x00, 0x00};
    const Cdb write40{0xF7, 0x01, 0x00, 0x80, 0x08, 0x00, 0x40, 0x00, 0x00, 0x04, 0x00, 0x00};
    // Commands sent before the first row may differ in number, so the write to 0x40 is searched
    // for and its neighbours are checked relative to it.
    size_t first = 0;
    while (first < rows.size() && rows[first].cdb != write40)
        ++first;
    // Without a command before the write, the index first - 1 below would run out of the list. On
    // failure the log is printed.
    QVERIFY2(first < rows.size() && first > 0, qPrintable(page.emulator->Log().Dump(mark)));
    QCOMPARE(rows[first - 1].cdb, read40);
    QCOMPARE(uint8_t(rows[first].out.at(0)), Pattern(1));
    QCOMPARE(rows[first + 1].cdb, read40);
    // The 16-bit row goes out as one 16-bit write with 0 as its high byte.
    const Cdb write46{0xF7, 0x03, 0x00, 0x80, 0x08, 0x00, 0x46, 0x00, 0x00, 0x04, 0x00, 0x00};
    // This search covers the whole log and not only the commands since the mark, so the last match
    // is taken as the one from the burn.
    const std::vector<CommandRecord> wideWrites =
        page.emulator->Log().Find(std::vector<uint8_t>(write46.begin(), write46.end()));
    QVERIFY(!wideWrites.empty());
    QByteArray wideOut;
    // The zero is appended as a character; a string literal "\0" would add nothing.
    wideOut.append(char(Pattern(7))).append('\0');
    // Only the two bytes of the field are compared, low byte first, and what follows them in the
    // data is left open.
    QCOMPARE(wideWrites.back().out.left(2), wideOut);
}

void BurnCompareTest::fullFailedWriteGoesOnButFails() {
    BurnPage page;
    BurnPage::FillFile(Pattern);
    BurnPage::Check("rdo_from_file", "rdo_to_buffer");
    const QString checksumBefore = BurnPage::Edit("edit_buffer_cs");
    FaultMatch match;
    match.family = CommandFamily::RegWrite8;
    // Limits the fault to register 0x41, which is row 2; the writes of the other rows succeed.
    match.registerOffset = 0x41;
    page.emulator->Faults().FailWhere(match);
    page.dialogs->AnswerButton(DialogButton::Ok);
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{"Write Register Fail!\nThe chip may keep its earlier value there. "
                                       "Read it back, then do it again."});
    QCOMPARE(page.dialogs->calls[0].icon, DialogIcon::Warning);
    // The rows after it were written and show what the chip holds.
    for (int row = 3; row <= kDemoRows; ++row)
        QCOMPARE(Grid().Cell(kOtpColBuffer, row), QString::asprintf("0x%02X", Pattern(row)));
    // The last row reached the chip, so the burn went on after the failed write instead of
    // stopping there.
    QCOMPARE(uint8_t(page.emulator->Window().at(0x6F)), Pattern(kDemoRows));
    // Even with 47 rows written, no checksum is shown for an image that is not complete.
    QCOMPARE(BurnPage::Edit("edit_buffer_cs"), checksumBefore);
}

// One row for each kind of source read, with the command family that carries it. The adapter's
// table is tried on the full persona, the OTP bank and the buffer on the lite one.
void BurnCompareTest::failedSourceReadEndsTheBurn_data() {
    QTest::addColumn<Persona>("persona");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("text");
    QTest::newRow("quadrel table") << Persona::Full << "rdo_from_quadrel" << int(CommandFamily::MemRead)
                                   << "Access Quadrel NG! Process Terminated.";
    QTest::newRow("otp bank") << Persona::Lite << "rdo_from_otp" << int(CommandFamily::OtpRead)
                              << "Read OTP NG(4)! Process Terminated.";
    QTest::newRow("chip buffer") << Persona::Lite << "rdo_from_buffer" << int(CommandFamily::BufRead)
                                 << "Read Buffer NG(3)! Process Terminated.";
}

// A source that could not be read is never burned: the column would hold zeros or stale values.
void BurnCompareTest::failedSourceReadEndsTheBurn() {
    QFETCH(Persona, persona);
    QFETCH(QString, source);
    QFETCH(int, family);
    QFETCH(QString, text);
    BurnPage page(persona);
    // A source cannot be its own target, so the buffer is sent to the adapter's table and the
    // other sources to the buffer.
    BurnPage::Check(qPrintable(source), source == "rdo_from_buffer" ? "rdo_to_quadrel" : "rdo_to_buffer");
    FaultMatch match;
    match.family = CommandFamily(family);
    page.emulator->Faults().FailWhere(match);
    page.dialogs->AnswerButton(DialogButton::Ok);
    const QByteArray tableBefore = page.emulator->Window().mid(0x40, kDemoRows);
    const uint64_t mark = page.Mark();
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{text});
    QCOMPARE(page.dialogs->calls[0].icon, DialogIcon::Warning);
    // Both possible targets are checked, because the target depends on the source in the row.
    QCOMPARE(page.Count(CommandFamily::BufWrite, mark), 0);
    QCOMPARE(page.Count(CommandFamily::MemWrite, mark), 0);
    QCOMPARE(page.emulator->Window().mid(0x40, kDemoRows), tableBefore);
}

// An answer of 0 stands for a row in which no question is expected.
void BurnCompareTest::bufferToFileAsksAtAChangedRegister_data() {
    QTest::addColumn<int>("directWrite");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("taken");
    QTest::newRow("asked, yes") << 0 << int(DialogButton::Yes) << true;
    QTest::newRow("asked, no") << 0 << int(DialogButton::No) << false;
    QTest::newRow("direct write") << 1 << 0 << true;
}

// Column 2 against the chip's buffer before the file is written: one question at the changed register,
// or the buffer taken without asking when DIRECT_WR_BUFFER is 1.
void BurnCompareTest::bufferToFileAsksAtAChangedRegister() {
    QFETCH(int, directWrite);
    QFETCH(int, answer);
    QFETCH(bool, taken);
    BurnPage page;
    page.dialogs->AnswerButton(DialogButton::Ok);
    // Fills the buffer column from the chip first, so that grid and chip agree before one register
    // is changed.
    Forms().iStart->Ctl<QAbstractButton>("btn_from_ic_buffer")->click();
    QCOMPARE(page.Texts(), QStringList{"Load Data From IC Buffer Complete!"});
    page.dialogs->calls.clear();
    const QString before = Grid().Cell(kOtpColBuffer, 3);
    // toInt with base 16 accepts the 0x prefix. The XOR with 0x11 cannot give the old value back,
    // so the register surely differs from its cell.
    const uint8_t changed = uint8_t(before.toInt(nullptr, 16) ^ 0x11);
    // Changes register 0x42, the register of row 3, in the chip only. The grid still shows the
    // earlier value, which is the mismatch the burn has to find.
    QVERIFY(IsGood(WriteRegisterValue(RegisterField(0x80080042, 1, 0, 7), changed)));
    Config().DirectWrBuffer = uint8_t(directWrite);
    BurnPage::Check("rdo_from_buffer", "rdo_to_file");
    // No answer is queued when no question is due. A spare one would stand in front of the cancel
    // meant for the save dialog.
    if (answer != 0)
        page.dialogs->AnswerButton(answer);
    // The setting-file save dialog, once it comes, is cancelled.
    page.dialogs->AnswerCancel();
    BurnPage::Burn();
    QCOMPARE(page.Texts(), answer != 0
                               ? QStringList{"Table Data Is Not Matche with Buffer, Do You Want To Update?"}
                               : QStringList());
    // Yes, or the direct setting, takes the chip's value into the cell; No leaves the text that
    // was there before.
    QCOMPARE(Grid().Cell(kOtpColBuffer, 3), taken ? QString::asprintf("0x%02X", changed) : before);
}

// This pair of source and target is simply ignored: the click shows no box and opens no dialog, so
// no answers are queued.
void BurnCompareTest::testerTargetFromOtpDoesNothing() {
    BurnPage page;
    Forms().iStart->Ctl<QRadioButton>("rdo_from_otp")->setChecked(true);
    Forms().iStart->Ctl<QRadioButton>("rdo_to_tester")->setChecked(true);
    BurnPage::Burn();
    QVERIFY(page.dialogs->calls.isEmpty());
}

void BurnCompareTest::testerTargetAsksBeforeOverwriting() {
    BurnPage page;
    BurnPage::FillFile(Pattern);
    BurnPage::Check("rdo_from_file", "rdo_to_tester");
    const QString path = page.home->File("pattern.h");
    QFile existing(path);
    // The file has to exist beforehand, since its presence is what brings up the question about
    // overwriting.
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    // The path answers the save dialog and No answers the question after it.
    page.dialogs->AnswerPath(path).AnswerButton(DialogButton::No);
    BurnPage::Burn();
    QCOMPARE(page.dialogs->calls.size(), 2);
    const ScriptedDialogs::Call& save = page.dialogs->calls[0];
    QCOMPARE(save.kind, ScriptedDialogs::Kind::SaveFile);
    QCOMPARE(save.file.title, QString("Save pattern into file"));
    QCOMPARE(save.file.filter, QString("Pattern File(*.h)|*.h"));
    QCOMPARE(save.file.defaultExtension, QString("*.h"));
    QCOMPARE(save.file.folder, Base().ExeFolder);
    // The dialog opens with the pattern *.h in place of a name, so the user has to type one.
    QCOMPARE(save.file.fileName, Base().ExeFolder + "*.h");
    QCOMPARE(page.dialogs->calls[1].text, QString("File Exist, Overwrite It?"));
    // No is the default here as well, so Enter does not replace an existing file.
    QCOMPARE(page.dialogs->calls[1].defaultButton, int(DialogButton::No));
    QVERIFY(QFile::exists(path));
}

// A File column whose checksum edit is empty still exports: the array's last element stays empty.
void BurnCompareTest::testerTargetExportsWithoutChecksum() {
    BurnPage page;
    BurnPage::FillFile(Pattern);
    // The checksum would be the last element of the exported array; clearing the edit leaves that
    // place empty.
    Forms().iStart->Ctl<QLineEdit>("edit_file_cs")->clear();
    Forms().iStart->Ctl<QAbstractButton>("rdo_from_file")->click();
    Forms().iStart->Ctl<QAbstractButton>("rdo_to_tester")->click();
    const QString path = page.home->File("pattern.h");
    page.dialogs->AnswerPath(path).AnswerButton(DialogButton::Ok);
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{"Export OK!"});
    QCOMPARE(page.dialogs->calls[1].icon, DialogIcon::Information);
    QByteArray addresses;
    QByteArray values;
    for (int row = 1; row <= kDemoRows; ++row) {
        // Builds comma-separated lists with no comma before the first element: 0x40,0x41 and so on
        // for the addresses and 0x24,0x41 and so on for the values.
        const char* comma = row == 1 ? "" : ",";
        addresses += comma + QString::asprintf("0x%02X", 0x40 + row - 1).toLatin1();
        values += comma + QString::asprintf("0x%02X", Pattern(row)).toLatin1();
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The array is declared with 49 elements, 48 values and the checksum, so an empty checksum
    // leaves a comma before the closing brace. The file is opened without text translation, so the
    // line ends are compared as the bytes on disk.
    QCOMPARE(file.readAll(), "//Header file for " + Definitions().ModelInfo.PartNumber.toLatin1() +
                                 " \r\r\n//Remark Address =>" + addresses + ",CS\r\r\nshort Cus2Hex[" +
                                 QByteArray::number(kDemoRows + 1) + "]={" + values + ",};");
}

void BurnCompareTest::declinedOtpBurnEndsWithOtpModeZero_data() {
    QTest::addColumn<Persona>("persona");
    QTest::newRow("full") << Persona::Full;
    QTest::newRow("lite") << Persona::Lite;
}

// No to the burn question: nothing is programmed, and the burn still ends by setting OTP mode 0, a
// read-modify-write of bits 0..2 of register 0x80.
void BurnCompareTest::declinedOtpBurnEndsWithOtpModeZero() {
    QFETCH(Persona, persona);
    BurnPage page(persona);
    BurnPage::FillFile(Pattern);
    Forms().iStart->Ctl<QAbstractButton>("rdo_from_file")->click();
    Forms().iStart->Ctl<QAbstractButton>("rdo_to_otp")->click();
    // 0xF5 has 5 in its low three bits and ones above them. Clearing the mode must give 0xF0,
    // which also shows that bits 3 to 7 are kept.
    page.emulator->Chip().SetStored(0x80, 0xF5);
    page.dialogs->AnswerButton(DialogButton::No);
    const uint64_t mark = page.Mark();
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList{"Are You Sure To Burn OTP?"});
    QVERIFY(page.emulator->OtpEvents().empty());
    const std::vector<CommandRecord> sent = page.Since(mark);
    // The two last commands are looked at by position, so there have to be at least two before the
    // indexing below.
    QVERIFY(sent.size() >= 2);
    const CommandRecord& read = sent[sent.size() - 2];
    const CommandRecord& write = sent.back();
    QCOMPARE(Block(read), (Cdb{0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x80, 0x00, 0x00, 0x04, 0x00, 0x00}));
    QCOMPARE(Block(write), (Cdb{0xF7, 0x01, 0x00, 0x80, 0x08, 0x00, 0x80, 0x00, 0x00, 0x04, 0x00, 0x00}));
    QCOMPARE(read.in.toHex(), QByteArray("f5000000"));
    QCOMPARE(write.out.toHex(), QByteArray("f0000000"));
    // Nothing before the question touched the OTP mode.
    int modeWrites = 0;
    // Counts the 8-bit writes whose address ends in 0x80. The closing write is the only one
    // allowed, so the mode was not touched before the user answered.
    for (const CommandRecord& r : sent)
        modeWrites += r.cdb[1] == 0x01 && r.cdb[6] == 0x80 ? 1 : 0;
    QCOMPARE(modeWrites, 1);
    QCOMPARE(page.emulator->Chip().Stored(0x80), uint8_t(0xF0));
}

// The burned bank is read back through the OTP block read on the Lite adapter: when that read fails,
// the burn says so and writes no IC information.
void BurnCompareTest::otpReadBackFailureAfterTheBurn() {
    BurnPage page(Persona::Lite);
    BurnPage::FillFile(Pattern);
    BurnPage::Check("rdo_from_file", "rdo_to_otp");
    FaultMatch match;
    // Only the OTP block read fails, so the programming itself still goes through.
    match.family = CommandFamily::OtpRead;
    page.emulator->Faults().FailWhere(match);
    page.dialogs->AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList({"Are You Sure To Burn OTP?", "Update To OTP Grid Fail!"}));
    QCOMPARE(page.dialogs->calls[1].icon, DialogIcon::Warning);
    // The first byte is in the OTP although the burn reports a failure: the message concerns the
    // read-back, and the programming is not undone.
    QCOMPARE(uint8_t(page.emulator->Otp().at(0x10)), Pattern(1));
}

// The three rows separate the two ways into bank 2: Auto falling back to it because bank 1 cannot
// take the image, and the user choosing it.
void BurnCompareTest::otpBurnTellsABankTwoOfItsOwn_data() {
    QTest::addColumn<bool>("bank1Used");
    QTest::addColumn<int>("selectorIndex"); // -1: Auto
    QTest::addColumn<bool>("moved");
    QTest::newRow("auto, bank 1 free") << false << -1 << false;
    QTest::newRow("auto, bank 1 taken") << true << -1 << true;
    QTest::newRow("bank 2 chosen") << false << 0 << false;
}

// Whether the image went to bank 2 without the user choosing it: the IC information write then keeps
// the used-bank code the chip holds.
void BurnCompareTest::otpBurnTellsABankTwoOfItsOwn() {
    QFETCH(bool, bank1Used);
    QFETCH(int, selectorIndex);
    QFETCH(bool, moved);
    BurnPage page;
    // 0x33 in all rows has bit 0 set, which the stuck bit below makes impossible to keep at one
    // address.
    BurnPage::FillFile([](int) { return uint8_t(0x33); });
    // Address 0x12 is the third byte of bank 1. With its bit 0 held at 0 it cannot hold 0x33, so
    // bank 1 is no longer able to take the image.
    if (bank1Used)
        page.emulator->Faults().StuckOtpBits(0x12, 0x01, false);
    const int entry = FindIcInfoEntry(Element("aOTPBank"));
    // Checked before the cast to size_t below, where a negative entry would become a huge index.
    QVERIFY(entry >= 0);
    ControlState& selector = Pool(kPoolIcInformation).Combos[size_t(entry)];
    if (selectorIndex >= 0)
        selector.Select(selectorIndex);
    // Confirms the starting point: the box still shows Auto unless the row chose an item.
    QCOMPARE(selector.CurrentText().contains("Auto"), selectorIndex < 0);
    page.dialogs->AnswerButton(DialogButton::Yes);
    // RunOtpBurn is called directly and not through the Burn button, so the test has to raise the
    // programming voltage itself.
    SupplyOtpVoltage(*page.emulator);
    const OtpBurnRun run = RunOtpBurn(kOtpColFile);
    QCOMPARE(run.result, uint8_t(1));
    QCOMPARE(run.text, QString("Write OTP OK!"));
    // True only when the program went to bank 2 by itself. Item 0, bank 2 chosen by the user, also
    // burns there but does not count as moved.
    QCOMPARE(run.movedToBank2, moved);
    const bool inBank2 = moved || selectorIndex == 0;
    // Looks at the second image byte, which lies at 0x11 in bank 1 and at 0x41 in bank 2.
    QCOMPARE(uint8_t(page.emulator->Otp().at(inBank2 ? 0x41 : 0x11)), uint8_t(0x33));
    QCOMPARE(page.dialogs->calls.size(), 1);
}

void BurnCompareTest::handPickedBankThatCannotTakeTheImageNamesAutosBank_data() {
    QTest::addColumn<int>("picked"); // the bank picked in the IC information's used-bank box
    QTest::addColumn<int>("takenAddress");
    QTest::addColumn<QString>("text");
    // The address taken is the third byte of the picked bank, 0x12 or 0x42; the other bank stays
    // able to take the image.
    QTest::newRow("bank 1 taken, bank 2 blank")
        << 1 << 0x12 << "Bank 1 cannot take the image; Auto would use bank 2.";
    QTest::newRow("bank 2 taken, bank 1 blank")
        << 2 << 0x42 << "Bank 2 cannot take the image; Auto would use bank 1.";
}

// A bank picked by hand that cannot take the image is refused before any OTP byte is written, with the
// bank that Auto would burn, not with "all banks are used".
void BurnCompareTest::handPickedBankThatCannotTakeTheImageNamesAutosBank() {
    QFETCH(int, picked);
    QFETCH(int, takenAddress);
    QFETCH(QString, text);
    BurnPage page;
    BurnPage::FillFile([](int) { return uint8_t(0x33); });
    page.emulator->Faults().StuckOtpBits(takenAddress, 0x01, false); // 0x33 needs that bit
    const int entry = FindIcInfoEntry(Element("aOTPBank"));
    QVERIFY(entry >= 0);
    // The real combo box is used here, so the choice goes through the widget into the pool as it
    // does for a user.
    QComboBox* selector = PoolView(Forms().iStart)->Widgets(kPoolIcInformation).Combos[entry];
    QVERIFY(selector->isVisible() && selector->isEnabled());
    // The items are the used-bank codes: item 0 is code 0 (bank 2), item 1 code 1 (bank 1).
    selector->setFocus();
    // Home selects item 0 whatever was shown before, and one step down reaches item 1.
    QTest::keyClick(selector, Qt::Key_Home);
    if (picked == 1)
        QTest::keyClick(selector, Qt::Key_Down);
    // Bank and item run in opposite directions: bank 2 is item 0 and bank 1 is item 1, hence 2 -
    // picked.
    QCOMPARE(selector->currentIndex(), 2 - picked);
    // The pool has to follow the widget, since the bank choice is held there as well as in the
    // box.
    QCOMPARE(Pool(kPoolIcInformation).Combos[size_t(entry)].ItemIndex, 2 - picked);
    BurnPage::Check("rdo_from_file", "rdo_to_otp");
    page.dialogs->AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    const uint64_t mark = page.Mark();
    BurnPage::Burn();
    QCOMPARE(page.Texts(), QStringList({"Are You Sure To Burn OTP?", text}));
    QCOMPARE(page.dialogs->calls[1].icon, DialogIcon::Warning);
    // The refusal has to come before any programming, because an OTP bit cannot be set back once
    // it is burned.
    QVERIFY(page.emulator->OtpEvents().empty());
    // The OTP mode never reached 6, the write mode.
    for (const CommandRecord& r : page.OfFamily(CommandFamily::RegWrite8, mark))
        QVERIFY(r.cdb[6] != 0x80 || (r.out.at(0) & 0x07) != 6);
}

void BurnCompareTest::compareNamesTheFirstBlankCopy() {
    BurnPage page(Persona::Lite);
    BurnPage::FillFile([](int) { return uint8_t(0xFF); });
    BurnPage::Check("rdo_from_file", "rdo_to_buffer");
    page.dialogs->AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    // This burn leaves the chip's buffer at 0xFF throughout; its question about blank data is
    // answered with Yes.
    BurnPage::Burn();
    QCOMPARE(page.Texts(),
             QStringList({"All File Data Is 0xFF, Continue To Burn?", "Burn To Buffer Complete!"}));
    page.dialogs->calls.clear();
    // The chip buffer and the fresh set table are both blank: only the buffer is named.
    BurnPage::Check("rdo_from_buffer", "rdo_to_quadrel");
    page.dialogs->AnswerButton(DialogButton::Ok);
    BurnPage::Compare();
    QCOMPARE(page.Texts(), QStringList{"All Buffer Data Is Empty(0xFF)."});
    QCOMPARE(Parameters().CompareType, uint8_t(12));
    // The adapter's column is filled although the box names only the buffer, so both copies were
    // read before the check for blank data ended.
    QCOMPARE(Grid().Cell(kOtpColQuadrel, 1), QString("0xFF"));
}

void BurnCompareTest::compareResults_data() {
    QTest::addColumn<int>("differingRow"); // 0: equal copies
    QTest::addColumn<bool>("emptyFile");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("compareType");
    QTest::addColumn<QString>("sign"); // beside the button, when no box was shown
    QTest::newRow("equal") << 0 << false << "" << 9 << "Compare Complete, No Difference.";
    QTest::newRow("one byte differs") << 5 << false << "" << 9 << "Compare Complete, 1 Row Differs (Red).";
    QTest::newRow("no file data") << 0 << true << "No Data! Compare Items No Data." << 1 << "";
}

// File against the Quadrel's set table: equal copies give no box and no red cell; a differing byte
// paints its row in both columns; a missing file column reads nothing from the adapter.
void BurnCompareTest::compareResults() {
    QFETCH(int, differingRow);
    QFETCH(bool, emptyFile);
    QFETCH(QString, warning);
    QFETCH(int, compareType);
    QFETCH(QString, sign);
    BurnPage page;
    // Takes away any sign left by an earlier action, so the text read later can come only from
    // Compare.
    TakeDownActionSign();
    QByteArray& table = page.emulator->SettingImage();
    // Puts the pattern straight into the emulated adapter's table, at 112 plus the register
    // offset, so no burn is needed to prepare the second copy.
    for (int row = 1; row <= kDemoRows; ++row)
        table[112 + 0x40 + row - 1] = char(Pattern(row));
    // The row that is to differ gets bit 0 flipped: row 5 holds 0x99 in the file column against
    // 0x98 in the table. With 0 as the row no cell is changed.
    if (!emptyFile)
        BurnPage::FillFile(
            [differingRow](int row) { return uint8_t(Pattern(row) ^ (row == differingRow ? 1 : 0)); });
    BurnPage::Check("rdo_from_file", "rdo_to_quadrel");
    // An answer is queued only for the row that expects a box; a finished comparison reports
    // through the sign beside the button.
    if (!warning.isEmpty())
        page.dialogs->AnswerButton(DialogButton::Ok);
    const uint64_t mark = page.Mark();
    BurnPage::Compare();
    QCOMPARE(page.Texts(), warning.isEmpty() ? QStringList() : QStringList{warning});
    QCOMPARE(ShownActionSign(), sign);
    // The text of the sign is also written to the debug log.
    QVERIFY(sign.isEmpty() || page.LogText().contains(sign));
    QCOMPARE(Parameters().CompareType, uint8_t(compareType));
    if (emptyFile) {
        // The missing file column is noticed first, so the adapter is not read and its column
        // stays empty.
        QCOMPARE(page.Count(CommandFamily::MemRead, mark), 0);
        QVERIFY(Grid().Cell(kOtpColQuadrel, 1).isEmpty());
    }
    // Rows start at 1, so a differing row of 0 matches none and all cells must be unpainted.
    for (int row = 1; row <= kDemoRows; ++row) {
        const bool red = row == differingRow;
        QCOMPARE(CellDiffers(Grid(), Parameters().CompareType, kOtpColFile, row), red);
        QCOMPARE(CellDiffers(Grid(), Parameters().CompareType, kOtpColQuadrel, row), red);
    }
}

void BurnCompareTest::compareFailedReadPaintsNothing() {
    BurnPage page;
    BurnPage::FillFile(Pattern);
    BurnPage::Check("rdo_from_file", "rdo_to_quadrel");
    FaultMatch match;
    match.family = CommandFamily::MemRead;
    // With the table read failing, Compare has only one of its two copies.
    page.emulator->Faults().FailWhere(match);
    page.dialogs->AnswerButton(DialogButton::Ok);
    BurnPage::Compare();
    QCOMPARE(page.Texts(), QStringList{"Access Quadrel NG! Process Terminated."});
    QCOMPARE(page.dialogs->calls[0].icon, DialogIcon::Warning);
    // The type is 0, so nothing counts as compared and the cells keep their normal colour, even
    // though the file column is full and the other one empty.
    QCOMPARE(Parameters().CompareType, uint8_t(0));
    QVERIFY(Grid().Cell(kOtpColQuadrel, 1).isEmpty());
    for (int row = 1; row <= kDemoRows; ++row)
        QVERIFY(!CellDiffers(Grid(), Parameters().CompareType, kOtpColFile, row));
}

// Reading the chip's copies greys the page, which takes the focus from the box Compare gave it.
void BurnCompareTest::compareLeavesTheFocusInItsBox() {
    BurnPage page;
    BurnPage::FillFile(Pattern);
    BurnPage::Check("rdo_from_file", "rdo_to_otp");
    // The chip's OTP is blank, so a box is expected, though its text is not what this test checks.
    page.dialogs->AnswerButton(DialogButton::Ok);
    Forms().iStart->activateWindow();
    // Activation takes effect only after the window system has answered, and focusWidget returns
    // null while no window of the program is active.
    QVERIFY(QTest::qWaitForWindowActive(Forms().iStart));
    BurnPage::Compare();
    // Makes sure the comparison really ran, since a refused one might never have greyed the page.
    QVERIFY(Parameters().CompareType != 0);
    const QWidget* box = Forms().iStart->Ctl<QWidget>("gb_burn_compare");
    const QWidget* focus = QApplication::focusWidget();
    // The focus may rest on the group box itself or on a control inside it; either counts as
    // having come back.
    QVERIFY2(focus && (focus == box || box->isAncestorOf(focus)),
             focus ? qPrintable(focus->objectName()) : "no focus");
}

// Creates a full QApplication, which the real widgets need, unlike the table tests that run
// without a GUI.
QTEST_MAIN(BurnCompareTest)
#include "tst_burn_compare.moc"
