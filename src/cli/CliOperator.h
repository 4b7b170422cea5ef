#pragma once

#include "Operator.h"

#include <QStringList>

namespace kelvo {

// Messages go to standard error; questions are printed and answered No
// (Yes only when the command was given --yes), so a script never overwrites
// or deletes anything it was not told to.
class CliOperator : public Operator
{
public:
    bool yes = false;
    bool echo = true; // messages to standard error as they come
    void inform(const QString &text) override;
    Answer ask(const QString &text, bool withCancel = false) override;
    const QStringList &messages() const { return m_messages; }

private:
    QStringList m_messages;
};

void printOut(const QString &text); // a line to standard output, UTF-8
void printErr(const QString &text); // a line to standard error, UTF-8

} // namespace kelvo
