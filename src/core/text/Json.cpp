/*
 * Holds an ordered JSON tree and converts it to and from text. JsonValue stores scalars as text
 * and containers as ordered lists, so members keep their read or insert order. Parser is a
 * recursive-descent reader over one string: it keeps a cursor and the first error with its
 * position, and run() turns that position into a line and column. writeValue() walks the tree back
 * out in one fixed layout, escaping strings through ShildJSONString().
 */
#include "Json.h"

#include "Cp1251.h"

namespace kelvo {

JsonValue JsonValue::number(const QString &lexeme)
{
    JsonValue v(Type::Number);
    v.m_text = lexeme;
    return v;
}

JsonValue JsonValue::boolean(bool b)
{
    JsonValue v(Type::Bool);
    // Booleans are stored as the words True/False. writeValue() turns them back into lowercase
    // JSON literals.
    v.m_text = b ? QStringLiteral("True") : QStringLiteral("False");
    return v;
}

const JsonValue *JsonValue::find(const QString &key) const
{
    // The name comparison is exact and case-sensitive, and the first match wins when names repeat.
    for (const Member &m : m_members)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

JsonValue &JsonValue::insert(const QString &key, JsonValue value)
{
    // No check for an existing name is made, so inserting a name twice keeps both members, and
    // find() answers the earlier one.
    m_members.append({key, std::move(value)});
    return m_members.last().second;
}

JsonValue &JsonValue::append(JsonValue value)
{
    m_items.append(std::move(value));
    return m_items.last();
}

bool JsonValue::operator==(const JsonValue &o) const
{
    // Members and items are compared position by position, so two objects with the same members in
    // a different order are unequal.
    return m_type == o.m_type && m_text == o.m_text && m_members == o.m_members && m_items == o.m_items;
}

namespace json {
namespace {

const QString kEol = QStringLiteral("\r\n");

// For example, an object with one member "a" holding the array [1] comes out as {, then two blanks
// and "a": [, then four blanks and 1, then two blanks and ], then }, each line ending in CR LF.
// inner is the indent of children and outer that of the closing bracket.
void writeValue(QString &out, const JsonValue &v, int level)
{
    const QString inner(2 * (level + 1), QLatin1Char(' '));
    const QString outer(2 * level, QLatin1Char(' '));
    switch (v.type()) {
    case JsonValue::Type::Null:
        out += QStringLiteral("null");
        return;
    case JsonValue::Type::Bool:
        // Any text other than "True" is written as false.
        out += v.text() == QLatin1String("True") ? QStringLiteral("true") : QStringLiteral("false");
        return;
    case JsonValue::Type::Number:
        out += v.text();
        return;
    case JsonValue::Type::String:
        out += QLatin1Char('"') + ShildJSONString(v.text()) + QLatin1Char('"');
        return;
    case JsonValue::Type::Array:
        if (v.items().isEmpty()) {
            out += QStringLiteral("[]");
            return;
        }
        out += QLatin1Char('[') + kEol;
        for (qsizetype i = 0; i < v.items().size(); ++i) {
            out += inner;
            writeValue(out, v.items()[i], level + 1);
            out += (i + 1 < v.items().size() ? QStringLiteral(",") : QString()) + kEol;
        }
        out += outer + QLatin1Char(']');
        return;
    case JsonValue::Type::Object:
        if (v.members().isEmpty()) {
            out += QStringLiteral("{}");
            return;
        }
        out += QLatin1Char('{') + kEol;
        for (qsizetype i = 0; i < v.members().size(); ++i) {
            const auto &m = v.members()[i];
            out += inner + QLatin1Char('"') + ShildJSONString(m.first) + QStringLiteral("\": ");
            writeValue(out, m.second, level + 1);
            out += (i + 1 < v.members().size() ? QStringLiteral(",") : QString()) + kEol;
        }
        out += outer + QLatin1Char('}');
        return;
    }
}

// Parses one whole document. Each production advances m_pos past what it consumed and reports
// errors through fail().
class Parser
{
public:
    explicit Parser(const QString &text) : m_s(text) {}

    std::optional<JsonValue> run(ParseError *error)
    {
        skipSpace();
        std::optional<JsonValue> v = value(0);
        if (v) {
            skipSpace();
            if (m_pos != m_s.size())
                v = fail(QStringLiteral("unexpected text after the document"));
        }
        if (!v && error) {
            error->message = m_error;
            error->line = 1;
            error->column = 1;
            for (qsizetype i = 0; i < m_errorPos && i < m_s.size(); ++i) {
                if (m_s[i] == QLatin1Char('\n')) {
                    ++error->line;
                    error->column = 1;
                } else {
                    ++error->column;
                }
            }
        }
        return v;
    }

private:
    // The top value is at depth 0, and each container adds one to its children. Any value reached
    // at depth 257 fails, which keeps the recursion bounded.
    static constexpr int kMaxDepth = 256;

    std::nullopt_t fail(const QString &why)
    {
        // Only the first failure is kept. Outer productions that fail again as the error unwinds
        // do not overwrite the innermost message or position.
        if (m_error.isEmpty()) {
            m_error = why;
            m_errorPos = m_pos;
        }
        return std::nullopt;
    }

    void skipSpace()
    {
        while (m_pos < m_s.size()) {
            const QChar c = m_s[m_pos];
            if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
                break;
            ++m_pos;
        }
    }

    // Matches only the literal prefix. A run such as "truex" takes "true" and leaves the x for the
    // caller, which then fails because it expects ',' , a closing bracket or the end.
    bool take(QLatin1StringView word)
    {
        if (QStringView(m_s).mid(m_pos).startsWith(word)) {
            m_pos += word.size();
            return true;
        }
        return false;
    }

    std::optional<JsonValue> value(int depth)
    {
        if (depth > kMaxDepth)
            return fail(QStringLiteral("nesting too deep"));
        if (m_pos >= m_s.size())
            return fail(QStringLiteral("unexpected end of text"));
        const QChar c = m_s[m_pos];
        if (c == QLatin1Char('{'))
            return object(depth);
        if (c == QLatin1Char('['))
            return array(depth);
        if (c == QLatin1Char('"')) {
            std::optional<QString> s = string();
            if (!s)
                return std::nullopt;
            return JsonValue(*s);
        }
        if (take(QLatin1StringView("true")))
            return JsonValue::boolean(true);
        if (take(QLatin1StringView("false")))
            return JsonValue::boolean(false);
        if (take(QLatin1StringView("null")))
            return JsonValue();
        if (c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return number();
        return fail(QStringLiteral("unexpected character"));
    }

    bool digits()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_s.size() && m_s[m_pos] >= QLatin1Char('0') && m_s[m_pos] <= QLatin1Char('9'))
            ++m_pos;
        return m_pos > start;
    }

    // Follows the JSON grammar and keeps the exact source text. For "-0.5e+3" the steps are the
    // sign, the single zero, the fraction .5 and the exponent e+3, and the lexeme is stored
    // unchanged.
    std::optional<JsonValue> number()
    {
        const qsizetype start = m_pos;
        if (m_s[m_pos] == QLatin1Char('-'))
            ++m_pos;
        // A leading 0 takes no more digits, so in "01" only "0" is read and the 1 is left over,
        // which makes the caller fail.
        if (m_pos < m_s.size() && m_s[m_pos] == QLatin1Char('0'))
            ++m_pos;
        else if (!digits())
            return fail(QStringLiteral("bad number"));
        if (m_pos < m_s.size() && m_s[m_pos] == QLatin1Char('.')) {
            ++m_pos;
            if (!digits())
                return fail(QStringLiteral("bad number"));
        }
        if (m_pos < m_s.size() && (m_s[m_pos] == QLatin1Char('e') || m_s[m_pos] == QLatin1Char('E'))) {
            ++m_pos;
            if (m_pos < m_s.size() && (m_s[m_pos] == QLatin1Char('+') || m_s[m_pos] == QLatin1Char('-')))
                ++m_pos;
            if (!digits())
                return fail(QStringLiteral("bad number"));
        }
        return JsonValue::number(m_s.mid(start, m_pos - start));
    }

    static int hexDigit(char16_t c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    int hex4()
    {
        // Needs four hex digits in a row. The cursor only moves if all four are valid, otherwise
        // -1 is returned.
        if (m_pos + 4 > m_s.size())
            return -1;
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(m_s[m_pos + i].unicode());
            if (d < 0)
                return -1;
            v = v * 16 + d;
        }
        m_pos += 4;
        return v;
    }

    std::optional<QString> string()
    {
        // Called with m_pos on the opening quote. It returns the unescaped text, with m_pos just
        // past the closing quote.
        ++m_pos; // opening quote
        QString out;
        while (true) {
            if (m_pos >= m_s.size()) {
                fail(QStringLiteral("unterminated string"));
                return std::nullopt;
            }
            const QChar c = m_s[m_pos++];
            if (c == QLatin1Char('"'))
                return out;
            if (c.unicode() < 0x20) {
                // Stepping back makes the error position point at the offending character itself.
                --m_pos;
                fail(QStringLiteral("control character in a string"));
                return std::nullopt;
            }
            if (c != QLatin1Char('\\')) {
                out.append(c);
                continue;
            }
            if (m_pos >= m_s.size()) {
                fail(QStringLiteral("unterminated string"));
                return std::nullopt;
            }
            const QChar e = m_s[m_pos++];
            switch (e.unicode()) {
            case '"': out.append(QLatin1Char('"')); break;
            case '\\': out.append(QLatin1Char('\\')); break;
            case '/': out.append(QLatin1Char('/')); break;
            case 'b': out.append(QLatin1Char('\b')); break;
            case 'f': out.append(QLatin1Char('\f')); break;
            case 'n': out.append(QLatin1Char('\n')); break;
            case 'r': out.append(QLatin1Char('\r')); break;
            case 't': out.append(QLatin1Char('\t')); break;
            case 'u': {
                const int u = hex4();
                if (u < 0) {
                    fail(QStringLiteral("bad \\u escape"));
                    return std::nullopt;
                }
                out.append(QChar(char16_t(u)));
                break;
            }
            default:
                --m_pos;
                fail(QStringLiteral("bad escape"));
                return std::nullopt;
            }
        }
    }

    std::optional<JsonValue> array(int depth)
    {
        // Called on '['. The empty array is handled before the loop, because the loop requires a
        // value before each ',' or ']'.
        ++m_pos;
        JsonValue arr = JsonValue::array();
        skipSpace();
        if (m_pos < m_s.size() && m_s[m_pos] == QLatin1Char(']')) {
            ++m_pos;
            return arr;
        }
        while (true) {
            skipSpace();
            std::optional<JsonValue> v = value(depth + 1);
            if (!v)
                return std::nullopt;
            arr.append(std::move(*v));
            skipSpace();
            if (m_pos >= m_s.size())
                return fail(QStringLiteral("unterminated array"));
            const QChar c = m_s[m_pos++];
            if (c == QLatin1Char(']'))
                return arr;
            if (c != QLatin1Char(',')) {
                --m_pos;
                return fail(QStringLiteral("expected ',' or ']'"));
            }
        }
    }

    std::optional<JsonValue> object(int depth)
    {
        ++m_pos;
        JsonValue obj = JsonValue::object();
        skipSpace();
        if (m_pos < m_s.size() && m_s[m_pos] == QLatin1Char('}')) {
            ++m_pos;
            return obj;
        }
        while (true) {
            skipSpace();
            // Member names must be strings, so this also rejects a trailing comma before '}'.
            if (m_pos >= m_s.size() || m_s[m_pos] != QLatin1Char('"'))
                return fail(QStringLiteral("expected a member name"));
            std::optional<QString> key = string();
            if (!key)
                return std::nullopt;
            skipSpace();
            if (m_pos >= m_s.size() || m_s[m_pos] != QLatin1Char(':'))
                return fail(QStringLiteral("expected ':'"));
            ++m_pos;
            skipSpace();
            std::optional<JsonValue> v = value(depth + 1);
            if (!v)
                return std::nullopt;
            // Repeated names are all kept, in the order they appear.
            obj.insert(*key, std::move(*v));
            skipSpace();
            if (m_pos >= m_s.size())
                return fail(QStringLiteral("unterminated object"));
            const QChar c = m_s[m_pos++];
            if (c == QLatin1Char('}'))
                return obj;
            if (c != QLatin1Char(',')) {
                --m_pos;
                return fail(QStringLiteral("expected ',' or '}'"));
            }
        }
    }

    // A reference to the caller's text. The Parser must not outlive the string it was built from.
    const QString &m_s;
    qsizetype m_pos = 0;
    QString m_error;
    qsizetype m_errorPos = 0;
};

} // namespace

QString ShildJSONString(const QString &s)
{
    QString out;
    out.reserve(s.size() + 8);
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '/' || u == '"') {
            out.append(QLatin1Char('\\'));
            out.append(c);
        } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || !cp1251::canEncode(c)) {
            out.append(QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0')));
        } else {
            out.append(c);
        }
    }
    return out;
}

QString format(const JsonValue &root)
{
    QString out;
    writeValue(out, root, 0);
    // The document ends with a final CR LF after the root value.
    out += kEol;
    return out;
}

std::optional<JsonValue> parse(const QString &text, ParseError *error)
{
    // The Parser temporary reads text, which lives for the whole call.
    return Parser(text).run(error);
}

} // namespace json
} // namespace kelvo
