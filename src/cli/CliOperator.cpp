#include "CliOperator.h"

#include <cstdio>

namespace kelvo {

void printOut(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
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
