#pragma once

#include <QString>
#include <QValidator>

#include <functional>

class QLineEdit;
class QWidget;

// What a number edit can hold: its largest magnitude, how many decimals, whether a minus.
struct NumberRange {
    double max = 0;
    int decimals = 0;
    bool negative = false;
};

// Takes only texts that are, or are on their way to, a number of the range's form no larger than its
// maximum: a letter, a second dot or a digit too many is refused as it is typed or pasted, so that the
// conversion error cannot arise from typing. An empty text passes (each handler has its own rule for
// it), and so does a number below a range's lower end, which its handler's message names.
class NumberValidator : public QValidator {
public:
    NumberValidator(const NumberRange& range, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    NumberRange range_;
};

void SetNumberRange(QLineEdit* edit, const NumberRange& range);

// The caption a user reads beside a field: the label to its left on the same row, without its colon and
// accelerator marks; the field's name when it has none.
QString FieldCaption(const QWidget* field);

// Runs a field's handler at its operation edge; a conversion error that ends it names the field by its
// caption.
bool RunFieldAtEdge(const QWidget* field, const std::function<void()>& operation);
