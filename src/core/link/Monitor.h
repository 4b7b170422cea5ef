#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <QHash>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace kelvo {

// One line of the exchange trace as it is shown. The trace itself keeps
// lines packed (TraceStore) and makes one of these only to show or save it.
struct MonitorEntry
{
    enum Kind : quint8 { Text, Hex, Chars };
    Kind kind = Text;
    QString text;
    QByteArray bytes;
    qint64 ms = -1; // frames: milliseconds since the monitor started
    QString toString() const;
    // With the time column: a frame's milliseconds before it, other lines indented alike.
    QString toString(bool withTime) const;
};

// The trace's lines packed into byte runs: a frame is its bytes and a time
// stamp; a text is a number into a table of the texts seen (their trailing
// number apart, so "Время: 25" and "Время: 26" share one). Lines go in
// blocks of a fixed count, so that the oldest are let go a block at a time.
class TraceStore
{
public:
    static constexpr int kBlockLines = 1024;
    static constexpr int kMaxTexts = 4096; // texts beyond these, or longer, are kept whole in their line
    static constexpr int kMaxTextLength = 160;

    void append(const MonitorEntry &e);
    void dropFront(); // the oldest line
    void clear();
    int size() const { return m_size; }
    MonitorEntry at(int i) const;
    // Bytes the store holds on the heap, its table of texts included.
    qint64 memoryBytes() const;

private:
    struct Block
    {
        std::vector<char> data;
        std::vector<quint32> starts; // where each line begins in data
    };
    Block &writable();

    std::deque<std::unique_ptr<Block>> m_blocks;
    int m_skip = 0; // lines of the first block already let go
    int m_size = 0;
    QHash<QString, quint32> m_textIds;
    QStringList m_texts;
    qint64 m_textBytes = 0;
};

// The exchange monitor: the trace of every link step, the three error
// counters, and the two switches the transaction layers consult.
class Monitor : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCapacity = 100000; // the newest lines are kept

    explicit Monitor(QObject *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on) { m_on = on; }
    bool StopOnErrorTicked() const { return m_stopOnError; }
    void setStopOnError(bool on) { m_stopOnError = on; }
    // The "время" column: off by default, so that the trace reads as it always did.
    bool timeColumn() const { return m_timeColumn; }
    void setTimeColumn(bool on) { m_timeColumn = on; }

    // Trace lines; nothing is kept while the monitor is off.
    void MonitorLine(const QString &text);
    void hexLine(const QByteArray &bytes);   // upper-case hexadecimal, no separators
    void charsLine(const QByteArray &bytes); // the characters themselves (Modbus ASCII)
    // An error: a "<!!!>" line, and the exchange is switched off when the
    // stop-on-error box is ticked.
    void errorLine(const QString &text);
    void stopOnErrorIfTicked();

    // Switches the whole exchange off through the handler the program installs.
    void StopExchange();
    void setStopExchangeHandler(std::function<void()> handler) { m_stopExchange = std::move(handler); }
    // Every kept line also goes here (kelvo-cli --trace).
    void setEcho(std::function<void(const QString &)> echo) { m_echo = std::move(echo); }

    quint32 FrameErrorCount = 0;
    quint32 AddressErrorCount = 0;
    quint32 CrcErrorCount = 0;

    int lineCount() const { return m_lines.size(); }
    QString line(int i) const { return m_lines.at(i).toString(m_timeColumn); }
    // Bytes the kept trace costs.
    qint64 traceBytes() const { return m_lines.memoryBytes(); }
    // Lines added since start, including those the cap let go: views use it
    // to tell whether anything changed.
    quint64 serial() const { return m_serial; }
    QString text() const; // every kept line, CR LF after each
    bool saveTo(const QString &path, QString *error = nullptr) const;
    // "Очистить все": the trace and the three counters.
    void clearAll();

signals:
    void exchangeStopped();

private:
    void append(MonitorEntry e);

    bool m_on = false;
    bool m_stopOnError = false;
    bool m_timeColumn = false;
    QElapsedTimer m_started;
    TraceStore m_lines;
    quint64 m_serial = 0;
    std::function<void()> m_stopExchange;
    std::function<void(const QString &)> m_echo;
};

} // namespace kelvo
