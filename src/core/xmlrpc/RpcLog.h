#pragma once

#include <QString>

namespace kelvo {

class TLogFile;

// The XML-RPC link's own logs ("xmlrpcdata.txt": every request received,
// "rpc_err.txt": transport failures, "rpc.log": refused callers and
// requests). Off unless the program's logging is on; each file is kept
// under a cap by moving a full one aside to "<name>.1".
class RpcLog
{
public:
    static constexpr qint64 kCapBytes = 4 * 1024 * 1024;

    RpcLog() = default;
    RpcLog(const TLogFile *log, bool enabled) : m_log(log), m_enabled(enabled && log) {}

    bool enabled() const { return m_enabled; }
    void request(const QString &text) const { write(QStringLiteral("xmlrpcdata.txt"), text); }
    void transportError(const QString &text) const { write(QStringLiteral("rpc_err.txt"), text); }
    void refusal(const QString &text) const { write(QStringLiteral("rpc.log"), text); }

    qint64 capBytes = kCapBytes;

private:
    void write(const QString &fileName, const QString &text) const;

    const TLogFile *m_log = nullptr;
    bool m_enabled = false;
};

} // namespace kelvo
