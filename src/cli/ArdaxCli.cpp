/*
 * Implements identify, mem read and mem write, which all talk to a controller through an
 * ArdaxSession. The session fills in its line from the options or from a project device, then
 * stacks an ArdaxLink and an ArdaxCommands on top of it. Each command checks its own arguments
 * first and only then calls open, which must return 0 before commands can be used. noAnswer turns
 * a missing reply into exit status 1. Memory moves in chunks of at most 64 bytes from a 24-bit
 * start address, and results are printed as text or, with --json, as one JSON object.
 */
#include "ArdaxCli.h"

#include "JsonOut.h"
#include "ProjectDevice.h"
#include "Session.h"
#include "link/Clock.h"
#include "link/LineParams.h"
#include "link/LinkContext.h"
#include "project/ParamsProject.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ArdaxLink.h"
#include "protocols/VersionTexts.h"
#include "text/Numbers.h"

#include <QDateTime>

#include <tuple>

namespace kelvo::cli {
namespace {

// A session with the Ardax layer on top, talking to --address (127 by
// default), or to a project's controller at its address on its line.
struct ArdaxSession
{
    // Members are destroyed in reverse order of declaration, so commands and then link go before
    // the session whose line they use.
    Session session;
    ProjectDevice device;
    std::unique_ptr<ArdaxLink> link;
    std::unique_ptr<ArdaxCommands> commands;

    // Parses the common options; 2 on bad arguments, 1 when the line does not open, 0 when ready.
    int open(Args &args)
    {
        // The project options are consumed first, because the device's line and address serve as
        // defaults for the steps below.
        const ProjectDevice::Taken taken = device.take(args);
        if (taken == ProjectDevice::Taken::Refused)
            return 2;
        const QString command = args.command().name;
        if (device.found()) {
            // A project device must be of type Zelvar for any of these commands.
            if (!device.isOfType(QStringLiteral("Zelvar"), command))
                return 2;
            // The project's protocol and baud are filled in before takeOptions runs; the message
            // below suggests --protocol can replace them.
            std::tie(session.protocol, session.baud) = device.line();
        }
        if (!session.takeOptions(args))
            return 2;
        // The protocol is checked only for a project device; with no project, this check is
        // skipped.
        if (device.found() && !isArdaxFormat(session.protocol)) {
            printErr(QStringLiteral("%1 asks over Ardax; \"%2\" speaks %3 (give --protocol \"ARDAX 8N1\")")
                         .arg(command, device.name(), session.protocol));
            return 2;
        }
        // The address is 127, or the project's Ardax address; a valid --address replaces it, and
        // an invalid one returns 2.
        quint8 address = device.found() ? device.record().AddressArdax : 127;
        if (args.has(QStringLiteral("--address")) && !takeArdaxAddress(args, address))
            return 2;
        // Any leftover operand is refused: identify takes none, and mem write clears its hex
        // operands before calling open.
        if (!args.operands.isEmpty()) {
            printErr(QStringLiteral("unexpected argument: ") + args.operands.first());
            return 2;
        }
        // A line that does not open is a failure of the work (1), not of the arguments.
        if (!session.openLine())
            return 1;
        link = std::make_unique<ArdaxLink>(session.link());
        commands = std::make_unique<ArdaxCommands>(*link);
        commands->address = address;
        return 0;
    }

    // Returns 1 so callers can write "return s.noAnswer(...)"; it reads commands, so it is valid
    // only after open returned 0.
    int noAnswer(const QString &what) const
    {
        printErr(QStringLiteral("%1: no valid answer from address %2").arg(what).arg(commands->address));
        return 1;
    }
};

std::optional<quint32> parseAddress(const QString &text)
{
    bool ok = false;
    // A "0x" prefix in any case means hexadecimal, otherwise decimal: "0x10000" gives 65536. A
    // bare "0x", any non-number, or any value above 0xFFFFFF gives nullopt.
    const quint32 v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    if (!ok || v > 0xFFFFFF)
        return std::nullopt;
    return v;
}

QString hexDump(quint32 from, const QByteArray &data)
{
    QString out;
    // Sixteen bytes per line, each line led by its six-digit upper-case address. For example, 20
    // bytes from 0x100 give a line "000100:" with 16 bytes and a line "000110:" with 4.
    for (qsizetype i = 0; i < data.size(); i += 16) {
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        out += QStringLiteral("%1:").arg(from + quint32(i), 6, 16, QLatin1Char('0')).toUpper();
        for (qsizetype k = i; k < std::min(i + 16, data.size()); ++k)
            out += QStringLiteral(" %1").arg(quint8(data[k]), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}


int identifyCommand(Args &args)
{
    ArdaxSession s;
    if (const int rc = s.open(args))
        return rc;
    ArdaxCommands &c = *s.commands;
    // Identity index 0 is asked first; index 1 is used below for the panel.
    const auto id = c.ReadDeviceIdentity(0);
    if (!id)
        return s.noAnswer(QStringLiteral("identify"));
    const QJsonValue null(QJsonValue::Null);
    // Every key is present from the start and null until filled, so the JSON object has the same
    // keys however many of the later reads get an answer.
    QJsonObject o{{QStringLiteral("address"), c.address}, {QStringLiteral("zelvar"), id->type == 32},
                  {QStringLiteral("deviceType"), id->type}, {QStringLiteral("version"), id->version},
                  {QStringLiteral("suffix"), null}, {QStringLiteral("panelVersion"), null},
                  {QStringLiteral("configurationVersion"), null}, {QStringLiteral("text"), null},
                  {QStringLiteral("status"), null}, {QStringLiteral("calibrationRunning"), null}, {QStringLiteral("notice"), null}};
    // Type 32 is what the "zelvar" key counts as true; any other type writes the partial object
    // and a line, then exits 1.
    if (id->type != 32) {
        if (jsonout::on())
            jsonout::write(o);
        printOut(QStringLiteral("device type %1, version %2: not a Zelvar").arg(id->type).arg(versionText(id->version)));
        return 1;
    }
    // A missing version suffix is read as (0, 0) instead of failing the command.
    const auto suffix = c.ReadVersionSuffix(0).value_or(std::pair<quint8, quint8>{0, 0});
    o.insert(QStringLiteral("suffix"), QJsonArray{suffix.first, suffix.second});
    QString text = versiontexts::zelvar(id->version, suffix.first, suffix.second);
    // The panel is optional; with no answer, panelVersion stays null and the text has no panel
    // part.
    if (const auto panel = c.ReadDeviceIdentity(1)) {
        const auto panelSuffix = c.ReadVersionSuffix(1).value_or(std::pair<quint8, quint8>{0, 0});
        text += versiontexts::panel(panel->version, panelSuffix.second);
        o.insert(QStringLiteral("panelVersion"), panel->version);
    }
    if (const auto cfg = c.ReadDeviceMemory(1192, 2)) {
        // The two bytes are little-endian: 0x34 then 0x12 give 0x1234.
        const quint16 version = quint16(quint8((*cfg)[0]) | (quint8((*cfg)[1]) << 8));
        text += versiontexts::configuration(version);
        // An erased memory holds no version.
        o.insert(QStringLiteral("configurationVersion"), version == 0xFFFF ? null : QJsonValue(version));
    }
    o.insert(QStringLiteral("text"), text);
    if (!jsonout::on())
        printOut(text);
    if (const auto status = c.ReadDeviceStatus()) {
        o.insert(QStringLiteral("status"), *status);
        // Bit 0x80 of the status byte is reported as the calibration running.
        o.insert(QStringLiteral("calibrationRunning"), bool(*status & 0x80));
        if (!jsonout::on())
            printOut(QStringLiteral("status 0x%1%2").arg(*status, 2, 16, QLatin1Char('0'))
                         .arg(*status & 0x80 ? QStringLiteral(", calibration running") : QString()));
    }
    if (const auto notice = c.PollNotice()) {
        // Notice kind 1 is reported as a warning, kind 2 as data, and any other kind as none.
        o.insert(QStringLiteral("notice"), notice->kind == 1 ? QStringLiteral("warning") : notice->kind == 2 ? QStringLiteral("data")
                                                                                                         : QStringLiteral("none"));
        if (!jsonout::on())
            printOut(notice->kind == 1 ? QStringLiteral("notice: warning (!)") : notice->kind == 2 ? QStringLiteral("notice: data")
                                                                                                  : QStringLiteral("notice: none"));
    }
    if (jsonout::on())
        jsonout::write(o);
    return 0;
}

int memCommand(Args &args)
{
    // One function serves both commands; the arguments are checked before open, so bad ones return
    // 2 without opening the line.
    const bool read = args.command().name == QLatin1String("mem read");
    const auto from = args.take(QStringLiteral("--from"));
    const auto fromValue = from ? parseAddress(*from) : std::nullopt;
    if (!fromValue) {
        printErr(QStringLiteral("--from ADDR is required (24 bits)"));
        return 2;
    }
    int count = 0;
    QByteArray data;
    if (read) {
        const auto n = args.take(QStringLiteral("--count"));
        // A non-numeric count converts to 0 and is then refused by the range check, e.g. "--count
        // abc".
        count = n ? n->toInt() : 0;
        if (count < 1 || count > 65536) {
            printErr(QStringLiteral("--count takes 1..65536"));
            return 2;
        }
    } else {
        for (const QString &a : std::as_const(args.operands)) {
            const QByteArray b = QByteArray::fromHex(a.toLatin1());
            // Each operand must convert to exactly half its length in bytes: "0A1B" gives two
            // bytes, "0A1" is refused. Operands are joined, so "0A 1B" equals "0A1B".
            if (b.size() * 2 != a.size()) {
                printErr(QStringLiteral("not hexadecimal bytes: ") + a);
                return 2;
            }
            data += b;
        }
        // Clears the operands so that open's unexpected-argument check passes.
        args.operands.clear();
        if (data.isEmpty()) {
            printErr(QStringLiteral("mem write needs HEXBYTES"));
            return 2;
        }
    }
    ArdaxSession s;
    if (const int rc = s.open(args))
        return rc;
    const quint32 start = *fromValue;
    if (read) {
        QByteArray all;
        // Reads in chunks of 64: a count of 150 reads 64, 64 and then 22 bytes, at start, start +
        // 64 and start + 128.
        for (int done = 0; done < count;) {
            const int chunk = std::min(64, count - done);
            const auto got = s.commands->ReadDeviceMemory(start + quint32(done), chunk);
            // When a chunk fails, the bytes already read are still shown (JSON with an "error"
            // field, or a hex dump) before noAnswer returns 1.
            if (!got) {
                const QString what = QStringLiteral("mem read at 0x%1").arg(start + quint32(done), 0, 16);
                if (jsonout::on())
                    jsonout::write({{QStringLiteral("address"), s.commands->address}, {QStringLiteral("from"), qint64(start)},
                                    {QStringLiteral("count"), count}, {QStringLiteral("data"), jsonout::hex(all)},
                                    {QStringLiteral("error"), QStringLiteral("%1: no valid answer from address %2").arg(what).arg(s.commands->address)}});
                else if (!all.isEmpty())
                    printOut(hexDump(start, all));
                return s.noAnswer(what);
            }
            all += *got;
            done += chunk;
        }
        if (jsonout::on())
            jsonout::write({{QStringLiteral("address"), s.commands->address}, {QStringLiteral("from"), qint64(start)},
                            {QStringLiteral("count"), count}, {QStringLiteral("data"), jsonout::hex(all)}});
        else
            printOut(hexDump(start, all));
        return 0;
    }
    // Writes in chunks of 64 and stops at the first chunk with no answer; the chunks before it
    // stay written.
    for (qsizetype done = 0; done < data.size();) {
        const QByteArray chunk = data.mid(done, 64);
        if (!s.commands->WriteDeviceMemory(start + quint32(done), chunk))
            return s.noAnswer(QStringLiteral("mem write at 0x%1").arg(start + quint32(done), 0, 16));
        done += chunk.size();
    }
    if (jsonout::on())
        jsonout::write({{QStringLiteral("address"), s.commands->address}, {QStringLiteral("from"), qint64(start)},
                        {QStringLiteral("written"), jsonout::hex(data)}, {QStringLiteral("count"), data.size()}});
    else
        printOut(QStringLiteral("%1 bytes written").arg(data.size()));
    return 0;
}

} // namespace

QList<Command> ardaxCommands()
{
    // One shared --address option, copied into each command's options.
    const Option address{"--address", "N", "the controller's Ardax address (1..127, 127 by default)"};
    const char *const addr = "ADDR is decimal or 0x-hexadecimal, 24 bits (bank 1 from 0x10000)";
    QList<Command> out{
        {QStringLiteral("identify"), QStringLiteral("Ardax identity, versions and status of a controller"), QString(), {address},
         LineUse::Any, QString(), &identifyCommand},
        {QStringLiteral("mem read"), QStringLiteral("read or write a controller's memory over Ardax"), QString(),
         {{"--from", "ADDR", "the first address", true}, {"--count", "N", "the number of bytes (1..65536)", true}, address},
         LineUse::Any, QString(), &memCommand},
        {QStringLiteral("mem write"), QString(), QStringLiteral("HEXBYTES"), {{"--from", "ADDR", "the first address", true}, address},
         LineUse::Any, QString::fromLatin1(addr), &memCommand},
    };
    // offersProject adds --project and --device to every Ardax command.
    for (Command &c : out)
        offersProject(c);
    return out;
}

} // namespace kelvo::cli
