#include "ConfigCli.h"

#include "CycleSession.h"
#include "config/ConfigImageFile.h"
#include "config/ConfigTransfer.h"
#include "config/pages/ConfigScript.h"
#include "config/pages/PageRegistry.h"
#include "devices/SpaceVar.h"
#include "exchange/DeviceTasks.h"
#include "config/VarConf.h"
#include "exchange/ExchangeCycle.h"
#include "text/Numbers.h"

namespace kelvo::cli {

QString configUsage()
{
    return QStringLiteral(
        "read-config --port PATH|--driver HOST:PORT [--address N] --out FILE.bin\n"
        "    reads a controller's whole configuration (13 blocks, up to four attempts each) into a\n"
        "    configuration file; a controller whose configuration version is not 2,00 is not read\n"
        "write-config --port PATH|--driver HOST:PORT [--address N] --in FILE.bin [--yes]\n"
        "    writes a configuration file to the controller (12 steps); --yes answers the questions\n"
        "    about a controller holding a configuration of another version. The file does not hold\n"
        "    the pump alternation time: it is written as 0, as by the program after opening a file\n"
        "    (address: the controller's Ardax address, 127 by default)\n"
        "config show FILE.bin [--page NAME]\n"
        "    prints every field of a configuration file as the configuration window's pages show it:\n"
        "    key, tab, value, tab, page, tab, label; the key is the record's field as the memory dump\n"
        "    names it (ArrSensors[1].KindSensor); check boxes print 1 or 0, lists the chosen item\n"
        "config set FILE.bin KEY=VALUE... [--page NAME] [--out FILE2.bin]\n"
        "    applies values through the pages' own checks and rules, as \"Применить\" does, and saves\n"
        "    the file (or FILE2.bin); prints key, old and new value of every field that changed.\n"
        "    A refused value prints the page's message, exit status 1, and nothing is written.\n"
        "    A list takes an item's text or its index from 0. Pages: ") + cfgpages::pageIds().join(QStringLiteral(", "));
}

int readConfigCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    CycleSession s;
    if (const int rc = s.parse(args, QStringLiteral("--out"), false))
        return rc;
    if (!s.identify())
        return 1;
    if (s.record().CfgVersion != TVarConf::kVersion) {
        printErr(QStringLiteral("the controller holds a configuration of version %1, not 2,00: not read")
                     .arg(versionText(s.record().CfgVersion)));
        return 1;
    }
    s.tasks.ReadConfig = true;
    if (!s.runCycle())
        return 1;
    if (s.tasks.ReadConfig || s.said(QStringLiteral("     Ошибка чтения конфигурации!     ")))
        return 1;
    QString error;
    if (!configfile::WriteConfToFile(s.record(), s.file, &error)) {
        printErr(QStringLiteral("Ошибка сохранения файла ") + s.file + QStringLiteral(": ") + error);
        return 1;
    }
    printOut(QStringLiteral("Конфигурация прочитана: ") + s.file);
    return 0;
}

int writeConfigCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    CycleSession s;
    if (const int rc = s.parse(args, QStringLiteral("--in"), true))
        return rc;
    QString error;
    if (!configfile::ReadConfigFile(s.record(), s.file, &error)) {
        printErr(error);
        return 1;
    }
    if (!s.identify())
        return 1;
    if (s.cycle->ConfigVersionDeclined) {
        printErr(QStringLiteral("not written: the controller holds a configuration of another version (give --yes to overwrite it)"));
        return 1;
    }
    // Two Yes answers during the identification have already written it.
    if (!s.said(QStringLiteral("Конфигурация записана!")) && !s.said(QStringLiteral("Ошибка записи конфигурации!"))) {
        s.tasks.WriteConfig = true;
        s.tasks.WriteConfigIndex = -1;
        if (!s.runCycle())
            return 1;
    }
    if (!s.said(QStringLiteral("Конфигурация записана!")))
        return 1;
    return 0;
}

namespace {

// The record of a configuration file; false after saying why.
bool loadConfigFile(const QString &path, TVarConf &record)
{
    QString error;
    if (configfile::ReadConfigFile(record, path, &error))
        return true;
    printErr(error);
    return false;
}

int configShow(QStringList args)
{
    const auto page = takeOption(args, QStringLiteral("--page"));
    if ((page && page->isEmpty()) || args.size() != 1) {
        printErr(QStringLiteral("usage: config show FILE.bin [--page NAME]"));
        return 2;
    }
    TVarConf record;
    if (!loadConfigFile(args[0], record))
        return 1;
    QStringList lines;
    if (!cfgpages::showLines(record, page.value_or(QString()), lines)) {
        printErr(QStringLiteral("no page named \"%1\"; pages: %2").arg(*page, cfgpages::pageIds().join(QStringLiteral(", "))));
        return 2;
    }
    for (const QString &line : lines)
        printOut(line);
    return 0;
}

int configSet(QStringList args)
{
    const auto page = takeOption(args, QStringLiteral("--page"));
    const auto out = takeOption(args, QStringLiteral("--out"));
    if ((page && page->isEmpty()) || (out && out->isEmpty()) || args.size() < 2) {
        printErr(QStringLiteral("usage: config set FILE.bin KEY=VALUE... [--page NAME] [--out FILE2.bin]"));
        return 2;
    }
    const QString file = args.takeFirst();
    TVarConf record;
    if (!loadConfigFile(file, record))
        return 1;
    CliOperator op;
    const cfgpages::SetResult r = cfgpages::setValues(record, args, page.value_or(QString()), op);
    if (r.status != cfgpages::SetResult::Done) {
        printErr(r.error + QStringLiteral("; nothing written"));
        return r.status == cfgpages::SetResult::BadArgument ? 2 : 1;
    }
    const QString target = out.value_or(file);
    QString error;
    if (!configfile::WriteConfToFile(record, target, &error)) {
        printErr(QStringLiteral("Ошибка сохранения файла ") + target + QStringLiteral(": ") + error);
        return 1;
    }
    for (const QString &change : r.changes)
        printOut(change);
    return 0;
}

} // namespace

int configCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    const QString sub = args.isEmpty() ? QString() : args.takeFirst();
    if (sub == QLatin1String("show"))
        return configShow(args);
    if (sub == QLatin1String("set"))
        return configSet(args);
    printErr(QStringLiteral("usage: config show|set FILE.bin ... (kelvo-cli --help)"));
    return 2;
}

} // namespace kelvo::cli
