/*
 * Joins the date-time text, a space, the action and the path.
 */
#include "ActionLog.h"

#include "Numbers.h"

namespace kelvo {

QString actionLogLine(const QDateTime &when, const QString &action, const QString &path)
{
    return dateTimeText(when) + QLatin1Char(' ') + action + path;
}

} // namespace kelvo
