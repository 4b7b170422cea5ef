#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace kelvo {

// An ordered JSON document: objects keep their members in the order they were
// inserted or read, so that a file is written back with its keys in place.
// Numbers keep their source text; the program's own files hold only strings.
class JsonValue
{
public:
    enum class Type { Null, Bool, Number, String, Array, Object };
    using Member = std::pair<QString, JsonValue>;

    JsonValue() = default;
    JsonValue(const QString &s) : m_type(Type::String), m_text(s) {}      // NOLINT
    JsonValue(const char16_t *s) : JsonValue(QString::fromUtf16(s)) {}    // NOLINT
    static JsonValue string(const QString &s) { return JsonValue(s); }
    static JsonValue number(const QString &lexeme);
    static JsonValue boolean(bool b);
    static JsonValue array() { return JsonValue(Type::Array); }
    static JsonValue object() { return JsonValue(Type::Object); }

    Type type() const { return m_type; }
    bool isObject() const { return m_type == Type::Object; }
    bool isArray() const { return m_type == Type::Array; }
    bool isString() const { return m_type == Type::String; }
    bool isScalar() const { return m_type == Type::String || m_type == Type::Number || m_type == Type::Bool; }

    // Text of a scalar: the string itself, a number's lexeme, "True"/"False".
    const QString &text() const { return m_text; }

    // Object access. find() answers the first member of that name, or nullptr.
    const JsonValue *find(const QString &key) const;
    JsonValue &insert(const QString &key, JsonValue value); // appends
    const QList<Member> &members() const { return m_members; }

    // Array access.
    const QList<JsonValue> &items() const { return m_items; }
    JsonValue &append(JsonValue value);

    bool operator==(const JsonValue &o) const;

private:
    explicit JsonValue(Type t) : m_type(t) {}
    Type m_type = Type::Null;
    QString m_text;
    QList<Member> m_members;
    QList<JsonValue> m_items;
};

namespace json {

// Escapes a string value the way our files hold it: backslash, slash and the
// double quote get a backslash; control characters and characters that
// Windows-1251 cannot hold become \uXXXX, so the encoded file always parses again.
QString ShildJSONString(const QString &s);

// The one layout of every JSON file the program writes: CR LF line breaks,
// two blanks per level, ": " after a key, empty containers as [] and {},
// and a final CR LF.
QString format(const JsonValue &root);

struct ParseError
{
    QString message;
    int line = 0;
    int column = 0;
};

// Strict JSON (RFC 8259) with a nesting limit; whitespace is not significant.
std::optional<JsonValue> parse(const QString &text, ParseError *error = nullptr);

} // namespace json
} // namespace kelvo
