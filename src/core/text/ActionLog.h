#pragma once

#include <QDateTime>
#include <QString>

namespace kelvo {

// The name a device's work file has while it has none.
inline const QString kNoFile = QStringLiteral("Нет файла");

// One line of the main window's log: date, time, the action and the path.
QString actionLogLine(const QDateTime &when, const QString &action, const QString &path = QString());

} // namespace kelvo
