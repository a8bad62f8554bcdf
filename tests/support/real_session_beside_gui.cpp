#include "real_session_beside_gui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "config/config_state.h"
#include "emulated_session.h"
#include "real_session_gui.h"
#include "session_window_gui.h"
#include "test_home.h"
#include "tuning/real_monitor_form.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <functional>

TiStart* HiddenReferenceWindow() {
    TiStart* reference = Forms().iStart;
    reference->setAttribute(Qt::WA_DontShowOnScreen);
    reference->setWindowTitle("reference");
    reference->show();
    return reference;
}

QString StartBeside(RealSession& session, TiStart* reference) {
    const QString failed = session.Start();
    if (failed.isEmpty()) {
        reference->resize(session.WindowRect().size());
        QCoreApplication::processEvents();
    }
    return failed;
}

QString ReadIcInfoBeside(RealSession& session, TiStart* reference) {
    const std::optional<QPoint> at = ControlCentre(reference, "btn_read_ic_info");
    if (!at || !session.ClickAt(*at))
        return "btn_read_ic_info could not be clicked";
    if (!session.WaitLog("Total Read IC time(ms)=", 60000))
        return "no end of Read IC Info:\n" + session.LastLog(12).join('\n');
    if (!QTest::qWaitFor([&session] { return session.NoBoxShown(); }, ScaledTimeout(10000)))
        return "a box stays after Read IC Info:\n" + session.LastLog(12).join('\n');
    QTest::mouseClick(reference->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    if (!QTest::qWaitFor([reference] { return reference->SheetControl->isTabVisible(TiStart::kSheetSpeed); },
                         ScaledTimeout(30000)))
        return "the reference shows no Speed Curve page after its Read IC Info";
    reference->resize(session.WindowRect().size());
    QCoreApplication::processEvents();
    return {};
}

SessionBeside::SessionBeside(const SessionOpening& opening)
    : referenceSession_({.persona = opening.lite ? Persona::Lite : Persona::Full, .demoHome = true},
                        WindowStart::ByTest),
      session_(opening.lite ? "emulator-lite" : "emulator") {
    failed_ = Open(opening);
}

QString SessionBeside::Open(const SessionOpening& opening) {
    // The reference's start-up finds what the program's finds: its forms are made after the home is ready.
    for (const SessionOpening::IniKey& setting : opening.ini) {
        const QString where = setting.section + "/" + setting.key;
        if (!SetIniKeyIn(referenceSession_.Home().File("Zorvex.ini"), setting.section, setting.key,
                         setting.value))
            return where + " was not set in the reference's INI";
        if (!session_.SetIniKey(setting.section, setting.key, setting.value))
            return where + " was not set in the program's INI";
    }
    for (const SessionOpening::HomeFile& file : opening.files) {
        QFile written(referenceSession_.Home().File(file.name));
        if (!written.open(QIODevice::WriteOnly) || written.write(file.bytes) != file.bytes.size())
            return file.name + " was not written into the reference's home";
        if (!session_.WriteHomeFile(file.name, file.bytes))
            return file.name + " was not written into the program's home";
    }
    for (const SessionOpening::IniKey& variable : opening.environment)
        session_.SetProgramEnvironment(variable.key, variable.value);
    if (!CreateForms())
        return "the reference's forms were not created";
    reference_ = HiddenReferenceWindow();
    const QString failed =
        opening.scale != 1.0 ? StartScaled(session_, opening.scale) : StartBeside(session_, reference_);
    if (!failed.isEmpty())
        return failed;
    // The program finds its adapter after its window is up and only then enables its pages: a click
    // before that is lost. The user waits for the adapter shown found.
    if (!session_.WaitLog("Bridge board connected!", 60000))
        return "the program did not show its adapter found:\n" + session_.LastLog(12).join('\n');
    // The line comes while the adapter's discovery still runs; the pages are enabled once it ends.
    // In production mode the one page has no Read IC Info: its setting-file button stands for the pages.
    const char* first = Config().ProductionMode == 1 ? "btn_mp_load_set" : "btn_read_ic_info";
    if (opening.scale == 1.0) {
        if (const QString dead = WaitButtonLive(session_, reference_, first, 1.0, 30000); !dead.isEmpty())
            return QString("the program's pages did not come up live: %1: ").arg(first) + dead;
    }
    if (opening.scale != 1.0 || !opening.readIcInfo)
        return {};
    return ReadIcInfoBeside(session_, reference_);
}

QString ControlUnclickable(QWidget* reference, const QString& name) {
    auto* control = reference->findChild<QWidget*>(name);
    if (!control)
        return "no such control in the reference window";
    if (!control->isVisible())
        return "hidden in the reference window";
    if (!control->isEnabled())
        return "disabled in the reference window";
    return {};
}

std::optional<QPoint> ControlCentre(QWidget* reference, const QString& name) {
    auto* control = reference->findChild<QWidget*>(name);
    if (!control || !control->isVisible())
        return std::nullopt;
    return control->mapTo(reference, control->rect().center());
}

QPoint SheetTabCentre(TiStart* reference, int sheet) {
    QTabBar* bar = reference->SheetControl->tabBar();
    return bar->mapTo(reference, bar->tabRect(sheet).center());
}

std::optional<QPoint> RadioMark(QWidget* reference, const QString& name) {
    auto* control = reference->findChild<QWidget*>(name);
    if (!control || !control->isVisible())
        return std::nullopt;
    return control->mapTo(reference, QPoint(8, control->height() / 2));
}

namespace {
int ColourDistance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Two pixels this far apart or more tell two drawings apart; closer, they are one colour to the eye.
constexpr int kTellingDistance = 24;

enum class Drawing { Neither, First, Second };

// Which of two drawings of a part of the window a picture of the window shows where the part lies
// (`at`, in the picture's pixels): judged on the pixels in which the two clearly differ, each counted for
// the drawing it is clearly nearer to, so that what neither drawing holds (a caption's text, a focus
// frame) counts for none. At a display scale other than 1 the program's rounding may put the part a
// pixel aside: the place within a pixel where the most pixels tell is taken.
Drawing ShownDrawing(const QImage& picture, const QPoint& at, const QImage& first, const QImage& second,
                     bool scaled) {
    int bestFirst = 0;
    int bestSecond = 0;
    const int reach = scaled ? 1 : 0;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            int forFirst = 0;
            int forSecond = 0;
            for (int y = 0; y < first.height(); ++y) {
                for (int x = 0; x < first.width(); ++x) {
                    const QPoint p = at + QPoint(x + dx, y + dy);
                    const QRgb a = first.pixel(x, y);
                    const QRgb b = second.pixel(x, y);
                    const int apart = ColourDistance(a, b);
                    if (apart < kTellingDistance || !picture.rect().contains(p))
                        continue;
                    const QRgb shown = picture.pixel(p);
                    const int toFirst = ColourDistance(shown, a);
                    const int toSecond = ColourDistance(shown, b);
                    if (toFirst * 3 < apart && toFirst < toSecond)
                        ++forFirst;
                    else if (toSecond * 3 < apart && toSecond < toFirst)
                        ++forSecond;
                }
            }
            if (forFirst + forSecond > bestFirst + bestSecond) {
                bestFirst = forFirst;
                bestSecond = forSecond;
            }
        }
    }
    // A few pixels that tell, and most of them for one drawing.
    if (bestFirst >= 3 && bestFirst > 2 * bestSecond)
        return Drawing::First;
    if (bestSecond >= 3 && bestSecond > 2 * bestFirst)
        return Drawing::Second;
    return Drawing::Neither;
}

// A picture in the program's pixels at a display scale of a part of a control (`part`, in its logical
// coordinates), drawn by the control's style on the control's background.
QImage DrawnPart(QWidget* control, const QRect& part, double scale,
                 const std::function<void(QPainter&, const QRect&)>& draw) {
    QImage image(int(std::ceil(part.width() * scale)), int(std::ceil(part.height() * scale)),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(control->palette().color(QPalette::Window));
    QPainter painter(&image);
    draw(painter, QRect(QPoint(0, 0), part.size()));
    painter.end();
    image.setDevicePixelRatio(1.0);
    return image;
}

// The style's state of a control of the program's window as it stands when a test looks: active, the
// pointer gone (the harness moves it away after every click), no press held.
void AsShown(QStyleOption& option) {
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_HasFocus |
                      QStyle::State_On | QStyle::State_Off | QStyle::State_Selected);
    option.state |= QStyle::State_Active;
    option.palette.setCurrentColorGroup(QPalette::Active);
}

// Polls the program's window until it shows the first of two drawings of a part of it (`at`, in the
// reference's logical coordinates); the reason when it does not within the time.
QString WaitDrawing(RealSession& session, const QPoint& at, double scale, const QImage& wanted,
                    const QImage& other, const QString& wantedWords, const QString& otherWords, int ms) {
    const QPoint place = ScaledPoint(at, scale);
    QElapsedTimer waited;
    waited.start();
    Drawing seen = Drawing::Neither;
    do {
        seen = ShownDrawing(session.Grab(), place, wanted, other, scale != 1.0);
        if (seen == Drawing::First)
            return {};
        QTest::qWait(50);
    } while (waited.elapsed() <= ScaledTimeout(ms));
    return QString("the window does not show it %1 within %2 ms; it shows it %3")
        .arg(wantedWords)
        .arg(ScaledTimeout(ms))
        .arg(seen == Drawing::Second ? otherWords : QString("neither ") + wantedWords + " nor " + otherWords);
}
} // namespace

namespace {
// The round mark of a radio of the reference as the program's window shows it, drawn by the radio's style
// at a display scale: chosen or not, live or disabled.
class RadioMarks {
public:
    explicit RadioMarks(QRadioButton* radio) : radio_(radio) {
        option_.initFrom(radio);
        AsShown(option_);
        mark_ = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option_, radio);
    }
    QImage Drawn(bool on, bool live, double scale) const {
        return DrawnPart(radio_, mark_, scale, [&](QPainter& painter, const QRect& rect) {
            QStyleOptionButton state = option_;
            state.rect = rect;
            state.state |= on ? QStyle::State_On : QStyle::State_Off;
            if (!live) {
                state.state &= ~QStyle::State_Enabled;
                state.palette.setCurrentColorGroup(QPalette::Disabled);
            }
            radio_->style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &state, &painter, radio_);
        });
    }
    // Where the mark lies in the reference window.
    QPoint Place(QWidget* reference) const { return radio_->mapTo(reference, mark_.topLeft()); }

private:
    QRadioButton* radio_;
    QStyleOptionButton option_;
    QRect mark_;
};
} // namespace

QString WaitChosen(RealSession& session, QWidget* reference, const QString& name, double scale, int ms) {
    auto* radio = reference->findChild<QRadioButton*>(name);
    if (!radio)
        return "no such radio in the reference window";
    const RadioMarks marks(radio);
    return WaitDrawing(session, marks.Place(reference), scale, marks.Drawn(true, true, scale),
                       marks.Drawn(false, true, scale), "chosen", "not chosen", ms);
}

QString WaitRadioLive(RealSession& session, QWidget* reference, const QString& name, double scale, int ms) {
    auto* radio = reference->findChild<QRadioButton*>(name);
    if (!radio)
        return "no such radio in the reference window";
    const RadioMarks marks(radio);
    const QPoint place = ScaledPoint(marks.Place(reference), scale);
    const QImage liveOff = marks.Drawn(false, true, scale);
    const QImage deadOff = marks.Drawn(false, false, scale);
    const QImage liveOn = marks.Drawn(true, true, scale);
    const QImage deadOn = marks.Drawn(true, false, scale);
    QElapsedTimer waited;
    waited.start();
    do {
        const QImage picture = session.Grab();
        if (ShownDrawing(picture, place, liveOff, deadOff, scale != 1.0) == Drawing::First ||
            ShownDrawing(picture, place, liveOn, deadOn, scale != 1.0) == Drawing::First)
            return {};
        QTest::qWait(50);
    } while (waited.elapsed() <= ScaledTimeout(ms));
    return QString("the window does not show it live within %1 ms").arg(ScaledTimeout(ms));
}

QString WaitButtonLive(RealSession& session, QWidget* reference, const QString& name, double scale, int ms) {
    auto* button = reference->findChild<QPushButton*>(name);
    if (!button)
        return "no such button in the reference window";
    QStyleOptionButton option;
    option.initFrom(button);
    AsShown(option);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QRect whole = button->rect();
    const auto drawn = [&](bool live) {
        return DrawnPart(button, whole, scale, [&](QPainter& painter, const QRect& rect) {
            QStyleOptionButton state = option;
            state.rect = rect;
            state.state |= QStyle::State_Raised;
            if (!live) {
                state.state &= ~QStyle::State_Enabled;
                state.palette.setCurrentColorGroup(QPalette::Disabled);
            }
            button->style()->drawControl(QStyle::CE_PushButton, &state, &painter, button);
        });
    };
    return WaitDrawing(session, button->mapTo(reference, QPoint(0, 0)), scale, drawn(true), drawn(false),
                       "live", "disabled", ms);
}

QString WaitPageTaken(RealSession& session, TiStart* reference, int sheet, double scale, int ms) {
    QTabBar* bar = reference->SheetControl->tabBar();
    if (!reference->SheetControl->isTabVisible(sheet))
        return "the reference shows no such tab";
    QList<int> shown;
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->isTabVisible(i))
            shown << i;
    }
    QStyleOptionTab option;
    option.initFrom(bar);
    AsShown(option);
    option.shape = bar->shape();
    option.documentMode = bar->documentMode();
    option.text = bar->tabText(sheet);
    option.position = shown.size() == 1        ? QStyleOptionTab::OnlyOneTab
                      : shown.first() == sheet ? QStyleOptionTab::Beginning
                      : shown.last() == sheet  ? QStyleOptionTab::End
                                               : QStyleOptionTab::Middle;
    const QRect tab = bar->tabRect(sheet);
    // The tab's shape only: its caption is drawn alike either way.
    const auto drawn = [&](bool taken) {
        return DrawnPart(bar, tab, scale, [&](QPainter& painter, const QRect& rect) {
            QStyleOptionTab state = option;
            state.rect = rect;
            if (taken)
                state.state |= QStyle::State_Selected;
            bar->style()->drawControl(QStyle::CE_TabBarTabShape, &state, &painter, bar);
        });
    };
    return WaitDrawing(session, bar->mapTo(reference, tab.topLeft()), scale, drawn(true), drawn(false),
                       "taken", "not taken", ms);
}

QString ShowPageBeside(RealSession& session, TiStart* reference, int sheet, double scale) {
    if (!reference->SheetControl->isTabVisible(sheet))
        return "the reference shows no such tab";
    if (!session.ClickAt(ScaledPoint(SheetTabCentre(reference, sheet), scale)))
        return "the tab was not clicked: " + session.LastProblem();
    if (const QString untaken = WaitPageTaken(session, reference, sheet, scale); !untaken.isEmpty())
        return "the tab's click: " + untaken;
    reference->SheetControl->setCurrentIndex(sheet);
    QCoreApplication::processEvents();
    return {};
}

QStringList RecordedCommandLines(const QString& recordPath) {
    QFile record(recordPath);
    if (!record.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(record.readAll()).split('\n', Qt::SkipEmptyParts);
}

QList<int> InputDutyCodesOf(const QStringList& commands) {
    // The chip's input-duty register write: F7 03 00 80 08 00 12 00 00 04 00 00, the duty low byte first.
    static const char kDutyWrite[] = " F7 03 00 80 08 00 12 00 00 04 00 00 ";
    QList<int> codes;
    for (const QString& line : commands) {
        if (!line.contains(kDutyWrite))
            continue;
        const int out = line.indexOf("out [");
        const QStringList bytes = line.mid(out + 5, 5).split(' ');
        if (out < 0 || bytes.size() != 2)
            return {-1};
        codes << ((bytes[1].toInt(nullptr, 16) & 0x03) << 8 | bytes[0].toInt(nullptr, 16));
    }
    return codes;
}

QList<int> InputDutyCodes(const QString& recordPath) {
    return InputDutyCodesOf(RecordedCommandLines(recordPath));
}

QString OpenMonitorBeside(RealSession& session, TiStart* reference, const QString& control, QPoint& at) {
    if (!QTest::qWaitFor([reference] { return reference->SheetControl->isTabVisible(TiStart::kSheetMotion); },
                         ScaledTimeout(30000)))
        return "the reference shows no Motion Control page";
    if (const QString unshown = ShowPageBeside(session, reference, TiStart::kSheetMotion); !unshown.isEmpty())
        return "the Motion Control page was not shown: " + unshown;
    const std::optional<QPoint> button = ControlCentre(reference, "btn_real_time_monitor");
    if (!button || !session.ClickAt(*button))
        return "the monitor's button was not clicked: " + session.LastProblem();
    if (session.GrabWindowNamed("Speed Monitor", 20000).isNull())
        return "the monitor window did not open";
    QWidget* monitor = OpenRealMonitorWindow();
    if (!monitor)
        return "the reference's monitor was not built";
    monitor->setAttribute(Qt::WA_DontShowOnScreen);
    monitor->show();
    QCoreApplication::processEvents();
    const std::optional<QPoint> centre = ControlCentre(monitor, control);
    if (!centre)
        return "the monitor has no " + control;
    at = *centre;
    return {};
}
