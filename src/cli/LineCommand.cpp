#include "LineCommand.h"

#include "Session.h"

namespace kelvo::cli {

QString lineUsage()
{
    return QStringLiteral("usage: kelvo-cli line [HEXBYTES] --port PATH|--driver HOST:PORT [--read N] [--protocol P] [--baud B] [--trace]");
}

int lineCommand(const QStringList &input)
{
    QStringList args = input;
    Session s;
    if (!s.takeOptions(args))
        return 2;
    int count = 0;
    if (const auto n = takeOption(args, QStringLiteral("--read"))) {
        bool ok = false;
        count = n->toInt(&ok);
        if (!ok || count < 1 || count > Line::kMaxRead) {
            printErr(QStringLiteral("--read takes 1..255"));
            return 2;
        }
    }
    QByteArray request;
    for (const QString &a : args) {
        const QByteArray bytes = QByteArray::fromHex(a.toLatin1());
        if (a.startsWith(QLatin1String("--")) || bytes.size() * 2 != a.size()) {
            printErr(QStringLiteral("not hexadecimal bytes: ") + a);
            printErr(lineUsage());
            return 2;
        }
        request += bytes;
    }
    if (!s.openLine())
        return 1;
    Line &line = *s.line();
    line.purgeReceive();
    line.purgeTransmit();
    if (!request.isEmpty() && !line.write(request)) {
        printErr(QStringLiteral("write failed: ") + s.lineErrorText());
        return 1;
    }
    if (count == 0)
        return 0;
    const Line::ReadResult r = line.read(count);
    if (!r.data.isEmpty())
        printOut(QString::fromLatin1(r.data.toHex().toUpper()));
    if (r.data.size() < count) {
        printErr(QStringLiteral("%1 of %2 bytes arrived").arg(r.data.size()).arg(count));
        return 1;
    }
    return 0;
}

} // namespace kelvo::cli
