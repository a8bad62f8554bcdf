/*
 * Keeps a table of hook slots, each with a name, the file that fills it and a closure telling
 * whether it holds a callable, and tests that table in two ways. EmptySlots runs the closures once
 * a GuiSession has started the program and turns each empty slot into a message: one test expects
 * no messages, another empties a slot on purpose and expects it and its dependents to be named.
 * The completeness test runs no closure; it compares the number of names under a set's prefix with
 * a number worked out from the size of the set's struct. Slot names and table order are therefore
 * part of what the tests rely on.
 */
#include "app/identification_hooks.h"
#include "base/trans_form.h"
#include "chip/model_identification_ui.h"
#include "config/language_ui.h"
#include "config/waveform_menu_ui.h"
#include "definitions/control_pools_ui.h"
#include "definitions/page_layout_ui.h"
#include "device/adapter_controls_form.h"
#include "missing_control_guard.h"
#include "parameters/def_default_writers.h"
#include "parameters/group_sync_ui.h"
#include "parameters/ic_info_grid_ui.h"
#include "parameters/production_burn.h"
#include "parameters/production_burn_ui.h"
#include "parameters/production_page_ui.h"
#include "parameters/read_ic_info_ui.h"
#include "parameters/setting_file_ui.h"
#include "session_gui.h"
#include "tuning/feedback_mode_ui.h"

#include <QTest>

#include <functional>
#include <vector>

// The hooks are the one way a lower folder's form reaches a higher one, and the include check cannot see
// them: this test lists every slot of every hook set, with the file that fills it, and fails when one is
// still empty once the program has built its windows.
class HookSetsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order they are declared here; the one ending in _data
    // is not a test itself but supplies the rows for the slot of the same name.
    void everySlotIsFilledAfterStartUp();
    void anEmptySlotIsNamedWithItsFiller();
    void everySlotIsListed_data();
    void everySlotIsListed();
};

namespace {
// One row of the table. Building a row touches no hook, because the check sits in a closure; only
// calling filled() evaluates the hook expression.
struct HookSlot {
    // Starts with the set text and a dot, which ListedSlots matches on. A slot inside a nested
    // struct keeps its path, as in
    // "ModelIdentificationHookSet().identification.resetSessionFlags".
    QString name;     // set and slot, as the code spells them
    QString filledIn; // the file that fills it
    // Captures nothing and evaluates the hook expression again on each call, so a slot emptied
    // after start-up is seen as empty by the next check.
    std::function<bool()> filled;
};

// One slot of a hook struct that `hooks` (an expression, evaluated when the slot is checked) gives.
#define HOOK_SLOT(set, hooks, member, file)                                                                  \
    HookSlot {                                                                                               \
        QString(set) + "." #member, file, [] { return bool((hooks).member); }                                \
    }

// Builds the whole table anew on each call without running any hook accessor, which is why
// ListedSlots can count rows with no session open.
std::vector<HookSlot> AllSlots() {
    // The order matters in one place: GroupSyncHookSet().normalDefaults has to stand before the
    // NormalDefaultsHooks rows, since anEmptySlotIsNamedWithItsFiller expects it as the first
    // message and the slots that depend on it after it.
    return {
        HOOK_SLOT("WaveformMenuHookSet()", WaveformMenuHookSet(), presetChosen, "app/low_wiring_ui.cpp"),
        HOOK_SLOT("LanguageHookSet()", LanguageHookSet(), forms, "app/low_wiring_ui.cpp"),
        HOOK_SLOT("AdapterControlHookSet()", AdapterControlHookSet(), checkOtpBlank, "app/low_wiring_ui.cpp"),
        HOOK_SLOT("AdapterControlHookSet()", AdapterControlHookSet(), showFlashTabOnly,
                  "app/low_wiring_ui.cpp"),
        HOOK_SLOT("AdapterControlHookSet()", AdapterControlHookSet(), productionLogLine,
                  "app/low_wiring_ui.cpp"),
        HOOK_SLOT("ModelIdentificationHookSet()", ModelIdentificationHookSet(),
                  identification.resetSessionFlags,
                  "app/low_wiring_ui.cpp with app/identification_hooks.cpp"),
        HOOK_SLOT("ModelIdentificationHookSet()", ModelIdentificationHookSet(),
                  identification.setIcReadProtected,
                  "app/low_wiring_ui.cpp with app/identification_hooks.cpp"),
        HOOK_SLOT("ModelIdentificationHookSet()", ModelIdentificationHookSet(), resetIcInfoGrid,
                  "app/low_wiring_ui.cpp"),
        HOOK_SLOT("IdentificationHooks", ProgramIdentificationHooks(), resetSessionFlags,
                  "app/identification_hooks.cpp"),
        HOOK_SLOT("IdentificationHooks", ProgramIdentificationHooks(), setIcReadProtected,
                  "app/identification_hooks.cpp"),
        HOOK_SLOT("TransPopupHookSet()", TransPopupHookSet(), shown, "app/program_entry_ui.cpp"),
        HOOK_SLOT("ControlPoolHookSet()", ControlPoolHookSet(), groupParamChange,
                  "app/definitions_wiring_ui.cpp"),
        HOOK_SLOT("ControlPoolHookSet()", ControlPoolHookSet(), commTrimParamSelect,
                  "app/definitions_wiring_ui.cpp"),
        HOOK_SLOT("ControlPoolHookSet()", ControlPoolHookSet(), waveformGroupFocus,
                  "app/definitions_wiring_ui.cpp"),
        HOOK_SLOT("PageLayoutHookSet()", PageLayoutHookSet(), applyLoopModeToMonitor,
                  "app/definitions_wiring_ui.cpp"),
        HOOK_SLOT("PageLayoutHookSet()", PageLayoutHookSet(), monitorPowerSwitch,
                  "app/definitions_wiring_ui.cpp"),
        HOOK_SLOT("PageLayoutHookSet()", PageLayoutHookSet(), zeroDutyModeChanged,
                  "app/definitions_wiring_ui.cpp"),
        HOOK_SLOT("PageLayoutHookSet()", PageLayoutHookSet(), fillTableGrid, "app/definitions_wiring_ui.cpp"),
        HOOK_SLOT("PageLayoutHookSet()", PageLayoutHookSet(), updateSpeedPointButtons,
                  "app/definitions_wiring_ui.cpp"),
        HOOK_SLOT("PageLayoutHookSet()", PageLayoutHookSet(), layoutRegisterGrid,
                  "app/definitions_wiring_ui.cpp"),
        HOOK_SLOT("IcInfoGridHookSet()", IcInfoGridHookSet(), resetSessionFlags,
                  "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("GroupSyncHookSet()", GroupSyncHookSet(), readBackEq, "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("GroupSyncHookSet()", GroupSyncHookSet(), readBackFlag, "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("GroupSyncHookSet()", GroupSyncHookSet(), speedCurveRefresh,
                  "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("GroupSyncHookSet()", GroupSyncHookSet(), speedCurveWrite, "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("GroupSyncHookSet()", GroupSyncHookSet(), showApBuffer, "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("GroupSyncHookSet()", GroupSyncHookSet(), normalDefaults, "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("NormalDefaultsHooks", PageDefaultsHooks(), setDefaultSpeedPoints,
                  "tuning/speed_curve_controls_ui.cpp, reached by app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("NormalDefaultsHooks", PageDefaultsHooks(), setSpeedEditDefaults,
                  "tuning/speed_curve_controls_ui.cpp, reached by app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("NormalDefaultsHooks", PageDefaultsHooks(), speedCurveRefresh,
                  "tuning/speed_curve_controls_ui.cpp, reached by app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("NormalDefaultsHooks", PageDefaultsHooks(), speedCurveWrite,
                  "tuning/speed_curve_controls_ui.cpp, reached by app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("NormalDefaultsHooks", PageDefaultsHooks(), pwmRefresh,
                  "tuning/speed_curve_controls_ui.cpp, reached by app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("NormalDefaultsHooks", PageDefaultsHooks(), pwmWrite,
                  "tuning/speed_curve_controls_ui.cpp, reached by app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("ReadIcInfoHookSet()", ReadIcInfoHookSet(), rememberShownPage,
                  "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("ReadIcInfoHookSet()", ReadIcInfoHookSet(), showSpeedControlMode,
                  "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("ReadIcInfoHookSet()", ReadIcInfoHookSet(), unlockSpeedPoints,
                  "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("ReadIcInfoHookSet()", ReadIcInfoHookSet(), resetDutyModeCaption,
                  "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("ReadIcInfoHookSet()", ReadIcInfoHookSet(), resetSessionFlags,
                  "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("ReadIcInfoHookSet()", ReadIcInfoHookSet(), apBufferViewer, "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("SettingFileHookSet()", SettingFileHookSet(), pageValues, "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("SettingFileHookSet()", SettingFileHookSet(), showSpeedCurve,
                  "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("SettingFileHookSet()", SettingFileHookSet(), showPwmMotion,
                  "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("SettingFileHookSet()", SettingFileHookSet(), clearAutoLeadAngleEdits,
                  "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("SettingFileHookSet()", SettingFileHookSet(), updateSpeedPointButtons,
                  "app/parameters_wiring_ui.cpp"),
        HOOK_SLOT("ProductionBurnHooks", ProductionPageBurnHooks(ProductionPage()), log,
                  "parameters/production_burn_ui.cpp, on the page app/parameters_wiring_ui.cpp binds"),
        HOOK_SLOT("ProductionBurnHooks", ProductionPageBurnHooks(ProductionPage()), supplyOff,
                  "parameters/production_burn_ui.cpp, on the page app/parameters_wiring_ui.cpp binds"),
        HOOK_SLOT("FeedbackModeHookSet()", FeedbackModeHookSet(), resetSessionFlags,
                  "app/tuning_wiring_ui.cpp"),
    };
}
#undef HOOK_SLOT

// "<set>.<slot> is empty; <file> fills it" for each empty slot.
QStringList EmptySlots() {
    QStringList empty;
    // Messages come out in table order. Each call to filled() may run a builder, so the program's
    // windows have to exist by now.
    for (const HookSlot& slot : AllSlots())
        if (!slot.filled())
            empty << slot.name + " is empty; " + slot.filledIn + " fills it";
    return empty;
}

// Counts the rows of one set by name alone. A set text that matches no row gives 0, and a row
// entered twice counts twice.
int ListedSlots(const QString& set) {
    int count = 0;
    // The added dot ends the match at the full set name, so a set whose name merely begins with
    // the same letters is not counted in.
    for (const HookSlot& slot : AllSlots())
        count += slot.name.startsWith(set + ".") ? 1 : 0;
    return count;
}

// A struct's size in slots: what is left after its plain fields, in std::function sizes.
template <class Hooks> int SizeInSlots(size_t plainBytes = 0) {
    // The division below holds only if a std::function has the same size whatever its signature;
    // this compares a plain one with one that returns a struct by value.
    static_assert(sizeof(std::function<void()>) == sizeof(std::function<NormalDefaultsHooks()>));
    // Integer division drops a remainder smaller than one slot. For example, with 32-byte
    // std::function objects, six slots and 8 plain bytes make 200 bytes, and (200 - 8) / 32 gives
    // 6. A nested struct made of slots counts as that many slots.
    return int((sizeof(Hooks) - plainBytes) / sizeof(std::function<void()>));
}
} // namespace

void HookSetsTest::everySlotIsFilledAfterStartUp() {
    // Has to come before EmptySlots, as starting the program is what fills the hooks, and has to
    // live until the checks are done.
    GuiSession session;
    const QStringList empty = EmptySlots();
    // Joins all the messages, one to a line, so a single failing run names every empty slot and
    // not just the first.
    QVERIFY2(empty.isEmpty(), qPrintable(empty.join('\n')));
}

// Proves that the check can fail: it empties one slot of a started program and follows the effect
// through to the slots built from it.
void HookSetsTest::anEmptySlotIsNamedWithItsFiller() {
    GuiSession session;
    // Done after the session has started, because start-up fills this slot and would undo an
    // earlier clearing.
    GroupSyncHookSet().normalDefaults = {};
    // Must exist before EmptySlots runs, since that call is what evaluates the builders and brings
    // the reports.
    const MissingControlRecorder missing; // the builders report the empty hook as they are asked
    const QStringList empty = EmptySlots();
    QCOMPARE(empty.first(),
             QString("GroupSyncHookSet().normalDefaults is empty; app/parameters_wiring_ui.cpp fills it"));
    // What it would have built is empty too, each slot named.
    QCOMPARE(empty.size(), 1 + ListedSlots("NormalDefaultsHooks"));
    // contains() compares whole messages, so the slot name, the file text and the wording all have
    // to match. With six NormalDefaultsHooks rows in the table, the size checked above is 1 + 6 =
    // 7.
    QVERIFY(
        empty.contains("NormalDefaultsHooks.pwmWrite is empty; tuning/speed_curve_controls_ui.cpp, reached "
                       "by app/parameters_wiring_ui.cpp fills it"));
    // Shows that the empty hook was also reported by the program's own builders, not only found by
    // this table.
    QVERIFY(!missing.lines.isEmpty());
}

// Gives one row per hook struct: the prefix its slots carry in the table and the number of slots
// its size allows for. The prefix has to be spelled exactly as in the HOOK_SLOT rows, or the count
// found is 0.
void HookSetsTest::everySlotIsListed_data() {
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("count");
    // A slot added to a struct changes its size, and this row fails until the slot is listed above.
    QTest::newRow("waveform menu") << "WaveformMenuHookSet()" << SizeInSlots<WaveformMenuHooks>();
    QTest::newRow("language") << "LanguageHookSet()" << SizeInSlots<LanguageHooks>();
    QTest::newRow("adapter controls") << "AdapterControlHookSet()" << SizeInSlots<AdapterControlHooks>();
    // The nested identification slots count here too: two of them and resetIcInfoGrid make three,
    // matching the three rows listed under this set.
    QTest::newRow("model identification")
        << "ModelIdentificationHookSet()" << SizeInSlots<ModelIdentificationFormHooks>();
    // The same two slots as ProgramIdentificationHooks() gives them, listed under a prefix of
    // their own and so counted apart from the nested ones.
    QTest::newRow("identification") << "IdentificationHooks" << SizeInSlots<IdentificationHooks>();
    QTest::newRow("in process popup") << "TransPopupHookSet()" << SizeInSlots<TransPopupHooks>();
    QTest::newRow("control pools") << "ControlPoolHookSet()" << SizeInSlots<ControlPoolHooks>();
    QTest::newRow("page layout") << "PageLayoutHookSet()" << SizeInSlots<PageLayoutHooks>();
    QTest::newRow("ic info grid") << "IcInfoGridHookSet()" << SizeInSlots<IcInfoGridHooks>();
    QTest::newRow("group sync") << "GroupSyncHookSet()" << SizeInSlots<GroupSyncHooks>();
    // Its two flags and the OTP address limit take eight bytes before its slots.
    QTest::newRow("normal defaults") << "NormalDefaultsHooks" << SizeInSlots<NormalDefaultsHooks>(8);
    QTest::newRow("read ic info") << "ReadIcInfoHookSet()" << SizeInSlots<ReadIcInfoHooks>();
    QTest::newRow("setting file") << "SettingFileHookSet()" << SizeInSlots<SettingFileHooks>();
    QTest::newRow("production burn") << "ProductionBurnHooks" << SizeInSlots<ProductionBurnHooks>();
    QTest::newRow("feedback mode") << "FeedbackModeHookSet()" << SizeInSlots<FeedbackModeHooks>();
}

// Fails in both directions: a slot added to a struct but not to the table leaves the listed count
// too low, and a row entered twice makes it too high. It needs no GuiSession, as neither number
// depends on whether a hook is filled.
void HookSetsTest::everySlotIsListed() {
    // The names fetched here must equal the column names added in everySlotIsListed_data, and the
    // types must agree as well.
    QFETCH(QString, set);
    QFETCH(int, count);
    QCOMPARE(ListedSlots(set), count);
}

// The moc output is included after this line because the Q_OBJECT class is defined in a .cpp file,
// and its meta-object code needs the full class definition in view.
QTEST_MAIN(HookSetsTest)
#include "tst_hook_sets.moc"
