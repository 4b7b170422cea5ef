#pragma once

#include "FoundDevice.h"
#include "SearchChoices.h"
#include "SearchPort.h"

#include <QObject>

#include <optional>

namespace kelvo {

class ExchangeCycle;
class LinkContext;

// The device search: every format of the plan at every rate, every address,
// up to three attempts an address, on the exchange cycle's line and with its
// Ardax and Modbus layers. "Старт" raises the cycle's search flag; the next
// exchange cycle runs the whole search before anything else, then puts the
// line back as it found it. The search never touches the project: it holds
// the line with its own flag and tells the layers the format and address of
// each probe directly.
class DeviceSearch : public QObject
{
    Q_OBJECT

public:
    // Installs itself as the cycle's search step. `port` is the local serial
    // port; over the driver the search uses the cycle's driver steps.
    DeviceSearch(ExchangeCycle &cycle, LinkContext &ctx, SearchPort &port, QObject *parent = nullptr);
    ~DeviceSearch() override;

    // One format at one rate, and what answered there.
    struct Pair
    {
        QString format;
        int rate = 0;
        QList<FoundDevice> devices;
        bool lineRefused = false; // the port did not take this line: not searched
    };
    // What the result tree shows; pairs with nothing found are dropped when
    // their last address has been probed.
    struct Results
    {
        bool began = false; // "Начало поиска"
        bool ended = false; // "Поиск завершен"
        QList<Pair> pairs;
        // The address and attempt being probed now, under the last pair.
        std::optional<std::pair<int, int>> probe;
        int found = 0;
        QList<FoundDevice> devices() const;
    };

    // "Старт": empty when the search will run at the next exchange cycle,
    // otherwise why it will not.
    QString StartSearch(const SearchPlan &plan, const QString &accessPoint);
    // "Стоп": the flag off; a running search ends at its next probe and puts
    // the line back, then says it stopped.
    void StopSearch();
    // The exchange cycle's search step: the whole search, then the line back.
    void RunSearch();
    // A search whose flag was cleared elsewhere (the exchange switched off, a
    // line that could not be opened) ends here as a stop does.
    void sync();

    bool searching() const { return m_searching; } // from "Старт" until it is over
    bool active() const;                           // the flag is up: not asked to stop
    bool running() const { return m_running; }     // on the line now
    bool completed() const { return m_completed; } // the last search probed its whole plan
    const Results &results() const { return m_results; }
    const SearchPlan &plan() const { return m_plan; }
    qint64 estimateMs() const { return m_estimate; }
    // The estimate less the time gone, never below zero.
    qint64 remainingMs() const;

    // The read time-out of each attempt, in milliseconds.
    static int readConstant(int attempt);

signals:
    void changed(); // the results or the remaining time
    void stopped(); // the search is over: its controls come back

private:
    struct Probe
    {
        std::optional<FoundDevice> device;
        bool lineRefused = false;
    };
    bool SearchAddress(const QString &format, int rate, int index, const QList<int> &addresses);
    Probe ProbeAddress(const QString &format, int rate, int address, int attempt);
    std::optional<FoundDevice> probeArdax(int address);
    std::optional<FoundDevice> probeModbus(const QString &format, int address);
    void finish();

    ExchangeCycle &m_cycle;
    LinkContext &m_ctx;
    SearchPort &m_serialPort;
    DriverSearchPort m_driverPort;
    SearchPort *m_port; // the one of the link kind the search was started on
    SearchPlan m_plan;
    Results m_results;
    qint64 m_estimate = 0;
    qint64 m_startMs = -1;
    bool m_searching = false;
    bool m_running = false;
    bool m_completed = false;
};

} // namespace kelvo
