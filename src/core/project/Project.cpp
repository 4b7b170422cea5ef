/*
 * Keeps the device-object list in step with the project's parameter records. The constructor puts
 * a virtual device at index 0, and each later object holds a raw pointer to a record in the
 * Master, Slave or Single list. Every path that empties or replaces those lists first drops the
 * non-virtual objects with ClearNoVirtPrib, then rebuilds them with FullPriborsList. A tree tag is
 * turned into a device by tags::recordOf, then by pointer identity, never by name. CheckNamePrib
 * keeps names distinct when a device is added or a single device is renamed.
 */
#include "Project.h"

#include "Operator.h"
#include "TreeTags.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {

// Cuts after the later of the last '/' and the last '\\'. With neither separator, both searches
// give -1, so cut + 1 is 0 and the whole path comes back; "C:\\p/x.prj" gives "x.prj".
QString fileNamePart(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

Project::Project(Operator &op) : m_op(op)
{
    // The list is never empty after construction, so CurrentPribor() has an object from the start.
    AddVirtPrib();
}

// Returns ProjectName up to and including its last separator, so callers can append a file name
// directly: "D:/p/x.prj" gives "D:/p/". A name with no separator gives an empty string.
QString Project::projectDir() const
{
    const QString name = m_params.ProjectName;
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? QString() : name.left(cut + 1);
}

// Clears the whole list, any earlier virtual device included, before appending the single virtual
// device of the first device type and making it current.
void Project::AddVirtPrib()
{
    m_pribors.clear();
    auto virt = std::make_unique<TPribor>(devicetypes::first());
    virt->FVirtuals = true;
    m_pribors.setCurrent(m_pribors.append(std::move(virt)));
}

// The object stores only the record pointer, so the record must outlive it. With makeUnique, the
// record's NamePrib may be rewritten in place ("Add" mode) before the object is appended. Returns
// append's result, which callers pass to setCurrent.
int Project::AddPribor(const TSpaceVar *type, TParamsPrib *record, bool makeUnique)
{
    auto p = std::make_unique<TPribor>(type);
    p->FParamsPrib = record;
    if (record && makeUnique)
        CheckNamePrib(record->NamePrib, QStringLiteral("Add"));
    return m_pribors.append(std::move(p));
}

void Project::ClearNoVirtPrib()
{
    // Walks backwards so that removing an entry does not shift the next unchecked one into the
    // index just visited.
    for (int i = m_pribors.count() - 1; i >= 0; --i)
        if (!m_pribors.at(i)->FVirtuals)
            m_pribors.removeAt(i);
}

void Project::FullPriborsList()
{
    ClearNoVirtPrib();
    if (m_params.deviceCount() > 0) {
        // Objects are added type by type in devicetypes::all() order, and Master, Slave, Single
        // within each type. The list order therefore follows type, not group. A record whose
        // TypePribStr matches no type gets no object. Names are kept as read (makeUnique false).
        for (const TSpaceVar *type : devicetypes::all())
            for (PribRecords *list : {&m_params.FMaster, &m_params.FSlave, &m_params.FSingle})
                for (const auto &rec : *list)
                    if (rec->TypePribStr == type->FSVName)
                        AddPribor(type, rec.get(), false);
    }
    // Records of unknown types have no device object: entry 1 may not exist.
    m_pribors.setCurrent(m_pribors.count() > 1 ? 1 : 0);
}

void Project::InitParPrj(const TSpaceVar *type)
{
    // A null type changes nothing; the lists are kept.
    if (!type)
        return;
    // The lists are emptied, so no device object may keep a record of them.
    ClearNoVirtPrib();
    m_params.FMaster.clear();
    m_params.FSlave.clear();
    m_params.FSingle.clear();
    // The type's default addresses go both into the configuration image and into the object's
    // address, so the two agree.
    TVarConf &image = CurrentPribor()->VarConfig;
    image.AddressArdax = type->FAddressArdaxDef;
    image.MB_Address = type->FMBAddressDef;
    CurrentPribor()->address.ardax = type->FAddressArdaxDef;
    CurrentPribor()->address.modbus = type->FMBAddressDef;
    m_params.BaudRateCurrent = type->FBaudRateDef;
    m_params.ProtocolAndFormatCurrent = type->FProtocolAndFormatDef;
    m_params.LimitPribMaster = type->FLimitMaster;
    m_params.LimitPribSlave = type->FLimitSlave;
    m_params.LimitPribSingle = type->FLimitSingle;
}

// Mode selects the offset added to a generated number: "Add" 0, "Edit" 1. Any other mode returns
// false with the name untouched. Only records that have a device object (index 1 on) take part,
// and self is skipped.
bool Project::CheckNamePrib(QString &name, const QString &mode, const TParamsPrib *self) const
{
    int offset = 0;
    if (mode == QLatin1String("Add"))
        offset = 0;
    else if (mode == QLatin1String("Edit"))
        offset = 1;
    else
        return false;

    const QString stem = QStringLiteral("Имя прибора ");
    // Tells whether any other object's record already has the candidate name; used by the final
    // loop.
    auto clashes = [&](const QString &candidate) {
        for (int i = 1; i < m_pribors.count(); ++i)
            if (const TParamsPrib *p = m_pribors.at(i)->FParamsPrib; p && p != self && p->NamePrib == candidate)
                return true;
        return false;
    };

    bool unique = true;
    // At most four passes. Each compares the name with every record and, on a match at object i,
    // replaces it with the stem plus i + offset. In "Add", matching object 2 yields stem+"2"; if
    // object 3 already holds stem+"2", the next pass yields stem+"3". A pass with no match ends
    // the loop.
    for (int pass = 0; pass < 4; ++pass) {
        bool replaced = false;
        for (int i = 1; i < m_pribors.count(); ++i) {
            const TParamsPrib *p = m_pribors.at(i)->FParamsPrib;
            if (p && p != self && p->NamePrib == name) {
                name = stem + QString::number(i + offset);
                replaced = true;
                unique = false;
            }
        }
        if (!replaced)
            break;
    }
    // The passes can leave a clash; the name must end unique all the same.
    for (int n = 0; clashes(name); ++n)
        name = stem + QString::number(n);
    // True only when no pass found a clash; a name changed by the final loop alone is still
    // reported as unique.
    return unique;
}

TParamsPrib *Project::addSingleDevice(const TSpaceVar *type, const QString &name)
{
    // Refused for a null type or when the Single list already holds tags::kMaxPerKind records.
    if (!type || m_params.FSingle.size() >= size_t(tags::kMaxPerKind))
        return nullptr;
    m_params.FSingle.push_back(TParamsPrib::initial(*type));
    // The records sit behind unique_ptr, so this pointer stays valid when the vector grows later.
    TParamsPrib *rec = m_params.FSingle.back().get();
    // A given name is kept exactly; only the type's default name (empty argument) is made unique.
    if (!name.isEmpty())
        rec->NamePrib = name;
    // Uniqueness is settled before the work-file paths are built, so the files carry the final
    // name. Only Config and Visual get a path here; NameEvent is left as the initial record has
    // it.
    m_pribors.setCurrent(AddPribor(type, rec, name.isEmpty()));
    const QString dir = projectDir();
    if (type->FRegims.Config)
        rec->NameConfig = dir + workFileName(QStringLiteral("Конф_"), rec->NamePrib, QStringLiteral(".bin"));
    if (type->FRegims.Visual)
        rec->NameVisual = dir + workFileName(QStringLiteral("Виз_"), rec->NamePrib, QStringLiteral(".vsl"));
    return rec;
}

TPribor *Project::DefinePribBrench(int tag) const
{
    // recordOf takes a non-const project; nothing is written through it here. The answer is
    // nullptr when the tag maps to no record or the record has no object.
    const TParamsPrib *rec = tags::recordOf(const_cast<TParamsProject &>(m_params), tag);
    if (!rec)
        return nullptr;
    for (int i = 1; i < m_pribors.count(); ++i)
        if (m_pribors.at(i)->FParamsPrib == rec)
            return m_pribors.at(i);
    return nullptr;
}

bool Project::DefineCurrentPribTree(int tag)
{
    const TPribor *target = DefinePribBrench(tag);
    // A null target skips the loop, so the answer is false and the current object is unchanged.
    for (int i = 1; target && i < m_pribors.count(); ++i) {
        if (m_pribors.at(i) == target) {
            m_pribors.setCurrent(i);
            return true;
        }
    }
    return false;
}

QList<std::pair<int, int>> Project::deleteDevice(int deviceTag)
{
    QList<std::pair<int, int>> moved;
    const tags::Ref ref = tags::decode(deviceTag);
    TParamsPrib *rec = tags::recordOf(m_params, deviceTag);
    // Only a tag whose node is Device is accepted; any other tag returns an empty list and changes
    // nothing.
    if (!rec || ref.node != tags::Node::Device)
        return moved;
    if (m_params.LocationMark == deviceTag)
        m_params.LocationMark = 0;

    // The device object goes first; another one becomes current if it was.
    for (int i = m_pribors.count() - 1; i >= 1; --i) {
        if (m_pribors.at(i)->FParamsPrib != rec)
            continue;
        // When the deleted object is current, another is chosen first. It is the virtual device if
        // this is the only real one (count 2), object 2 if deleting object 1, and object 1
        // otherwise. With 4 objects and current 1, current becomes 2, then 1 after the removal.
        if (m_pribors.currentIndex() == i)
            m_pribors.setCurrent(m_pribors.count() <= 2 ? 0 : i == 1 ? 2 : 1);
        const int current = m_pribors.currentIndex();
        m_pribors.removeAt(i);
        // An index past the removed one drops by one, so current keeps naming the same object.
        m_pribors.setCurrent(current > i ? current - 1 : current);
        break;
    }

    // ref.kind picks the list and ref.index is the position in it. Master and Slave records after
    // it keep their tags.
    PribRecords &list = ref.kind == tags::Kind::Master ? m_params.FMaster : ref.kind == tags::Kind::Slave ? m_params.FSlave : m_params.FSingle;
    list.erase(list.begin() + ref.index);
    if (ref.kind != tags::Kind::Single)
        return moved;
    // The singles after it move up one tag, and the tabs and the mark with them.
    for (size_t i = size_t(ref.index); i < list.size(); ++i) {
        TParamsPrib &r = *list[i];
        // A zero tab tag means none and is skipped. Each other is lowered by one and reported as
        // (old, new). Singles at 0..3 with 1 deleted: the records from 2 and 3 now sit at 1 and 2
        // and carry tags one lower.
        for (qint32 *t : {&r.BrenchConfigTab, &r.BrenchEventTab, &r.BrenchVisualTab}) {
            if (*t != 0) {
                moved.append({*t, *t - 1});
                --*t;
            }
        }
        // The tree and branch tags follow the same shift but are not reported.
        for (qint32 *t : {&r.TreeData, &r.BrenchPribor, &r.BrenchConfig, &r.BrenchEvent, &r.BrenchVisual})
            if (*t != 0)
                --*t;
        // A mark on the single that sat at i + 1 now names position i.
        if (m_params.LocationMark == tags::tagOf(tags::Kind::Single, int(i) + 1, tags::Node::Device))
            m_params.LocationMark = tags::tagOf(tags::Kind::Single, int(i), tags::Node::Device);
    }
    return moved;
}

// False when the tag maps to no record. Only single devices are checked, in "Edit" mode with self
// excluded, so keeping the old name is no clash. Master and slave names are written as given. The
// answer is true when the name had to be changed.
bool Project::renameDevice(int deviceTag, const QString &name)
{
    TParamsPrib *rec = tags::recordOf(m_params, deviceTag);
    if (!rec)
        return false;
    QString candidate = name;
    bool changed = false;
    if (tags::decode(deviceTag).kind == tags::Kind::Single)
        changed = !CheckNamePrib(candidate, QStringLiteral("Edit"), rec);
    rec->NamePrib = candidate;
    return changed;
}

} // namespace kelvo
