#include "Session.h"

#include "link/Clock.h"
#include "link/LineParams.h"
#include "text/Numbers.h"

namespace kelvo::cli {

std::optional<QString> takeOption(QStringList &args, const QString &option)
{
    const qsizetype i = args.indexOf(option);
    if (i < 0)
        return std::nullopt;
    QString value = i + 1 < args.size() ? args[i + 1] : QString();
    args.remove(i, i + 1 < args.size() ? 2 : 1);
    return value;
}

bool takeFlag(QStringList &args, const QString &flag)
{
    return args.removeAll(flag) > 0;
}

bool takeArdaxAddress(QStringList &args, quint8 &address)
{
    address = 127;
    if (const auto a = takeOption(args, QStringLiteral("--address"))) {
        const auto n = parseInt(*a);
        if (!n || *n < 1 || *n > 127) {
            printErr(QStringLiteral("--address takes 1..127"));
            return false;
        }
        address = quint8(*n);
    }
    return true;
}

QString Session::optionsUsage()
{
    return QStringLiteral("line options: --port PATH (required), --protocol \"ARDAX 8N1\"|\"MODBUS RTU 8E1\"|..., "
                          "--baud 9600, --trace (the exchange trace on standard error)");
}

bool Session::takeOptions(QStringList &args)
{
    trace = takeFlag(args, QStringLiteral("--trace")) || trace;
    for (const auto &[name, target] : {std::pair{QStringLiteral("--port"), &port},
                                       std::pair{QStringLiteral("--protocol"), &protocol},
                                       std::pair{QStringLiteral("--baud"), &baud}}) {
        if (const auto v = takeOption(args, name)) {
            if (v->isEmpty()) {
                printErr(name + QStringLiteral(" needs a value"));
                return false;
            }
            *target = *v;
        }
    }
    if (!lineParamsFor(protocol, baud)) {
        printErr(QStringLiteral("unknown protocol or baud rate: %1 %2").arg(protocol, baud));
        return false;
    }
    return true;
}

bool Session::openLine()
{
    if (port.isEmpty()) {
        printErr(QStringLiteral("--port PATH is required"));
        return false;
    }
    if (trace) {
        monitor.setOn(true);
        monitor.setEcho([](const QString &line) { printErr(line); });
    }
    link = std::make_unique<SerialLink>(monitor, op, systemClock());
    link->portNumber = 1;
    link->portPath = port;
    if (!link->OpenSerialLink())
        return false;
    const LineParams p = *lineParamsFor(protocol, baud);
    const int code = isArdaxFormat(protocol) ? link->SetupArdaxLine()
                                             : link->SetupModbusLine(p.dataBits, p.baudRate, p.parity, p.stopBits);
    if (code != 0) {
        printErr(SerialLink::setupErrorLine(QDateTime::currentDateTime(), code, link->portNumber, link->lastErrorText()));
        return false;
    }
    return true;
}

} // namespace kelvo::cli
