/*
 * Puts language texts on the user interface, first the built-in English, then what a language file
 * supplies. Each key leads through its table row to targets, which split into control texts, set
 * on widgets found by form and object name, and message slots, stored in the shared MessageTexts()
 * table. Control texts from a file are also kept in Config().LanguageCaptions, so they can be put
 * back later or given to a form built after the file was read. Built-in texts go on before kept
 * ones, because the later write wins. Lookups work with or without an active LanguagePass, which
 * just makes them faster.
 */
#include "config/language_ui.h"

#include "base/caption_text_ui.h"
#include "base/design_table_ui.h"
#include "base/main_frame_ui.h"
#include "base/message_pump.h"
#include "base/message_texts.h"
#include "base/outside_file.h"
#include "base/program_log.h"
#include "config/config_state.h"
#include "config/language_keys.h"
#include "device/device_state.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QDomDocument>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QTabWidget>

#include <optional>

namespace {
using K = LanguageTargetKind;

// One pass over the key tables (the built-in texts, a language file's display, the kept captions)
// finds each form once and each control through an index of its form built once, where a search by
// name would walk the whole window for every key. A pass creates, renames and deletes no control.
class LanguagePass {
public:
    // Passes nest as a stack: the constructor saves the pass that was active and the destructor
    // restores it, so they must end in reverse order of creation, as locals do. Where two listed
    // forms share an objectName, the first one keeps the name.
    LanguagePass() : outer_(active_) {
        active_ = this;
        if (const auto& forms = LanguageHookSet().forms)
            for (QWidget* form : forms())
                if (form && !forms_.contains(form->objectName()))
                    forms_.insert(form->objectName(), form);
    }
    ~LanguagePass() { active_ = outer_; }
    LanguagePass(const LanguagePass&) = delete;
    LanguagePass& operator=(const LanguagePass&) = delete;

    static LanguagePass* Active() { return active_; }

    // A form the program does not list yet (it is being built).
    void Include(QWidget* form) {
        // A listed form of the same name keeps its place; the given form is added just when the
        // name is still free.
        if (!forms_.contains(form->objectName()))
            forms_.insert(form->objectName(), form);
    }

    QWidget* Form(const QString& name) const { return forms_.value(name); }
    QObject* Find(QWidget* form, const QString& name) {
        // The index is built at the first lookup in a form, so forms that no key touches cost
        // nothing. It is a snapshot, which is why controls must not be created, renamed or deleted
        // while the pass lives.
        auto at = indexes_.find(form);
        if (at == indexes_.end())
            at = indexes_.emplace(form, form, NamedObjectIndex::Scope::Objects);
        return at->Find(name);
    }

private:
    // Shared by the whole program without a lock, and read by FormNamed and TargetObject to choose
    // between the cached and the direct search.
    static inline LanguagePass* active_ = nullptr;
    LanguagePass* outer_;
    QHash<QString, QWidget*> forms_;
    QHash<QWidget*, NamedObjectIndex> indexes_;
};

QWidget* FormNamed(const QString& name) {
    // An active pass has the last word: a name it does not hold gives null, with no second search
    // through the hook. A form that the hook does not list must therefore be included first.
    if (LanguagePass* pass = LanguagePass::Active())
        return pass->Form(name);
    const auto& forms = LanguageHookSet().forms;
    if (!forms)
        return nullptr;
    for (QWidget* form : forms()) {
        if (form && form->objectName() == name)
            return form;
    }
    return nullptr;
}

QObject* TargetObject(const QString& formName, const QString& name) {
    QWidget* form = FormNamed(formName);
    if (!form)
        return nullptr;
    // A window caption names the form itself, which findChild would miss because it looks at
    // descendants alone.
    if (form->objectName() == name)
        return form;
    if (LanguagePass* pass = LanguagePass::Active())
        return pass->Find(form, name);
    return form->findChild<QObject*>(name);
}

void SetLanguageCaption(QObject* target, const QString& text) {
    auto* widget = qobject_cast<QWidget*>(target);
    // Climbs through the ancestors because Qt puts tab pages inside an inner stack, so the tab
    // widget is not the page's direct parent. An object that is no widget, such as a menu action,
    // skips the loop and gets a plain caption.
    for (QWidget* p = widget ? widget->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
            // A page that scrolls is held by its scroll area, which is the tab's page.
            QWidget* page = PageScrollerOf(widget) ? static_cast<QWidget*>(PageScrollerOf(widget)) : widget;
            if (const int index = tabs->indexOf(page); index >= 0) {
                SetTabCaption(tabs, index, text);
                return;
            }
            // The nearest tab widget decides. A control that merely lies somewhere on a page has
            // index -1 there and gets its own caption, instead of renaming a tab further out.
            break;
        }
    }
    SetCaption(target, text);
}

void SetOnControl(const LanguageTarget& target, const QString& text) {
    QObject* object = TargetObject(target.form, target.name);
    // A target whose form or control does not exist at the moment is passed over silently;
    // ApplyLanguageToForm can supply the text once the form is built.
    if (!object)
        return;
    switch (target.kind) {
    case K::Hint:
        if (auto* widget = qobject_cast<QWidget*>(object))
            widget->setToolTip(text);
        break;
    case K::Window:
        if (auto* widget = qobject_cast<QWidget*>(object))
            widget->setWindowTitle(text);
        break;
    default:
        SetLanguageCaption(object, text);
        break;
    }
}

void SetSlot(const LanguageTarget& target, const QString& text) {
    MessageTextTable& table = MessageTexts();
    switch (target.kind) {
    case K::AreaSlot:
    case K::ModelCheck: // read through MessageText with the model catalogue's English texts
        table.areas[target.name] = text;
        break;
    case K::MessageSlot:
        table.keyed[target.name] = text;
        break;
    case K::Title: {
        // The pointers and the keys below must stay in the same order, since the position links
        // them: "error" is found at index 3 and so writes table.error. A name outside the list
        // changes nothing.
        QString* titles[] = {&table.warning, &table.information, &table.question,
                             &table.error,   &table.stop,        &table.confirm};
        const QStringList keys{"warning", "information", "question", "error", "stop", "confirm"};
        if (const auto index = keys.indexOf(target.name); index >= 0)
            *titles[index] = text;
        break;
    }
    default:
        break;
    }
}

bool IsControlTarget(K kind) {
    return kind == K::Caption || kind == K::Hint || kind == K::Window;
}

// The slot's text, else the built-in text when the slot is empty.
QString SlotOr(const QString& key, const QString& english) {
    const QString slot = MessageTexts().areas.value(key);
    return slot.isEmpty() ? english : slot;
}

// Copies slot texts into the OTP page, where they are stored as plain captions and cells, so a
// changed slot shows there after this has run again.
void RefreshOtpPageSlotCaptions() {
    QWidget* window = Frame().window;
    if (!window)
        return;
    if (auto* power = Ctl<QAbstractButton>(window, "btn_pwr_off"))
        SetCaption(power, SlotOr("btn_power_on", "Power On"));
    auto* grid = Ctl<QAbstractItemView>(window, "otp_grid");
    QAbstractItemModel* model = grid ? grid->model() : nullptr;
    // The titles are ordinary cells in row 0, so the model needs at least one row and four columns
    // before they can be written.
    if (!model || model->rowCount() < 1 || model->columnCount() < 4)
        return;
    // The third title follows the buffer mode at the time of the call: with ApBufferMode 1 and an
    // empty slot it reads "AP Buffer", with any other value "IC Buffer".
    const QString titles[] = {SlotOr("otp_grid_address", "Address"), SlotOr("otp_grid_file", "File"),
                              Device().ApBufferMode == 1 ? SlotOr("otp_grid_ap_buffer", "AP Buffer")
                                                         : SlotOr("otp_grid_ic_buffer", "IC Buffer"),
                              SlotOr("otp_grid_otp", "IC OTP")};
    for (int column = 0; column < 4; ++column)
        model->setData(model->index(0, column), titles[column]);
}

constexpr char kMonitorForm[] = "iRealMonitor";

// The built-in text of the monitor's speed-change group, before the loop mode captions it.
void SetMonitorSpeedChangeCaption() {
    if (QObject* box = TargetObject(kMonitorForm, "gb_speed_change_test"))
        SetLanguageCaption(box, MessageTexts().areas.value("gb_speed_change_open"));
}

// The text of an element that holds one piece of text; nothing for any other element.
std::optional<QString> SingleText(const QDomElement& element) {
    const QDomNodeList children = element.childNodes();
    // An empty element has no child, and text mixed with a comment, a nested element or a CDATA
    // section has several; both give nothing. A single text "Burn" gives "Burn".
    if (children.count() != 1 || !(children.at(0).isText() || children.at(0).isCDATASection()))
        return std::nullopt;
    return children.at(0).toCharacterData().data();
}
} // namespace

LanguageHooks& LanguageHookSet() {
    // Created at the first call and shared from then on. Until a forms hook is set, lookups find
    // no listed form and control texts are skipped.
    static LanguageHooks hooks;
    return hooks;
}

void MakeUIDefaultLanguage() {
    LogLine("MakeUIDefaultLanguage");
    // One pass spans all groups, so each form is indexed at most once for the whole run.
    const LanguagePass pass;
    for (const QString& group : LanguageGroupNames()) {
        for (const LanguageKeyRow& row : LanguageKeyTable(group)) {
            for (const LanguageTarget& target : row.targets) {
                // Targets without a built-in text are left as they are; writing their row's
                // English, which may be empty, could blank them.
                if (!target.builtIn)
                    continue;
                if (IsControlTarget(target.kind))
                    SetOnControl(target, row.english);
                else
                    SetSlot(target, row.english);
            }
        }
    }
    MessageTexts().turnDc12VOff = "Turn DC 12V Off!";

    if (QWidget* window = Frame().window) {
        // The names cover every control of the IC OTP page; a layout without some of them skips those.
        for (const char* name : {"gb_load_parameters",
                                 "lbl_load_parameters",
                                 "btn_from_setting_file",
                                 "btn_from_ic_buffer",
                                 "btn_ic_otp",
                                 "btn_quadrel",
                                 "btn_clear",
                                 "chkbox_use_last_dir",
                                 "gb_burn_compare",
                                 "btn_burn",
                                 "btn_compare",
                                 "lbl_src",
                                 "lbl_tgt",
                                 "rdo_from_file",
                                 "rdo_from_buffer",
                                 "rdo_from_otp",
                                 "rdo_from_quadrel",
                                 "rdo_to_file",
                                 "rdo_to_buffer",
                                 "rdo_to_otp",
                                 "rdo_to_quadrel",
                                 "gb_info_window",
                                 "lbl_setting_file_name",
                                 "lbl_checksum",
                                 "lbl_files_cs",
                                 "lbl_buffer_cs",
                                 "lbl_otp_cs",
                                 "lbl_quadrel_cs",
                                 "edit_file_cs",
                                 "edit_buffer_cs",
                                 "edit_otp_cs",
                                 "edit_quadrel_cs",
                                 "tntedit_setting_file_name",
                                 "btn_read_ic_info",
                                 "btn_write_ic_info"}) {
            if (auto* w = FindCtl<QWidget>(window, name))
                w->setToolTip(QString());
        }
        for (const char* name : {"edit_file_cs", "edit_buffer_cs", "edit_otp_cs", "edit_quadrel_cs",
                                 "tntedit_setting_file_name"}) {
            // Called by name through the meta-object, so the fields need not share a class, but
            // clear must be a slot or invokable method. Whatever the checksum and file name fields
            // showed is lost on each run.
            if (auto* w = FindCtl<QWidget>(window, name))
                QMetaObject::invokeMethod(w, "clear");
        }
        if (auto* label = FindCtl<QLabel>(window, "lbl_g_control_rpm"))
            SetCaption(label, MessageTexts().areas.value("lbl_open_output_pwm_setting"));
    }
    // Must follow the table loop, because the caption is read from a slot which that loop fills.
    SetMonitorSpeedChangeCaption();
    // From here on ApplyLanguageToForm gives new forms the built-in texts too. The kept captions
    // of a language file are not dropped by this function, so ApplyLanguageCaptions can put them
    // back over the English.
    Config().BuiltInLanguageSet = true;
}

void ApplyLanguageToForm(QWidget* form) {
    if (!form)
        return;
    const QString name = form->objectName();
    LanguagePass pass;
    pass.Include(form);
    if (Config().BuiltInLanguageSet) {
        for (const QString& group : LanguageGroupNames()) {
            for (const LanguageKeyRow& row : LanguageKeyTable(group)) {
                for (const LanguageTarget& target : row.targets) {
                    // Slots are left out since they belong to the whole program: refilling them
                    // for one new form would overwrite texts a language file has put there.
                    if (target.builtIn && target.form == name && IsControlTarget(target.kind))
                        SetOnControl(target, row.english);
                }
            }
        }
        if (name == kMonitorForm)
            SetMonitorSpeedChangeCaption();
    }
    // Comes after the built-in texts so that a language file's caption replaces the English one.
    // This part also runs when the built-in language was not set.
    for (const LanguageCaptionText& c : Config().LanguageCaptions) {
        if (c.form == name)
            SetOnControl({static_cast<K>(c.kind), c.form, c.name, false}, c.text);
    }
}

void ApplyLanguageText(const QString& group, const QString& key, const QString& text) {
    for (const LanguageKeyRow& row : LanguageKeyTable(group)) {
        if (row.key != key)
            continue;
        for (const LanguageTarget& target : row.targets) {
            if (!IsControlTarget(target.kind)) {
                SetSlot(target, text);
                continue;
            }
            QList<LanguageCaptionText>& kept = Config().LanguageCaptions;
            // Kind, form and name together identify a target, so applying a key twice leaves one
            // entry with the latest text. The entry is stored even if the control does not exist
            // yet.
            const auto same = std::find_if(kept.begin(), kept.end(), [&](const LanguageCaptionText& c) {
                return c.kind == int(target.kind) && c.form == target.form && c.name == target.name;
            });
            if (same != kept.end())
                same->text = text;
            else
                kept.append({int(target.kind), target.form, target.name, text});
            SetOnControl(target, text);
        }
        // The first row with the key is the one used; a later row of the same key in this group
        // would not be reached.
        break;
    }
    // The page's button and grid hold copies of slot texts, so they are rewritten after each key
    // of this group.
    if (group == "SheetOTPPage")
        RefreshOtpPageSlotCaptions();
}

// Restores control texts alone. Slot texts are not in the kept list, so slots overwritten in the
// meantime stay as they are.
void ApplyLanguageCaptions() {
    const LanguagePass pass;
    for (const LanguageCaptionText& c : Config().LanguageCaptions)
        SetOnControl({static_cast<K>(c.kind), c.form, c.name, false}, c.text);
}

void LoadLanguageSheetGroup(const QDomElement& sheetGroup) {
    QString group;
    for (QDomNode node = sheetGroup.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QDomElement child = node.toElement();
        if (child.tagName() == "GroupName") {
            const QString name = child.text();
            // Fields belong to the last known group name before them: a field ahead of any such
            // name is ignored, and an unknown name leaves the current group in force.
            if (LanguageGroupNames().contains(name))
                group = name;
        } else if (child.tagName() == "field" && !group.isEmpty()) {
            QString key;
            QString text;
            for (QDomNode f = child.firstChild(); !f.isNull(); f = f.nextSibling()) {
                if (!f.isElement())
                    continue;
                const QDomElement part = f.toElement();
                const std::optional<QString> value = SingleText(part);
                if (!value)
                    continue;
                if (part.tagName() == "ObjName")
                    key = *value;
                else if (part.tagName() == "Caption")
                    text = *value;
            }
            // An empty or missing caption leaves the present text standing, so a partly translated
            // file blanks nothing. If a part is repeated within a field, its last readable value
            // counts.
            if (!key.isEmpty() && !text.isEmpty())
                ApplyLanguageText(group, key, text);
        }
    }
}

void LoadLanguageDisplay(const QDomElement& display) {
    const LanguagePass pass;
    for (QDomNode node = display.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement() && node.toElement().tagName() == "SheetGroup")
            LoadLanguageSheetGroup(node.toElement());
    }
}

Success LoadLanguageXml(const QString& path) {
    QDomDocument document;
    const OutsideXmlDocument loaded = ReadOutsideXmlDocument(path, kMaxXmlFileBytes, document);
    if (!loaded.read.ok()) {
        LogLine("Language File: " + loaded.read.message);
        return Success::Failed;
    }
    // The document is parsed completely before any text is applied, so a file that fails to read
    // or parse changes nothing on screen or in the slots.
    if (!loaded.parseError.isEmpty())
        return Success::Failed;
    const QDomElement root = document.documentElement();
    if (!HasInfoRoot(root))
        return Success::Failed;
    Success result = Success::Failed;
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        // One element of any name below the root is enough for success; a root without child
        // elements counts as failed.
        result = Success::Done;
        // Pumping happens before LoadLanguageDisplay creates its pass, so code run from here does
        // not meet that pass's cached form pointers.
        PumpMessages();
        const QDomElement child = node.toElement();
        if (child.tagName() == "ReleaseDate")
            (void)child.text();
        else if (child.tagName() == "Display")
            LoadLanguageDisplay(child);
    }
    return result;
}
