/*
 * Takes the main window through one OTP write on the emulated chip, from set-up to verdict. The
 * constructor leaves the window ready for the click, Press() clicks the write's button, and
 * Succeeded() looks for the text of Success() in what the window told. The write chosen at
 * construction selects the branch in each of them.
 */
#include "otp_write_window_gui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "comm_trim_field.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/element_records.h"
#include "demo_production_set.h"
#include "device/register_access.h"
#include "emulator/quadrel_emulator.h"
#include "main_window_controls_gui.h"
#include "parameters/comm_trim.h"
#include "parameters/ic_info.h"

#include <QFile>
#include <QTest>
#include <QTextEdit>

QString ProductionMemo() {
    auto* memo = Forms().iStart->Ctl<QTextEdit>("redit_mp_msg");
    return memo ? memo->toPlainText() : QString();
}

QString ProductionVerdict() {
    // Each unstamped, non-blank line replaces the one before, so the last wins; a tab is what
    // marks a line as stamped.
    QString verdict;
    for (const QString& line : ProductionMemo().split('\n')) {
        if (!line.contains('\t') && !line.trimmed().isEmpty())
            verdict = line;
    }
    return verdict;
}

OtpWriteWindow::OtpWriteWindow(Persona persona, OtpWrite write)
    : IdentificationWindowFixture(persona), write(write), dialogs(home->File("good.Set")) {
    QFile file(home->File("good.Set"));
    if (!file.open(QIODevice::WriteOnly) || file.write(DemoProductionSetFile()) <= 0)
        QTest::qFail("the set file was not written", __FILE__, __LINE__);
    // Closing flushes the buffered bytes, so the file is complete before the load button is
    // clicked.
    file.close();
    Config().EnableI2cAfterBurn = write == OtpWrite::WriteIcInfo ? 1 : 0;
    // Production takes its data from the set file, so it skips the read and the chip change below,
    // and boxes shown while loading stay in dialogs.
    if (write == OtpWrite::Production) {
        ClickMainWindowButton("btn_mp_load_set");
        return;
    }
    ClickMainWindowButton("btn_read_ic_info");
    MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
    if (write == OtpWrite::BurnToOtp) {
        const int start = int(Element("vTuningOTPStartAddr").value);
        // Rows 0 to 47 get 0x21 to 0x50, each a different value, stored before the click that
        // takes them from the chip.
        for (int i = 0; i < 48; ++i)
            emulator->Chip().SetStored(uint8_t(start + i), uint8_t(0x21 + i));
        ClickMainWindowButton("btn_from_ic_buffer");
        CheckMainWindowRadio("rdo_from_buffer");
        CheckMainWindowRadio("rdo_to_otp");
    }
    if (write == OtpWrite::WriteIcInfo)
        Pool(kPoolIcInformation).Combos[size_t(FindIcInfoEntry(Element("TimeHour")))].Select(8);
    if (write == OtpWrite::CommTrim)
        SetCommTrimField(0, 0, 9); // comm area 0: bits 0..3 of chip byte 7, value 9
    // The chip is changed only once the source is ready, so the write meets a chip without the
    // pattern stored above. Clearing the boxes last keeps those of the set-up out of Succeeded().
    emulator->InsertChip(ChipSetup{});
    dialogs.shown.clear();
}

void OtpWriteWindow::Press() {
    switch (write) {
    case OtpWrite::BurnToOtp:
        ClickMainWindowButton("btn_burn");
        break;
    case OtpWrite::WriteIcInfo:
        ClickMainWindowButton("btn_write_ic_info");
        break;
    case OtpWrite::CommTrim:
        ClickMainWindowButton("btn_comm0_trim");
        break;
    case OtpWrite::Production:
        ClickMainWindowButton("btn_mp_burn");
        break;
    }
}

QString OtpWriteWindow::Told() const {
    return (dialogs.ShownTexts() + QStringList{ProductionMemo()}).join(" / ");
}

QString OtpWriteWindow::Success() const {
    switch (write) {
    case OtpWrite::BurnToOtp:
        return "Burn To OTP Complete!";
    case OtpWrite::WriteIcInfo:
        return "Update Completed.";
    case OtpWrite::CommTrim:
        return "Write OK, Remember Press [Read IC Info] To Take Effect!";
    case OtpWrite::Production:
        return "PASS, Write OTP OK!";
    }
    return QString();
}

// Production needs the memo's last unstamped line to equal the text exactly; for the other writes
// one box containing it is enough, whatever other boxes say.
bool OtpWriteWindow::Succeeded() const {
    if (write == OtpWrite::Production)
        return ProductionVerdict() == Success();
    for (const QString& text : dialogs.ShownTexts()) {
        if (text.contains(Success()))
            return true;
    }
    return false;
}

int OtpWriteWindow::ProgrammedPulses() const {
    int n = 0;
    // An empty reason marks a pulse that was not held back.
    for (const OtpEvent& e : emulator->OtpEvents())
        n += e.reason.isEmpty() ? 1 : 0;
    return n;
}
