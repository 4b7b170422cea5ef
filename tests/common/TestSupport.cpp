/*
 * Provides the shared test doubles and process helpers. ScriptedOperator and ScriptedLine answer
 * from front-popped queues and record what they were shown. FakeModbusMaster serves reads and
 * writes from a register map. run starts a program, feeds it stdin and collects its exit code and
 * output; it can keep this thread's event loop turning while it waits.
 */
#include "TestSupport.h"

#include <QTest>

#include <QFileInfo>

#include <sys/resource.h>

#include <QFile>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace kelvo::test {

Answer ScriptedOperator::ask(const QString &text, bool withCancel)
{
    questions << text;
    questionHadCancel << withCancel;
    // An unscripted question counts as No, but it is still recorded in questions.
    if (answers.empty())
        return Answer::No;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

QString FakeModbusMaster::ModBusAction(TMBStruct &mb)
{
    // number is the 0-based index of this request, taken before appending, so failAt = 0 fails the
    // first request. A failed request is still logged but leaves the registers unchanged.
    const int number = int(requests.size());
    requests.append({mb.TypeModBus, mb.SlaveAddress, mb.Func, mb.RegAddress, mb.NumberPoints, mb.Bufer});
    if (number == failAt)
        return QStringLiteral("Ответ отсутствует или неверен.");
    if (mb.Func >= 1 && mb.Func <= 4) {
        mb.Bufer.clear();
        // Addresses absent from registers read as 0; for example, reading 3 points at address 10
        // with only 11 set gives 0, v, 0.
        for (quint32 i = 0; i < mb.NumberPoints; ++i)
            mb.Bufer << registers.value(mb.RegAddress + i, 0);
    } else if (mb.Func == 6 || mb.Func == 5) {
        // Functions 5 and 6 store only the first value; an empty buffer stores 0.
        registers[mb.RegAddress] = mb.Bufer.value(0);
    }
    return {};
}

QStringList FakeModbusMaster::log() const
{
    QStringList out;
    for (const Request &r : requests) {
        QString line = QStringLiteral("f%1 r%2").arg(r.func).arg(r.reg);
        // Reads log the count and writes log their values, for example "f3 r100 x2" and "f6 r4112
        // =0".
        if (r.func <= 4)
            line += QStringLiteral(" x%1").arg(r.count);
        else
            for (qint16 v : r.values)
                line += QStringLiteral(" =%1").arg(v);
        out << line;
    }
    return out;
}

std::optional<QString> ScriptedOperator::askText(const QString &caption, const QString &prompt, const QString &initial)
{
    prompts << caption + QLatin1Char('|') + prompt + QLatin1Char('|') + initial;
    if (texts.empty())
        return std::nullopt;
    const std::optional<QString> t = texts.front();
    texts.pop_front();
    return t;
}

bool ScriptedLine::write(const QByteArray &bytes)
{
    written << bytes;
    // Each write throws away any unread rest of the previous answer. It then takes the next
    // scripted answer, or silence when the script is empty.
    m_pending.clear();
    if (!answers.empty()) {
        m_pending = answers.front();
        answers.pop_front();
    }
    return true;
}

Line::ReadResult ScriptedLine::read(int count)
{
    reads << count;
    ReadResult r;
    if (count < 1 || count > kMaxRead) {
        r.refused = true;
        return r;
    }
    r.data = m_pending.left(count);
    m_pending.remove(0, r.data.size());
    if (m_clock) // a short answer waits out the interval, silence the whole budget
        m_clock->now += r.data.size() == count ? 3 : r.data.isEmpty() ? timeouts.readBudget(count) : timeouts.ReadIntervalTimeout;
    return r;
}

void ScriptedLine::script(const QStringList &hexAnswers)
{
    for (const QString &h : hexAnswers)
        answers.push_back(QByteArray::fromHex(h.toLatin1()));
}

QStringList ScriptedLine::writtenHex() const
{
    QStringList out;
    for (const QByteArray &w : written)
        out << QString::fromLatin1(w.toHex().toUpper());
    return out;
}

std::optional<QString> ScriptedOperator::askFileName(FileDialog, const QString &title, const QString &filter,
                                                     const QString &initial)
{
    dialogs << title + QLatin1Char('|') + filter + QLatin1Char('|') + initial;
    if (files.empty())
        return std::nullopt;
    const std::optional<QString> f = files.front();
    files.pop_front();
    return f;
}

ProcessResult run(const QString &program, const QStringList &args, const QByteArray &stdinData, const QString &workDir,
                  bool serving, int timeoutMs)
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
    // Closing the write channel lets a program that reads stdin see end of input even when
    // stdinData is empty.
    p.write(stdinData);
    p.closeWriteChannel();
    if (serving) {
        // This thread's servers must answer the program: wait in an event loop.
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        // The state check skips the loop for a program that has already ended; otherwise only the
        // timer would end the loop.
        if (p.state() != QProcess::NotRunning)
            loop.exec();
    }
    // After the serving loop, a wait of 0 only checks whether the process has ended. A program
    // still running once the timer fired is killed and reported as "timed out" with exit code -1.
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(serving ? 0 : timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    // A crash is reported as exit code -1, not as the code the process left.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

ProcessResult runServing(const QStringList &args, int timeoutMs)
{
    return run(cliPath(), args, {}, {}, true, timeoutMs);
}

SocatPair::SocatPair() : a(dir.filePath(QStringLiteral("a"))), b(dir.filePath(QStringLiteral("b")))
{
    socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
    // Polls up to 100 times at 20 ms, about 2 s, for socat to create both links; ok tells whether
    // both appeared.
    for (int i = 0; i < 100 && !(QFileInfo::exists(a) && QFileInfo::exists(b)); ++i)
        QTest::qWait(20);
    ok = QFileInfo::exists(a) && QFileInfo::exists(b);
}

SocatPair::~SocatPair()
{
    socat.kill();
    socat.waitForFinished();
}

ProcessResult runPython(const QString &script, const QStringList &args, const QByteArray &stdinData)
{
    return run(QStringLiteral(KELVO_PYTHON), QStringList{QStringLiteral(KELVO_TEST_SCRIPTS "/") + script} + args,
               stdinData);
}

PacedSimulator::PacedSimulator(int delayMs)
{
    m_process.start(cliPath(), {QStringLiteral("simulate"), QStringLiteral("--pace"), QStringLiteral("--delay"), QString::number(delayMs)});
    if (m_process.waitForReadyRead(10000))
        pty = QString::fromUtf8(m_process.readLine()).trimmed();
}

void PacedSimulator::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    m_process.waitForFinished();
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Adds user and system time. For example, 1 s 600000 µs plus 0 s 500000 µs gives 2.1 s.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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
