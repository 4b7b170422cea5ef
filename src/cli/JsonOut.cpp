/*
 * Holds the process-wide --json switch in a file-local flag and the helpers that shape JSON
 * objects. write is the one place here that prints, turning each object into one compact line on
 * stdout and flushing it at once.
 */
#include "JsonOut.h"

#include <QJsonDocument>

#include <cmath>
#include <cstdio>

namespace kelvo::cli::jsonout {
namespace {
bool g_on = false;
}

bool on()
{
    return g_on;
}

void setOn(bool on)
{
    g_on = on;
}

void write(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// Inserting "error" replaces any error already in the object, so one object holds at most one
// message.
void unread(QJsonObject &object, const QString &key, const QString &error)
{
    object.insert(key, QJsonValue::Null);
    object.insert(QStringLiteral("error"), error);
}

QJsonObject done(QJsonObject object, bool done, const QStringList &messages)
{
    object.insert(QStringLiteral("done"), done);
    if (!done)
        object.insert(QStringLiteral("error"), messages.isEmpty() ? QStringLiteral("not done") : messages.last().trimmed());
    return object;
}

// Worked cases: "$1F" gives 31, "$" or "$ZZ" gives null, "12" gives the integer 12, and "-3,5"
// becomes "-3.5" and gives -3.5. Texts like "inf" or "nan" give null because of the isfinite
// check.
QJsonValue number(const QString &text)
{
    QString t = text.trimmed();
    bool ok = false;
    // "$1F": a byte or a mask as the windows show it in hexadecimal.
    if (t.startsWith(QLatin1Char('$'))) {
        const qlonglong v = t.mid(1).toLongLong(&ok, 16);
        return ok ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
    }
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const qlonglong whole = t.toLongLong(&ok);
    if (ok)
        return QJsonValue(whole);
    const double d = t.toDouble(&ok);
    return ok && std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
}

} // namespace kelvo::cli::jsonout
