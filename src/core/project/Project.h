#pragma once

#include "ParamsProject.h"
#include "Pribor.h"
#include "text/Json.h"

#include <QString>

#include <optional>

namespace kelvo {

class Operator;

// Texts of the project file's reading and writing.
namespace projecttexts {
inline const QString kBadJson = QStringLiteral("Файл содержит неправильные JSON-данные!");
inline const QString kNotProject = QStringLiteral("Данный файл не является файлом проекта!");
inline const QString kBadVersion = QStringLiteral("Версия файла проекта некорректна!\r\nСоздайте новый файл проекта!");
inline const QString kReadError = QStringLiteral("Ошибка чтения!");
inline const QString kBuildError = QStringLiteral("Ошибка записи проекта!");
inline const QString kWriteError = QStringLiteral("Ошибка записи!");
inline const QString kOverwrite = QStringLiteral("Указанный файл уже существует. Перезаписать?");
inline const QString kOpenFailed = QStringLiteral("Ошибка открытия файла проекта!");
} // namespace projecttexts

// The open project with its device objects: the project's parameters, the
// device-object list (virtual device at index 0) and the project file.
class Project
{
public:
    explicit Project(Operator &op);

    TParamsProject &params() { return m_params; }
    const TParamsProject &params() const { return m_params; }
    PriborList &pribors() { return m_pribors; }
    const PriborList &pribors() const { return m_pribors; }
    TPribor *CurrentPribor() const { return m_pribors.current(); }
    Operator &op() const { return m_op; }

    // The directory of the project file, with a trailing '/'.
    QString projectDir() const;

    // --- device objects ---
    void AddVirtPrib();
    // Adds a device object; with `makeUnique` the record's name is made
    // unique first (adding a device; names read from a file are kept).
    int AddPribor(const TSpaceVar *type, TParamsPrib *record, bool makeUnique = true);
    void ClearNoVirtPrib();
    void FullPriborsList();

    // --- project parameters ---
    void InitParPrj(const TSpaceVar *type);
    // Mode "Add" or "Edit"; true when the name was already unique. A device
    // being renamed (`self`) does not clash with its own old name.
    bool CheckNamePrib(QString &name, const QString &mode, const TParamsPrib *self = nullptr) const;
    // Adds a single device of type T with its default work files attached
    // (their paths only; nothing is written). The new device becomes current.
    // Refused (nullptr) beyond the 255 tags a kind has.
    TParamsPrib *addSingleDevice(const TSpaceVar *type);

    // --- devices by tree tag (found by position, never by name) ---
    TPribor *DefinePribBrench(int tag) const;
    bool DefineCurrentPribTree(int tag);
    // Deletes the device of a device tag: its mark, its object and record;
    // the singles after it move up one tag. Answers the tab tags that moved
    // (old, new) so that open tabs follow their devices.
    QList<std::pair<int, int>> deleteDevice(int deviceTag);
    // A new name for the device of a tag; a single device's name is made
    // unique first. Answers whether the name had to be changed.
    bool renameDevice(int deviceTag, const QString &name);

    // --- the project file ---
    std::optional<JsonValue> ProjectToJSON() const;
    static std::optional<JsonValue> ParPribToJSON(const TParamsPrib &p);
    // The whole document text as the file holds it.
    std::optional<QString> SaveFileProjectMemory() const;
    bool SaveFileProject(const QString &fileName);
    // Why the last save failed: the file's path and the system's reason
    // (the window's message names neither; the command line adds it).
    QString lastSaveError() const { return m_saveError; }
    // Asks before replacing an existing file; on success the project takes the path.
    bool saveProjectAs(const QString &fileName);
    // All or nothing: a failed read leaves the open project exactly as it was.
    bool ParseFileProject(const QString &fileName);
    // Fills `into` from a "DataProject" object; false on a missing or bad key.
    static bool JSONToProject(const JsonValue &data, TParamsProject &into, quint8 &ardaxAddress, quint8 &mbAddress);
    static std::unique_ptr<TParamsPrib> JSONToParPrib(const JsonValue &obj);
    // Whether the project in memory differs from what was last read from or
    // written to its file (a project never saved always does); sets or clears
    // bit 4 of Alarm_NameProject. Decided in memory: no file is read.
    bool FilePrjChange();
    // The project now in memory has no file that holds it (created, built).
    void forgetSaved() { m_savedText.reset(); }

private:
    Operator &m_op;
    std::optional<QString> m_savedText; // the document as last read or written
    QString m_saveError;
    TParamsProject m_params;
    PriborList m_pribors;
};

// The file-name part of a path written with either separator.
QString fileNamePart(const QString &path);

} // namespace kelvo
