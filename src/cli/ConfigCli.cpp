#include "ConfigCli.h"

#include "CycleSession.h"
#include "config/ConfigImageFile.h"
#include "config/VarConf.h"
#include "exchange/ExchangeCycle.h"
#include "text/Numbers.h"

namespace kelvo::cli {

QString configUsage()
{
    return QStringLiteral(
        "read-config --port PATH [--address N] --out FILE.bin\n"
        "    reads a controller's whole configuration (13 blocks, up to four attempts each) into a\n"
        "    configuration file; a controller whose configuration version is not 2,00 is not read\n"
        "write-config --port PATH [--address N] --in FILE.bin [--yes]\n"
        "    writes a configuration file to the controller (12 steps); --yes answers the questions\n"
        "    about a controller holding a configuration of another version. The file does not hold\n"
        "    the pump alternation time: it is written as 0, as by the program after opening a file\n"
        "    (address: the controller's Ardax address, 127 by default)");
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
    s.cycle->run();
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
        s.cycle->run();
    }
    if (!s.said(QStringLiteral("Конфигурация записана!")))
        return 1;
    return 0;
}

} // namespace kelvo::cli
