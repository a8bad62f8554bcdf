#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// What a label, combo box or edit of the parameter pages shows, kept apart from the widget so that
// the logic reads and writes it without widgets; the widget follows it (ControlObserver).
struct ControlState {
    QString Caption; // label caption, edit text
    QStringList Items;
    int ItemIndex = -1; // selected combo item, -1 none
    bool Visible = false;
    bool Enabled = true;
    bool DropDownList = false; // choice from the list only
    int Tag = 0;
    uint8_t OnChange = 0; // PoolChangeHandler of a committed pool combo box
    uint32_t ItemsRevision = 0;
    int Width = -1; // a width the page builder gives the widget; -1 leaves it as built
    // The value shown differs from the reference last taken from the chip; the widget shows it red.
    bool Differs = false;

    void ClearItems() {
        Items.clear();
        ItemIndex = -1;
        ++ItemsRevision;
    }
    void AddItem(const QString& text) {
        Items.append(text);
        ++ItemsRevision;
    }
    void SetItems(const QStringList& items) {
        Items = items;
        ItemIndex = -1;
        ++ItemsRevision;
    }
    // The selected item's text; empty when nothing is selected.
    QString CurrentText() const {
        return ItemIndex >= 0 && ItemIndex < Items.size() ? Items[ItemIndex] : QString();
    }
    // Selects an item; an index outside the list leaves nothing selected.
    void Select(int index) { ItemIndex = index >= 0 && index < Items.size() ? index : -1; }
};

// The change handler that a page builder gives a committed pool combo box.
enum PoolChangeHandler : uint8_t {
    kNoHandler = 0,
    kGroupParamChange = 1,
    kWaveformGroupFocus = 2,
    kCommTrimParamSelect = 3,
};

// Receives every change of a control state so that its widget can show it.
class ControlObserver {
public:
    virtual ~ControlObserver() = default;
    virtual void PoolRowChanged(int group, int row) = 0;
    virtual void PointEditChanged(int index) = 0;
    virtual void FixedControlChanged(const QString& name) = 0;
};
