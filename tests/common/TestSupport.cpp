#include "TestSupport.h"

#include <QFile>
#include <QProcess>

namespace kelvo::test {

Answer ScriptedOperator::ask(const QString &text, bool withCancel)
{
    questions << text;
    questionHadCancel << withCancel;
    if (answers.empty())
        return Answer::No;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

ProcessResult run(const QString &program, const QStringList &args, const QByteArray &stdinData, const QString &workDir)
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    ProcessResult r;
    if (!p.waitForStarted(10000)) {
        r.err = "cannot start " + program.toUtf8();
        return r;
    }
    p.write(stdinData);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

ProcessResult runPython(const QString &script, const QStringList &args, const QByteArray &stdinData)
{
    return run(QStringLiteral(KELVO_PYTHON), QStringList{QStringLiteral(KELVO_TEST_SCRIPTS "/") + script} + args,
               stdinData);
}

QString cliPath()
{
    return QStringLiteral(KELVO_BIN_DIR "/kelvo-cli");
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace kelvo::test
