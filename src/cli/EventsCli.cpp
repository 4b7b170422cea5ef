/*
 * Implements the two event-log commands. readCommand takes --block itself and hands the remaining
 * options to CycleSession, which identifies the device. It then queues one ReadEvents task and
 * runs a cycle, with an EventProgress hooked into that cycle to count and print the records.
 * showCommand needs no line: it builds an EventFilter from --flags, --from and --to, reads the
 * event file, and passes the records through FillSG. It prints the resulting view as tab-separated
 * rows or as one JSON object, and can also save it as CSV.
 */
#include "EventsCli.h"

#include "CycleSession.h"
#include "JsonOut.h"
#include "events/EventFile.h"
#include "events/EventRead.h"
#include "events/EventView.h"
#include "exchange/ExchangeCycle.h"
#include "text/Numbers.h"
#include "text/SafeSave.h"

namespace kelvo::cli {
namespace {

using namespace events;

// The read's progress as lines: the title, every 50 records, and every
// repeated request.
class EventProgress : public TransferProgress
{
public:
    // The total is kept for the "N of M" lines and the JSON records; the first text and the
    // count's meaning beyond that are not used here.
    void start(const QString &, const QString &title, int total) override
    {
        m_total = total;
        printOut(title);
    }
    void step() override
    {
        // With --json every record read is said as it arrives.
        if (++m_steps; jsonout::on())
            jsonout::write({{QStringLiteral("type"), QStringLiteral("record")}, {QStringLiteral("record"), m_steps},
                            {QStringLiteral("total"), m_total}});
        // With the 682-record log the help names, count lines come at 50, 100 … 650; the last 32
        // records print no count line of their own.
        if (m_steps % 50 == 0)
            printOut(QStringLiteral("  записей: %1 из %2").arg(m_steps).arg(m_total));
    }
    void detail(const QString &text) override
    {
        // Details ending in two spaces and "0" are dropped; the others are printed with the number
        // of records finished so far, not the number of the record being asked for.
        if (!text.endsWith(QLatin1String("  0")))
            printOut(QStringLiteral("  запись %1: ").arg(m_steps) + text);
    }
    void finish() override {}
    // Feeds the "records" count of the final JSON object; after a failed read it holds only the
    // steps reported, which can be fewer than the total.
    int steps() const { return m_steps; }

private:
    int m_steps = 0;
    int m_total = 0;
};

// Exit status: 2 for a bad option, whatever nonzero code parse returns, 1 when identification
// fails or the ReadEvents task is not done, and 0 otherwise.
int readCommand(Args &args)
{
    CycleSession s;
    int block = 1;
    // --block is taken out of args before s.parse sees the rest.
    if (const auto b = args.take(QStringLiteral("--block"))) {
        const auto n = parseInt(*b);
        // A missing number, "0" or anything above kMaxBlock is refused with status 2.
        if (!n || *n < 1 || *n > kMaxBlock) {
            printErr(QStringLiteral("--block takes 1..%1 records per request").arg(kMaxBlock));
            return 2;
        }
        block = *n;
    }
    if (const int rc = s.parse(args, QStringLiteral("--out"), false, QStringLiteral("FILE.blb"), QStringLiteral("the event log")))
        return rc;
    // The log is read whatever configuration the controller holds.
    s.cycle->ConfigVersionDeclined = true;
    if (!s.identify())
        return 1;
    EventProgress progress;
    // The hook points at the local progress object, which lives until the function returns and so
    // outlasts the runCycle call below.
    s.cycle->hooks.progress = &progress;
    s.tasks.ask(DeviceTask::readEvents(s.file, block));
    s.runCycle();
    // The JSON end object is written even when the read failed; jsonout::done then adds the last
    // message as its error.
    const bool ok = s.done(TaskKind::ReadEvents);
    if (jsonout::on())
        jsonout::write(jsonout::done({{QStringLiteral("type"), QStringLiteral("end")}, {QStringLiteral("records"), progress.steps()},
                                      {QStringLiteral("file"), s.file}},
                                     ok, s.session.op.messages()));
    return ok ? 0 : 1;
}

// Returns nullopt both when the option is absent and when its text does not parse; only the second
// case sets `bad`. `bad` is never cleared, so one flag can gather both the --from and --to errors.
std::optional<QDateTime> takeTime(Args &args, const QString &option, bool &bad)
{
    const auto text = args.take(option);
    if (!text)
        return std::nullopt;
    const auto t = parseDateTime(*text);
    if (!t) {
        printErr(option + QStringLiteral(" takes \"dd.mm.yyyy hh:mm:ss\""));
        bad = true;
    }
    return t;
}

int showCommand(Args &parsed)
{
    // Without --flags the filter keeps its own default bits, 207 per the help.
    EventFilter filter;
    if (const auto f = parsed.take(QStringLiteral("--flags"))) {
        const auto n = parseInt(*f);
        if (!n || *n < 0 || *n > 255) {
            printErr(QStringLiteral("--flags takes 0..255"));
            return 2;
        }
        filter.EventFilterFlags = quint8(*n);
    }
    bool bad = false;
    const auto from = takeTime(parsed, QStringLiteral("--from"), bad);
    const auto to = takeTime(parsed, QStringLiteral("--to"), bad);
    const auto csv = parsed.take(QStringLiteral("--csv"));
    const QStringList &args = parsed.operands;
    // Checked only after both times are taken, so a bad --from and a bad --to are both reported
    // before exit status 2.
    if (bad)
        return 2;
    if (csv && csv->isEmpty()) {
        printErr(QStringLiteral("--csv needs a file name"));
        return 2;
    }
    // Either bound alone turns the interval on, and the missing end takes the filter's default.
    // With the help's bit values, the default 207 becomes 143: bit 8 is already set, and bit 64 is
    // cleared. This also overrides bits 8 and 64 of any --flags given.
    if (from || to) {
        filter.from = from.value_or(EventFilter::defaultFrom());
        filter.to = to.value_or(EventFilter::defaultTo());
        filter.EventFilterFlags = quint8((filter.EventFilterFlags | kInInterval) & ~kWholeFile);
    }
    // Exactly one operand; with more, args[1] is the first one that is too many.
    if (args.size() != 1) {
        printErr(args.isEmpty() ? QStringLiteral("events show needs FILE.blb") : QStringLiteral("unexpected argument: ") + args[1]);
        return 2;
    }
    QString error;
    const auto records = readEventFile(args[0], &error);
    // readEventFile fills `error` when it returns no records; the message is printed and the exit
    // status is 1.
    if (!records) {
        printErr(error);
        return 1;
    }
    const EventViewData view = FillSG(*records, filter);
    QJsonArray rows;
    // In JSON mode the summary travels inside the object instead of being printed first.
    if (!jsonout::on())
        printOut(view.summary);
    // Rows are numbered from 1 in the order FillSG returns them.
    for (qsizetype i = 0; i < view.rows.size(); ++i) {
        const RowTexts t = rowTexts(view.rows[i]);
        const TEventRecord &r = view.rows[i];
        // The JSON row carries the raw code, parameter and source byte alongside the display
        // texts.
        if (jsonout::on())
            rows.append(QJsonObject{{QStringLiteral("number"), i + 1}, {QStringLiteral("source"), t.source},
                                    {QStringLiteral("date"), t.date}, {QStringLiteral("time"), t.time},
                                    {QStringLiteral("event"), t.event}, {QStringLiteral("code"), r.code()},
                                    {QStringLiteral("parameter"), r.param()}, {QStringLiteral("sourceByte"), r.source()}});
        else
            printOut(QStringList{QString::number(i + 1), t.source, t.date, t.time, t.event}.join(QLatin1Char('\t')));
    }
    if (jsonout::on())
        jsonout::write({{QStringLiteral("summary"), view.summary}, {QStringLiteral("fileRecords"), view.fileRecords},
                        {QStringLiteral("flags"), filter.EventFilterFlags}, {QStringLiteral("rows"), rows}});
    // The CSV is saved after the output, so the rows are already printed when a failed save
    // returns 1.
    if (csv && !saveFileSafely(*csv, eventsCsv(view), &error)) {
        printErr(QStringLiteral("Ошибка сохранения файла ") + *csv + QStringLiteral(": ") + error);
        return 1;
    }
    return 0;
}

} // namespace

// Two entries: the device read, with project options offered, and the file-only show. show has
// LineUse::None because it opens no line.
QList<Command> eventsCommands()
{
    QList<Command> out{
        {QStringLiteral("events read"), QStringLiteral("read a controller's event log into a file, or show an event file"), QString(),
         {{"--address", "N", "the controller's Ardax address (1..127, 127 by default)"},
          {"--out", "FILE.blb", "the event file to write", true},
          {"--block", "N", "records per request (1..27, 1 by default)"}},
         LineUse::Any,
         QStringLiteral("reads the controller's event log (682 records) into an event file, one record per request,\n"
                        "or N (1..27) with --block; six attempts each. A read that fails part way leaves the\n"
                        "records read in the file (exit status 1); one that reads nothing leaves the old file"),
         &readCommand},
        {QStringLiteral("events show"), QString(), QStringLiteral("FILE.blb"),
         {{"--flags", "N", "the view's filter bits (0..255, 207 by default)"},
          {"--from", "\"dd.mm.yyyy hh:mm:ss\"", "the interval's start"},
          {"--to", "\"dd.mm.yyyy hh:mm:ss\"", "the interval's end"},
          {"--csv", "OUT.csv", "also write the rows as CSV"}},
         LineUse::None,
         QStringLiteral("prints the summary line and the rows as the events view shows them, newest first,\n"
                        "tab-separated: number, source, date, time, event. The flags are the view's filter bits\n"
                        "(1 configuration, 2 process, 4 service, 128 other, 8 the interval, 64 the file's whole\n"
                        "span; 207 by default); --from/--to set the interval (flag 8 on, flag 64 off). --csv also\n"
                        "writes the rows with the raw code, parameter and source"),
         &showCommand},
    };
    offersProject(out[0]);
    return out;
}

} // namespace kelvo::cli
