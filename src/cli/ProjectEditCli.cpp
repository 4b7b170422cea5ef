/*
 * Implements project add, set and remove for scripts: each command reads the project file, checks
 * the whole request, and writes the file back only when everything was accepted. applyKey is the
 * one gate for a device's keys: it checks names for uniqueness and control characters, addresses
 * against their ranges, and rates and formats against the lists of the device's type, and
 * lineRefusal then checks the line as a whole. A refusal prints its reason and a note that the
 * file is untouched, and exits with 2; a failed write exits with 1; success exits with 0 and
 * prints its result, as JSON when jsonout is on.
 */
#include "ProjectEditCli.h"

#include "CliOperator.h"
#include "JsonOut.h"
#include "ProjectCommands.h"
#include "ProjectDevice.h"
#include "devices/DeviceAddress.h"
#include "devices/SpaceVar.h"
#include "link/LineParams.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "text/Numbers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kelvo::cli {
namespace {

// The keys of a device that a script may set, as the project file names them.
const QStringList kKeys{QStringLiteral("NamePrib"),   QStringLiteral("AddressArdax"),      QStringLiteral("MBAddress"),
                        QStringLiteral("MBParams"),   QStringLiteral("BaudRate"),          QStringLiteral("ProtocolAndFormat"),
                        QStringLiteral("NameConfig"), QStringLiteral("NameEvent"),         QStringLiteral("NameVisual")};

// A refusal: the reason, and the file is not touched.
int refuse(const QString &why)
{
    printErr(why);
    printErr(QStringLiteral("the project file was left as it was"));
    // Status 2 marks a refused request, kept apart from 1, which save returns when the write
    // itself fails.
    return 2;
}

// The project file of the command, read; false after the reading's own message.
bool openProject(Project &project, const QString &file)
{
    if (project.ParseFileProject(file))
        return true;
    // The operator is told kOpenFailed after the parser has reported its own reason.
    project.op().inform(projecttexts::kOpenFailed);
    return false;
}

// The project's devices, every group.
QList<const TParamsPrib *> devicesOf(const TParamsProject &p)
{
    QList<const TParamsPrib *> out;
    // Raw pointers to the records the project holds; applyKey uses them for its duplicate-name
    // check, where `self` is matched by address.
    for (const PribRecords *list : {&p.FMaster, &p.FSlave, &p.FSingle})
        for (const auto &rec : *list)
            out << rec.get();
    return out;
}

// A work file's path: "Нет файла" or a path; a relative one is taken from the project's folder.
QString workFilePath(const Project &project, const QString &value)
{
    // An optional drive letter followed by a backslash, such as "C:\cfg\a.cfg" or "\cfg\a.cfg", so
    // that a path written for Windows is kept as given instead of being joined to the project
    // folder.
    static const QRegularExpression windows(QStringLiteral("^([A-Za-z]:)?[\\\\]"));
    if (value == kNoFile || QFileInfo(value).isAbsolute() || windows.match(value).hasMatch())
        return value;
    // A relative value is resolved from the project folder and normalised: with the folder
    // "/data/p" and the value "../cfg/a.cfg", the stored path is "/data/cfg/a.cfg".
    return QDir::cleanPath(QDir(project.projectDir()).absoluteFilePath(value));
}

QString listed(const QStringList &items)
{
    return items.join(QStringLiteral(", "));
}

// KEY=VALUE applied to `rec`, a device of `type` in `project` (`self` its
// record there; nullptr for a device being added). The reason when refused,
// and `rec` unchanged.
QString applyKey(TParamsPrib &rec, const TSpaceVar &type, const QString &key, const QString &value, const Project &project,
                 const TParamsPrib *self)
{
    const QString kind = shortTypeName(&type);
    // Parsed once for every key, but only the numeric keys use it; a value that does not parse
    // leaves n empty, and each numeric branch refuses an empty n.
    const std::optional<int> n = parseInt(value);
    if (key == QLatin1String("NamePrib")) {
        if (value.trimmed().isEmpty())
            return QStringLiteral("NamePrib: a device needs a name");
        // Anything below U+0020, such as a tab or a newline, is refused.
        if (std::any_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x20; }))
            return QStringLiteral("NamePrib: a name holds no control characters");
        // Names must be unique across every group. `self` is skipped so that a device may keep its
        // own name, while a device being added (self nullptr) is compared with all of them.
        for (const TParamsPrib *other : devicesOf(project.params()))
            if (other != self && other->NamePrib == value)
                return QStringLiteral("NamePrib: the project already has a device named \"%1\"").arg(value);
        rec.NamePrib = value;
    } else if (key == QLatin1String("AddressArdax")) {
        if (type.isZelvar() && (!n || *n < 1 || *n > 127))
            return QStringLiteral("AddressArdax: a Zelvar's Ardax address is 1..127 (127 as delivered)");
        // For the other types only exactly 0 passes; an empty n also differs from 0 and is
        // refused, so *n below is always read from a parsed value.
        if (!type.isZelvar() && n != 0)
            return QStringLiteral("AddressArdax: a %1 has no Ardax address; it is 0").arg(kind);
        rec.AddressArdax = quint8(*n);
    } else if (key == QLatin1String("MBAddress")) {
        if (!n || *n < 1 || *n > 247)
            return QStringLiteral("MBAddress: a Modbus address is 1..247");
        rec.MBAddress = quint8(*n);
    } else if (key == QLatin1String("MBParams")) {
        if (!n || *n < 0 || *n > 255)
            return QStringLiteral("MBParams: the Modbus parameter byte is 0..255");
        // The byte is decoded into a rate and a frame, and both must be in the type's lists, so a
        // byte within 0..255 can still be refused when it holds a rate or format the type does not
        // take.
        const ModbusLineParams line = ModbusLineParams::decode(quint8(*n));
        if (!type.FBaudRate.contains(line.baud()))
            return QStringLiteral("MBParams: %1 holds the rate %2, which a %3 does not take (%4)").arg(value, line.baud(), kind, listed(type.FBaudRate));
        if (!type.FProtocolAndFormat.contains(line.frame()))
            return QStringLiteral("MBParams: %1 holds the format %2, which a %3 does not speak (%4)").arg(value, line.frame(), kind, listed(type.FProtocolAndFormat));
        rec.MBParams = quint8(*n);
    } else if (key == QLatin1String("BaudRate")) {
        // Compared as text against the type's list, so "9600" passes where "09600" would not.
        if (!type.FBaudRate.contains(value))
            return QStringLiteral("BaudRate: a %1 takes %2").arg(kind, listed(type.FBaudRate));
        rec.BaudRate = value;
    } else if (key == QLatin1String("ProtocolAndFormat")) {
        if (!type.FProtocolAndFormat.contains(value))
            return QStringLiteral("ProtocolAndFormat: a %1 speaks %2").arg(kind, listed(type.FProtocolAndFormat));
        rec.ProtocolAndFormat = value;
    } else if (key == QLatin1String("NameConfig") || key == QLatin1String("NameEvent") || key == QLatin1String("NameVisual")) {
        if (value.trimmed().isEmpty())
            return QStringLiteral("%1: a path, or \"%2\" for none").arg(key, kNoFile);
        // A reference chooses which of the three fields the shared path rule writes.
        QString &path = key == QLatin1String("NameConfig") ? rec.NameConfig : key == QLatin1String("NameEvent") ? rec.NameEvent : rec.NameVisual;
        path = workFilePath(project, value);
    } else {
        // Any other key is refused, and the message lists the keys a script may set.
        return QStringLiteral("%1: not a key a script sets (%2)").arg(key, listed(kKeys));
    }
    return {};
}

// The device's line as a whole: Ardax is spoken at 9600 baud only.
QString lineRefusal(const TParamsPrib &rec)
{
    // Only Ardax formats are checked: "ARDAX 8N1" with BaudRate "19200" is refused, while a Modbus
    // format passes at any rate of its type's list.
    if (isArdaxFormat(rec.ProtocolAndFormat) && rec.BaudRate != QLatin1String("9600"))
        return QStringLiteral("%1 is spoken at 9600 baud only, not at %2").arg(rec.ProtocolAndFormat, rec.BaudRate);
    return {};
}

// The project written back; 1 after the writer's message and the reason, else 0.
int save(Project &project)
{
    // Written to the path the project's params hold in ProjectName.
    if (project.SaveFileProject(project.params().ProjectName))
        return 0;
    // lastSaveError may be empty; then only the status 1 says that the write failed.
    if (!project.lastSaveError().isEmpty())
        printErr(project.lastSaveError());
    return 1;
}

// The group and index of a device, as `project show` numbers them.
std::pair<const char *, int> placeOf(const TParamsProject &p, const TParamsPrib *rec)
{
    // Read from the device's tag, so group and index follow the numbering the tag encodes, the
    // same one deviceJson prints.
    const tags::Ref ref = tags::decode(tags::deviceTagOf(p, rec));
    return {ref.kind == tags::Kind::Master ? "master" : ref.kind == tags::Kind::Slave ? "slave" : "single", ref.index};
}

int projectAdd(Args &args)
{
    // Every option check comes before the file is read, so a malformed command never opens the
    // project.
    if (args.operands.size() != 1)
        return refuse(QStringLiteral("project add needs one FILE"));
    const QString file = args.operands.first();
    const auto typeName = args.take(QStringLiteral("--device"));
    const TSpaceVar *type = typeName ? devicetypes::byShortName(*typeName) : nullptr;
    if (!type)
        return refuse(QStringLiteral("project add needs --device Zelvar, Dorvik or Ferrel"));
    const auto name = args.take(QStringLiteral("--name"));
    const auto params = args.take(QStringLiteral("--mb-params"));
    const auto baud = args.take(QStringLiteral("--baud"));
    const auto format = args.take(QStringLiteral("--format"));
    const auto order = args.take(QStringLiteral("--float"));
    // The parameter byte already holds a rate, a frame and a float order, so it cannot be combined
    // with the options that set those one by one.
    if (params && (baud || format || order))
        return refuse(QStringLiteral("give --mb-params P, or --baud, --format and --float: not both"));
    std::optional<FloatOrder> floatOrder;
    // floatOrder is assigned inside the condition: a known name sets it, and an unknown name
    // leaves it empty and is refused.
    if (order && !(floatOrder = floatOrderNamed(*order)))
        return refuse(QStringLiteral("--float takes mant_ord or ord_mant"));
    if (name && name->isEmpty())
        return refuse(QStringLiteral("--name needs a name"));

    CliOperator op;
    Project project(op);
    if (!openProject(project, file))
        return 2;
    // A name given is the device's, or nothing is added: a script must know what it gets.
    if (name) {
        // A throwaway record with no self checks the name, so a name the project already holds is
        // refused before anything is added.
        TParamsPrib probe;
        if (const QString why = applyKey(probe, *type, QStringLiteral("NamePrib"), *name, project, nullptr); !why.isEmpty())
            return refuse(why);
    }
    // The device the project saves its current addresses from stays the one it was.
    const int current = project.pribors().currentIndex();
    // An empty name lets addSingleDevice choose one; rec is null when the project holds no room
    // for another single device.
    TParamsPrib *rec = project.addSingleDevice(type, name.value_or(QString()));
    project.pribors().setCurrent(current);
    if (!rec)
        return refuse(QStringLiteral("В проекте не может быть больше %1 одиночных приборов!").arg(tags::kMaxPerKind));

    // The keys are applied in this order: addresses, then the parameter byte, format and rate. The
    // first refusal stops here, and since nothing is saved, the device just added is lost with the
    // project in memory.
    QList<std::pair<QString, QString>> keys;
    if (const auto a = args.take(QStringLiteral("--address")))
        keys.append({QStringLiteral("AddressArdax"), *a});
    if (const auto m = args.take(QStringLiteral("--mb-address")))
        keys.append({QStringLiteral("MBAddress"), *m});
    if (params)
        keys.append({QStringLiteral("MBParams"), *params});
    if (format)
        keys.append({QStringLiteral("ProtocolAndFormat"), *format});
    if (baud)
        keys.append({QStringLiteral("BaudRate"), *baud});
    for (const auto &[key, value] : std::as_const(keys))
        if (const QString why = applyKey(*rec, *type, key, value, project, rec); !why.isEmpty())
            return refuse(why);
    // One line, said either way: the parameter byte, or the rate and format
    // with the word order. A device on a Modbus line speaks what the byte holds.
    ModbusLineParams line = ModbusLineParams::decode(rec->MBParams);
    // With --mb-params on a Modbus device, the byte decides the line and overwrites BaudRate and
    // ProtocolAndFormat; on an Ardax device the byte is stored as given and the line stays Ardax.
    if (params && !isArdaxFormat(rec->ProtocolAndFormat)) {
        rec->BaudRate = line.baud();
        rec->ProtocolAndFormat = line.frame();
    } else if (!params) {
        if (!isArdaxFormat(rec->ProtocolAndFormat))
            line.setLine(rec->BaudRate, rec->ProtocolAndFormat); // where the byte can hold it
        if (floatOrder)
            line.order = *floatOrder;
        rec->MBParams = line.encode();
    }
    // Checked only after the byte logic, because that logic can change the rate and the format.
    if (const QString why = lineRefusal(*rec); !why.isEmpty())
        return refuse(why);
    if (const int rc = save(project))
        return rc;
    // The device's place is read after the save, from the project as it was written.
    const auto [group, index] = placeOf(project.params(), rec);
    if (jsonout::on())
        jsonout::write({{QStringLiteral("file"), project.params().ProjectName}, {QStringLiteral("device"), deviceJson(group, index, *rec)}});
    else
        printOut(rec->NamePrib);
    return 0;
}

int projectSet(Args &args)
{
    if (args.operands.size() < 2)
        return refuse(QStringLiteral("project set needs FILE and KEY=VALUE..."));
    // takeFirst leaves only the KEY=VALUE operands in the list.
    const QString file = args.operands.takeFirst();
    const auto name = args.take(QStringLiteral("--device"));
    if (!name || name->isEmpty())
        return refuse(QStringLiteral("project set needs --device NAME, the name of the device to change"));
    QList<std::pair<QString, QString>> keys;
    for (const QString &a : std::as_const(args.operands)) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        // eq <= 0 refuses both a missing '=' and an empty key such as "=5". The split is at the
        // first '=', so "NamePrib=a=b" sets the name "a=b", and "Key=" gives an empty value for
        // applyKey to judge.
        if (eq <= 0)
            return refuse(QStringLiteral("not KEY=VALUE: %1").arg(a));
        keys.append({a.left(eq), a.mid(eq + 1)});
    }

    CliOperator op;
    Project project(op);
    if (!openProject(project, file))
        return 2;
    const int tag = deviceNamed(project, file, *name);
    if (!tag)
        return refuse(QStringLiteral("no device changed"));
    TParamsPrib &rec = *tags::recordOf(project.params(), tag);
    const TSpaceVar *type = typeOfRecord(rec, file);
    if (!type)
        return refuse(QStringLiteral("no device changed"));
    // The keys are applied to a copy, so a refusal partway through leaves rec as it was read; &rec
    // is still passed as self, so the device's own name does not count as a duplicate.
    TParamsPrib changed = rec;
    bool lineGiven = false;
    for (const auto &[key, value] : std::as_const(keys)) {
        // The keys are applied in the order given, so a key given twice keeps its last value.
        if (const QString why = applyKey(changed, *type, key, value, project, &rec); !why.isEmpty())
            return refuse(why);
        lineGiven = lineGiven || key == QLatin1String("BaudRate") || key == QLatin1String("ProtocolAndFormat");
    }
    // The whole-line check runs only when BaudRate or ProtocolAndFormat was given, so changing
    // only a name never fails on the line the file already holds.
    if (const QString why = lineGiven ? lineRefusal(changed) : QString(); !why.isEmpty())
        return refuse(why);

    // Each key as the file holds it, before and after.
    auto fields = [](const TParamsPrib &d) {
        // The fields must follow kKeys' order, because the loop below pairs them with kKeys by
        // index.
        return QStringList{d.NamePrib,   QString::number(d.AddressArdax), QString::number(d.MBAddress),
                           QString::number(d.MBParams), d.BaudRate,       d.ProtocolAndFormat,
                           d.NameConfig, d.NameEvent,                    d.NameVisual};
    };
    const QStringList before = fields(rec), after = fields(changed);
    QJsonArray list;
    QStringList lines;
    for (qsizetype i = 0; i < kKeys.size(); ++i) {
        if (before[i] == after[i])
            continue;
        list.append(QJsonObject{{QStringLiteral("key"), kKeys[i]}, {QStringLiteral("old"), before[i]}, {QStringLiteral("new"), after[i]}});
        lines << kKeys[i] + QLatin1Char('\t') + before[i] + QLatin1Char('\t') + after[i];
    }
    // Nothing changed: the file is not even rewritten.
    if (!list.isEmpty()) {
        // The copy replaces the record only here, after every check has passed.
        rec = changed;
        if (const int rc = save(project))
            return rc;
    }
    if (jsonout::on()) {
        jsonout::write({{QStringLiteral("file"), project.params().ProjectName}, {QStringLiteral("device"), rec.NamePrib},
                        {QStringLiteral("changed"), list}});
    } else {
        // One line per changed key: KEY, old value and new value, separated by tabs; nothing is
        // printed when nothing changed.
        for (const QString &l : std::as_const(lines))
            printOut(l);
    }
    return 0;
}

int projectRemove(Args &args)
{
    if (args.operands.size() != 1)
        return refuse(QStringLiteral("project remove needs one FILE"));
    const QString file = args.operands.first();
    const auto name = args.take(QStringLiteral("--device"));
    if (!name || name->isEmpty())
        return refuse(QStringLiteral("project remove needs --device NAME, the name of the device to remove"));
    CliOperator op;
    Project project(op);
    if (!openProject(project, file))
        return 2;
    const int tag = deviceNamed(project, file, *name);
    if (!tag)
        return refuse(QStringLiteral("no device removed"));
    // deleteDevice works by tag, so the device is first found by name; with duplicate names, the
    // first in master, slave, single order is the one removed.
    project.deleteDevice(tag);
    if (const int rc = save(project))
        return rc;
    // "devices" is the count left after the removal.
    if (jsonout::on())
        jsonout::write({{QStringLiteral("file"), project.params().ProjectName}, {QStringLiteral("removed"), *name},
                        {QStringLiteral("devices"), project.params().deviceCount()}});
    else
        printOut(*name);
    return 0;
}

} // namespace

QList<Command> projectEditCommands()
{
    const QString refused = QStringLiteral("A value refused is said (exit status 2) and the file is left as it was");
    // Each of these commands uses LineUse::None, as they only read and write the project file.
    return {
        {QStringLiteral("project add"), QString(), QStringLiteral("FILE"),
         {{"--device", "Zelvar|Dorvik|Ferrel", "the new device's type", true},
          {"--name", "N", "its name, one the project does not hold (absent: named as the project tree names one)"},
          {"--address", "A", "its Ardax address: a Zelvar's 1..127, 0 for the others"},
          {"--mb-address", "M", "its Modbus address (1..247)"},
          {"--mb-params", "P", "its Modbus parameter byte (0..255), as the project file holds it"},
          {"--baud", "B", "or its rate, from its type's list"},
          {"--format", "F", "and its format, from its type's list (\"ARDAX 8N1\", \"MODBUS RTU 8E1\", ...)"},
          {"--float", "mant_ord|ord_mant", "and its Modbus float word order"}},
         LineUse::None,
         QStringLiteral("adds a single device as the project tree adds one, its default work files named after it\n"
                        "(only the project is written), and prints its name. A device on a Modbus line speaks what\n"
                        "its parameter byte holds: --mb-params sets both, and so do --baud and --format where the\n"
                        "byte can hold them.\n")
             + refused,
         &projectAdd},
        {QStringLiteral("project set"), QString(), QStringLiteral("FILE KEY=VALUE..."),
         {{"--device", "NAME", "the device to change", true}},
         LineUse::None,
         QStringLiteral("sets a device's keys as the project file names them (") + kKeys.mid(0, 4).join(QStringLiteral(", "))
             + QStringLiteral(",\n") + kKeys.mid(4).join(QStringLiteral(", "))
             + QStringLiteral("), each within its type's\nranges and lists; nothing else changes. "
                              "Prints each key changed with its old and new value.\n")
             + refused,
         &projectSet},
        {QStringLiteral("project remove"), QString(), QStringLiteral("FILE"),
         {{"--device", "NAME", "the device to remove", true}},
         LineUse::None, QStringLiteral("removes a device from the project (its work files stay) and prints its name"),
         &projectRemove},
    };
}

} // namespace kelvo::cli
