/*
 * Runs BurnImageToIcOtp against an emulated chip, with the dialog answers scripted in advance, and
 * checks both what the window shows and what reached the chip. BurnWindow identifies the chip,
 * supplies the OTP voltage, fills the image and lays out the IC information before a test starts.
 * A test then queues its answers, takes a mark if it wants to see the register writes, and burns.
 * Results come back through the recorded dialog calls, the emulator and the state behind Chip(),
 * Parameters() and Base().
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "base/dialog_service.h"
#include "base/trans_form.h"
#include "chip/chip_state.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/string_grid_model.h"
#include "identification_fixture.h"
#include "parameters/otp_burn_engine.h"
#include "parameters/otp_burn_ui.h"
#include "parameters/parameters_state.h"

#include <QTest>

// The burn into the chip's OTP from the main window: confirmation, guards, IC information and boxes.
class OtpBurnUiTest : public QObject {
    Q_OBJECT
private slots:
    void burnShowsOkAndTheUsedBank();
    void declinedBurnWritesOnlyOtpModeZero();
    void conversionErrorGivesEveryStateBack();
};

namespace {
struct BurnWindow : IdentificationWindowFixture {
    explicit BurnWindow(Persona persona = Persona::Full) : IdentificationWindowFixture(persona) {
        Identify();
        UpdateMaxOtpAddress(Parameters().MaxOtpAddress);
        // The burn's own part runs here without the page, which switches the supply before it.
        SupplyOtpVoltage(*emulator);
        // Row r gets the low byte of r * 29, so row 1 holds 0x1D and row 9 holds 261 & 0xFF =
        // 0x05. The first empty spec ends the image, so the specs must be in the grid by now.
        StringGridModel& grid = *Parameters().otp_grid;
        for (int r = 1; r < grid.RowCount() && !grid.Cell(0, r).isEmpty(); ++r)
            grid.SetCell(1, r, QString::asprintf("0x%02X", (r * 29) & 0xFF));
        // What Read IC Info shows: the used bank and its checksum, not at fixed rows.
        StringGridModel& info = *Chip().ic_info_grid;
        info.SetRowCount(5);
        info.SetCell(0, 0, "Part");
        info.SetCell(0, 1, "Version");
        // The label is taken from the element's own name, so the row is found under whatever name
        // the definitions give it.
        info.SetCell(0, 2, Element("aOTPBank").name);
        info.SetCell(1, 2, "?");
        info.SetCell(0, 3, "CheckSum:");
    }
    // The OTP mode values written since the mark.
    QList<int> OtpModes(uint64_t mark) const {
        QList<int> modes;
        for (const CommandRecord& r : Since(mark)) {
            // The mode is the low three bits of the byte written, so 0x0B would be listed as 3.
            if (r.family == CommandFamily::RegWrite8 && r.cdb[6] == 0x80)
                modes << (r.out.at(0) & 0x07);
        }
        return modes;
    }
};
} // namespace

void OtpBurnUiTest::burnShowsOkAndTheUsedBank() {
    BurnWindow w;
    QVERIFY(BankSelectionFromIcInfo().entryFound);
    // Answers are used up in order: Yes for the question, Ok for the result box.
    w.dialogs->AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    QString text;
    QCOMPARE(BurnImageToIcOtp(1, text), uint8_t(1));
    QCOMPARE(text, QString("Write OTP OK!"));
    QCOMPARE(w.dialogs->calls.size(), 2);
    QCOMPARE(w.dialogs->calls[0].text, QString("Are You Sure To Burn OTP?"));
    QCOMPARE(w.dialogs->calls[0].defaultButton, int(DialogButton::No));
    QCOMPARE(w.dialogs->calls[1].text, QString("Write OTP OK!"));
    QCOMPARE(w.dialogs->calls[1].icon, DialogIcon::Information);
    const StringGridModel& info = *Chip().ic_info_grid;
    QCOMPARE(info.Cell(1, 2), QString("1"));
    // The expected checksum is worked out again from the fill formula, over the same rows, and cut
    // to its low byte. It is shown without a leading zero, so 0x05 would read "5".
    unsigned sum = 0;
    const StringGridModel& grid = *Parameters().otp_grid;
    for (int r = 1; r < grid.RowCount() && !grid.Cell(0, r).isEmpty(); ++r)
        sum += (r * 29) & 0xFF;
    QCOMPARE(info.Cell(1, 3), QString::asprintf("%X", sum & 0xFF));
    // Image row 1, with the value 29, lands at 0x10, the first byte of bank 1.
    QCOMPARE(uint8_t(w.emulator->Otp().at(0x10)), uint8_t(29));
}

void OtpBurnUiTest::declinedBurnWritesOnlyOtpModeZero() {
    BurnWindow w;
    w.dialogs->AnswerButton(DialogButton::No);
    const uint64_t mark = w.Mark();
    // Text left from before shows that a declined burn clears it. The return value is 1 here as
    // after a good burn, so it does not tell the two apart.
    QString text = "old";
    QCOMPARE(BurnImageToIcOtp(1, text), uint8_t(1));
    QVERIFY(text.isEmpty());
    QCOMPARE(w.dialogs->calls.size(), 1);
    // Only the closing OTP mode 0 goes out.
    QCOMPARE(w.OtpModes(mark), QList<int>{0});
    QVERIFY(w.emulator->OtpEvents().empty());
    QCOMPARE(Chip().ic_info_grid->Cell(1, 2), QString("?"));
}

void OtpBurnUiTest::conversionErrorGivesEveryStateBack() {
    BurnWindow w(Persona::Lite);
    // One bad value in row 7 is enough to stop the burn before any OTP event, although the six
    // rows above it convert.
    Parameters().otp_grid->SetCell(1, 7, "0xZZ");
    w.dialogs->AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    const uint64_t mark = w.Mark();
    QString text;
    QCOMPARE(BurnImageToIcOtp(1, text), uint8_t(0));
    QCOMPARE(w.dialogs->calls.size(), 2);
    QVERIFY(w.dialogs->calls[1].text.contains("0xZZ"));
    // The popup was up with its prompt, and is gone again with the busy flag.
    QCOMPARE(Base().TransPromptText, QString("Update OTP"));
    QCOMPARE(TransPopup()->windowTitle(), QString("In Progess"));
    QCOMPARE(Parameters().BurningOtp, uint8_t(0));
    QVERIFY(!TransPopup()->isVisible());
    QCOMPARE(w.OtpModes(mark), QList<int>{0});
    QVERIFY(w.emulator->OtpEvents().empty());
}

// The popup is a window, so this program needs the GUI application object that QTEST_MAIN creates.
QTEST_MAIN(OtpBurnUiTest)
#include "tst_otp_burn_ui.moc"
