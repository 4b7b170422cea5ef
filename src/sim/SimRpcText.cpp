/*
 * Builds and reads the simulator's XML-RPC bodies. Outgoing values are turned into XML recursively
 * by valueText and wrapped as a call, an answer or a fault. The result is encoded in Windows-1251
 * behind a declaration that names it. Incoming bodies are decoded according to the encoding named
 * near their start, then walked by StackReader into a root name, a method name and a list of param
 * values. simRpcReadCall and simRpcReadAnswer then check the root and the params.
 */
#include "SimRpcText.h"

#include "text/Cp1251.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include <vector>

namespace kelvo::sim {
namespace {

// Only &, < and > are escaped, and & goes first so that the entities added by the later
// replacements are not escaped again.
QString esc(QString s)
{
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return s;
}

QString valueText(const QVariant &v)
{
    // The QVariant's type picks the element; every other type, QString included, is written as a
    // string through toString.
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QStringLiteral("<value><boolean>%1</boolean></value>").arg(v.toBool() ? 1 : 0);
    case QMetaType::Int:
        return QStringLiteral("<value><i4>%1</i4></value>").arg(v.toInt());
    case QMetaType::Double:
        // Seventeen significant digits let a double read back as the same value.
        return QStringLiteral("<value><double>%1</double></value>").arg(v.toDouble(), 0, 'g', 17);
    case QMetaType::QDateTime:
        // The pattern has no zone and no milliseconds and is the same one StackReader parses back.
        return QStringLiteral("<value><dateTime.iso8601>%1</dateTime.iso8601></value>")
            .arg(v.toDateTime().toString(QStringLiteral("yyyyMMdd'T'HH:mm:ss")));
    case QMetaType::QByteArray:
        return QStringLiteral("<value><base64>%1</base64></value>").arg(QString::fromLatin1(v.toByteArray().toBase64()));
    // Members come out in QVariantMap's sorted key order, not in insertion order.
    case QMetaType::QVariantMap: {
        QString out = QStringLiteral("<value><struct>");
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            out += QStringLiteral("<member><name>") + esc(it.key()) + QStringLiteral("</name>") + valueText(it.value())
                   + QStringLiteral("</member>");
        return out + QStringLiteral("</struct></value>");
    }
    case QMetaType::QVariantList: {
        QString out = QStringLiteral("<value><array><data>");
        for (const QVariant &item : v.toList())
            out += valueText(item);
        return out + QStringLiteral("</data></array></value>");
    }
    default:
        return QStringLiteral("<value><string>") + esc(v.toString()) + QStringLiteral("</string></value>");
    }
}

QByteArray document(const QString &inner)
{
    return cp1251::encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n") + inner + QStringLiteral("\r\n"));
}

// Reads the body into one tree of values with an explicit stack: each open
// <value>, <struct>, <member>, <array> or <data> is a frame; text is kept for
// the scalar element that is open. Arrays and structs grow in place, so a
// long one is read in linear time.
class StackReader
{
public:
    explicit StackReader(const QByteArray &body)
    {
        // Only the first 120 bytes, lowercased, are searched for the encoding name; a body without
        // it there is read as UTF-8.
        const QByteArray head = body.left(120).toLower();
        m_r.addData(head.contains("windows-1251") ? cp1251::decode(body) : QString::fromUtf8(body));
    }

    // The root element's name, its <methodName> text and every <param> value
    // (or the <fault> value as the one param).
    bool read(QString &root, QString &method, QVariantList &params)
    {
        struct Frame
        {
            QString tag;
            QVariant value;     // <value>, <member>: what it holds
            QVariantList items; // <array>, <data>
            QVariantMap members; // <struct>
            QString memberName;
            QString text;
        };
        std::vector<Frame> stack;
        while (!m_r.atEnd()) {
            const auto t = m_r.readNext();
            // A DTD or entity reference fails the read before anything is expanded, so a body with
            // a DOCTYPE is refused.
            if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference || t == QXmlStreamReader::Invalid)
                return false;
            if (t == QXmlStreamReader::StartElement) {
                // Nesting deeper than 64 elements is refused, which bounds the stack.
                if (stack.size() >= 64)
                    return false;
                Frame f;
                f.tag = m_r.name().toString();
                if (stack.empty())
                    root = f.tag;
                stack.push_back(std::move(f));
            } else if (t == QXmlStreamReader::Characters && !stack.empty()) {
                stack.back().text += m_r.text();
            } else if (t == QXmlStreamReader::EndElement) {
                if (stack.empty())
                    return false;
                // On each end tag the frame leaves the stack and its result goes to the frame
                // below: scalars and finished structs or arrays become the enclosing value, a
                // <value> goes into its member, data or param, and a <member> goes into its
                // struct.
                Frame f = std::move(stack.back());
                stack.pop_back();
                Frame *up = stack.empty() ? nullptr : &stack.back();
                const QString &tag = f.tag;
                QVariant scalar;
                // ok stays true for non-numeric tags, and a failed int or double conversion fails
                // the whole read; a boolean is true only for the text 1.
                bool ok = true;
                if (tag == QLatin1String("int") || tag == QLatin1String("i4"))
                    scalar = f.text.trimmed().toInt(&ok);
                else if (tag == QLatin1String("boolean"))
                    scalar = f.text.trimmed() == QLatin1String("1");
                else if (tag == QLatin1String("double"))
                    scalar = f.text.trimmed().toDouble(&ok);
                else if (tag == QLatin1String("string"))
                    scalar = f.text;
                else if (tag == QLatin1String("base64"))
                    scalar = QByteArray::fromBase64(f.text.toLatin1());
                else if (tag == QLatin1String("dateTime.iso8601"))
                    scalar = QDateTime::fromString(f.text.trimmed(), QStringLiteral("yyyyMMdd'T'HH:mm:ss"));
                if (!ok)
                    return false;
                // The root element has no frame to hand its result to.
                if (!up)
                    continue;
                if (scalar.isValid()) {
                    up->value = std::move(scalar); // into the enclosing <value>
                    up->text.clear();
                } else if (tag == QLatin1String("struct")) {
                    up->value = QVariant(std::move(f.members));
                    up->text.clear();
                } else if (tag == QLatin1String("array")) {
                    up->value = QVariant(std::move(f.items));
                    up->text.clear();
                } else if (tag == QLatin1String("name")) {
                    up->memberName = f.text;
                } else if (tag == QLatin1String("methodName")) {
                    method = f.text.trimmed();
                } else if (tag == QLatin1String("value")) {
                    // A <value> without a typed child becomes a string of its own text with its
                    // whitespace kept, so <value>abc</value> gives "abc".
                    QVariant v = f.value.isValid() ? std::move(f.value) : QVariant(f.text); // untyped: a string
                    // A <value> under any tag other than member, data, param or fault is dropped.
                    if (up->tag == QLatin1String("member"))
                        up->value = std::move(v);
                    else if (up->tag == QLatin1String("data"))
                        up->items.append(std::move(v));
                    else if (up->tag == QLatin1String("param") || up->tag == QLatin1String("fault"))
                        params << v;
                } else if (tag == QLatin1String("member")) {
                    // A repeated member name keeps the later value, since insert replaces the
                    // earlier one.
                    up->members.insert(f.memberName, std::move(f.value));
                } else if (tag == QLatin1String("data")) {
                    // <data> moves its items up to the <array>, which hands them on as a list at
                    // its own end tag.
                    up->items = std::move(f.items);
                }
            }
        }
        return !m_r.hasError();
    }

private:
    QXmlStreamReader m_r;
};

} // namespace

QByteArray simRpcCallText(const QString &method, const QVariantList &params)
{
    QString inner = QStringLiteral("<methodCall><methodName>") + esc(method) + QStringLiteral("</methodName><params>");
    for (const QVariant &p : params)
        inner += QStringLiteral("<param>") + valueText(p) + QStringLiteral("</param>");
    return document(inner + QStringLiteral("</params></methodCall>"));
}

QByteArray simRpcAnswerText(const QVariant &value)
{
    return document(QStringLiteral("<methodResponse><params><param>") + valueText(value)
                    + QStringLiteral("</param></params></methodResponse>"));
}

QByteArray simRpcFaultText(int code, const QString &text)
{
    QVariantMap f;
    f.insert(QStringLiteral("faultCode"), code);
    f.insert(QStringLiteral("faultString"), text);
    return document(QStringLiteral("<methodResponse><fault>") + valueText(f) + QStringLiteral("</fault></methodResponse>"));
}

std::optional<SimRpcCall> simRpcReadCall(const QByteArray &body)
{
    StackReader r(body);
    QString root;
    SimRpcCall call;
    // A call needs the methodCall root and a non-empty method name; any number of params is taken.
    if (!r.read(root, call.method, call.params) || root != QLatin1String("methodCall") || call.method.isEmpty())
        return std::nullopt;
    return call;
}

std::optional<QVariant> simRpcReadAnswer(const QByteArray &body)
{
    StackReader r(body);
    QString root, method;
    QVariantList params;
    // Exactly one param is required; for a fault, that param is the struct inside <fault>.
    if (!r.read(root, method, params) || root != QLatin1String("methodResponse") || params.size() != 1)
        return std::nullopt;
    // A fault is recognised by the literal text <fault> in the raw body. Its struct is returned
    // with fault set to true beside faultCode and faultString.
    if (body.contains("<fault>")) {
        QVariantMap m = params[0].toMap();
        m.insert(QStringLiteral("fault"), true);
        return m;
    }
    return params[0];
}

} // namespace kelvo::sim
