#pragma once

#include "SimBus.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace kelvo::sim {

// Serves the simulated bus on a pseudo-terminal: what the program writes to
// the terminal's path reaches the devices, their answers come back with the
// reply delay and, when asked, at the line's pace.
class SimPtyServer : public QObject
{
    Q_OBJECT

public:
    explicit SimPtyServer(SimBus &bus, QObject *parent = nullptr);
    ~SimPtyServer() override;

    bool open(QString *error = nullptr);
    // The far end goes away, as an unplugged adapter does: whoever holds the
    // terminal open gets an input/output error.
    void close();
    QString path() const { return m_path; }
    // Every request and answer, for a person watching (kelvo-cli simulate --verbose).
    std::function<void(const QString &)> log;

private:
    void onReadable();
    void sendNext();

    SimBus &m_bus;
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_idle;
    QTimer m_send;
    // Bytes to send and when (milliseconds on m_clock): due times are kept
    // absolute so that pacing does not drift with timer lateness.
    struct Due
    {
        double atMs;
        QByteArray bytes;
    };
    QList<Due> m_queue;
    QElapsedTimer m_clock;
};

} // namespace kelvo::sim
