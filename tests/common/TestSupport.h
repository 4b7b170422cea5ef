#pragma once

#include "Operator.h"
#include "devices/MBStruct.h"
#include "link/Clock.h"
#include "link/Line.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QStringList>

#include <deque>

namespace kelvo::test {

// Answers questions from a script and keeps every text it was shown.
class ScriptedOperator : public Operator
{
public:
    void inform(const QString &text) override { messages << text; }
    Answer ask(const QString &text, bool withCancel = false) override;
    std::optional<QString> askText(const QString &caption, const QString &prompt, const QString &initial) override;
    std::optional<QString> askFileName(FileDialog kind, const QString &title, const QString &filter,
                                       const QString &initial) override;

    std::deque<Answer> answers; // taken in order; an empty script answers No
    std::deque<std::optional<QString>> texts; // typed values in order; an empty script cancels
    QStringList prompts; // "caption|prompt|initial"
    std::deque<std::optional<QString>> files; // chosen files in order; an empty script cancels
    QStringList dialogs; // "title|filter|initial"
    QStringList messages;
    QStringList questions;
    QList<bool> questionHadCancel;
};

// A Modbus master that keeps every request and answers from a script: reads
// take their values from `registers` (address -> value), and the request with
// the 0-based number `failAt` fails.
class FakeModbusMaster : public ModbusMaster
{
public:
    struct Request
    {
        QString format;
        quint32 slave = 0;
        quint8 func = 0;
        quint32 reg = 0;
        quint32 count = 0;
        QList<qint16> values;
        bool operator==(const Request &) const = default;
    };

    QString ModBusAction(TMBStruct &mb) override;
    // "f6 r4112 =0" style lines, for readable comparisons.
    QStringList log() const;

    QList<Request> requests;
    QMap<quint32, qint16> registers;
    int failAt = -1;
};

// A clock that does not sleep: waits only move its time on.
class FakeClock : public Clock
{
public:
    qint64 nowMs() const override { return now; }
    void wait(int ms) override { now += std::max(0, ms); }
    qint64 now = 1000;
};

// A line whose device answers from a script: each write takes the next
// scripted answer (an empty one is silence), and reads hand it out. Time
// passes on the clock as a real line's would.
class ScriptedLine : public Line
{
public:
    explicit ScriptedLine(FakeClock *clock = nullptr) : m_clock(clock) {}

    bool isOpen() const override { return open; }
    // The scripted device answers the moment a request is written, as a fast
    // one does: a purge after the write would lose its answer.
    void purgeReceive() override
    {
        ++purges;
        m_pending.clear();
    }
    void purgeTransmit() override {}
    bool write(const QByteArray &bytes) override;
    ReadResult read(int count) override;
    void setTimeouts(const LineTimeouts &t) override { timeouts = t; }

    // Answers as hexadecimal text, one per request.
    void script(const QStringList &hexAnswers);
    QStringList writtenHex() const;

    bool open = true;
    int purges = 0;
    LineTimeouts timeouts = ArdaxLineTimeouts;
    std::deque<QByteArray> answers;
    QList<QByteArray> written;
    QList<int> reads; // counts asked for

private:
    FakeClock *m_clock;
    QByteArray m_pending;
};

// Counts what goes over a line: bytes both ways and requests (benchmarks).
class CountingLine : public Line
{
public:
    explicit CountingLine(Line &inner) : m_inner(inner) {}
    bool isOpen() const override { return m_inner.isOpen(); }
    void purgeReceive() override { m_inner.purgeReceive(); }
    void purgeTransmit() override { m_inner.purgeTransmit(); }
    bool write(const QByteArray &bytes) override
    {
        bytesOut += bytes.size();
        ++requests;
        return m_inner.write(bytes);
    }
    ReadResult read(int count) override
    {
        ReadResult r = m_inner.read(count);
        bytesIn += r.data.size();
        return r;
    }
    void setTimeouts(const LineTimeouts &t) override { m_inner.setTimeouts(t); }
    qint64 bytesOut = 0, bytesIn = 0;
    int requests = 0;

private:
    Line &m_inner;
};

struct ProcessResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// `kelvo-cli simulate --pace --delay MS` for the benchmarks: the simulated
// devices answering at 9600 baud's pace on a pseudo-terminal, until stopped.
class PacedSimulator
{
public:
    explicit PacedSimulator(int delayMs);
    ~PacedSimulator() { stop(); }
    QString pty; // empty when it did not start
    void stop();

private:
    QProcess m_process;
};

// Runs a program and waits for it (up to 60 s); `serving`: with this thread's
// event loop turning meanwhile, so that servers of the test can answer it.
ProcessResult run(const QString &program, const QStringList &args, const QByteArray &stdinData = {},
                  const QString &workDir = {}, bool serving = false, int timeoutMs = 60000);
// kelvo-cli while this thread serves what it talks to (a simulated line, a driver).
ProcessResult runServing(const QStringList &args, int timeoutMs = 180000);

// Two pseudo-terminals joined by socat: a peer serves on `a`, we talk on `b`.
struct SocatPair
{
    SocatPair();
    ~SocatPair();
    SocatPair(const SocatPair &) = delete;
    SocatPair &operator=(const SocatPair &) = delete;
    QTemporaryDir dir;
    QProcess socat;
    QString a, b;
    bool ok = false;
};
// Runs one of the scripts in tests/common with Debian's Python.
ProcessResult runPython(const QString &script, const QStringList &args, const QByteArray &stdinData = {});
QString cliPath();
// User and system CPU time of this process so far, in seconds (benchmarks).
double cpuSeconds();

QByteArray readAll(const QString &path);
bool writeAll(const QString &path, const QByteArray &bytes);

} // namespace kelvo::test
