/*
 * Implements the XML-RPC value model. TRpcCustomItem holds one value in a variant whose
 * alternative index equals its Type. Arrays and structs keep their items in insertion order.
 * TRpcFunction and IRpcResult carry a call's answer or its fault. The typed accessors check the
 * alternative before reading, so a mismatch gives a default value rather than a
 * std::bad_variant_access.
 */
#include "RpcItem.h"

namespace kelvo {
namespace {

// These empties have static lifetime, so AsStruct and AsArray can still return a reference when
// the item holds something else.
const TRpcStruct kEmptyStruct;
const TRpcArray kEmptyArray;

} // namespace

void TRpcArray::AddItem(TRpcCustomItem item)
{
    m_items.push_back(std::move(item));
}

bool TRpcArray::operator==(const TRpcArray &o) const
{
    return m_items == o.m_items;
}

void TRpcStruct::AddItem(const QString &name, TRpcCustomItem item)
{
    // Duplicate names are kept, and Keys returns the first one added.
    m_members.emplace_back(name, std::move(item));
}

const TRpcCustomItem *TRpcStruct::Keys(const QString &name) const
{
    for (const auto &m : m_members)
        if (m.first == name)
            return &m.second;
    return nullptr;
}

bool TRpcStruct::operator==(const TRpcStruct &o) const
{
    // Order counts: two structs with the same members added in a different order compare unequal.
    return m_members == o.m_members;
}

TRpcCustomItem TRpcCustomItem::boolean(bool v)
{
    // The value is assigned straight into the variant, since the bool and double constructors are
    // deleted.
    TRpcCustomItem i;
    i.m_value = v;
    return i;
}

TRpcCustomItem TRpcCustomItem::number(double v)
{
    TRpcCustomItem i;
    i.m_value = v;
    return i;
}

TRpcCustomItem TRpcCustomItem::dateTime(const QDateTime &v)
{
    TRpcCustomItem i;
    i.m_value = v;
    return i;
}

TRpcCustomItem TRpcCustomItem::base64(const QByteArray &v)
{
    TRpcCustomItem i;
    i.m_value = v;
    return i;
}

TRpcCustomItem TRpcCustomItem::error(int code, const QString &text)
{
    TRpcCustomItem i;
    i.m_value = TRpcError{code, text};
    return i;
}

template<typename T, TRpcCustomItem::Type K>
T TRpcCustomItem::get(bool *ok) const
{
    const bool right = type() == K;
    if (ok)
        *ok = right;
    // std::get by index works because the variant's alternatives follow Type's order; Integer is
    // 1, so get<1> gives the qint32.
    return right ? std::get<size_t(K)>(m_value) : T{};
}

qint32 TRpcCustomItem::AsInteger(bool *ok) const
{
    return get<qint32, Type::Integer>(ok);
}

bool TRpcCustomItem::AsBoolean(bool *ok) const
{
    return get<bool, Type::Boolean>(ok);
}

QString TRpcCustomItem::AsString(bool *ok) const
{
    return get<QString, Type::String>(ok);
}

double TRpcCustomItem::AsDouble(bool *ok) const
{
    return get<double, Type::Double>(ok);
}

QDateTime TRpcCustomItem::AsDateTime(bool *ok) const
{
    return get<QDateTime, Type::DateTime>(ok);
}

QByteArray TRpcCustomItem::AsBase64(bool *ok) const
{
    return get<QByteArray, Type::Base64>(ok);
}

const TRpcStruct &TRpcCustomItem::AsStruct(bool *ok) const
{
    if (ok)
        *ok = IsStruct();
    // IsStruct is checked first, so std::get never throws on a mismatch.
    return IsStruct() ? std::get<TRpcStruct>(m_value) : kEmptyStruct;
}

const TRpcArray &TRpcCustomItem::AsArray(bool *ok) const
{
    if (ok)
        *ok = IsArray();
    return IsArray() ? std::get<TRpcArray>(m_value) : kEmptyArray;
}

TRpcError TRpcCustomItem::AsError() const
{
    return IsError() ? std::get<TRpcError>(m_value) : TRpcError{};
}

QString TRpcCustomItem::typeError(Type wanted)
{
    switch (wanted) {
    case Type::Integer:
        return QStringLiteral("Item is not a integer type");
    case Type::Boolean:
        return QStringLiteral("Item is not a boolean type");
    case Type::String:
        return QStringLiteral("Item is not a string type");
    case Type::Double:
        return QStringLiteral("Item is not a double type");
    case Type::DateTime:
        return QStringLiteral("Item is not a date type");
    case Type::Base64:
        return QStringLiteral("Item is not a base64 type");
    case Type::Struct:
        return QStringLiteral("Item is not a struct type");
    case Type::Array:
        return QStringLiteral("Item is not a array type");
    // None and Error fall through to the generic text.
    default:
        return QStringLiteral("Item is not of the type asked for");
    }
}

void TRpcFunction::SetError(int code, const QString &text)
{
    // Once set, the error stays set, and any params already added remain in the function.
    m_isError = true;
    m_errorCode = code;
    m_errorText = text;
}

IRpcResult IRpcResult::value(TRpcCustomItem v)
{
    IRpcResult r;
    r.item = std::move(v);
    return r;
}

IRpcResult IRpcResult::failure(int code, const QString &text)
{
    IRpcResult r;
    r.isError = true;
    r.ErrorCode = code;
    r.ErrorMsg = text;
    // The fault is also stored as an Error item, so a caller that reads only item still sees it.
    r.item = TRpcCustomItem::error(code, text);
    return r;
}

} // namespace kelvo
