#include "app/main_window_form.h"
#include "demo_production_set.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "session_window_gui.h"
#include "test_slice.h"

#include <QApplication>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

// The production BURN's verdict as the operator sees it: the built program in production mode at display
// scales 1 and 2, the demo chip behind the tester board with steps of the burn failing for good (every
// command of them answers status 2, so their repeats fail too). The memo ends in one red line, FAIL, the
// step that failed and the one thing to do with the chip, painted whole within the window: the screen shows
// as much of that red text as the same words painted on their own at the scale, none of it at the edge of
// the window's view. The verdict's log line holds the same words.
class SessionProductionVerdictTest : public QObject {
    Q_OBJECT
private slots:
    void verdictShownWhole_data();
    void verdictShownWhole();
};

namespace {
// The memo's FAIL colour (red), kept apart from the black and blue step lines and the page's grey.
bool IsRed(QRgb c) {
    return qRed(c) >= 180 && qGreen(c) <= 110 && qBlue(c) <= 110;
}

struct RedText {
    int pixels = 0;
    QRect box;
};

RedText RedTextOf(const QImage& picture) {
    RedText red;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (IsRed(line[x])) {
                ++red.pixels;
                red.box |= QRect(x, y, 1, 1);
            }
        }
    }
    return red;
}

// The words painted on their own as the memo paints its FAIL line (its font, 32 points, red) at the scale,
// on one line.
RedText PaintedAlone(const QString& text, double scale) {
    QTextEdit memo;
    memo.setLineWrapMode(QTextEdit::NoWrap);
    memo.resize(4000, 200);
    QTextCharFormat format;
    format.setForeground(Qt::red);
    format.setFontPointSize(32);
    format.setFontFamilies({"Cambria"});
    QFont font = memo.font();
    font.setFamily("Cambria");
    memo.setFont(font);
    QTextCursor(memo.document()).insertText(text, format);
    QImage image(memo.viewport()->size() * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    memo.viewport()->render(&image);
    return RedTextOf(image);
}

// The canvas scrolled back to its left end by clicks into the left of its bottom scroll bar's trough.
void ScrollPageToLeftEnd(RealSession& session, double scale) {
    const QSize client = session.WindowRect().size();
    for (int click = 0; click < 10; ++click) {
        const QImage shown = session.Grab();
        if (!session.ClickAt({int(40 * scale), client.height() - int(6 * scale)}))
            return;
        if (!QTest::qWaitFor([&] { return DifferingShare(shown, session.Grab()) > 0.01; },
                             ScaledTimeout(2000)))
            return;
    }
}

// A control of the reference clicked in the program at the scale, the canvas scrolled right by shift
// (design pixels).
bool ClickShifted(RealSession& session, QWidget* reference, const QString& name, double scale, int shift) {
    const std::optional<QPoint> at = ControlCentre(reference, name);
    return at && session.ClickAt(ScaledPoint(*at - QPoint(shift, 0), scale));
}
} // namespace

void SessionProductionVerdictTest::verdictShownWhole_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("fails"); // KESTRUM_EMULATOR_FAILS
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("sliceRow");
    const QString setAside = "its OTP was written; set the chip aside.";
    const QString burnAgain =
        "nothing was burned; check the adapter and the tester board, then burn it again.";
    const struct {
        const char* name;
        const char* fails;
        QString verdict;
    } cases[] = {
        {"one step", "RegWrite8 05", "FAIL, Write-only exit: " + setAside},
        {"two steps", "RegWrite8 05;Supply 00", "FAIL, 12 V supply, and 1 more: " + setAside},
        {"three steps", "RegWrite8 80", "FAIL, OTP bank test mode, and 2 more: " + setAside},
        {"7.5 V switch", "Supply 01", "FAIL, 7.5 V supply: " + burnAgain},
    };
    for (const double scale : {1.0, 2.0}) {
        for (const auto& c : cases)
            QTest::addRow("%s, scale %g", c.name, scale)
                << scale << QString(c.fails) << c.verdict << NextSliceRow();
    }
}

void SessionProductionVerdictTest::verdictShownWhole() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    QFETCH(double, scale);
    QFETCH(QString, fails);
    QFETCH(QString, verdict);
    OPEN_SESSION_BESIDE(session, ref,
                        {.readIcInfo = false,
                         .scale = scale,
                         .ini = {{"PRODUCTION", "PRODUCTION_MODE", "1"}},
                         .files = {{"session_production.Set", DemoProductionSetFile()}},
                         .environment = {{QString(), "KESTRUM_EMULATOR_FAILS", fails}}});
    // The reference lays out its canvas as the program does: the design size, scrolled in the program.
    ref->resize(DesignWindowSize());
    QCoreApplication::processEvents();

    // The set through the open dialog; at scale 2 its button lies right of what the window shows.
    const int shift = scale > 1 ? ScrollPageToRightEnd(session, scale) : 0;
    QVERIFY2(ClickShifted(session, ref, "btn_mp_load_set", scale, shift), qPrintable(session.LastProblem()));
    QVERIFY2(
        session.AnswerFileDialog("Load Setting File", 30000, session.HomePath() + "session_production.Set"),
        qPrintable(session.LastLog(12).join('\n')));
    QTRY_VERIFY2_WITH_TIMEOUT(session.NoBoxShown(), qPrintable(session.LastLog(12).join('\n')),
                              ScaledTimeout(15000));
    if (shift > 0)
        ScrollPageToLeftEnd(session, scale);
    ref->Ctl<QWidget>("btn_mp_burn")->setEnabled(true);

    const int mark = session.LogCount();
    QVERIFY2(ClickShifted(session, ref, "btn_mp_burn", scale, 0), qPrintable(session.LastProblem()));
    QTRY_VERIFY2_WITH_TIMEOUT(session.LogSeenSince(mark, "Production Burn "),
                              qPrintable(session.LastLog(12).join('\n')), ScaledTimeout(60000));
    QString logged;
    for (const QString& line : session.LogSince(mark)) {
        if (line.startsWith("Production Burn "))
            logged = line;
    }
    QVERIFY2(logged.startsWith("Production Burn FAIL, ") && logged.endsWith(": " + verdict),
             qPrintable(logged));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));

    // On the screen: the red of the verdict, as much of it as the words painted alone, and away from the
    // right and bottom edges of the window's view (where a scroll bar may stand).
    const QImage shown = session.Grab();
    const RedText seen = RedTextOf(shown);
    const RedText alone = PaintedAlone(verdict, scale);
    const QString what = QString("red pixels %1 of %2, at %3,%4 %5x%6 in %7x%8")
                             .arg(seen.pixels)
                             .arg(alone.pixels)
                             .arg(seen.box.x())
                             .arg(seen.box.y())
                             .arg(seen.box.width())
                             .arg(seen.box.height())
                             .arg(shown.width())
                             .arg(shown.height());
    RealSession::SaveShot(shown, QString("session_production_verdict_%1_%2.png")
                                     .arg(QTest::currentDataTag())
                                     .replace(QRegularExpression("[^a-z0-9_.]+"), "_"));
    QVERIFY2(alone.pixels > 0, qPrintable(what));
    QVERIFY2(std::abs(seen.pixels - alone.pixels) <= alone.pixels / 50, qPrintable(what));
    const int edge = int((QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4) * scale);
    QVERIFY2(seen.box.right() < shown.width() - edge && seen.box.bottom() < shown.height() - edge,
             qPrintable(what));
}

REAL_SESSION_MAIN(SessionProductionVerdictTest)
#include "tst_session_production_verdict.moc"
