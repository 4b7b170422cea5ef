/*
 * Routes the tool's lines: printOut goes to standard output, or to standard error while --json is
 * on; printErr always goes to standard error. CliOperator records messages and answers questions
 * from yes.
 */
#include "CliOperator.h"

#include "JsonOut.h"

#include <cstdio>

namespace kelvo {

void printOut(const QString &text)
{
    // With --json, standard output is the JSON's alone.
    std::FILE *to = cli::jsonout::on() ? stderr : stdout;
    std::fputs(text.toUtf8().constData(), to);
    std::fputc('\n', to);
}

void printErr(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

void CliOperator::inform(const QString &text)
{
    m_messages << text;
    if (echo)
        printErr(text);
}

Answer CliOperator::ask(const QString &text, bool)
{
    printErr(text + (yes ? QStringLiteral(" -> Yes") : QStringLiteral(" -> No")));
    return yes ? Answer::Yes : Answer::No;
}

} // namespace kelvo
