#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "base/text_utils.h"
#include "burn_path_gui.h"
#include "config/ini_store.h"
#include "demo_production_set.h"
#include "identification_fixture.h"

#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QValueAxis>
#include <QXYSeries>

#include <algorithm>

// The pages that the user has not opened yet get their late parts (pool rows, the register grids, the
// Production page's font, the charts' axes and series) when first shown. Built so, a page must hold what it
// holds when everything is built with the window: the same controls, texts, values, states and geometry,
// after the start read an INI with values of its own and a language file, and again once the demo chip
// was read and a setting file loaded.
class PagesBuiltOnShowTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void pageBuiltAtItsFirstShowEqualsOneBuiltWithTheWindow_data();
    void pageBuiltAtItsFirstShowEqualsOneBuiltWithTheWindow();
};

namespace {
TiStart* W() {
    return Forms().iStart;
}

// The demo home with INI values that differ from the shipped ones and a start language file; the
// window is created by the test once they are in place.
struct DemoStart : IdentificationFixture {
    DemoStart() : IdentificationFixture(Persona::Full, WithWindow{}) {}
    ~DemoStart() { DestroyForms(); }
};

QString LanguageFile() {
    const QList<std::pair<QString, QList<std::pair<QString, QString>>>> groups{
        {"SheetWaveformPage",
         {{"sheet_pwm", "PWM-Seite"}, {"gb_waveform", "Wellenform"}, {"lbl_shrink", "Stauchung"}}},
        {"SheetMotionControlPage", {{"gb_pi_parameter", "PI-Werte"}, {"gb_hall_interface", "Hall"}}},
        {"SheetProtectPage", {{"gb_current_protect_parameter", "Stromschutz"}}},
        {"SheetInitSWSettingPage", {{"gb_comm_trim", "Abgleich"}, {"btn_comm0_trim", "Brennen"}}},
    };
    QString xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Info>\n<ReleaseDate>2026/12/14</ReleaseDate>\n"
        "<Display>\n";
    for (const auto& [group, fields] : groups) {
        xml += "<SheetGroup><GroupName>" + group + "</GroupName>";
        for (const auto& [name, caption] : fields)
            xml += "<field><ObjName>" + name + "</ObjName><Caption>" + caption + "</Caption></field>";
        xml += "</SheetGroup>\n";
    }
    return xml + "</Display>\n</Info>\n";
}

void PrepareHome(DemoStart& s) {
    QDir().mkpath(s.home->Path() + "XML");
    const QString languagePath = s.home->Path() + "XML/lang.xml";
    QFile language(languagePath);
    QVERIFY(language.open(QIODevice::WriteOnly | QIODevice::Truncate));
    language.write(LanguageFile().toUtf8());
    language.close();
    const QString iniPath = s.home->File("Zorvex.ini");
    QStringList ini = LoadIniText(iniPath);
    struct Value {
        const char* section;
        const char* key;
        QString value;
    };
    const Value values[] = {
        {"SHEET", "TAB_INITIAL_PARAMETER_SETTING_ENABLE", "1"},
        {"SHEET", "TAB_REGISTER_ACCESS_ENABLE", "1"},
        {"PRODUCTION", "LCM_DISPYLAY", "0"},
        {"PRODUCTION", "CLOSE_READ_PROTECT", "0"},
        {"MISC", "PWM_SUPPORT", "1"},
        {"MISC", "START_PAGE", "lang.xml"},
        {"MISC", "START_PAGE_CS", QString::asprintf("0x%04X", FileChecksum16(languagePath))},
    };
    for (const Value& v : values)
        IniLookup(ini, 1, v.section, v.key, v.value);
    SaveIniText(iniPath, ini);
}

// The start, then (with read) the demo chip read by Read IC Info, and a setting file of it with a
// waveform ratio of its own loaded by its button; nothing shown but the IC OTP page.
void StartAndLoad(DemoStart& s, bool read) {
    PrepareHome(s);
    QVERIFY(CreateForms());
    W()->show();
    QVERIFY(QTest::qWaitForWindowExposed(W(), ScaledTimeout(5000)));
    if (!read)
        return;
    s.dialogs->AllowUnscriptedMessages(true);
    ClickMainButton("btn_read_ic_info");
    s.dialogs->calls.clear();
    const QString path = s.home->File("pages.Set");
    QVERIFY(ChooseBurnPath("rdo_from_buffer", "rdo_to_file"));
    s.dialogs->AnswerPath(path).AnswerButton(DialogButton::Ok);
    ClickMainButton("btn_burn");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    QString text = QString::fromLatin1(bytes);
    text.replace(QRegularExpression("WAVEFORM_RATIO=[0-9.]*"), "WAVEFORM_RATIO=87.5");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toLatin1());
    file.close();
    s.dialogs->AnswerPath(path);
    ClickMainButton("btn_from_setting_file");
    s.dialogs->AllowUnscriptedMessages(false);
    QCOMPARE(W()->SheetControl->currentIndex(), int(TiStart::kSheetOtp));
}

bool Recursed(const QWidget* w) {
    static const QStringList kinds{"QWidget",        "QGroupBox",  "QFrame",
                                   "QStackedWidget", "QTabWidget", "QSplitter"};
    return kinds.contains(QString::fromLatin1(w->metaObject()->className()));
}

QString Rect(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString Alignment(Qt::Alignment side) {
    return QString::number(int(side));
}

// What a chart shows and how: its axes with their ranges, ticks and titles, its series with their
// points, colours and axes. Read as it is, without building anything that waits.
QString DescribeChart(QChartView* view) {
    QChart* chart = view->chart();
    QString text = QString(" | rubber band %1 antialiased %2 animation %3 legend %4 title %5")
                       .arg(int(view->rubberBand()))
                       .arg(view->renderHints().testFlag(QPainter::Antialiasing))
                       .arg(int(chart->animationOptions()))
                       .arg(chart->legend()->isVisible())
                       .arg(chart->title());
    for (QAbstractAxis* axis : chart->axes()) {
        text += QString(" | axis %1 %2 shown %3 title %4")
                    .arg(axis->metaObject()->className(), Alignment(axis->alignment()))
                    .arg(axis->isVisible())
                    .arg(axis->titleText());
        if (auto* value = qobject_cast<QValueAxis*>(axis))
            text += QString(" range %1..%2 ticks %3 %4 from %5 minor %6 format %7")
                        .arg(value->min())
                        .arg(value->max())
                        .arg(int(value->tickType()))
                        .arg(value->tickInterval())
                        .arg(value->tickAnchor())
                        .arg(value->minorTickCount())
                        .arg(value->labelFormat());
    }
    for (QAbstractSeries* series : chart->series()) {
        QStringList axes;
        for (QAbstractAxis* axis : series->attachedAxes())
            axes << Alignment(axis->alignment());
        text += QString(" | series %1 %2 shown %3 axes %4")
                    .arg(series->metaObject()->className(), series->objectName())
                    .arg(series->isVisible())
                    .arg(axes.join('/'));
        if (auto* xy = qobject_cast<QXYSeries*>(series)) {
            QStringList points;
            for (const QPointF& p : xy->points())
                points << QString("%1;%2").arg(p.x()).arg(p.y());
            text += QString(" colour %1 width %2 points %3")
                        .arg(xy->color().name())
                        .arg(xy->pen().widthF())
                        .arg(points.join(' '));
        }
    }
    return text;
}

// One line per control of the page: what the user sees of it and what the program reads from it.
void Describe(QWidget* parent, QWidget* page, QStringList& lines) {
    for (QWidget* w : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->isWindow())
            continue;
        QString line =
            QString("%1 %2 in %3 | %4 | hidden %5 shown %6 | enabled %7 | font %8 | colour %9")
                .arg(w->metaObject()->className(), w->objectName(), parent->objectName(), Rect(w->geometry()))
                .arg(w->isHidden())
                .arg(w->isVisibleTo(page))
                .arg(!w->testAttribute(Qt::WA_ForceDisabled))
                .arg(w->font().toString(), w->palette().color(QPalette::Active, QPalette::Text).name());
        if (auto* label = qobject_cast<QLabel*>(w))
            line += " | text " + label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            line += QString(" | text %1 checked %2").arg(button->text()).arg(button->isChecked());
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            line += QString(" | text %1 read-only %2").arg(edit->text()).arg(edit->isReadOnly());
        if (auto* box = qobject_cast<QGroupBox*>(w))
            line += " | title " + box->title();
        if (auto* memo = qobject_cast<QTextEdit*>(w))
            line += " | text " + memo->toPlainText();
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            line += QString(" | items %1 current %2 text %3 editable %4 inserts %5")
                        .arg(items.join('/'))
                        .arg(combo->currentIndex())
                        .arg(combo->currentText())
                        .arg(combo->isEditable())
                        .arg(int(combo->insertPolicy()));
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            QStringList captions;
            for (int i = 0; i < tabs->count(); ++i)
                captions << tabs->tabText(i);
            line += QString(" | tabs %1 current %2").arg(captions.join('/')).arg(tabs->currentIndex());
        }
        if (auto* view = qobject_cast<QChartView*>(w))
            line += DescribeChart(view);
        if (auto* grid = qobject_cast<QTableView*>(w)) {
            const QAbstractItemModel* model = grid->model();
            QStringList widths, heights, cells;
            for (int c = 0; model && c < model->columnCount(); ++c)
                widths << QString::number(grid->columnWidth(c));
            for (int r = 0; model && r < model->rowCount(); ++r) {
                heights << QString::number(grid->rowHeight(r));
                for (int c = 0; c < model->columnCount(); ++c)
                    cells << model->index(r, c).data().toString();
            }
            line += QString(" | model %1 cells %2x%3 widths %4 heights %5 texts %6 | headers %7 %8 | "
                            "scroll %9 %10 | edits %11 selects %12 | delegate %13")
                        .arg(model != nullptr)
                        .arg(model ? model->rowCount() : 0)
                        .arg(model ? model->columnCount() : 0)
                        .arg(widths.join('/'), heights.join('/'), cells.join('/'))
                        .arg(grid->horizontalHeader()->isHidden())
                        .arg(grid->verticalHeader()->isHidden())
                        .arg(int(grid->verticalScrollBarPolicy()))
                        .arg(int(grid->horizontalScrollBarPolicy()))
                        .arg(int(grid->editTriggers()))
                        .arg(int(grid->selectionMode()))
                        .arg(grid->itemDelegate() ? grid->itemDelegate()->metaObject()->className() : "");
        }
        lines << line;
        if (Recursed(w))
            Describe(w, page, lines);
    }
}

// The page opened by its tab, described.
QStringList OpenedPage(int sheet) {
    QTabWidget* pages = W()->SheetControl;
    pages->setTabVisible(sheet, true);
    QTabBar* bar = pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(sheet).center());
    if (pages->currentIndex() != sheet)
        return {"the tab did not open its page"};
    QStringList lines;
    QWidget* page = W()->Sheet(sheet);
    Describe(page, page, lines);
    return lines;
}

// Whether the page or a control on it has work waiting for its first show.
bool WaitsForShow(QWidget* page) {
    if (PageWaitsForShow(page))
        return true;
    const auto controls = page->findChildren<QWidget*>();
    return std::any_of(controls.begin(), controls.end(), [](QWidget* w) { return PageWaitsForShow(w); });
}

// The page described after the start (and the read), with everything built with the window (atOnce) or
// as the program does it. Built late, the page must still wait for its show where waits says so (a chart
// drawn by the read, or a map loaded into the search box, builds what they touch at once). With loadMap, the
// demo register map is loaded through its button before the page is opened, which fills the page's search
// box. With loadSet, a production set is loaded through the Production page's button before the page is
// opened, which shows the set's identity in the page's grid.
QStringList Run(bool atOnce, int sheet, bool read, bool waits, bool loadMap, bool loadSet) {
    SetPageWorkAtOnce(atOnce);
    DemoStart s;
    StartAndLoad(s, read);
    if (QTest::currentTestFailed())
        return {};
    if (loadMap) {
        s.dialogs->AnswerPath(QStringLiteral(KESTRUM_SOURCE_DIR) + "/data/demo/XML/ZX4D21_REG.xml");
        ClickMainButton("btn_load_xml");
    }
    if (loadSet) {
        const QString path = s.home->File("production.Set");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(DemoProductionSetFile()) < 0)
            return {"the set file could not be written"};
        file.close();
        s.dialogs->AnswerPath(path);
        ClickMainButton("btn_mp_load_set");
    }
    if (waits && WaitsForShow(W()->Sheet(sheet)) == atOnce)
        return {atOnce ? "the page waited for its show" : "the page was built before its show"};
    // Each run has a home of its own, which a file name on the page names, and a log line its time.
    return OpenedPage(sheet)
        .replaceInStrings(s.home->Path(), "<home>/")
        .replaceInStrings(QRegularExpression("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d"), "hh:mm:ss.zzz");
}
} // namespace

void PagesBuiltOnShowTest::cleanup() {
    SetPageWorkAtOnce(false);
}

void PagesBuiltOnShowTest::pageBuiltAtItsFirstShowEqualsOneBuiltWithTheWindow_data() {
    QTest::addColumn<int>("sheet");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("waits");
    QTest::addColumn<bool>("loadMap");
    QTest::addColumn<bool>("loadSet");
    const auto row = [](const char* name, int sheet, bool read, bool waits, bool loadMap = false,
                        bool loadSet = false) {
        QTest::newRow(name) << sheet << read << waits << loadMap << loadSet;
    };
    row("Speed Curve, at start", TiStart::kSheetSpeed, false, true);
    row("Speed Curve", TiStart::kSheetSpeed, true, false);
    row("Output PWM and Waveform, at start", TiStart::kSheetPwm, false, true);
    row("Output PWM and Waveform", TiStart::kSheetPwm, true, true);
    row("Motion Control", TiStart::kSheetMotion, true, true);
    row("Protection", TiStart::kSheetProtection, true, true);
    row("Initial SW Setting", TiStart::kSheetInitParam, true, true);
    row("Production", TiStart::kSheetProduct, true, true);
    row("Production, at start", TiStart::kSheetProduct, false, true);
    row("Production, set loaded before", TiStart::kSheetProduct, false, false, false, true);
    row("Register Access", TiStart::kSheetRegister, true, true);
    row("Register Access, map loaded before", TiStart::kSheetRegister, false, false, true);
}

void PagesBuiltOnShowTest::pageBuiltAtItsFirstShowEqualsOneBuiltWithTheWindow() {
    QFETCH(int, sheet);
    QFETCH(bool, read);
    QFETCH(bool, waits);
    QFETCH(bool, loadMap);
    QFETCH(bool, loadSet);
    const QStringList eager = Run(true, sheet, read, waits, loadMap, loadSet);
    QVERIFY(!QTest::currentTestFailed());
    const QStringList late = Run(false, sheet, read, waits, loadMap, loadSet);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(eager.size() > 10);
    for (int i = 0; i < std::min(eager.size(), late.size()); ++i)
        QVERIFY2(eager[i] == late[i],
                 qPrintable(QString("line %1\n  with the window: %2\n  at first show: %3")
                                .arg(i)
                                .arg(eager[i], late[i])));
    QCOMPARE(late.size(), eager.size());
}

QTEST_MAIN(PagesBuiltOnShowTest)
#include "tst_pages_built_on_show.moc"
