// Reading and writing the project file (*.prj).
#include "Project.h"

#include "Operator.h"
#include "text/Cp1251.h"
#include "text/Numbers.h"
#include "text/SafeSave.h"

#include <QFile>
#include <QFileInfo>

namespace kelvo {
namespace {

// A project file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// Root keys of the document; ParseFileProject requires TypeFile to read "Project" and Version to
// be exactly kFileVersion.
const QString kTypeFile = QStringLiteral("TypeFile");
const QString kVersion = QStringLiteral("Version");
const QString kDataProject = QStringLiteral("DataProject");
const QString kProjectType = QStringLiteral("Project");
const QString kFileVersion = QStringLiteral("1.00");
const QString kProtocolCurrentKey = QStringLiteral("Protoсol_Current"); // Cyrillic "с"

// The same order as the lists arrays in ProjectToJSON and JSONToProject, so each group goes to its
// own list.
const QString kGroups[3] = {QStringLiteral("Master"), QStringLiteral("Slave"), QStringLiteral("Single")};

QString num(int v)
{
    return QString::number(v);
}

// Reads one scalar member; every failure makes the whole conversion fail.
class Reader
{
public:
    // Holds a reference, so the JSON value must outlive the reader.
    explicit Reader(const JsonValue &obj) : m_obj(obj) {}
    bool ok() const { return m_ok; }

    QString str(const QString &key)
    {
        // After the first failure no key is looked up and every read returns an empty or zero
        // value. A missing key or a non-scalar value is a failure.
        const JsonValue *v = m_ok ? m_obj.find(key) : nullptr;
        if (!v || !v->isScalar()) {
            m_ok = false;
            return {};
        }
        return v->text();
    }
    quint8 byte(const QString &key)
    {
        // Keeps only the low 8 bits of the parsed integer: 300 gives 44 and -1 gives 255, without
        // failing.
        return quint8(integer(key) & 0xFF);
    }
    int integer(const QString &key)
    {
        // Text that parseInt rejects fails the reader and yields 0.
        const auto v = parseInt(str(key));
        m_ok = m_ok && v.has_value();
        return v.value_or(0);
    }
    bool boolean(const QString &key)
    {
        // Text that parseBool rejects fails the reader and yields false.
        const auto v = parseBool(str(key));
        m_ok = m_ok && v.has_value();
        return v.value_or(false);
    }

private:
    const JsonValue &m_obj;
    bool m_ok = true;
};

bool readDeviceArray(const JsonValue *array, PribRecords &into)
{
    // The list is cleared first, even when the array is missing or not an array (false).
    into.clear();
    if (!array || !array->isArray())
        return false;
    for (qsizetype i = 0; i < array->items().size(); ++i) {
        const JsonValue &element = array->items()[i];
        // Each element must be an object whose only use is the key equal to its own index:
        // [{"0":{...}},{"1":{...}}]. A missing key ends the read with false.
        const JsonValue *device = element.isObject() ? element.find(QString::number(i)) : nullptr;
        if (!device)
            return false;
        // A record that fails to convert is skipped; the rest of the array is still read.
        if (auto rec = Project::JSONToParPrib(*device))
            into.push_back(std::move(rec));
    }
    return true;
}

} // namespace

// Numbers are written as decimal text and booleans through boolText, the forms the Reader parses
// back. This always returns a value.
std::optional<JsonValue> Project::ParPribToJSON(const TParamsPrib &p)
{
    JsonValue o = JsonValue::object();
    o.insert(QStringLiteral("Protocol"), num(p.Protocol));
    o.insert(QStringLiteral("NamePrib"), p.NamePrib);
    o.insert(QStringLiteral("NamePribDef"), p.NamePribDef);
    o.insert(QStringLiteral("TypePrib"), num(p.TypePrib));
    o.insert(QStringLiteral("RegimConfig"), boolText(p.Regims.Config));
    o.insert(QStringLiteral("RegimEvent"), boolText(p.Regims.Event));
    o.insert(QStringLiteral("RegimVisual"), boolText(p.Regims.Visual));
    o.insert(QStringLiteral("TypePribStr"), p.TypePribStr);
    o.insert(QStringLiteral("AddressArdax"), num(p.AddressArdax));
    o.insert(QStringLiteral("MBAddress"), num(p.MBAddress));
    o.insert(QStringLiteral("MBParams"), num(p.MBParams));
    o.insert(QStringLiteral("BaudRate"), p.BaudRate);
    o.insert(QStringLiteral("ProtocolAndFormat"), p.ProtocolAndFormat);
    o.insert(QStringLiteral("NameConfig"), p.NameConfig);
    o.insert(QStringLiteral("NameEvent"), p.NameEvent);
    o.insert(QStringLiteral("NameVisual"), p.NameVisual);
    return o;
}

std::optional<JsonValue> Project::ProjectToJSON() const
{
    // Without a current object there is nothing to take the current addresses from.
    const TPribor *current = CurrentPribor();
    if (!current)
        return std::nullopt;
    JsonValue o = JsonValue::object();
    // Only the file name is stored; the reader takes the directory from the path actually opened.
    o.insert(QStringLiteral("ProjectName"), fileNamePart(m_params.ProjectName));
    o.insert(QStringLiteral("TypeProject"), num(m_params.TypeProject));
    o.insert(QStringLiteral("TypeConnect"), num(m_params.TypeConnect));
    o.insert(kProtocolCurrentKey, num(m_params.Protoсol_Current));
    // The current addresses come from the current object's configuration image, not from the
    // project parameters.
    o.insert(QStringLiteral("Ardax_Address_Current"), num(current->VarConfig.AddressArdax));
    o.insert(QStringLiteral("MB_Address_Current"), num(current->VarConfig.MB_Address));
    o.insert(QStringLiteral("BaudRateCurrent"), m_params.BaudRateCurrent);
    o.insert(QStringLiteral("ProtocolAndFormatCurrent"), m_params.ProtocolAndFormatCurrent);
    const PribRecords *lists[3] = {&m_params.FMaster, &m_params.FSlave, &m_params.FSingle};
    for (int g = 0; g < 3; ++g) {
        JsonValue arr = JsonValue::array();
        for (size_t i = 0; i < lists[g]->size(); ++i) {
            std::optional<JsonValue> dev = ParPribToJSON(*lists[g]->at(i));
            if (!dev)
                return std::nullopt;
            JsonValue element = JsonValue::object();
            // Each device is wrapped in an object keyed by its index, the shape readDeviceArray
            // expects.
            element.insert(QString::number(i), std::move(*dev));
            arr.append(std::move(element));
        }
        o.insert(kGroups[g], std::move(arr));
    }
    o.insert(QStringLiteral("LimitPribMaster"), num(m_params.LimitPribMaster));
    o.insert(QStringLiteral("LimitPribSlave"), num(m_params.LimitPribSlave));
    o.insert(QStringLiteral("LimitPribSingle"), num(m_params.LimitPribSingle));
    return o;
}

std::optional<QString> Project::SaveFileProjectMemory() const
{
    std::optional<JsonValue> data = ProjectToJSON();
    if (!data)
        return std::nullopt;
    JsonValue root = JsonValue::object();
    root.insert(kTypeFile, kProjectType);
    root.insert(kVersion, kFileVersion);
    root.insert(kDataProject, std::move(*data));
    // The same formatted text is both written to disk and kept for FilePrjChange's comparison.
    return json::format(root);
}

bool Project::SaveFileProject(const QString &fileName)
{
    const std::optional<QString> text = SaveFileProjectMemory();
    if (!text) {
        m_op.inform(projecttexts::kBuildError);
        return false;
    }
    QString reason;
    // The text is written cp1251-encoded. m_saveError is set only when the write fails, not when
    // building fails.
    if (!saveFileSafely(fileName, cp1251::encode(*text), &reason)) {
        m_saveError = fileName + QStringLiteral(": ") + reason;
        m_op.inform(projecttexts::kWriteError);
        return false;
    }
    // Only a save to the project's own path counts as its saved state; a copy written elsewhere
    // leaves the project marked changed.
    if (fileName == m_params.ProjectName)
        m_savedText = text;
    return true;
}

bool Project::saveProjectAs(const QString &fileName)
{
    // Any answer other than Yes stops here.
    if (QFileInfo::exists(fileName) && m_op.ask(projecttexts::kOverwrite) != Answer::Yes)
        return false;
    const QString previous = m_params.ProjectName;
    // ProjectName changes before the write, so the file stores the new file name and
    // SaveFileProject records it as the saved state.
    m_params.ProjectName = fileName;
    if (SaveFileProject(fileName))
        return true;
    // On failure the old path comes back, so the next Save still targets it.
    m_params.ProjectName = previous;
    return false;
}

std::unique_ptr<TParamsPrib> Project::JSONToParPrib(const JsonValue &obj)
{
    if (!obj.isObject())
        return nullptr;
    auto p = std::make_unique<TParamsPrib>();
    Reader r(obj);
    // One Reader serves every field, so any single bad or missing key makes the whole record
    // nullptr.
    p->Protocol = r.byte(QStringLiteral("Protocol"));
    p->NamePrib = r.str(QStringLiteral("NamePrib"));
    p->Regims.Config = r.boolean(QStringLiteral("RegimConfig"));
    p->Regims.Event = r.boolean(QStringLiteral("RegimEvent"));
    p->Regims.Visual = r.boolean(QStringLiteral("RegimVisual"));
    p->NamePribDef = r.str(QStringLiteral("NamePribDef"));
    p->TypePrib = r.byte(QStringLiteral("TypePrib"));
    p->TypePribStr = r.str(QStringLiteral("TypePribStr"));
    p->AddressArdax = r.byte(QStringLiteral("AddressArdax"));
    p->MBAddress = r.byte(QStringLiteral("MBAddress"));
    p->MBParams = r.byte(QStringLiteral("MBParams"));
    p->BaudRate = r.str(QStringLiteral("BaudRate"));
    p->ProtocolAndFormat = r.str(QStringLiteral("ProtocolAndFormat"));
    p->NameConfig = r.str(QStringLiteral("NameConfig"));
    p->NameEvent = r.str(QStringLiteral("NameEvent"));
    p->NameVisual = r.str(QStringLiteral("NameVisual"));
    if (!r.ok())
        return nullptr;
    return p;
}

bool Project::JSONToProject(const JsonValue &data, TParamsProject &into, quint8 &ardaxAddress, quint8 &mbAddress)
{
    Reader r(data);
    // Only the file-name part of a stored path is kept.
    into.ProjectName = fileNamePart(r.str(QStringLiteral("ProjectName")));
    into.TypeProject = r.byte(QStringLiteral("TypeProject"));
    into.TypeConnect = r.byte(QStringLiteral("TypeConnect"));
    // Returned apart from into because the current addresses go to the device object, not to the
    // parameters.
    ardaxAddress = r.byte(QStringLiteral("Ardax_Address_Current"));
    mbAddress = r.byte(QStringLiteral("MB_Address_Current"));
    into.Protoсol_Current = r.byte(kProtocolCurrentKey);
    into.BaudRateCurrent = r.str(QStringLiteral("BaudRateCurrent"));
    into.ProtocolAndFormatCurrent = r.str(QStringLiteral("ProtocolAndFormatCurrent"));
    // The scalars are checked before the lists are read. A failure leaves into partly filled, so
    // callers pass a fresh object.
    if (!r.ok())
        return false;
    PribRecords *lists[3] = {&into.FMaster, &into.FSlave, &into.FSingle};
    for (int g = 0; g < 3; ++g)
        if (!readDeviceArray(data.find(kGroups[g]), *lists[g]))
            return false;
    into.LimitPribMaster = r.byte(QStringLiteral("LimitPribMaster"));
    into.LimitPribSlave = r.byte(QStringLiteral("LimitPribSlave"));
    // The limits are read last with the same reader, so a missing limit fails the whole
    // conversion.
    into.LimitPribSingle = r.byte(QStringLiteral("LimitPribSingle"));
    return r.ok();
}

bool Project::ParseFileProject(const QString &fileName)
{
    QFile file(fileName);
    // The size is checked before opening, so an oversized file is never read into memory.
    if (!QFileInfo(fileName).isFile() || file.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly)) {
        m_op.inform(projecttexts::kReadError);
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_op.inform(projecttexts::kReadError);
        return false;
    }
    // A file that parses but whose root is not an object gets the read-error message, not the JSON
    // one.
    const std::optional<JsonValue> root = json::parse(cp1251::decodeFileText(bytes));
    if (!root) {
        m_op.inform(projecttexts::kBadJson);
        return false;
    }
    if (!root->isObject()) {
        m_op.inform(projecttexts::kReadError);
        return false;
    }
    const JsonValue *typeFile = root->find(kTypeFile);
    const JsonValue *version = root->find(kVersion);
    if (!typeFile || !version || typeFile->text() != kProjectType) {
        m_op.inform(projecttexts::kNotProject);
        return false;
    }
    if (version->text() != kFileVersion) {
        m_op.inform(projecttexts::kBadVersion);
        return false;
    }
    const JsonValue *data = root->find(kDataProject);
    if (!data || !data->isObject()) {
        m_op.inform(projecttexts::kReadError);
        return false;
    }

    TParamsProject fresh;
    quint8 ardaxAddress = 0;
    quint8 mbAddress = 0;
    // A failed conversion shows no message here; projectcommands::openProject adds one. Nothing in
    // the open project has changed yet.
    if (!JSONToProject(*data, fresh, ardaxAddress, mbAddress))
        return false;

    // The objects point into the lists about to be replaced, so they go before m_params is
    // overwritten.
    ClearNoVirtPrib();
    m_params = std::move(fresh);
    // The path actually opened: a copied or renamed file never saves over another.
    m_params.ProjectName = QFileInfo(fileName).absoluteFilePath();
    FullPriborsList();
    // The current addresses belong to the device that is current once the
    // device objects are rebuilt: given to the one current before, they went
    // with it, and the next save wrote another device's (often 0).
    // They are where the cycle reaches that device too, until a mark says otherwise.
    CurrentPribor()->address.ardax = CurrentPribor()->VarConfig.AddressArdax = ardaxAddress;
    // Both the configuration image and the object's address take the values read from the file.
    CurrentPribor()->address.modbus = CurrentPribor()->VarConfig.MB_Address = mbAddress;
    // The saved state is rebuilt from memory rather than taken from the file text, so formatting
    // differences in the file do not count as changes.
    m_savedText = SaveFileProjectMemory();
    return true;
}

// Builds the document text on each call. A change is reported when building fails, when nothing
// was ever read or written, or when the text differs.
bool Project::FilePrjChange()
{
    const std::optional<QString> memory = SaveFileProjectMemory();
    const bool differs = !memory || !m_savedText || *memory != *m_savedText;
    // Only the kAlarmProjectChanged bit is set or cleared; the other bits of Alarm_NameProject
    // stay as they were.
    if (differs)
        m_params.Alarm_NameProject |= TParamsProject::kAlarmProjectChanged;
    else
        m_params.Alarm_NameProject &= quint8(~TParamsProject::kAlarmProjectChanged);
    return differs;
}

} // namespace kelvo
