#pragma once

#include <QString>
#include <QValidator>

#include <functional>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QWidget;

// Whether a key would type its text into a line edit: printable text typed without Ctrl (AltGr, which is
// Ctrl+Alt, still types). The keys that edit (Ctrl+A, Delete, Home, the clipboard keys, undo, Enter,
// Backspace) type nothing, so a character filter lets them all through and checks only typed text; a
// paste goes past every key filter, so the edit's validator takes the same characters.
bool KeyTypesText(const QKeyEvent* key);
// A key that types a character the filter does not keep: the one a character filter drops.
bool TypesRefusedText(const QKeyEvent* key, const std::function<bool(QChar)>& kept);
// The FilterKey mode's characters as such a filter (backspace types nothing).
std::function<bool(QChar)> FilterKeyMode(uint8_t mode);

// What a number edit can hold: its largest magnitude, how many decimals, whether a minus, and whether
// it is written in hexadecimal digits (whole numbers without prefix, as the INI keeps them).
struct NumberRange {
    double max = 0;
    int decimals = 0;
    bool negative = false;
    bool hex = false;
};

// Takes only the characters the range's numbers are written with: digits (hexadecimal ones for a hex
// range), dots where the number has decimals and a minus in front where it takes one. A letter is
// refused as it is typed or pasted; a value out of range or a second dot is not, so that the user sees
// the whole of what was typed and the handler that reads it refuses it with a message, rather than the
// edit keeping a shorter number than the one typed.
class NumberValidator : public QValidator {
public:
    NumberValidator(const NumberRange& range, QObject* parent);
    // For an edit whose range follows a setting that may change while it is shown.
    NumberValidator(std::function<NumberRange()> range, QObject* parent);
    State validate(QString& input, int& pos) const override;
    NumberRange Range() const { return range_(); }

private:
    std::function<NumberRange()> range_;
};

void SetNumberRange(QLineEdit* edit, const NumberRange& range);
void SetNumberRange(QLineEdit* edit, std::function<NumberRange()> range);

// The refusal of a number edit whose text is a number outside its range ("<caption>: <text> Is Out Of
// Range!(<low>~<high>)"); empty for an edit without a range, an empty text, a text that is no number
// (its handler's conversion error or own message answers it) and a number within the range.
QString NumberRangeRefusal(const QLineEdit* edit);
// Shows the refusal of the first of the edits whose number is out of its range, as an error box, and
// says whether it did: the handler then sends and computes nothing.
bool RefuseOutOfRange(const std::vector<const QLineEdit*>& edits);

// The caption a user reads beside a field: the label its kCaptionLabel property names, else the label to
// its left on the same row; without its colon and mnemonic marks. The field's name when it has none.
QString FieldCaption(const QWidget* field);
// The property naming a field's caption label (or the check box that switches it on), for a field whose
// nearest label is another field's unit or caption.
inline constexpr char kCaptionLabel[] = "captionLabel";

// Runs a field's handler at its operation edge; a conversion error that ends it names the field by its
// caption.
bool RunFieldAtEdge(const QWidget* field, const std::function<void()>& operation);
// The same for a handler that reads several fields: the error names the first of them, in the order
// given, whose text is the one that failed; one that no field holds is shown as it is.
bool RunFieldsAtEdge(const std::vector<const QLineEdit*>& fields, const std::function<void()>& operation);
