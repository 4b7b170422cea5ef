#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo::vars {

class DeviceTables;

// The two work files made of tables: the configuration table of a Dorvik or
// Ferrel, and the visualisation file (*.vsl) of any device. Both are one JSON
// object in Windows-1251 laid out like the project file.
namespace tablefiles {

enum class Kind { Configuration, Visualisation };

namespace texts {
inline const QString kBadJson = QStringLiteral("Файл содержит неправильные JSON-данные!");
inline const QString kReadError = QStringLiteral("Ошибка чтения!");
inline const QString kWriteError = QStringLiteral("Ошибка записи!");
inline const QString kNotConfig = QStringLiteral("Данный файл не является файлом конфигурации!");
inline const QString kNotVisual = QStringLiteral("Данный файл не является файлом визуализации!");
inline const QString kConfigVersion = QStringLiteral("Версия файла конфигурации некорректна!\r\nСоздайте новый файл конфигурации!");
inline const QString kVisualVersion = QStringLiteral("Версия файла визуализации некорректна!");
inline const QString kConfigParse = QStringLiteral("Ошибка разбора файла конфигурации!");
inline const QString kVisualParse = QStringLiteral("Ошибка разбора файла визуализации!");
} // namespace texts

// The document's text as the file holds it. A table that cannot be produced
// is left out and its message added to `messages`.
QString documentText(const DeviceTables &tables, Kind kind, QStringList *messages = nullptr);

// Reads a document into the tables. A file that is not ours, of another
// version or of another device type fails with its message and changes
// nothing. A table that does not read is reported and the reading goes on:
// it is rebuilt as a new file builds it (the variable, watch and track tables
// empty with their two pages, the configuration table from the device type),
// and the graph settings take their defaults.
struct ReadOutcome
{
    bool ok = false;
    QStringList messages;
};
ReadOutcome readDocument(DeviceTables &tables, Kind kind, const QByteArray &bytes, const QString &typeName);

// The file's bytes, or the message why they could not be read.
std::optional<QByteArray> readFileBytes(const QString &path, QString *message);

} // namespace tablefiles
} // namespace kelvo::vars
