#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "config/config_state.h"
#include "parameters/lcm_lines_ui.h"
#include "parameters/parameters_state.h"
#include "session_gui.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

// The display-line previews of the IC OTP and Production pages on the real main window.
class LcmDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void previewShowsTheFirstPair_data();
    void previewShowsTheFirstPair();
    void customShowsLines3And4_data();
    void customShowsLines3And4();
    void previewFromTheBufferAsItIs();
    void memoNeverKeepsTheFocus();
    void memoShowsNoContextMenu_data();
    void memoShowsNoContextMenu();
};

namespace {
TiStart* W() {
    return Forms().iStart;
}

QString MemoText(const char* name) {
    return W()->Ctl<QTextEdit>(name)->toPlainText();
}

// A setting file in the home folder; returns its path.
QString WriteSettingFile(GuiSession& session, const QString& name, const QString& partNum) {
    // Writing again under the same name replaces the contents, which the reload test relies on. An
    // empty path is returned if the file cannot be opened.
    const QString path = session.Home().File(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(QString("PartNum         %1\r\n"
                       "ChipVersion     2\r\n"
                       "ICNum           4D21\r\n"
                       "ReleaseDate     20250108\r\n"
                       "\r\n"
                       "[ICOTP]\r\n"
                       "CS=0x0ABC")
                   .arg(partNum)
                   .toLatin1());
    return path;
}

void ShowOtpAndProduction() {
    W()->SheetControl->setTabVisible(TiStart::kSheetProduct, true);
    W()->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
    // The same checksum text as the CS entry in the setting file, so the expected lines hold
    // whichever of the two is used.
    W()->Ctl<QLineEdit>("edit_file_cs")->setText("0x0ABC");
}
} // namespace

void LcmDisplayTest::previewShowsTheFirstPair_data() {
    // The option decides only whether the IC OTP page shows its preview. The lines and both memo
    // texts are expected to be the same in either row.
    QTest::addColumn<int>("option");
    QTest::newRow("LCM_DISPYLAY 1") << 1;
    QTest::newRow("LCM_DISPYLAY 0") << 0;
}

void LcmDisplayTest::previewShowsTheFirstPair() {
    QFETCH(int, option);
    GuiSession session({.adapter = false});
    ShowOtpAndProduction();
    Config().LcmDisplay = static_cast<uint8_t>(option);
    auto* combo = W()->Ctl<QComboBox>("cb_lcm_display");
    // Moved off the first item beforehand, so that finding "Default" later proves that the preview
    // resets the choice.
    combo->setCurrentIndex(1);
    // The starting state is checked too, because the row with option 1 must show that the preview
    // itself brings these widgets up.
    for (const char* name : {"lbl_lcm_display", "memo_lcm_display", "cb_lcm_display"})
        QVERIFY(W()->Ctl<QWidget>(name)->isHidden());

    PreviewLcmText(WriteSettingFile(session, "demo.Set", "DRVA"), 1);

    QCOMPARE(Parameters().LcmLines, (std::array<QString, 4>{"DRVA      0x0ABC", "20250108 PPP-FFF",
                                                            "0x0ABC PPPPP-FFF", "demo.Set"}));
    QCOMPARE(MemoText("memo_mp_lcm_display"), QString("DRVA      0x0ABC\n20250108 PPP-FFF"));
    QCOMPARE(MemoText("memo_lcm_display"), QString("DRVA      0x0ABC\n20250108 PPP-FFF"));
    // isHidden looks at the widget's own flag, so the result does not depend on which page is in
    // front.
    for (const char* name : {"lbl_lcm_display", "memo_lcm_display", "cb_lcm_display"})
        QCOMPARE(W()->Ctl<QWidget>(name)->isHidden(), option != 1);
    QCOMPARE(combo->currentText(), QString("Default"));
    QCOMPARE(W()->Ctl<QComboBox>("cb_mp_lcm_display")->currentText(), QString("Default"));
    QVERIFY(!W()->Ctl<QWidget>("panel_lcm_display")->isEnabled());
    QVERIFY(W()->Ctl<QTextEdit>("memo_mp_lcm_display")->isReadOnly());
    // With the cursor at the start, the memo shows its text from the first line.
    QCOMPARE(W()->Ctl<QTextEdit>("memo_mp_lcm_display")->textCursor().position(), 0);
}

void LcmDisplayTest::customShowsLines3And4_data() {
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("memo");
    QTest::newRow("IC OTP page") << "cb_lcm_display"
                                 << "memo_lcm_display";
    QTest::newRow("Production page") << "cb_mp_lcm_display"
                                     << "memo_mp_lcm_display";
}

void LcmDisplayTest::customShowsLines3And4() {
    QFETCH(QString, combo);
    QFETCH(QString, memo);
    GuiSession session({.adapter = false});
    ShowOtpAndProduction();
    Config().LcmDisplay = 1;
    // Both names are too long on purpose: the part number "ZX4D21AB" appears as its first 6
    // characters, and the file name is cut to 16, "a_long_setting_f".
    PreviewLcmText(WriteSettingFile(session, "a_long_setting_file_name.Set", "ZX4D21AB"), 1);
    auto* box = W()->Ctl<QComboBox>(combo);
    QCOMPARE(box->itemText(0), QString("Default"));
    QCOMPARE(box->itemText(1), QString("Custom"));
    box->setCurrentIndex(1);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it by hand.
    emit box->activated(1);
    QCOMPARE(W()->Ctl<QTextEdit>(memo)->toPlainText(), QString("0x0ABC PPPPP-FFF\na_long_setting_f"));
    QVERIFY(W()->Ctl<QTextEdit>(memo)->isReadOnly());
    box->setCurrentIndex(0);
    emit box->activated(0);
    QCOMPARE(W()->Ctl<QTextEdit>(memo)->toPlainText(), QString("ZX4D21    0x0ABC\n20250108 PPP-FFF"));
}

void LcmDisplayTest::previewFromTheBufferAsItIs() {
    GuiSession session({.adapter = false});
    ShowOtpAndProduction();
    const QString path = WriteSettingFile(session, "first.Set", "FIRST");
    PreviewLcmText(path, 1);
    // Without reload the buffer's content stands, whatever file the path names now.
    WriteSettingFile(session, "first.Set", "OTHER");
    // The second argument decides about reloading: with 0 the line still says FIRST although the
    // file now says OTHER, and with 1 the file is read again.
    PreviewLcmText(path, 0);
    QCOMPARE(Parameters().LcmLines[0], QString("FIRST     0x0ABC"));
    PreviewLcmText(path, 1);
    QCOMPARE(Parameters().LcmLines[0], QString("OTHER     0x0ABC"));
}

void LcmDisplayTest::memoNeverKeepsTheFocus() {
    SessionOptions options;
    options.connect = true;
    GuiSession session(options);
    W()->activateWindow();
    // A widget in an inactive window never reports focus, so without this wait the check on the
    // memo would pass without testing anything.
    QVERIFY(QTest::qWaitForWindowActive(W()));
    W()->SheetControl->setTabVisible(TiStart::kSheetProduct, true);
    W()->SheetControl->setCurrentIndex(TiStart::kSheetProduct);
    auto* memo = W()->Ctl<QTextEdit>("memo_mp_lcm_display");
    memo->setFocus();
    // The focus has to move on within the setFocus call, since no event loop runs between the two
    // lines.
    QVERIFY(!memo->hasFocus());
    // The IC OTP page is not shown: its box cannot take the focus, the Production page does.
    QCOMPARE(QApplication::focusWidget(), W()->Sheet(TiStart::kSheetProduct));

    W()->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
    // Shown by hand because this test runs no preview that would make the combo visible.
    W()->Ctl<QComboBox>("cb_lcm_display")->show();
    emit W()->Ctl<QComboBox>("cb_lcm_display")->activated(0);
    // The box hands the focus on to its first control.
    QWidget* box = W()->Ctl<QWidget>("gb_burn_compare");
    // Either the group box itself or a control inside it may hold the focus.
    QVERIFY(QApplication::focusWidget() == box || box->isAncestorOf(QApplication::focusWidget()));
}

void LcmDisplayTest::memoShowsNoContextMenu_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("memo");
    QTest::newRow("IC OTP") << int(TiStart::kSheetOtp) << "memo_lcm_display";
    QTest::newRow("Production") << int(TiStart::kSheetProduct) << "memo_mp_lcm_display";
}

void LcmDisplayTest::memoShowsNoContextMenu() {
    QFETCH(int, page);
    QFETCH(QString, memo);
    GuiSession session({.adapter = false});
    ShowOtpAndProduction();
    // Without this option the preview leaves the memo of the IC OTP page hidden, and the
    // visibility check below would fail for that row.
    Config().LcmDisplay = 1;
    PreviewLcmText(WriteSettingFile(session, "demo.Set", "DRVA"), 1);
    W()->SheetControl->setCurrentIndex(page);
    auto* edit = W()->Ctl<QTextEdit>(memo);
    QVERIFY(edit->isVisible());
    // A menu that opened anyway runs modal: it is closed at once and counted, so the test never blocks.
    int menus = 0;
    // sendEvent returns only after a modal menu has closed. The timer still fires in the menu's
    // own event loop and can close it there.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&menus] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++menus;
            popup->close();
        }
    });
    closer.start(10);
    const QPoint at = edit->viewport()->rect().center();
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, at, edit->viewport()->mapToGlobal(at));
    // A text edit receives mouse events through its viewport, while the keyboard request goes to
    // the edit itself, so both routes are tried.
    QApplication::sendEvent(edit->viewport(), &mouse);
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, at, edit->viewport()->mapToGlobal(at));
    QApplication::sendEvent(edit, &keyboard);
    QCOMPARE(menus, 0);
}

QTEST_MAIN(LcmDisplayTest)
#include "tst_lcm_display.moc"
