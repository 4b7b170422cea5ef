#pragma once

#include "TestSupport.h"

#include <QProcess>
#include <QStringList>

namespace kelvo::test {

// A peer program that serves until stopped: started, its "ready PORT" (or
// first) line read, killed when the object goes.
class PeerProcess
{
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    // One of the scripts in tests/common with Debian's Python.
    bool startPython(const QString &script, const QStringList &args);
    bool start(const QString &program, const QStringList &args);
    QString firstLine() const { return m_firstLine; }
    int port() const { return m_port; } // the number after "ready", or after the last ':'
    // Lines the peer wrote after the first one, as far as they have come.
    QStringList lines();
    QProcess &process() { return m_process; }
    void stop();

private:
    QProcess m_process;
    QString m_firstLine;
    QByteArray m_rest;
    int m_port = 0;
};

// Runs one of the scripts in tests/common to its end while this thread's
// event loop keeps turning, so that servers of ours in this process can answer it.
ProcessResult runPythonServing(const QString &script, const QStringList &args);

// A free TCP port on 127.0.0.1 (free when asked: a test uses it at once).
int freePort();

} // namespace kelvo::test
