#pragma once

#include "base/dialog_service.h"
#include "base/status.h"
#include "definitions/control_pools.h"

#include <QDomElement>
#include <QString>

#include <cstdint>
#include <functional>

// How a page's builder reads the fields of one pool group.
struct PoolFieldSpec {
    int group = -1;           // parameter-group index; -1 the space-setting pool
    bool rows = true;         // the pool has label and combo rows
    bool labelCaption = true; // "ComboName" also sets the row's label
    uint8_t handler = kNoHandler;
    int casePageCode = 0;     // 2 or 4 for the groups that take "Case" children
    int shownComboWidth = -1; // a width shown combo boxes get (the waveform rows)
};

// The pool of a field spec.
ControlPool& PoolOf(const PoolFieldSpec& spec);

// Shows a pool row by the attribute class just stored: class 2 or more shows the label enabled and
// the combo box as a drop-down list, enabled unless the class is VISIBLE; 0 and 1 leave the row.
void ShowRowByClass(const PoolFieldSpec& spec, int row, uint8_t cls);

// Reads one pool field child by child into the entry at the load count; "default" (or a Case that
// holds) commits the entry and raises the load count. An entry past the pool is read without storing
// anything. afterCommit returns false to stop reading the group. Returns false when it stopped.
bool ReadPoolField(const QDomElement& field, const PoolFieldSpec& spec, int& loadCount,
                   const std::function<bool()>& afterCommit = nullptr);

// Reads a fixed-name field: every text child naming one of the slice's first count names counts; a
// name at a position in [storeFrom, storeTo) has the field's children from the second on applied by
// apply(position, child). Returns the number of matches.
int ReadFixedNameField(const QDomElement& field, int slice, int storeFrom, int storeTo,
                       const std::function<void(int position, const QDomNode& child)>& apply);

// Applies the common properties of a fixed-name field child to its record: the caption element (when
// given), "address", "attribute" and "default". Returns the child's element name.
QString ApplyRecordProperty(ElementRecord& record, const QDomNode& child, const QString& captionElement);

// The dispatcher of the parameter pages: runs build(kind) for every text child of the group whose
// text is one of the titles (kind = position + 1) and stops at the first that fails. onFail gets the
// failing title. A group with no title loads nothing and passes.
Success DispatchGroup(const QDomElement& group, const QStringList& titles,
                      const std::function<Success(int)>& build,
                      const std::function<void(const QString&)>& onFail = nullptr);

// The value texts of a field for item indexes 0 to 255, ending at the first missing one; the index of
// the last text containing "default" (0 when none does) goes to defaultIndex.
QStringList FieldValueTexts(const ElementRecord& field, int* defaultIndex = nullptr);

// Ends a group: Done when the load count equals the promised count; otherwise the fail text in a box.
Success FinishGroup(int loadCount, int promised, const QString& failText, DialogIcon icon);
