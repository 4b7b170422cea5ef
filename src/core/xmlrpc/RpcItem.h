#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <utility>
#include <variant>
#include <vector>

namespace kelvo {

class TRpcCustomItem;

// An ordered list of values: the params of a call, the items of an array.
class TRpcArray
{
public:
    void AddItem(TRpcCustomItem item);
    // Defined below, where the item type is complete (clang insists).
    int count() const;
    const TRpcCustomItem &item(int i) const;
    const std::vector<TRpcCustomItem> &items() const { return m_items; }
    bool operator==(const TRpcArray &) const;

private:
    std::vector<TRpcCustomItem> m_items;
};

// Named members in the order they were added.
class TRpcStruct
{
public:
    void AddItem(const QString &name, TRpcCustomItem item);
    bool KeyExists(const QString &name) const { return Keys(name) != nullptr; }
    // The member of that name; nullptr when there is none.
    const TRpcCustomItem *Keys(const QString &name) const;
    int count() const;
    const std::vector<std::pair<QString, TRpcCustomItem>> &members() const { return m_members; }
    bool operator==(const TRpcStruct &) const;

private:
    std::vector<std::pair<QString, TRpcCustomItem>> m_members;
};

struct TRpcError
{
    int code = 0;
    QString text;
    bool operator==(const TRpcError &) const = default;
};

// One XML-RPC value. The typed accessors give the value when the type is
// right; otherwise they give an empty value and set *ok to false, and
// typeError() names the mismatch in the library's words.
class TRpcCustomItem
{
public:
    enum class Type { None, Integer, Boolean, String, Double, DateTime, Base64, Struct, Array, Error };

    TRpcCustomItem() = default;
    TRpcCustomItem(qint32 v) : m_value(v) {}
    TRpcCustomItem(const QString &v) : m_value(v) {}
    // Booleans and doubles have their own makers below: an implicit
    // conversion would turn them into integers, and a pointer into a boolean.
    TRpcCustomItem(bool) = delete;
    TRpcCustomItem(double) = delete;
    TRpcCustomItem(const char *) = delete;
    TRpcCustomItem(TRpcStruct v) : m_value(std::move(v)) {}
    TRpcCustomItem(TRpcArray v) : m_value(std::move(v)) {}
    static TRpcCustomItem boolean(bool v);
    static TRpcCustomItem number(double v);
    static TRpcCustomItem dateTime(const QDateTime &v);
    static TRpcCustomItem base64(const QByteArray &v);
    static TRpcCustomItem error(int code, const QString &text);

    Type type() const { return Type(m_value.index()); }
    bool IsInteger() const { return type() == Type::Integer; }
    bool IsBoolean() const { return type() == Type::Boolean; }
    bool IsString() const { return type() == Type::String; }
    bool IsDouble() const { return type() == Type::Double; }
    bool IsDate() const { return type() == Type::DateTime; }
    bool IsBase64() const { return type() == Type::Base64; }
    bool IsStruct() const { return type() == Type::Struct; }
    bool IsArray() const { return type() == Type::Array; }
    bool IsError() const { return type() == Type::Error; }

    qint32 AsInteger(bool *ok = nullptr) const;
    bool AsBoolean(bool *ok = nullptr) const;
    QString AsString(bool *ok = nullptr) const;
    double AsDouble(bool *ok = nullptr) const;
    QDateTime AsDateTime(bool *ok = nullptr) const;
    QByteArray AsBase64(bool *ok = nullptr) const;
    // The empty struct or array when the type is wrong.
    const TRpcStruct &AsStruct(bool *ok = nullptr) const;
    const TRpcArray &AsArray(bool *ok = nullptr) const;
    TRpcError AsError() const;

    // "Item is not a integer type" and its kin.
    static QString typeError(Type wanted);

    bool operator==(const TRpcCustomItem &) const = default;

private:
    template<typename T, Type K>
    T get(bool *ok) const;

    // The order follows Type.
    std::variant<std::monostate, qint32, bool, QString, double, QDateTime, QByteArray, TRpcStruct, TRpcArray, TRpcError>
        m_value;
};

inline int TRpcArray::count() const
{
    return int(m_items.size());
}

inline const TRpcCustomItem &TRpcArray::item(int i) const
{
    return m_items.at(size_t(i));
}

inline int TRpcStruct::count() const
{
    return int(m_members.size());
}

// A call (method and params), or the answer to one: its params, or a fault
// once SetError has been called.
class TRpcFunction
{
public:
    TRpcFunction() = default;
    explicit TRpcFunction(const QString &method) : ObjectMethod(method) {}

    QString ObjectMethod;
    void AddItem(TRpcCustomItem param) { m_params.AddItem(std::move(param)); }
    const TRpcArray &params() const { return m_params; }
    void SetError(int code, const QString &text);
    bool isError() const { return m_isError; }
    int errorCode() const { return m_errorCode; }
    const QString &errorText() const { return m_errorText; }

private:
    TRpcArray m_params;
    bool m_isError = false;
    int m_errorCode = 0;
    QString m_errorText;
};

// What a call gave: one value, or an error with its code and text (a fault
// of the server, or a transport or parse failure on our side).
struct IRpcResult
{
    TRpcCustomItem item;
    bool isError = false;
    int ErrorCode = 0;
    QString ErrorMsg;

    static IRpcResult value(TRpcCustomItem v);
    static IRpcResult failure(int code, const QString &text);
};

} // namespace kelvo
