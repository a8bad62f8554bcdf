#include "base/number_edit_ui.h"

#include "base/operation_edge.h"
#include "base/text_utils.h"

#include <QLabel>
#include <QLineEdit>

#include <cmath>

NumberValidator::NumberValidator(const NumberRange& range, QObject* parent)
    : QValidator(parent), range_(range) {}

QValidator::State NumberValidator::validate(QString& input, int&) const {
    if (input.isEmpty())
        return Acceptable;
    int dots = 0;
    int decimals = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c == '-' && i == 0 && range_.negative)
            continue;
        if (c == '.') {
            if (++dots > 1 || range_.decimals == 0)
                return Invalid;
            continue;
        }
        if (!c.isDigit() || c.unicode() > 127)
            return Invalid;
        if (dots > 0 && ++decimals > range_.decimals)
            return Invalid;
    }
    bool ok = false;
    const double value = input.toDouble(&ok);
    if (!ok) // "-", "." or "-." on their way to a number
        return Intermediate;
    return std::fabs(value) <= range_.max ? Acceptable : Invalid;
}

void SetNumberRange(QLineEdit* edit, const NumberRange& range) {
    if (edit)
        edit->setValidator(new NumberValidator(range, edit));
}

QString FieldCaption(const QWidget* field) {
    if (!field)
        return {};
    const QWidget* parent = field->parentWidget();
    const QLabel* nearest = nullptr;
    if (parent) {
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
