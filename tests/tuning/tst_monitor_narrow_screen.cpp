#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "identification_fixture.h"
#include "monitor_opening_gui.h"
#include "speed_curve_fixture_gui.h"
#include "tuning/real_monitor_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

// The monitor window at a display scale of 2 on the offscreen 1600 x 1000 screen: narrower than its
// speed-change rows on one line, so that the rows wrap within its view and the chart group follows the
// group's height. Its own main sets the scale before the application object reads it.
class MonitorNarrowScreenTest : public QObject {
    Q_OBJECT
private slots:
    void rowsWrapWithinTheView();
};

namespace {
// What is wrong with the speed-change group's layout in the window's view, one line each.
QStringList WrappedLayoutFaults(TiRealMonitor* w) {
    QStringList faults;
    auto* scroller = w->findChild<QScrollArea*>("monitor_scroller");
    QWidget* canvas = scroller->widget();
    const int view = scroller->viewport()->width();
    QGroupBox* group = w->gb_speed_change_test;
    QList<QWidget*> shown;
    for (QWidget* control : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isHidden())
            continue;
        shown << control;
        const QRect place(control->mapTo(canvas, QPoint(0, 0)), control->size());
        if (place.right() >= view)
            faults << QString("%1 reaches to %2, past the view's %3")
                          .arg(control->objectName())
                          .arg(place.right())
                          .arg(view);
        if (!group->rect().contains(control->geometry()))
            faults << control->objectName() + " lies outside its group";
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                faults << shown[i]->objectName() + " overlaps " + shown[j]->objectName();
        }
    }
    if (w->gb_graph->y() != group->geometry().bottom() + 1 + 6)
        faults << QString("the chart group's top at %1, the speed-change group's bottom at %2")
                      .arg(w->gb_graph->y())
                      .arg(group->geometry().bottom());
    if (w->gb_graph->geometry().bottom() + 1 != canvas->height() - 55)
        faults << QString("the chart group's bottom at %1 in a canvas %2 high")
                      .arg(w->gb_graph->geometry().bottom())
                      .arg(canvas->height());
    return faults;
}
} // namespace

// Every shown control of the speed-change group lies whole in the view and apart from the others, with the
// power switch and without it (which shortens the time row); in a window taller than its controls, as on a
// narrow but tall screen, the chart group still follows the speed-change group's height as that changes.
void MonitorNarrowScreenTest::rowsWrapWithinTheView() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    TiRealMonitor* w = OpenMonitorFromMotionPage();
    QVERIFY(w);
    auto* powerOff = Forms().iStart->FindCtl<QWidget>("btn_pwr_off");
    QVERIFY(powerOff);
    w->resize(w->width(), 1400);
    QCoreApplication::processEvents();
    QVERIFY2(w->findChild<QScrollArea*>("monitor_scroller")->viewport()->width() < 920,
             "the view is narrower than the design");
    int groupHeights[2] = {};
    for (const bool power : {true, false, true}) {
        powerOff->setVisible(power);
        ApplyLoopModeToMonitor(w, 0);
        QCoreApplication::processEvents();
        QCOMPARE(w->chkbox_power_sw->isHidden(), !power);
        const QStringList faults = WrappedLayoutFaults(w);
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QString(power ? "with" : "without") + " the power switch: " + faults.join("; ")));
        groupHeights[power ? 1 : 0] = w->gb_speed_change_test->height();
    }
    // With the power switch the time row is too wide for the view and wraps, making the group higher than
    // the design's 116; without it, the group is lower again, and the chart group has followed both ways.
    QVERIFY2(groupHeights[1] > 116, qPrintable(QString("the group is %1 high").arg(groupHeights[1])));
    QVERIFY(groupHeights[0] < groupHeights[1]);
}

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    MonitorNarrowScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monitor_narrow_screen.moc"
