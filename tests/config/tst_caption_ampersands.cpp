#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "base/design_table_ui.h"
#include "config/ini_store.h"
#include "config/language_keys.h"
#include "config/language_ui.h"
#include "session_gui.h"
#include "tuning/real_monitor_form.h"

#include <optional>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

// Captions show their text as given, wherever it comes from: an "&" is never taken for the mark of a
// shortcut letter ("FG & PWM Pin Setting" showed as "FG _PWM Pin Setting"), and "&&", the way the
// language texts write one "&", shows one. Checked on the program's own widgets, as Qt draws them: the
// built-in captions, and a language file that puts "&" into every caption key of every group.
class CaptionAmpersandsTest : public QObject {
    Q_OBJECT
private slots:
    void builtInCaptionsShowTheirAmpersands();
    void fgPwmGroupTitleIsDrawnWithItsAmpersand();
    void languageFileCaptionsShowTheirAmpersands();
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

QString WriteLanguageFile(const QString& folder, const QList<QPair<QString, QStringList>>& groups) {
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Info>\n<Display>\n";
    for (const auto& [group, keys] : groups) {
        xml += "<SheetGroup><GroupName>" + group + "</GroupName>";
        for (const QString& key : keys)
            xml += "<field><ObjName>" + key.toHtmlEscaped() + "</ObjName><Caption>" +
                   (key + " & X && Y").toHtmlEscaped() + "</Caption></field>";
        xml += "</SheetGroup>\n";
    }
    xml += "</Display>\n</Info>\n";
    QDir().mkpath(folder + "XML");
    QFile file(folder + "XML/amp.xml");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(xml.toUtf8());
    return file.fileName();
}
} // namespace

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

// The picture itself: the title as drawn is the one drawn for the text with its "&" kept, and not the
// one drawn for the text read as a shortcut mark.
void CaptionAmpersandsTest::fgPwmGroupTitleIsDrawnWithItsAmpersand() {
    GuiSession session({.adapter = false, .demoHome = true});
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
    QCOMPARE(drawn, drawnFor("FG && PWM Pin Setting"));
    QVERIFY(drawn != drawnFor("FG & PWM Pin Setting"));
}

// A language file gives every caption key of every group a text with a lone "&" and a doubled one; each
// control shows "<key> & X & Y", a window title the text unchanged. The slots that give captions later
// (the tester power button, Duty Mode, the monitor's speed-change group) come from the same file.
void CaptionAmpersandsTest::languageFileCaptionsShowTheirAmpersands() {
    GuiSession session({.adapter = false, .demoHome = true}, WindowStart::ByTest);
    QList<QPair<QString, QStringList>> groups;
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
    }
    const QString path = WriteLanguageFile(session.Home().Path(), groups);
    QStringList ini = DefaultIniLines();
    ini[ini.indexOf("START_PAGE=")] = "START_PAGE=amp.xml";
    ini[ini.indexOf("START_PAGE_CS=")] = QString::asprintf("START_PAGE_CS=0x%04X", FileChecksum16(path));
    SaveIniText(session.Home().File("Zorvex.ini"), ini);
    QVERIFY(CreateForms());
    QVERIFY(session.ShowMainWindow());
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
                const QString given = row.key + " & X && Y";
                const QString expected =
                    target.kind == LanguageTargetKind::Window ? given : row.key + " & X & Y";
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
    QCOMPARE(*ShownText(Forms().iStart, "sheet_motion"), QString("sheet_motion & X & Y"));
    // Captions the program gives later from the file's slots.
    QCOMPARE(*ShownText(Forms().iStart, "btn_pwr_off"), QString("btn_power_on & X & Y"));
    QCOMPARE(*ShownText(Forms().iStart, "btn_duty_mode"), QString("btn_duty_pwm_mode0 & X & Y"));
    // The monitor's group takes the open or the closed loop's text, as the loop mode stands.
    const QString speedChange = *ShownText(OpenRealMonitorWindow(), "gb_speed_change_test");
    QVERIFY2(speedChange == "gb_speed_change_open & X & Y" || speedChange == "gb_speed_change_close & X & Y",
             qPrintable(speedChange));
}

QTEST_MAIN(CaptionAmpersandsTest)
#include "tst_caption_ampersands.moc"
