#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// The --json output every command shares: one compact JSON object a line on
// standard output, flushed as it is written so a script reading the pipe has
// it at once. A command that prints one result writes one object; one that
// streams writes one per pass, find or record. While --json is on, the text
// a command would print goes to standard error with its messages, so
// standard output holds JSON alone.
namespace kelvo::cli::jsonout {

bool on();
void setOn(bool on);

void write(const QJsonObject &object);

// Bytes as upper-case hexadecimal without separators ("0103000A").
QString hex(const QByteArray &bytes);
// A value that could not be read: null, and the program's own message.
void unread(QJsonObject &object, const QString &key, const QString &error);
// `object` with "done", and when the work was not done an "error": the last
// of the program's messages that said why.
QJsonObject done(QJsonObject object, bool done, const QStringList &messages);
// A number from a text the command holds ("12", "-3,5", "21.50", "$1F");
// null when the text is not one.
QJsonValue number(const QString &text);

} // namespace kelvo::cli::jsonout
