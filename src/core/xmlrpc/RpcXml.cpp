/*
 * Turns XML-RPC calls, responses and faults into Windows-1251 XML bodies, and reads call and
 * response bodies back into items. Writing builds one QString through writeValue, which recurses
 * into structs and arrays and passes all text through escaped; cp1251::encode then turns the
 * string into bytes. Reading first decodes the bytes by their byte order mark or declared
 * encoding. It then drives a Reader that wraps QXmlStreamReader, skips blank text and comments,
 * refuses DOCTYPEs and entity references, and counts depth and elements against kMaxDepth and
 * kMaxElements. Reader keeps only its first error; each parse function stops at the first false or
 * nullopt and copies that error out through failed.
 */
#include "RpcXml.h"

#include "text/Cp1251.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace kelvo::rpcxml {
namespace {

// Eight digits of date, a literal T, then hours:minutes:seconds with no zone; used to write
// dateTime.iso8601 values and tried first when reading them.
const QString kDateFormat = QStringLiteral("yyyyMMdd'T'HH:mm:ss");

// ---- writing ----

QString escaped(const QString &text)
{
    // Makes text fit both XML and Windows-1251: markup characters become entities, characters the
    // code page lacks become numeric references, and characters XML 1.0 cannot carry become '?'.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // A valid surrogate pair becomes one reference to its full code point, e.g. D83D DE00
        // gives &#128512;, and the extra ++i skips the low half; a lone half of a pair has no code
        // point and becomes '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else if (c.isSurrogate())
            out += QLatin1Char('?');
        else if (u == '&')
            out += QStringLiteral("&amp;");
        else if (u == '<')
            out += QStringLiteral("&lt;");
        else if (u == '>')
            out += QStringLiteral("&gt;");
        else if (u == '\r')
            out += QStringLiteral("&#13;"); // a reader would turn a bare CR into LF
        else if ((u < 0x20 && u != '\n' && u != '\t') || u == 0xFFFE || u == 0xFFFF)
            out += QLatin1Char('?'); // XML 1.0 cannot carry other control characters nor these two at all
        else if (!cp1251::canEncode(c))
            out += QStringLiteral("&#%1;").arg(int(u));
        else
            out += c;
    }
    return out;
}

// Appends one <value> element for v at indent blanks, each line ending in CR LF; struct members
// and array items are written six blanks deeper by recursion, so the XML nests as the item does.
void writeValue(QString &out, const TRpcCustomItem &v, int indent)
{
    const QString pad(indent, QLatin1Char(' '));
    using T = TRpcCustomItem::Type;
    switch (v.type()) {
    case T::Integer:
        out += pad + QStringLiteral("<value><int>%1</int></value>\r\n").arg(v.AsInteger());
        break;
    case T::Boolean:
        out += pad + QStringLiteral("<value><boolean>%1</boolean></value>\r\n").arg(v.AsBoolean() ? 1 : 0);
        break;
    case T::Double:
        // Seventeen significant digits let any double read back to the same value, e.g. 0.1 is
        // written as 0.10000000000000001.
        out += pad + QStringLiteral("<value><double>%1</double></value>\r\n").arg(QString::number(v.AsDouble(), 'g', 17));
        break;
    case T::DateTime:
        out += pad + QStringLiteral("<value><dateTime.iso8601>%1</dateTime.iso8601></value>\r\n")
                         .arg(v.AsDateTime().toString(kDateFormat));
        break;
    case T::Base64:
        // Written on one line with no breaks; reading strips blanks and line ends before decoding.
        out += pad + QStringLiteral("<value><base64>%1</base64></value>\r\n").arg(QString::fromLatin1(v.AsBase64().toBase64()));
        break;
    case T::Struct:
        out += pad + QStringLiteral("<value>\r\n") + pad + QStringLiteral("  <struct>\r\n");
        for (const auto &[name, item] : v.AsStruct().members()) {
            out += pad + QStringLiteral("    <member>\r\n") + pad + QStringLiteral("      <name>") + escaped(name)
                   + QStringLiteral("</name>\r\n");
            writeValue(out, item, indent + 6);
            out += pad + QStringLiteral("    </member>\r\n");
        }
        out += pad + QStringLiteral("  </struct>\r\n") + pad + QStringLiteral("</value>\r\n");
        break;
    case T::Array:
        out += pad + QStringLiteral("<value>\r\n") + pad + QStringLiteral("  <array>\r\n") + pad
               + QStringLiteral("    <data>\r\n");
        for (const TRpcCustomItem &item : v.AsArray().items())
            writeValue(out, item, indent + 6);
        out += pad + QStringLiteral("    </data>\r\n") + pad + QStringLiteral("  </array>\r\n") + pad
               + QStringLiteral("</value>\r\n");
        break;
    case T::String:
        out += pad + QStringLiteral("<value><string>") + escaped(v.AsString()) + QStringLiteral("</string></value>\r\n");
        break;
    // An error item goes out as the usual fault struct with faultCode and faultString members at
    // the same indent, so renderFault and a nested error are written alike.
    case T::Error: {
        TRpcStruct fault;
        fault.AddItem(QStringLiteral("faultCode"), v.AsError().code);
        fault.AddItem(QStringLiteral("faultString"), v.AsError().text);
        writeValue(out, fault, indent);
        break;
    }
    // A None item has no XML-RPC type of its own and is written as an empty string.
    case T::None:
        out += pad + QStringLiteral("<value><string></string></value>\r\n");
        break;
    }
}

QString header()
{
    // Declares Windows-1251 because each render function passes its text through cp1251::encode,
    // after escaped has replaced what that code page lacks.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\r\n");
}

// ---- reading ----

enum class Encoding { Utf8, Cp1251, Latin1, Unknown };

// A body with no declaration, or a declaration without an encoding attribute, counts as UTF-8. A
// declaration not closed within its first 256 bytes, or an unlisted name, gives Unknown, and
// decodeBody then refuses the body.
Encoding declaredEncoding(const QByteArray &body)
{
    if (!body.startsWith("<?xml"))
        return Encoding::Utf8;
    const qsizetype end = body.indexOf("?>");
    if (end < 0 || end > 256)
        return Encoding::Unknown;
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    // The declaration bytes are read as Latin-1, one character per byte, so the regular expression
    // can match whatever the real encoding is.
    const auto m = re.match(QString::fromLatin1(body.left(end)));
    if (!m.hasMatch())
        return Encoding::Utf8;
    // Names are compared lowercased, so WINDOWS-1251 and windows-1251 both match.
    const QString name = m.captured(1).toLower();
    if (name == QLatin1String("utf-8") || name == QLatin1String("utf8"))
        return Encoding::Utf8;
    if (name == QLatin1String("windows-1251") || name == QLatin1String("cp1251") || name == QLatin1String("win-1251"))
        return Encoding::Cp1251;
    if (name == QLatin1String("iso-8859-1") || name == QLatin1String("latin1") || name == QLatin1String("us-ascii")
        || name == QLatin1String("ascii"))
        return Encoding::Latin1;
    return Encoding::Unknown;
}

// Wraps QXmlStreamReader for the XML-RPC grammar. fail keeps only the first reason, so later
// failures caused by the first one do not overwrite it. m_depth rises on each start element and
// falls on each end element, whichever method consumes the tag, so next, text and value must
// adjust it alike.
class Reader
{
public:
    explicit Reader(const QString &text) : m_r(text) {}

    QString error() const { return m_error; }
    bool failed() const { return !m_error.isEmpty(); }

    // Always returns false, so callers can write return fail(...).
    bool fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }

    // The next token that means something: white space between elements,
    // comments and processing instructions are passed over.
    QXmlStreamReader::TokenType next()
    {
        // Once an error is set, the loop is not entered and Invalid comes back, so every caller
        // stops at the same point.
        while (!failed()) {
            const auto t = m_r.readNext();
            switch (t) {
            case QXmlStreamReader::Invalid:
                fail(m_r.errorString());
                return t;
            // A DOCTYPE could declare entities; refusing it and any entity reference keeps the
            // body to plain elements and text.
            case QXmlStreamReader::DTD:
                fail(QStringLiteral("a DOCTYPE is not accepted"));
                return QXmlStreamReader::Invalid;
            case QXmlStreamReader::EntityReference:
                fail(QStringLiteral("entity references are not accepted"));
                return QXmlStreamReader::Invalid;
            case QXmlStreamReader::StartElement:
                // Depth is checked before the element count, so an element over the depth limit is
                // not counted; the 65th nesting level or the 200001st element fails the body.
                if (++m_depth > kMaxDepth)
                    fail(QStringLiteral("nested too deeply"));
                else if (++m_elements > kMaxElements)
                    fail(QStringLiteral("too many elements"));
                return failed() ? QXmlStreamReader::Invalid : t;
            case QXmlStreamReader::EndElement:
                --m_depth;
                return t;
            case QXmlStreamReader::Characters:
                // Whitespace-only text between elements is skipped, so the indented bodies written
                // here read the same as compact ones.
                if (m_r.isWhitespace())
                    continue;
                return t;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
            case QXmlStreamReader::StartDocument:
                continue;
            // Other tokens, such as EndDocument, go back to the caller to judge.
            default:
                return t;
            }
        }
        return QXmlStreamReader::Invalid;
    }

    // Only the element's local name is compared.
    bool expectStart(const char *name)
    {
        if (next() != QXmlStreamReader::StartElement || m_r.name() != QLatin1String(name))
            return fail(QStringLiteral("<%1> expected").arg(QLatin1String(name)));
        return true;
    }

    bool expectEnd(const char *name)
    {
        if (next() != QXmlStreamReader::EndElement || m_r.name() != QLatin1String(name))
            return fail(QStringLiteral("</%1> expected").arg(QLatin1String(name)));
        return true;
    }

    // The text of the element just started, up to its end; no child elements.
    std::optional<QString> text()
    {
        // Collects every character chunk up to the end tag and keeps blanks; comments are skipped,
        // and a child element fails with "text expected". The end tag is consumed here, so depth
        // is lowered here too.
        QString t;
        while (!failed()) {
            const auto tok = m_r.readNext();
            if (tok == QXmlStreamReader::Characters) {
                t += m_r.text();
            } else if (tok == QXmlStreamReader::EndElement) {
                --m_depth;
                return t;
            } else if (tok == QXmlStreamReader::Comment) {
                continue;
            } else if (tok == QXmlStreamReader::Invalid) {
                fail(m_r.errorString());
            } else {
                fail(QStringLiteral("text expected"));
            }
        }
        return std::nullopt;
    }

    QStringView name() const { return m_r.name(); }

    // Having read <value>: the value up to and including </value>.
    std::optional<TRpcCustomItem> value()
    {
        // Untyped content is a string; keep its blanks.
        QString raw;
        // Reads raw tokens instead of calling next(), because text directly inside <value> is an
        // untyped string whose blanks must be kept, e.g. <value> a b </value> gives " a b ".
        for (;;) {
            const auto tok = m_r.readNext();
            if (tok == QXmlStreamReader::Characters) {
                raw += m_r.text();
                continue;
            }
            if (tok == QXmlStreamReader::Comment)
                continue;
            if (tok == QXmlStreamReader::EndElement) {
                --m_depth;
                return TRpcCustomItem(raw);
            }
            if (tok == QXmlStreamReader::StartElement) {
                // The limits are checked here too, since this start element never passes through
                // next().
                if (++m_depth > kMaxDepth || ++m_elements > kMaxElements) {
                    fail(m_depth > kMaxDepth ? QStringLiteral("nested too deeply") : QStringLiteral("too many elements"));
                    return std::nullopt;
                }
                // Blank text before the type element is only indentation and is dropped; any other
                // text there fails the value.
                if (!raw.trimmed().isEmpty()) {
                    fail(QStringLiteral("text beside a typed value"));
                    return std::nullopt;
                }
                break;
            }
            if (tok == QXmlStreamReader::DTD || tok == QXmlStreamReader::EntityReference)
                fail(QStringLiteral("entity references are not accepted"));
            else
                fail(tok == QXmlStreamReader::Invalid ? m_r.errorString() : QStringLiteral("a value expected"));
            return std::nullopt;
        }
        // The name of the type element picks the parser. Each parser reads up to and including its
        // own end tag, and </value> must follow it.
        const QString type = m_r.name().toString();
        std::optional<TRpcCustomItem> v;
        if (type == QLatin1String("struct"))
            v = structValue();
        else if (type == QLatin1String("array"))
            v = arrayValue();
        else
            v = scalar(type);
        if (!v || !expectEnd("value"))
            return std::nullopt;
        return v;
    }

private:
    // Converts the element's text by type name, where int and i4 are the same 32-bit type. A known
    // type whose text does not convert falls through to the shared message, which quotes at most
    // 40 characters of the text.
    std::optional<TRpcCustomItem> scalar(const QString &type)
    {
        const auto t = text();
        if (!t)
            return std::nullopt;
        bool ok = false;
        if (type == QLatin1String("int") || type == QLatin1String("i4")) {
            // Surrounding blanks are ignored for numbers, booleans and dates; a string keeps its
            // text exactly.
            const qint32 n = t->trimmed().toInt(&ok);
            if (ok)
                return TRpcCustomItem(n);
        } else if (type == QLatin1String("boolean")) {
            const QString b = t->trimmed();
            // Only 0 and 1 are accepted, so "true" fails.
            if (b == QLatin1String("0") || b == QLatin1String("1"))
                return TRpcCustomItem::boolean(b == QLatin1String("1"));
        } else if (type == QLatin1String("string")) {
            return TRpcCustomItem(*t);
        } else if (type == QLatin1String("double")) {
            const double d = t->trimmed().toDouble(&ok);
            if (ok)
                return TRpcCustomItem::number(d);
        } else if (type == QLatin1String("dateTime.iso8601")) {
            const QString s = t->trimmed();
            // The compact form is tried first, then Qt's ISO form, so a date written with dashes
            // is read too.
            QDateTime dt = QDateTime::fromString(s, kDateFormat);
            if (!dt.isValid())
                dt = QDateTime::fromString(s, Qt::ISODate);
            if (dt.isValid())
                return TRpcCustomItem::dateTime(dt);
        } else if (type == QLatin1String("base64")) {
            // Blanks and line breaks are removed because senders may wrap the text; any other
            // character outside the base64 alphabet aborts decoding.
            QByteArray b = t->toLatin1();
            b.replace(' ', "").replace('\n', "").replace('\r', "").replace('\t', "");
            const auto decoded = QByteArray::fromBase64Encoding(b, QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                return TRpcCustomItem::base64(*decoded);
        } else {
            // An unknown type fails with its own message and skips the shared one below.
            fail(QStringLiteral("unknown type <%1>").arg(type));
            return std::nullopt;
        }
        fail(QStringLiteral("not a valid %1: %2").arg(type, t->left(40)));
        return std::nullopt;
    }

    // Reads <member> elements until </struct>; each must hold <name> text and then exactly one
    // <value>. Members are added in the order they are read.
    std::optional<TRpcCustomItem> structValue()
    {
        TRpcStruct s;
        for (;;) {
            const auto tok = next();
            if (tok == QXmlStreamReader::EndElement && m_r.name() == QLatin1String("struct"))
                return TRpcCustomItem(std::move(s));
            if (tok != QXmlStreamReader::StartElement || m_r.name() != QLatin1String("member")) {
                fail(QStringLiteral("<member> expected"));
                return std::nullopt;
            }
            if (!expectStart("name"))
                return std::nullopt;
            const auto name = text();
            if (!name || !expectStart("value"))
                return std::nullopt;
            auto v = value();
            if (!v || !expectEnd("member"))
                return std::nullopt;
            s.AddItem(*name, std::move(*v));
        }
    }

    std::optional<TRpcCustomItem> arrayValue()
    {
        // An array must hold one <data>; its <value> items are read until </data>, and </array>
        // must follow directly.
        if (!expectStart("data"))
            return std::nullopt;
        TRpcArray a;
        for (;;) {
            const auto tok = next();
            if (tok == QXmlStreamReader::EndElement && m_r.name() == QLatin1String("data"))
                break;
            if (tok != QXmlStreamReader::StartElement || m_r.name() != QLatin1String("value")) {
                fail(QStringLiteral("<value> expected"));
                return std::nullopt;
            }
            auto v = value();
            if (!v)
                return std::nullopt;
            a.AddItem(std::move(*v));
        }
        if (!expectEnd("array"))
            return std::nullopt;
        return TRpcCustomItem(std::move(a));
    }

public:
    // <params> just read: its <param><value>s up to </params>.
    bool params(TRpcArray &out)
    {
        // Stops only at </params>; each <param> must wrap exactly one <value>. Items are added to
        // out in document order, and out may be left partly filled on failure.
        for (;;) {
            const auto tok = next();
            if (tok == QXmlStreamReader::EndElement && m_r.name() == QLatin1String("params"))
                return true;
            if (tok != QXmlStreamReader::StartElement || m_r.name() != QLatin1String("param"))
                return fail(QStringLiteral("<param> expected"));
            if (!expectStart("value"))
                return false;
            auto v = value();
            if (!v || !expectEnd("param"))
                return false;
            out.AddItem(std::move(*v));
        }
    }

    // After blanks and comments are skipped, any token other than the end of the document fails.
    bool atEnd()
    {
        const auto tok = next();
        if (tok != QXmlStreamReader::EndDocument)
            return fail(QStringLiteral("content after the document"));
        return true;
    }

private:
    QXmlStreamReader m_r;
    QString m_error;
    int m_depth = 0;
    // Counted over the whole body, not per level.
    int m_elements = 0;
};

} // namespace

// A UTF-8 byte order mark takes precedence over any declaration and is removed; otherwise the
// declared encoding picks the decoder. Unknown sets error, when given, and gives nullopt.
std::optional<QString> decodeBody(const QByteArray &body, QString *error)
{
    QByteArray bytes = body;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    switch (declaredEncoding(bytes)) {
    case Encoding::Utf8:
        return QString::fromUtf8(bytes);
    case Encoding::Cp1251:
        return cp1251::decode(bytes);
    case Encoding::Latin1:
        return QString::fromLatin1(bytes);
    case Encoding::Unknown:
        break;
    }
    if (error)
        *error = QStringLiteral("unsupported encoding");
    return std::nullopt;
}

namespace {

// Copies the reader's first error to error when asked and returns an empty result of the caller's
// type, so each parse function can return it directly.
template<typename T>
std::optional<T> failed(const Reader &r, QString *error)
{
    if (error)
        *error = r.error();
    return std::nullopt;
}

} // namespace

// The method name is escaped like any string; each parameter gets its own <param> at indent six.
QByteArray renderCall(const TRpcFunction &call)
{
    QString out = header() + QStringLiteral("<methodCall>\r\n  <methodName>") + escaped(call.ObjectMethod)
                  + QStringLiteral("</methodName>\r\n  <params>\r\n");
    for (const TRpcCustomItem &p : call.params().items()) {
        out += QStringLiteral("    <param>\r\n");
        writeValue(out, p, 6);
        out += QStringLiteral("    </param>\r\n");
    }
    out += QStringLiteral("  </params>\r\n</methodCall>\r\n");
    // The whole text is encoded at the end, in one step, into Windows-1251 bytes.
    return cp1251::encode(out);
}

QByteArray renderFault(int code, const QString &text)
{
    QString out = header() + QStringLiteral("<methodResponse>\r\n  <fault>\r\n");
    writeValue(out, TRpcCustomItem::error(code, text), 4);
    out += QStringLiteral("  </fault>\r\n</methodResponse>\r\n");
    return cp1251::encode(out);
}

// An error response becomes a fault body. Otherwise each parameter gets its own <param>, and zero
// parameters give an empty <params>.
QByteArray renderResponse(const TRpcFunction &response)
{
    if (response.isError())
        return renderFault(response.errorCode(), response.errorText());
    QString out = header() + QStringLiteral("<methodResponse>\r\n  <params>\r\n");
    for (const TRpcCustomItem &p : response.params().items()) {
        out += QStringLiteral("    <param>\r\n");
        writeValue(out, p, 6);
        out += QStringLiteral("    </param>\r\n");
    }
    out += QStringLiteral("  </params>\r\n</methodResponse>\r\n");
    return cp1251::encode(out);
}

// Expects <methodCall><methodName>, then either <params> or </methodCall> directly, with nothing
// after the root. The method name is trimmed and must not be empty; this is checked last, after
// the whole body has parsed.
std::optional<Call> parseCall(const QByteArray &body, QString *error)
{
    const auto text = decodeBody(body, error);
    if (!text)
        return std::nullopt;
    Reader r(*text);
    Call call;
    if (!r.expectStart("methodCall") || !r.expectStart("methodName"))
        return failed<Call>(r, error);
    const auto name = r.text();
    if (!name)
        return failed<Call>(r, error);
    call.method = name->trimmed();
    const auto tok = r.next();
    if (tok == QXmlStreamReader::StartElement && r.name() == QLatin1String("params")) {
        if (!r.params(call.params) || !r.expectEnd("methodCall"))
            return failed<Call>(r, error);
    } else if (tok != QXmlStreamReader::EndElement || r.name() != QLatin1String("methodCall")) {
        // fail is called so that failed below has a message to copy.
        r.fail(QStringLiteral("<params> expected"));
        return failed<Call>(r, error);
    }
    if (!r.atEnd())
        return failed<Call>(r, error);
    if (call.method.isEmpty()) {
        if (error)
            *error = QStringLiteral("no method name");
        return std::nullopt;
    }
    return call;
}

// The root must hold either a <fault> with one value or a <params>; both cases then need
// </methodResponse> and the end of the document.
std::optional<IRpcResult> parseResponse(const QByteArray &body, QString *error)
{
    const auto text = decodeBody(body, error);
    if (!text)
        return std::nullopt;
    Reader r(*text);
    if (!r.expectStart("methodResponse"))
        return failed<IRpcResult>(r, error);
    const auto tok = r.next();
    if (tok != QXmlStreamReader::StartElement)
        return failed<IRpcResult>(r, error);
    IRpcResult result;
    if (r.name() == QLatin1String("fault")) {
        if (!r.expectStart("value"))
            return failed<IRpcResult>(r, error);
        const auto v = r.value();
        if (!v || !r.expectEnd("fault"))
            return failed<IRpcResult>(r, error);
        // The fault value needs an integer faultCode and a string faultString; a missing member,
        // or one of another type, fails the body.
        const TRpcCustomItem *code = v->AsStruct().Keys(QStringLiteral("faultCode"));
        const TRpcCustomItem *msg = v->AsStruct().Keys(QStringLiteral("faultString"));
        if (!code || !code->IsInteger() || !msg || !msg->IsString()) {
            r.fail(QStringLiteral("a fault needs faultCode and faultString"));
            return failed<IRpcResult>(r, error);
        }
        result = IRpcResult::failure(code->AsInteger(), msg->AsString());
    } else if (r.name() == QLatin1String("params")) {
        TRpcArray params;
        if (!r.params(params))
            return failed<IRpcResult>(r, error);
        // Zero params give a result holding a default item; two or more fail.
        if (params.count() > 1) {
            r.fail(QStringLiteral("an answer carries one value"));
            return failed<IRpcResult>(r, error);
        }
        result = IRpcResult::value(params.count() ? params.item(0) : TRpcCustomItem());
    } else {
        r.fail(QStringLiteral("<params> or <fault> expected"));
        return failed<IRpcResult>(r, error);
    }
    if (!r.expectEnd("methodResponse") || !r.atEnd())
        return failed<IRpcResult>(r, error);
    return result;
}

} // namespace kelvo::rpcxml
