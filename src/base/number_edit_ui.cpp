#include "base/number_edit_ui.h"

#include "base/operation_edge.h"
#include "base/text_utils.h"

#include <QLabel>
#include <QLineEdit>

#include <cmath>

NumberValidator::NumberValidator(const NumberRange& range, QObject* parent)
    : QValidator(parent), range_([range] { return range; }) {}

NumberValidator::NumberValidator(std::function<NumberRange()> range, QObject* parent)
    : QValidator(parent), range_(std::move(range)) {}

namespace {
QValidator::State ValidateHex(const QString& input, double max) {
    double value = 0;
    for (const QChar c : input) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        if (digit < 0)
            return QValidator::Invalid;
        value = value * 16 + digit;
        if (value > max)
            return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}
} // namespace

QValidator::State NumberValidator::validate(QString& input, int&) const {
    if (input.isEmpty())
        return Acceptable;
    const NumberRange range = range_();
    if (range.hex)
        return ValidateHex(input, range.max);
    int dots = 0;
    int decimals = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c == '-' && i == 0 && range.negative)
            continue;
        if (c == '.') {
            if (++dots > 1 || range.decimals == 0)
                return Invalid;
            continue;
        }
        if (!c.isDigit() || c.unicode() > 127)
            return Invalid;
        if (dots > 0 && ++decimals > range.decimals)
            return Invalid;
    }
    bool ok = false;
    const double value = input.toDouble(&ok);
    if (!ok) // "-", "." or "-." on their way to a number
        return Intermediate;
    return std::fabs(value) <= range.max ? Acceptable : Invalid;
}

void SetNumberRange(QLineEdit* edit, const NumberRange& range) {
    if (edit)
        edit->setValidator(new NumberValidator(range, edit));
}

void SetNumberRange(QLineEdit* edit, std::function<NumberRange()> range) {
    if (edit)
        edit->setValidator(new NumberValidator(std::move(range), edit));
}

QString FieldCaption(const QWidget* field) {
    if (!field)
        return {};
    const QWidget* parent = field->parentWidget();
    const QLabel* nearest = nullptr;
    const QString named = field->property(kCaptionLabel).toString();
    if (parent && !named.isEmpty())
        nearest = parent->findChild<QLabel*>(named, Qt::FindDirectChildrenOnly);
    if (parent && !nearest) {
        const QRect at = field->geometry();
        for (const QLabel* label : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect r = label->geometry();
            const bool sameRow = r.center().y() >= at.top() && r.center().y() <= at.bottom();
            if (label->isHidden() || label->text().isEmpty() || !sameRow || r.left() >= at.left())
                continue;
            if (!nearest || r.right() > nearest->geometry().right())
                nearest = label;
        }
    }
    if (!nearest)
        return field->objectName();
    QString caption = nearest->text();
    // A label shows its ampersands as they are unless it is a field's mnemonic.
    if (nearest->buddy())
        caption.replace("&&", "\x01").remove('&').replace("\x01", "&");
    while (caption.endsWith(':') || caption.endsWith(' '))
        caption.chop(1);
    return caption;
}

bool RunFieldAtEdge(const QWidget* field, const std::function<void()>& operation) {
    return RunAtEdge([&] {
        try {
            operation();
        } catch (const ConversionError& e) {
            throw OperationError(QString("%1: %2").arg(FieldCaption(field), e.what()).toStdString());
        }
    });
}

bool RunFieldsAtEdge(const std::vector<const QLineEdit*>& fields, const std::function<void()>& operation) {
    return RunAtEdge([&] {
        try {
            operation();
        } catch (const ConversionError& e) {
            for (const QLineEdit* field : fields) {
                if (field && field->text().trimmed() == e.text.trimmed())
                    throw OperationError(QString("%1: %2").arg(FieldCaption(field), e.what()).toStdString());
            }
            throw;
        }
    });
}
