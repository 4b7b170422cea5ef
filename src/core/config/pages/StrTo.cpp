/*
 * Implements the two number checks and the refusal they share. Each check does nothing and returns
 * its input once an earlier check of the same StrTo has failed. Otherwise it parses the field text
 * and bounds it inclusively. A format or range failure informs the operator, records the field key
 * for focus and writes the kept value back into the field as text.
 */
#include "StrTo.h"

#include "Operator.h"
#include "PageNumbers.h"
#include "text/Numbers.h"

namespace kelvo::cfgpages {
namespace {

QString outOfRange(const QString &number)
{
    return QStringLiteral("Значение ") + number + QStringLiteral(" вне допустимого диапазона!");
}

const QString kFormatError = QStringLiteral("Ошибка формата данных!");

} // namespace

void StrTo::refuse(PageField &field, const QString &message, const QString &keptText)
{
    m_op.inform(message);
    m_failed = true;
    m_refusedKey = field.key;
    field.text = keptText;
}

void StrTo::inform(const QString &message)
{
    m_op.inform(message);
}

float StrTo::single(PageField &field, double min, double max, float input)
{
    if (m_failed)
        return input;
    // The kept text is formatted before parsing (width 15, two decimals), so a refused field shows
    // the record's current value rather than the typed one.
    const QString kept = fixedSingle(input, 15, 2);
    const auto v = strToFloat(field.text);
    if (!v) {
        refuse(field, kFormatError, kept);
        return input;
    }
    // The bounds are compared on the parsed double before narrowing to float, and both ends are
    // allowed.
    if (*v < min || *v > max) {
        refuse(field, outOfRange(generalText(*v)), kept);
        return input;
    }
    return float(*v);
}

int StrTo::integer(PageField &field, int min, int max, int input)
{
    if (m_failed)
        return input;
    // Only the integer check trims surrounding spaces; single() hands the text as it stands to
    // strToFloat.
    const auto v = parseInt(field.text.trimmed());
    if (!v) {
        refuse(field, kFormatError, QString::number(input));
        return input;
    }
    if (*v < min || *v > max) {
        refuse(field, outOfRange(QString::number(*v)), QString::number(input));
        return input;
    }
    return *v;
}

} // namespace kelvo::cfgpages
