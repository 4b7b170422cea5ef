/*
 * Runs a peer program that keeps serving. It starts the process, waits for its first output line
 * and reads a port number from it. Later lines can be collected, and stop() ends it, as does the
 * destructor. freePort asks the system for an unused local TCP port.
 */
#include "PeerProcess.h"

#include <QDeadlineTimer>
#include <QTcpServer>

namespace kelvo::test {

PeerProcess::~PeerProcess()
{
    stop();
}

void PeerProcess::stop()
{
    // Terminate first, then kill after 3 s so a stuck peer cannot hang the test's teardown.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

bool PeerProcess::startPython(const QString &script, const QStringList &args)
{
    return start(QStringLiteral(KELVO_PYTHON), QStringList{QStringLiteral(KELVO_TEST_SCRIPTS "/") + script} + args);
}

bool PeerProcess::start(const QString &program, const QStringList &args)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, args);
    if (!m_process.waitForStarted(10000))
        return false;
    // The first line has 15 s to arrive; after that start gives up and returns false.
    const QDeadlineTimer deadline(15000);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    m_firstLine = QString::fromUtf8(m_process.readLine()).trimmed();
    const QString last = m_firstLine.section(QLatin1Char(' '), -1).section(QLatin1Char(':'), -1);
    m_port = last.toInt();
    return true;
}

QStringList PeerProcess::lines()
{
    // Output builds up in m_rest, so each call returns every non-empty line so far, not only the
    // new ones.
    m_rest += m_process.readAllStandardOutput();
    QStringList out;
    for (const QByteArray &l : m_rest.split('\n'))
        if (!l.trimmed().isEmpty())
            out << QString::fromUtf8(l.trimmed());
    return out;
}

ProcessResult runPythonServing(const QString &script, const QStringList &args)
{
    return run(QStringLiteral(KELVO_PYTHON), QStringList{QStringLiteral(KELVO_TEST_SCRIPTS "/") + script} + args, {}, {}, true);
}

int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace kelvo::test
