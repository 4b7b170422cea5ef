#pragma once

#include "TestSupport.h"

#include <QProcess>

namespace kelvo::test {

// `kelvo-cli simulate` on a pseudo-terminal for peers outside this process.
struct SimProcess
{
    QProcess p;
    QString pty;

    explicit SimProcess(const QStringList &args = {})
    {
        p.start(cliPath(), QStringList{QStringLiteral("simulate")} + args);
        if (p.waitForReadyRead(10000))
            pty = QString::fromUtf8(p.readLine()).trimmed();
    }
    ~SimProcess()
    {
        p.terminate();
        if (!p.waitForFinished(5000))
            p.kill();
    }
};

} // namespace kelvo::test
