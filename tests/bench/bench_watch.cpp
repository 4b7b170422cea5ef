// Live values against the simulated devices paced at 9600 baud with a known
// reply delay: one polling pass over 20 controller variables (Ardax: memory
// and I/O points) and over 20 I/O-module variables (Modbus, with the module's
// poll preparation), elapsed against the line budget of the pass's own
// transactions; then visualisation running for a while as the window runs it
// (a pass per task-timer tick, the 100 ms table timer, the watch table on
// screen offscreen), and the CPU the program spends.
#include "TestSupport.h"
#include "devices/SpaceVar.h"
#include "link/Clock.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "link/SerialLink.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ArdaxLink.h"
#include "protocols/ModbusLink.h"
#include "project/DeviceTables.h"
#include "exchange/QueryPass.h"
#include "variables/VariableTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTableView>

#include <cstdio>

using namespace kelvo;
using namespace kelvo::vars;

namespace {

using test::CountingLine;

// NAME:IDENT/FORMAT declared and watched, 20 of them, on two pages of the
// watch table's first page (the table grows).
void declare(DeviceTables &t, const QStringList &vars)
{
    t.buildVisualEmpty({});
    t.setImageVariable(1);
    TTabless &var = *t.visual().tableVar;
    TTabless &watch = *t.visual().tableVis;
    while (var.rowCount(0) <= vars.size())
        var.insertRow(0, var.rowCount(0) - 1, true);
    while (watch.rowCount(0) <= vars.size())
        watch.insertRow(0, watch.rowCount(0) - 1, true);
    for (int i = 0; i < vars.size(); ++i) {
        const QString nameIdent = vars[i].section(QLatin1Char('/'), 0, 0);
        var.setCell(0, i + 1, col::Name, nameIdent.section(QLatin1Char(':'), 0, 0));
        var.setCell(0, i + 1, col::Ident, nameIdent.section(QLatin1Char(':'), 1));
    }
    var.CheckTableVar();
    for (int i = 0; i < vars.size(); ++i) {
        watch.setCell(0, i + 1, col::Variable, var.cell(0, i + 1, col::Name));
        watch.setCell(0, i + 1, col::Format, vars[i].section(QLatin1Char('/'), 1));
    }
    watch.CheckTableVis();
    if (var.FFillError || watch.FFillError) {
        std::fprintf(stderr, "the benchmark's tables are wrong\n");
        std::exit(2);
    }
}

QStringList zelvarVariables()
{
    QStringList v;
    const char *memory[] = {"Уставка_Тканальная:VD0.346", "Уставка_Тпрогрева_калорифера:VD0.350", "Уставка_Тводы_ГВС:VD0.354",
                            "Гистерезис_СПВ:VD0.382", "Темп_выкл_насоса_кал:VB0.386", "Время_Тнар_возд_больше:VW0.388",
                            "КП_СОт:VD0.548", "КИ_СОт:VD0.552", "Период_ПИД_СОт:VB0.564", "Условие1_константа_БВ:VD0.632"};
    for (const char *m : memory)
        v << QString::fromUtf8(m);
    for (int i = 0; i < 5; ++i)
        v << QStringLiteral("Вход%1:AIn0.%2/float").arg(i).arg(i);
    for (int i = 0; i < 5; ++i)
        v << QStringLiteral("Выход%1:DOut0.%2/bool").arg(i).arg(i);
    return v;
}

QStringList dorvikVariables()
{
    const char *names[] = {"Год", "Месяц", "День", "Час", "Минута", "Секунда", "BaudRate", "Format", "TimeOut", "Адрес_Прибора",
                           "AIn1_Float_U", "AIn2_Float_U", "AIn1_Signed_Value", "AIn2_Signed_Value", "AIn1_Sample", "DOut1",
                           "DOut2", "DOut1_Active", "DIn1", "Power_U1_Float"};
    // Each with its built-in identifier: the type decides one register or two.
    const TSpaceVar *type = devicetypes::byShortName(QStringLiteral("Dorvik"));
    QStringList v;
    for (const char *n : names)
        v << QString::fromUtf8(n) + QLatin1Char(':') + type->FValue[type->indexOfName(QString::fromUtf8(n))].Ident;
    return v;
}

struct Measure
{
    double elapsed, budget, cpu;
    int requests, pauses;
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int delay = argc > 1 ? std::atoi(argv[1]) : 10;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    QProcess sim;
    sim.start(test::cliPath(), {QStringLiteral("simulate"), QStringLiteral("--pace"), QStringLiteral("--delay"), QString::number(delay)});
    if (!sim.waitForReadyRead(10000))
        return 1;
    const QString pty = QString::fromUtf8(sim.readLine()).trimmed();

    Monitor monitor;
    int pauses = 0;
    monitor.setOn(true);
    monitor.setEcho([&](const QString &l) { pauses += l.startsWith(QStringLiteral("Задержка: ")); });
    test::ScriptedOperator op;
    SerialLink serial(monitor, op, systemClock());
    serial.portPath = pty;
    if (!serial.OpenSerialLink())
        return 1;
    CountingLine line(serial);
    LinkContext ctx(monitor, systemClock());
    ctx.setLine(&line);
    ArdaxLink ardaxLink(ctx);
    ArdaxCommands ardax(ardaxLink);
    ardax.address = 127;
    ModbusLink modbus(ctx);
    const ModbusTarget target{&modbus, QStringLiteral("MODBUS RTU 8N1"), 16};

    DeviceTables zelvar(devicetypes::byShortName(QStringLiteral("Zelvar")), nullptr);
    DeviceTables dorvik(devicetypes::byShortName(QStringLiteral("Dorvik")), nullptr);
    declare(zelvar, zelvarVariables());
    declare(dorvik, dorvikVariables());
    TSpaceVar *zType = devicetypes::byShortName(QStringLiteral("Zelvar"));
    TSpaceVar *dType = devicetypes::byShortName(QStringLiteral("Dorvik"));

    auto measure = [&](auto pass) {
        line.bytesOut = line.bytesIn = line.requests = 0;
        pauses = 0;
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = test::cpuSeconds();
        pass();
        Measure m{wall.elapsed() / 1000.0, 0, test::cpuSeconds() - cpu0, line.requests, pauses};
        // Each transaction's 21 ms pause, ten bits a byte at 9600 baud both ways, the reply delay.
        m.budget = pauses * 0.021 + double(line.bytesOut + line.bytesIn) * 1.042e-3 + line.requests * delay / 1000.0;
        return m;
    };
    auto unread = [](const DeviceTables &t) {
        int n = 0;
        for (const TVarVisual &v : t.visual().poll.FValue)
            n += v.Value.isEmpty();
        return n;
    };

    serial.SetupArdaxLine();
    QueryArdax(zelvar.visual(), zType, ardax); // the line warmed up
    const Measure a = measure([&] { QueryArdax(zelvar.visual(), zType, ardax); });
    const int aUnread = unread(zelvar);
    serial.SetupModbusLine(8, 9600, 0, 0);
    QueryModBus(dorvik.visual(), dType, target, true);
    const Measure m = measure([&] { QueryModBus(dorvik.visual(), dType, target, true); });
    const int mUnread = unread(dorvik);
    for (const auto &[name, r, missed] : {std::tuple{"Ardax, 20 controller variables", a, aUnread},
                                         std::tuple{"Modbus, 20 module variables  ", m, mUnread}})
        std::printf("%s: %d requests, %d pauses, %d not read: %.3f s elapsed, budget %.3f s, ratio %.3f (bound 1.05)\n", name,
                    r.requests, r.pauses, missed, r.elapsed, r.budget, r.elapsed / r.budget);

    // Visualisation running as the window runs it, the watch table on screen.
    test::ScriptedOperator viewOp;
    TVariableTableView view(viewOp);
    view.resize(1000, 600);
    view.show();
    view.setTable(dorvik.visual().tableVis.get());
    dorvik.setVisualisationRunning(true);
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = test::cpuSeconds();
    int passes = 0;
    while (wall.elapsed() < seconds * 1000) {
        QueryModBus(dorvik.visual(), dType, target, true);
        dorvik.visual().distrib.DataToDistribList(dorvik.visual().poll);
        ++passes;
        systemClock().wait(500); // the task timer's interval; the table timer and the view run meanwhile
    }
    const double elapsed = wall.elapsed() / 1000.0;
    const double cpu = test::cpuSeconds() - cpu0;
    std::printf("visualisation running %.1f s: %d passes, CPU %.3f s = %.2f %% of elapsed (bound 5 %%)\n", elapsed, passes, cpu,
                100.0 * cpu / elapsed);
    if (qEnvironmentVariableIsSet("KELVO_BENCH_DETAIL"))
        for (int r = 1; r <= 20; ++r)
            std::printf("  %s = %s\n", qPrintable(dorvik.visual().tableVis->cell(0, r, col::Variable)),
                        qPrintable(dorvik.visual().tableVis->cell(0, r, col::Value)));
    sim.terminate();
    sim.waitForFinished();
    return aUnread == 0 && mUnread == 0 ? 0 : 1;
}
