#pragma once

#include <QString>
#include <QValidator>

#include <functional>
#include <vector>

class QLineEdit;
class QWidget;

// What a number edit can hold: its largest magnitude, how many decimals, whether a minus, and whether
// it is written in hexadecimal digits (whole numbers without prefix, as the INI keeps them).
struct NumberRange {
    double max = 0;
    int decimals = 0;
    bool negative = false;
    bool hex = false;
};

// Takes only texts that are, or are on their way to, a number of the range's form no larger than its
// maximum: a letter, a second dot or a digit too many is refused as it is typed or pasted, so that the
// conversion error cannot arise from typing. An empty text passes (each handler has its own rule for
// it), and so does a number below a range's lower end, which its handler's message names.
class NumberValidator : public QValidator {
public:
    NumberValidator(const NumberRange& range, QObject* parent);
    // For an edit whose range follows a setting that may change while it is shown.
    NumberValidator(std::function<NumberRange()> range, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    std::function<NumberRange()> range_;
};

void SetNumberRange(QLineEdit* edit, const NumberRange& range);
void SetNumberRange(QLineEdit* edit, std::function<NumberRange()> range);

// The caption a user reads beside a field: the label its kCaptionLabel property names, else the label to
// its left on the same row; without its colon and mnemonic marks. The field's name when it has none.
QString FieldCaption(const QWidget* field);
// The property naming a field's caption label, for a field whose nearest label is another field's unit.
inline constexpr char kCaptionLabel[] = "captionLabel";

// Runs a field's handler at its operation edge; a conversion error that ends it names the field by its
// caption.
bool RunFieldAtEdge(const QWidget* field, const std::function<void()>& operation);
// The same for a handler that reads several fields: the error names the first of them, in the order
// given, whose text is the one that failed; one that no field holds is shown as it is.
bool RunFieldsAtEdge(const std::vector<const QLineEdit*>& fields, const std::function<void()>& operation);
