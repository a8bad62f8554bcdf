#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "session_window_gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include <array>
#include <optional>

// The built program in a desktop with a window manager: the Speed Curve page's feedback mode changed from
// open loop to closed loop and back, through its combo. After each change every page shows its current
// state (its picture equals the picture after a forced repaint). The reference window, the program's own
// window built here and changed the same way through its combo, shows the layouts: no two shown controls
// of a page overlap unless the design places them so, the Speed Loop Ki row shows in closed loop on its
// own row of the PI box and hides in open loop as the DEF asks, a change to a mode and back gives the
// layout of that mode again, and back in open loop every page is laid out as after a fresh Read IC Info.
class SessionWindowFeedbackTest : public QObject {
    Q_OBJECT
private slots:
    void feedbackModeBothWays();
};

namespace {
// The pages a read chip shows.
constexpr std::array<int, 5> kPages{TiStart::kSheetOtp, TiStart::kSheetSpeed, TiStart::kSheetPwm,
                                    TiStart::kSheetMotion, TiStart::kSheetProtection};

// Overlaps the design makes: the socket button shares its slot with the tester buttons it stands in for.
const QStringList kDesigned{};

using Layouts = std::array<QList<ControlPlace>, 5>;

Layouts LayoutsOf(TiStart* ref) {
    Layouts layouts;
    for (size_t i = 0; i < kPages.size(); ++i)
        layouts[i] = PageLayout(ref->Sheet(kPages[i]));
    return layouts;
}

// Every page of the reference: no overlaps.
QStringList OverlapsOf(TiStart* ref) {
    QStringList lines;
    for (int page : kPages) {
        for (const QString& line : Overlaps(ref->Sheet(page), kDesigned))
            lines << ref->SheetControl->tabText(page) + ": " + line;
    }
    return lines;
}

QStringList DifferencesOf(TiStart* ref, const Layouts& expected, const Layouts& actual) {
    QStringList lines;
    for (size_t i = 0; i < kPages.size(); ++i) {
        for (const QString& line : LayoutDifferences(expected[i], actual[i]))
            lines << ref->SheetControl->tabText(kPages[i]) + ": " + line;
    }
    return lines;
}

// The Speed Loop Ki row of the PI box: its label, when the pool gave it one.
QLabel* KiLabel(TiStart* ref) {
    for (QLabel* label : ref->Sheet(TiStart::kSheetMotion)->findChildren<QLabel*>()) {
        if (label->text().startsWith("Speed Loop Ki"))
            return label;
    }
    return nullptr;
}
QLabel* PiLimitLabel(TiStart* ref) {
    for (QLabel* label : ref->Sheet(TiStart::kSheetMotion)->findChildren<QLabel*>()) {
        if (label->text().startsWith("PI Output Limit"))
            return label;
    }
    return nullptr;
}

// The feedback mode's index in its combo: 0 open loop, 1 closed loop.
struct ModeChange {
    int index;
    const char* name;
    const char* shot;
};
constexpr ModeChange kChanges[] = {{1, "closed loop", "session_window_feedback_1_closed"},
                                   {0, "open loop again", "session_window_feedback_2_open_again"},
                                   {1, "closed loop again", "session_window_feedback_3_closed_again"}};

// The reference's pages in a mode: no overlaps; the Speed Loop Ki row shows in closed loop only, on a row
// of its own beside PI Output Limit.
void CheckModeLayout(TiStart* ref, int index, const char* name) {
    const QStringList overlaps = OverlapsOf(ref);
    QVERIFY2(overlaps.isEmpty(), qPrintable(QString(name) + ":\n" + overlaps.join('\n')));
    QWidget* motion = ref->Sheet(TiStart::kSheetMotion);
    QLabel* ki = KiLabel(ref);
    if (index == 0) {
        QVERIFY2(!ki || !ki->isVisibleTo(motion), qPrintable(QString(name) + " hides Speed Loop Ki"));
        return;
    }
    QLabel* limit = PiLimitLabel(ref);
    QVERIFY2(ki && ki->isVisibleTo(motion), qPrintable(QString(name) + " shows Speed Loop Ki"));
    QVERIFY(limit && limit->isVisibleTo(motion));
    QVERIFY2(ki->y() != limit->y(), "Speed Loop Ki has a row of its own");
}

// A page chosen by its tab in the program; the picture must follow and show its current state.
void WalkPages(RealSession& session, TiStart* ref, const QString& shot) {
    for (int page : kPages) {
        const int was = ref->SheetControl->currentIndex();
        if (page != was) {
            const QImage before = session.Grab();
            SHOW_PAGE(session, ref, page);
            QVERIFY2(PictureChanges(session, before, 0.02, 10000), qPrintable(shot));
        }
        CHECK_CURRENT(session, QString("%1_page_%2").arg(shot).arg(page));
    }
}

// The feedback mode chosen in the program through the combo's list, and in the reference by its keys.
void ChangeMode(RealSession& session, TiStart* ref, int index) {
    const QImage before = session.Grab();
    const int mark = session.LogCount();
    CLICK(session, ref, "cb_cOpenLoopSpeedControl");
    QVERIFY(session.Keys({index == 1 ? "Down" : "Up", "Return"}));
    QTRY_VERIFY2_WITH_TIMEOUT(session.LogSeenSince(mark, "bICIsReadProtect1="),
                              qPrintable(session.LastLog(8).join('\n')), ScaledTimeout(20000));
    QTRY_VERIFY2_WITH_TIMEOUT(session.NoBoxShown(), "the change ends without a box", ScaledTimeout(30000));
    QVERIFY(PictureChanges(session, before, 0.002, 10000));

    auto* combo = ref->Ctl<QComboBox>("cb_cOpenLoopSpeedControl");
    QVERIFY(combo);
    combo->setFocus();
    QTest::keyClick(combo, index == 1 ? Qt::Key_Down : Qt::Key_Up);
    QTRY_COMPARE_WITH_TIMEOUT(combo->currentIndex(), index, ScaledTimeout(10000));
    QTRY_VERIFY_WITH_TIMEOUT(ref->SheetControl->isEnabled(), ScaledTimeout(20000));
    QCoreApplication::processEvents();
}
} // namespace

void SessionWindowFeedbackTest::feedbackModeBothWays() {
    OPEN_SESSION_BESIDE(session, ref, {});

    // Open loop after a fresh read: the layouts to come back to.
    std::array<std::optional<Layouts>, 2> firstOfMode{LayoutsOf(ref), std::nullopt};
    CheckModeLayout(ref, 0, "fresh open loop");
    if (QTest::currentTestFailed())
        return;
    WalkPages(session, ref, "session_window_feedback_0_open");
    if (QTest::currentTestFailed())
        return;

    // Closed loop, back to open loop, closed loop once more: each time the layouts of that mode as first
    // seen, and every page showing its current state.
    for (const ModeChange& change : kChanges) {
        SHOW_PAGE(session, ref, TiStart::kSheetSpeed);
        ChangeMode(session, ref, change.index);
        if (QTest::currentTestFailed())
            return;
        CheckModeLayout(ref, change.index, change.name);
        if (QTest::currentTestFailed())
            return;
        const Layouts now = LayoutsOf(ref);
        std::optional<Layouts>& first = firstOfMode[size_t(change.index)];
        if (first) {
            const QStringList differences = DifferencesOf(ref, *first, now);
            QVERIFY2(differences.isEmpty(),
                     qPrintable(QString(change.name) + ":\n" + differences.join('\n')));
        } else {
            first = now;
        }
        WalkPages(session, ref, change.shot);
        if (QTest::currentTestFailed())
            return;
    }
}

REAL_SESSION_MAIN(SessionWindowFeedbackTest)
#include "tst_session_window_feedback.moc"
