/*
 * The line command sends raw bytes given as hexadecimal operands and can wait for a fixed count of
 * answer bytes. The line's protocol and baud come first from a project device when one is named,
 * before Session's own options are taken. Both buffers are purged before writing so that leftover
 * bytes are not read as the answer. The result is printed as hexadecimal, or as one JSON object.
 */
#include "LineCommand.h"

#include "JsonOut.h"
#include "ProjectDevice.h"
#include "Session.h"
#include "link/Line.h"

#include <tuple>

namespace kelvo::cli {
namespace {

int lineCommand(Args &args)
{
    Session s;
    // A project's device: the line it speaks.
    ProjectDevice device;
    if (device.take(args) == ProjectDevice::Taken::Refused)
        return 2;
    // The project device's line is set before takeOptions runs.
    if (device.found())
        std::tie(s.protocol, s.baud) = device.line();
    if (!s.takeOptions(args))
        return 2;
    int count = 0;
    if (const auto n = args.take(QStringLiteral("--read"))) {
        bool ok = false;
        count = n->toInt(&ok);
        if (!ok || count < 1 || count > Line::kMaxRead) {
            printErr(QStringLiteral("--read takes 1..255"));
            return 2;
        }
    }
    QByteArray request;
    for (const QString &a : std::as_const(args.operands)) {
        const QByteArray bytes = QByteArray::fromHex(a.toLatin1());
        // Every two characters must make one byte. "0103" gives 2 bytes for 4 characters; "013"
        // gives 2 bytes for 3 and is refused, as is any text fromHex cannot fully use. Several
        // operands are joined into one request.
        if (bytes.size() * 2 != a.size()) {
            printErr(QStringLiteral("not hexadecimal bytes: ") + a);
            printErr(usageOf(QStringLiteral("line")));
            return 2;
        }
        request += bytes;
    }
    if (!s.openLine())
        return 1;
    Line &line = *s.line();
    line.purgeReceive();
    line.purgeTransmit();
    // With no operands nothing is written, so the command can only listen for --read bytes.
    if (!request.isEmpty() && !line.write(request)) {
        printErr(QStringLiteral("write failed: ") + s.lineErrorText());
        return 1;
    }
    // Without --read nothing is read, and `r` stays empty.
    const Line::ReadResult r = count ? line.read(count) : Line::ReadResult{};
    const QString shortAnswer = QStringLiteral("%1 of %2 bytes arrived").arg(r.data.size()).arg(count);
    if (jsonout::on()) {
        QJsonObject o{{QStringLiteral("sent"), jsonout::hex(request)}, {QStringLiteral("read"), count},
                      {QStringLiteral("answer"), jsonout::hex(r.data)}, {QStringLiteral("complete"), r.data.size() >= count}};
        if (r.data.size() < count)
            o.insert(QStringLiteral("error"), shortAnswer);
        jsonout::write(o);
    }
    // The JSON object was already written; a write-only run ends here with 0.
    if (count == 0)
        return 0;
    if (!r.data.isEmpty() && !jsonout::on())
        printOut(QString::fromLatin1(r.data.toHex().toUpper()));
    if (r.data.size() < count) {
        printErr(shortAnswer);
        return 1;
    }
    return 0;
}

} // namespace

QList<Command> lineCommands()
{
    QList<Command> out{{QStringLiteral("line"), QStringLiteral("send raw bytes to a serial line and print the answer"),
                        QStringLiteral("[HEXBYTES]"), {{"--read", "N", "wait for N bytes of answer (1..255) and print them"}},
                        LineUse::Any, QString(), &lineCommand}};
    offersProject(out[0]);
    return out;
}

} // namespace kelvo::cli
