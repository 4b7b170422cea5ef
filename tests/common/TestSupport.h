#pragma once

#include "Operator.h"

#include <QByteArray>
#include <QStringList>

#include <deque>

namespace kelvo::test {

// Answers questions from a script and keeps every text it was shown.
class ScriptedOperator : public Operator
{
public:
    void inform(const QString &text) override { messages << text; }
    Answer ask(const QString &text, bool withCancel = false) override;

    std::deque<Answer> answers; // taken in order; an empty script answers No
    QStringList messages;
    QStringList questions;
    QList<bool> questionHadCancel;
};

struct ProcessResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program and waits for it (up to 60 s).
ProcessResult run(const QString &program, const QStringList &args, const QByteArray &stdinData = {},
                  const QString &workDir = {});
// Runs one of the scripts in tests/common with Debian's Python.
ProcessResult runPython(const QString &script, const QStringList &args, const QByteArray &stdinData = {});
QString cliPath();

QByteArray readAll(const QString &path);
bool writeAll(const QString &path, const QByteArray &bytes);

} // namespace kelvo::test
