/*
 * Restricts what number edits accept and words the messages about their contents. NumberValidator
 * checks characters only, while a value beyond the range stays in the edit until a handler calls
 * RefuseOutOfRange, which reads the range back from the validator. The key functions judge single
 * key presses for character filters. FieldCaption supplies the field's name for range refusals and
 * for conversion errors, which the two edge runners turn into an OperationError before RunAtEdge
 * catches it.
 */
#include "base/number_edit_ui.h"

#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/text_utils.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

NumberValidator::NumberValidator(const NumberRange& range, QObject* parent)
    : QValidator(parent), range_([range] { return range; }) {}

NumberValidator::NumberValidator(std::function<NumberRange()> range, QObject* parent)
    : QValidator(parent), range_(std::move(range)) {}

namespace {
bool IsHexDigit(char16_t u) {
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// The value of a text of the range's form; nothing for a text that is no number. Digits too many for any
// conversion are a number beyond every range, not a text the handler would take.
std::optional<double> RangeValue(const QString& text, const NumberRange& range) {
    static const QRegularExpression hexDigits("^[0-9A-Fa-f]+$");
    static const QRegularExpression decimal("^-?[0-9]+(\\.[0-9]*)?$");
    bool ok = false;
    if (range.hex) {
        const qulonglong value = text.toULongLong(&ok, 16);
        if (ok)
            return double(value);
        // The conversion fails above 64 bits, so seventeen F digits end here and count as
        // infinitely large; the caller then reports them as out of range instead of ignoring them
        // as no number.
        return hexDigits.match(text).hasMatch() ? std::optional<double>(HUGE_VAL) : std::nullopt;
    }
    const double value = text.toDouble(&ok);
    if (ok && std::isfinite(value))
        return value;
    // A decimal too large for a double becomes an infinity of its own sign, so it lies outside a
    // finite range at either end.
    if (decimal.match(text).hasMatch())
        return text.startsWith('-') ? -HUGE_VAL : HUGE_VAL;
    return std::nullopt;
}

QString RangeEnd(double value, const NumberRange& range) {
    return range.hex ? QString::number(qulonglong(value), 16).toUpper() : QString::number(value, 'g', 15);
}
} // namespace

// The range is fetched anew on each call, so a changed setting applies from the next check.
// Intermediate is never returned: an empty text, a lone minus or "1.2.3" in a range with decimals
// is Acceptable here.
QValidator::State NumberValidator::validate(QString& input, int&) const {
    const NumberRange range = range_();
    for (int i = 0; i < input.size(); ++i) {
        const char16_t u = input[i].unicode();
        if (range.hex ? IsHexDigit(u) : (u >= '0' && u <= '9'))
            continue;
        if (!range.hex && u == '.' && range.decimals > 0)
            continue;
        if (!range.hex && u == '-' && i == 0 && range.negative)
            continue;
        return Invalid;
    }
    return Acceptable;
}

bool KeyTypesText(const QKeyEvent* key) {
    const QString text = key ? key->text() : QString();
    if (text.isEmpty())
        return false;
    // As the line edit decides what it inserts: Ctrl and Ctrl+Shift are its shortcuts.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    // The comparison is exact, so Ctrl+Alt goes on to the text check. The keypad bit was removed
    // first, otherwise Ctrl with a keypad key would not match.
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    // Only the first UTF-16 unit is judged. A character outside the basic plane starts with a high
    // surrogate, which is not printable by itself and needs its own test.
    const QChar first = text.front();
    return first.isPrint() || first.category() == QChar::Other_Format ||
           first.category() == QChar::Other_PrivateUse || first.isHighSurrogate();
}

bool TypesRefusedText(const QKeyEvent* key, const std::function<bool(QChar)>& kept) {
    if (!KeyTypesText(key))
        return false;
    const QString text = key->text();
    // One refused character is enough to refuse the whole text of the key.
    return !std::all_of(text.begin(), text.end(), [&kept](QChar c) { return kept(c); });
}

std::function<bool(QChar)> FilterKeyMode(uint8_t mode) {
    // The test for 128 must come before the cast: narrowed to char, U+0130 would become 0x30 and
    // pass for the digit 0.
    return
        [mode](QChar c) { return c.unicode() < 128 && FilterKey(static_cast<char>(c.unicode()), mode) != 0; };
}

QString NumberRangeRefusal(const QLineEdit* edit) {
    const auto* validator = edit ? dynamic_cast<const NumberValidator*>(edit->validator()) : nullptr;
    if (!validator || edit->text().trimmed().isEmpty())
        return {};
    const NumberRange range = validator->Range();
    const std::optional<double> value = RangeValue(edit->text().trimmed(), range);
    // A range with a minus is symmetric: a max of 100 gives -100 to 100, otherwise 0 to 100.
    const double low = range.negative ? -range.max : 0.0;
    // Both ends belong to the range: with 0 to 100, "100" passes and "101" is refused.
    if (!value || (*value >= low && *value <= range.max))
        return {};
    return QString("%1: %2 Is Out Of Range!(%3~%4)")
        .arg(FieldCaption(edit), edit->text().trimmed(), RangeEnd(low, range), RangeEnd(range.max, range));
}

// Stops at the first refusal, so one call shows at most one box. Null entries are skipped, since
// NumberRangeRefusal returns an empty text for them.
bool RefuseOutOfRange(const std::vector<const QLineEdit*>& edits) {
    for (const QLineEdit* edit : edits) {
        const QString refusal = NumberRangeRefusal(edit);
        if (!refusal.isEmpty()) {
            ShowError(MessageTexts().stop, refusal);
            return true;
        }
    }
    return false;
}

void SetNumberRange(QLineEdit* edit, const NumberRange& range) {
    // setValidator does not take ownership; the edit as parent deletes the validator along with
    // itself.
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
    if (parent && !named.isEmpty()) {
        // Only siblings of the field are searched. If neither a label nor a button has the name,
        // the search by position below still runs.
        nearest = parent->findChild<QLabel*>(named, Qt::FindDirectChildrenOnly);
        // A check box that switches the field on captions it as a label would.
        if (const auto* box =
                nearest ? nullptr : parent->findChild<QAbstractButton*>(named, Qt::FindDirectChildrenOnly)) {
            QString caption = box->text().remove('&');
            while (caption.endsWith(':') || caption.endsWith(' '))
                caption.chop(1);
            return caption;
        }
    }
    if (parent && !nearest) {
        const QRect at = field->geometry();
        for (const QLabel* label : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect r = label->geometry();
            // A label shares the row when its vertical centre lies within the field's height: for
            // a field from 100 to 119, a centre at 110 counts and one at 125 does not.
            const bool sameRow = r.center().y() >= at.top() && r.center().y() <= at.bottom();
            if (label->isHidden() || label->text().isEmpty() || !sameRow || r.left() >= at.left())
                continue;
            // Among the candidates the one whose right edge reaches furthest right wins.
            if (!nearest || r.right() > nearest->geometry().right())
                nearest = label;
        }
    }
    if (!nearest)
        return field->objectName();
    // With a buddy, a doubled ampersand is parked as \x01 while the single marks are removed, so
    // "P && &Q" reads "P & Q".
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
            // Both texts are trimmed, so surrounding spaces do not prevent a match. Null fields
            // are passed over, and without a match the error goes on unchanged.
            for (const QLineEdit* field : fields) {
                if (field && field->text().trimmed() == e.text.trimmed())
                    throw OperationError(QString("%1: %2").arg(FieldCaption(field), e.what()).toStdString());
            }
            throw;
        }
    });
}
