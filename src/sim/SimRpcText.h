#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace kelvo::sim {

// The simulated driver's own XML-RPC texts, kept apart from the program's
// library so that the two cannot share a mistake. Values are QVariants:
// int, bool, QString, double, QDateTime, QByteArray (base64), QVariantMap
// (struct), QVariantList (array).
struct SimRpcCall
{
    QString method;
    QVariantList params;
};

// A call or an answer as the bytes of its XML body (Windows-1251 declared
// and used, as the family's services write them).
QByteArray simRpcCallText(const QString &method, const QVariantList &params);
QByteArray simRpcAnswerText(const QVariant &value);
QByteArray simRpcFaultText(int code, const QString &text);

// Reads a call, or an answer (a fault gives `faultCode` and `faultString`
// in a map with "fault" set). nullopt for anything else, a DOCTYPE included.
std::optional<SimRpcCall> simRpcReadCall(const QByteArray &body);
std::optional<QVariant> simRpcReadAnswer(const QByteArray &body);

} // namespace kelvo::sim
