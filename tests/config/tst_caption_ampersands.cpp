#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "base/caption_text_ui.h"
#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "burn_path_gui.h"
#include "config/ini_store.h"
#include "config/language_keys.h"
#include "config/language_ui.h"
#include "session_gui.h"
#include "tuning/real_monitor_form.h"

#include <optional>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

// Captions read alike wherever they come from: an "&" before a letter or digit marks the accelerator
// ("B&rennen" shows "Brennen" and Alt+R clicks it), "&&", the way the language texts write one "&", shows
// one, and any other "&" is shown as itself ("FG & PWM Pin Setting" once showed as "FG _PWM Pin
// Setting"). Checked on the program's own widgets, as Qt draws them: the built-in captions, a language
// file that captions every control, an accelerator pressed on the main window, and the register pages'
// captions, which their file gets back as it had them.
class CaptionAmpersandsTest : public QObject {
    Q_OBJECT
private slots:
    void captionTextsShowAndMark_data();
    void captionTextsShowAndMark();
    void builtInCaptionsShowTheirAmpersands();
    void fgPwmGroupTitleIsDrawnWithItsAmpersand_data();
    void fgPwmGroupTitleIsDrawnWithItsAmpersand();
    void languageFileCaptionsShowTheirAmpersands();
    void languageFileAcceleratorClicksItsButton();
    void registerPageCaptionsMarkAndAreSavedAsRead();
};

namespace {
// What Qt draws for the text of a control that takes shortcut marks: "&&" as one "&", any other "&"
// hidden (it underlines the character after it).
QString QtDrawsMarked(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&')
            shown += text[i];
        else if (i + 1 < text.size() && text[i + 1] == u'&')
            shown += text[++i];
    }
    return shown;
}

// The page control's tab that shows the named page, or -1.
int TabOfPage(QTabWidget* tabs, const QWidget* page) {
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        QWidget* held = tabs->widget(i);
        auto* area = qobject_cast<QScrollArea*>(held);
        if (held == page || (area && area->widget() == page))
            return i;
    }
    return -1;
}

// The text the target shows on screen, as Qt draws it; nothing when the program has no such control.
std::optional<QString> ShownText(QWidget* form, const QString& name) {
    if (!form)
        return std::nullopt;
    QObject* target = form->objectName() == name ? form : form->findChild<QObject*>(name);
    if (!target)
        return std::nullopt;
    if (auto* action = qobject_cast<QAction*>(target))
        return QtDrawsMarked(action->text());
    auto* widget = qobject_cast<QWidget*>(target);
    if (!widget)
        return std::nullopt;
    if (widget->isWindow())
        return widget->windowTitle(); // a title bar marks nothing
    if (auto* window = qobject_cast<TiStart*>(form)) {
        if (const int tab = TabOfPage(window->SheetControl, widget); tab >= 0)
            return QtDrawsMarked(window->SheetControl->tabText(tab));
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return QtDrawsMarked(button->text());
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return QtDrawsMarked(box->title());
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->buddy() ? QtDrawsMarked(label->text()) : label->text();
    return std::nullopt;
}

QWidget* FormNamed(const QString& name) {
    if (name == "iStart")
        return Forms().iStart;
    if (name == "iSelectPage")
        return Forms().iSelectPage;
    if (name == "iRealMonitor")
        return OpenRealMonitorWindow();
    return nullptr;
}

// Every page built, as a user who opened each of them finds it.
void BuildEveryPage() {
    TiStart* w = Forms().iStart;
    for (QWidget* sheet : w->sheets)
        BuildPageNow(sheet);
    OpenRealMonitorWindow();
}

struct LanguageField {
    QString group;
    QString key;
    QString caption;
};

QString WriteLanguageFile(const QString& folder, const QList<LanguageField>& fields) {
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Info>\n<Display>\n";
    for (const LanguageField& field : fields)
        xml += "<SheetGroup><GroupName>" + field.group + "</GroupName><field><ObjName>" +
               field.key.toHtmlEscaped() + "</ObjName><Caption>" + field.caption.toHtmlEscaped() +
               "</Caption></field></SheetGroup>\n";
    xml += "</Display>\n</Info>\n";
    QDir().mkpath(folder + "XML");
    QFile file(folder + "XML/amp.xml");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(xml.toUtf8());
    return file.fileName();
}

// The home's INI names the language file, and the program starts with it: forms created, main window shown.
bool StartWithLanguageFile(GuiSession& session, const QList<LanguageField>& fields) {
    const QString path = WriteLanguageFile(session.Home().Path(), fields);
    const QString iniPath = session.Home().File("Zorvex.ini");
    QStringList ini = LoadIniText(iniPath);
    IniLookup(ini, 1, "MISC", "START_PAGE", "amp.xml");
    IniLookup(ini, 1, "MISC", "START_PAGE_CS", QString::asprintf("0x%04X", FileChecksum16(path)));
    SaveIniText(iniPath, ini);
    return CreateForms() && session.ShowMainWindow();
}

// Key presses on the main window reach the accelerators of the active window only.
bool ActivateMainWindow() {
    Forms().iStart->activateWindow();
    return QTest::qWaitForWindowActive(Forms().iStart, ScaledTimeout(5000));
}
} // namespace

void CaptionAmpersandsTest::captionTextsShowAndMark_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QKeySequence>("accelerator");
    struct Case {
        const char* name;
        QString caption;
        QString shown;
        QKeySequence accelerator;
    };
    const Case cases[] = {
        {"before a blank", "FG & PWM Pin Setting", "FG & PWM Pin Setting", {}},
        {"doubled at the end", "RPM  &&", "RPM  &", {}},
        {"after a blank at the end", "RPM &", "RPM &", {}},
        {"at the end", "A&", "A&", {}},
        {"alone", "&", "&", {}},
        {"before punctuation", "x&(y)", "x&(y)", {}},
        {"doubled in a slot text", "Set Point1 RPM && InputDuty:", "Set Point1 RPM & InputDuty:", {}},
        {"doubled before a letter", "R&&D", "R&D", {}},
        {"before a letter", "B&rennen", "Brennen", QKeySequence(Qt::ALT | Qt::Key_R)},
        {"before a digit", "Kanal &2", "Kanal 2", QKeySequence(Qt::ALT | Qt::Key_2)},
        {"before an accented letter", QString::fromUtf8("Gr&\u00f6\u00dfe"),
         QString::fromUtf8("Gr\u00f6\u00dfe"), QKeySequence(Qt::ALT | Qt::Key_Odiaeresis)},
        {"doubled, then a mark", "&&&Tab", "&Tab", QKeySequence(Qt::ALT | Qt::Key_T)},
        {"shown, then a mark", "Speed & &Angle", "Speed & Angle", QKeySequence(Qt::ALT | Qt::Key_A)},
        {"empty", "", "", {}},
    };
    for (const Case& c : cases)
        QTest::newRow(c.name) << c.caption << c.shown << c.accelerator;
}

// Each text given to a button as the program gives it: what Qt draws and the accelerator it takes, and
// what the program's comparisons read for it.
void CaptionAmpersandsTest::captionTextsShowAndMark() {
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    QFETCH(QKeySequence, accelerator);
    QPushButton button;
    SetCaption(&button, caption);
    QCOMPARE(QtDrawsMarked(button.text()), shown);
    QCOMPARE(button.shortcut(), accelerator);
    QCOMPARE(CaptionOf(&button), shown);
    QCOMPARE(CaptionShown(caption), shown);
    // A label without a buddy shows the text itself and marks nothing.
    QLabel label;
    SetCaption(&label, caption);
    QCOMPARE(label.text(), shown);
}

void CaptionAmpersandsTest::builtInCaptionsShowTheirAmpersands() {
    GuiSession session({.adapter = false, .demoHome = true});
    BuildEveryPage();
    int checked = 0;
    for (const QString& group : LanguageGroupNames()) {
        for (const LanguageKeyRow& row : LanguageKeyTable(group)) {
            if (!row.english.contains('&'))
                continue;
            for (const LanguageTarget& target : row.targets) {
                if (target.kind != LanguageTargetKind::Caption || !target.builtIn)
                    continue;
                const std::optional<QString> shown = ShownText(FormNamed(target.form), target.name);
                QVERIFY2(shown, qPrintable(target.name));
                QCOMPARE(*shown, QString(row.english).replace("&&", "&"));
                ++checked;
            }
        }
    }
    // "FG & PWM Pin Setting" and the lead angle's two speed labels.
    QCOMPARE(checked, 3);
    QCOMPARE(*ShownText(Forms().iStart, "gb_fg_pwm_pin_setting"), QString("FG & PWM Pin Setting"));
}

void CaptionAmpersandsTest::fgPwmGroupTitleIsDrawnWithItsAmpersand_data() {
    QTest::addColumn<QString>("languageCaption"); // empty: the built-in text
    QTest::addColumn<QString>("drawnAs");
    QTest::addColumn<QStringList>("notDrawnAs");
    QTest::newRow("built-in") << QString() << "FG && PWM Pin Setting" << QStringList{"FG & PWM Pin Setting"};
    // The "P" underlined, the "&"s before a blank and at the end shown; not "&Pins" shown as it is.
    QTest::newRow("language file with an accelerator")
        << "FG & PWM &Pins &"
        << "FG && PWM &Pins &&"
        << QStringList{"FG && PWM &&Pins &&", "FG && PWM Pins &&", "FG & PWM &Pins &"};
}

// The picture itself: the title as drawn is the one Qt draws for the text with its "&" kept and its
// accelerator marked, and none of the ones drawn for the text read otherwise.
void CaptionAmpersandsTest::fgPwmGroupTitleIsDrawnWithItsAmpersand() {
    QFETCH(QString, languageCaption);
    QFETCH(QString, drawnAs);
    QFETCH(QStringList, notDrawnAs);
    const bool builtIn = languageCaption.isEmpty();
    GuiSession session({.adapter = false, .demoHome = true},
                       builtIn ? WindowStart::Shown : WindowStart::ByTest);
    if (!builtIn)
        QVERIFY(StartWithLanguageFile(
            session, {{"SheetMotionControlPage", "gb_fg_pwm_pin_setting", languageCaption}}));
    QVERIFY(session.ClickSheetTab(TiStart::kSheetMotion));
    auto* box = Forms().iStart->Ctl<QGroupBox>("gb_fg_pwm_pin_setting");
    QVERIFY(box);
    const int titleRows = box->fontMetrics().height() + 2;
    const auto titleOf = [&](QGroupBox* b) { return b->grab().toImage().copy(0, 0, b->width(), titleRows); };
    const auto drawnFor = [&](const QString& title) {
        QGroupBox reference(title, box->parentWidget());
        reference.setGeometry(box->geometry());
        reference.setFont(box->font());
        reference.setEnabled(box->isEnabled());
        return titleOf(&reference);
    };
    const QImage drawn = titleOf(box);
    QCOMPARE(drawn, drawnFor(drawnAs));
    for (const QString& other : notDrawnAs)
        QVERIFY2(drawn != drawnFor(other), qPrintable(other));
}

// A language file gives every caption key of every group a text with an "&" before a blank, a doubled
// one, an accelerator mark and an "&" at the end; each control shows "<key> & X & Y Zed A&", a window
// title the text unchanged. The slots that give captions later (the tester power button, Duty Mode, the
// monitor's speed-change group) come from the same file.
void CaptionAmpersandsTest::languageFileCaptionsShowTheirAmpersands() {
    GuiSession session({.adapter = false, .demoHome = true}, WindowStart::ByTest);
    const auto given = [](const QString& key) { return key + " & X && Y &Zed A&"; };
    QList<QPair<QString, QStringList>> groups;
    QList<LanguageField> fields;
    for (const QString& group : LanguageGroupNames()) {
        QStringList keys;
        for (const LanguageKeyRow& row : LanguageKeyTable(group))
            for (const LanguageTarget& target : row.targets)
                if (target.kind != LanguageTargetKind::Hint &&
                    target.kind != LanguageTargetKind::MessageSlot &&
                    target.kind != LanguageTargetKind::ModelCheck &&
                    target.kind != LanguageTargetKind::Title && !keys.contains(row.key))
                    keys << row.key;
        groups.append({group, keys});
        for (const QString& key : keys)
            fields.append({group, key, given(key)});
    }
    SaveIniText(session.Home().File("Zorvex.ini"), DefaultIniLines());
    QVERIFY(StartWithLanguageFile(session, fields));
    BuildEveryPage();

    QStringList wrong;
    QStringList kinds;
    int checked = 0;
    for (const auto& [group, keys] : groups) {
        for (const LanguageKeyRow& row : LanguageKeyTable(group)) {
            for (const LanguageTarget& target : row.targets) {
                if (target.kind != LanguageTargetKind::Caption && target.kind != LanguageTargetKind::Window)
                    continue;
                QWidget* form = FormNamed(target.form);
                const std::optional<QString> shown = ShownText(form, target.name);
                if (!shown)
                    continue; // a control this layout does not build
                const QString expected =
                    target.kind == LanguageTargetKind::Window ? given(row.key) : row.key + " & X & Y Zed A&";
                if (*shown != expected)
                    wrong << QString("%1/%2 shows \"%3\"").arg(target.form, target.name, *shown);
                QObject* control =
                    form->objectName() == target.name ? form : form->findChild<QObject*>(target.name);
                const QString kind = control->metaObject()->className();
                if (!kinds.contains(kind))
                    kinds << kind;
                ++checked;
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    QVERIFY2(checked > 100, qPrintable(QString::number(checked)));
    // Every kind of control that takes a caption was among them.
    for (const char* kind : {"QPushButton", "QCheckBox", "QRadioButton", "QGroupBox", "QLabel", "QAction"})
        QVERIFY2(kinds.contains(kind), qPrintable(kinds.join(' ')));
    QCOMPARE(*ShownText(Forms().iStart, "sheet_motion"), QString("sheet_motion & X & Y Zed A&"));
    // Captions the program gives later from the file's slots.
    QCOMPARE(*ShownText(Forms().iStart, "btn_pwr_off"), QString("btn_power_on & X & Y Zed A&"));
    QCOMPARE(*ShownText(Forms().iStart, "btn_duty_mode"), QString("btn_duty_pwm_mode0 & X & Y Zed A&"));
    // The monitor's group takes the open or the closed loop's text, as the loop mode stands.
    const QString speedChange = *ShownText(OpenRealMonitorWindow(), "gb_speed_change_test");
    QVERIFY2(speedChange == "gb_speed_change_open & X & Y Zed A&" ||
                 speedChange == "gb_speed_change_close & X & Y Zed A&",
             qPrintable(speedChange));
    // The code that compares the Duty Mode button's caption with its slot text still finds it.
    QVERIFY(ShowsCaption(Forms().iStart->Ctl<QAbstractButton>("btn_duty_mode"), given("btn_duty_pwm_mode0")));
}

// A language file captions the Burn button "B&rennen": the button shows "Brennen", and Alt+R pressed on
// the main window burns as a click would, once: Alt+B, the first letter's, clicks nothing.
void CaptionAmpersandsTest::languageFileAcceleratorClicksItsButton() {
    GuiSession session({.demoHome = true}, WindowStart::ByTest);
    QVERIFY(StartWithLanguageFile(session, {{"SheetOTPPage", "btn_burn", "B&rennen"}}));
    auto* burn = Forms().iStart->Ctl<QAbstractButton>("btn_burn");
    QCOMPARE(QtDrawsMarked(burn->text()), QString("Brennen"));
    ScriptedDialogs& dialogs = session.Dialogs();
    dialogs.AllowUnscriptedMessages(true);
    ClickMainButton("btn_read_ic_info");
    dialogs.AllowUnscriptedMessages(false);
    dialogs.calls.clear();
    QVERIFY(ChooseBurnPath("rdo_from_buffer", "rdo_to_otp"));
    QVERIFY(ActivateMainWindow());

    // The accelerator clicks the button a moment later, as a pressed and released button.
    dialogs.AnswerButton(DialogButton::Yes).AnswerButton(DialogButton::Ok);
    QTest::keyClick(Forms().iStart, Qt::Key_B, Qt::AltModifier);
    QTest::keyClick(Forms().iStart, Qt::Key_R, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.MessageTexts(),
                              QStringList({"Are You Sure To Burn OTP?", "Burn To OTP Complete!"}),
                              ScaledTimeout(5000));
    QCOMPARE(session.Emulator().Otp().mid(0x10, 0x30), session.Emulator().Window().mid(0x40, 0x30));
}

// Register page captions from the page file follow the same rule on their tabs ("R&D" shows "RD", and
// Alt+D opens it), the caption editor shows a caption as the file has it, and the file gets every
// caption back as it had it or as the user typed it, though "& " and "&& " draw alike.
void CaptionAmpersandsTest::registerPageCaptionsMarkAndAreSavedAsRead() {
    GuiSession session({.connect = true}, WindowStart::ByTest);
    const QString path = session.Home().File("DEF_PG.TXT");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[R&D]\r\n[Fan & Motor]\r\n[Fan && Motor]\r\n[Tail&]\r\n");
    }
    QVERIFY(CreateForms());
    QVERIFY(session.ShowMainWindow());
    TiStart* window = Forms().iStart;
    QVERIFY(session.ClickSheetTab(TiStart::kSheetRegister));
    QTabWidget* pages = window->pc_register;
    QStringList drawn;
    for (int i = 0; i < pages->count(); ++i)
        drawn << QtDrawsMarked(pages->tabText(i));
    QCOMPARE(drawn, QStringList({"RD", "Fan & Motor", "Fan & Motor", "Tail&"}));
    QCOMPARE(pages->currentIndex(), 3);
    QVERIFY(ActivateMainWindow());
    QTest::keyClick(window, Qt::Key_D, Qt::AltModifier);
    QCOMPARE(pages->currentIndex(), 0);

    // The caption editor needs a register map; two clicks on the current tab open it.
    session.Dialogs().AnswerPath(QStringLiteral(KESTRUM_SOURCE_DIR) + "/data/demo/XML/ZX4D21_REG.xml");
    QTest::mouseClick(window->Ctl<QAbstractButton>("btn_load_xml"), Qt::LeftButton);
    QTabBar* bar = pages->tabBar();
    auto* edit = window->Ctl<QLineEdit>("edit_sheet_caption");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QVERIFY(edit->isVisible());
    QCOMPARE(edit->text(), QString("R&D"));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    QVERIFY(edit->isVisible());
    QCOMPARE(edit->text(), QString("Tail&"));
    edit->selectAll();
    QTest::keyClicks(edit, "Q&&A &Z");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(QtDrawsMarked(pages->tabText(3)), QString("Q&A Z"));

    // The close saves every page, the Register Access page being the active one.
    window->close();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList captions;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith('['))
            captions << QString::fromLatin1(line.trimmed());
    QCOMPARE(captions, QStringList({"[R&D]", "[Fan & Motor]", "[Fan && Motor]", "[Q&&A &Z]"}));
}

QTEST_MAIN(CaptionAmpersandsTest)
#include "tst_caption_ampersands.moc"
