// Live values against the simulated devices paced at 9600 baud with a known
// reply delay: one polling pass over 20 controller variables (Ardax: memory
// and I/O points) and over 20 I/O-module variables (Modbus, with the module's
// poll preparation), elapsed against the line budget of the pass's own
// transactions; then visualisation running for a while as the window runs it
// (a pass per task-timer tick, the 100 ms table timer, the watch table on
// screen offscreen), and the CPU the program spends.
// With --merge, instead: merged reads against the single-read pass over the
// same variables (20 controller setpoints and PID values, 20 module
// display values side by side, 20 module variables in six runs, 50 mixed
// controller variables, 20 controller variables of which none can merge): the merged pass's time against the
// single-read pass's budget, and its values against the single-read pass's.
//
//   bench_watch [REPLY_DELAY_MS] [SECONDS] [--merge]
#include "TestSupport.h"
#include "devices/SpaceVar.h"
#include "link/Clock.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "link/SerialLink.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ArdaxLink.h"
#include "protocols/ModbusLink.h"
#include "exchange/MergedReads.h"
#include "exchange/QueryPass.h"
#include "project/DeviceTables.h"
#include "variables/Identifiers.h"
#include "variables/VariableTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTableView>
#include <QtEndian>

#include <algorithm>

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

// 20 setpoints and PID values of the controller: two runs of its memory.
QStringList zelvarSetpointsAndPid()
{
    const char *names[] = {"Уставка_Тканальная", "Уставка_Тпрогрева_калорифера", "Уставка_Тводы_ГВС", "Уставка_тех_процесса",
                           "Уставка_Сдвиг_Тотопл_ночью", "Уставка_Сдвиг_Тотопл_выходные", "Уставка_корр_ТОтопл", "СПВ_К_каск_упр",
                           "СОт_К_каск_упр", "Гистерезис_СПВ", "Темп_выкл_насоса_кал", "Время_Тнар_возд_больше",
                           "КП_калориф_день", "КИ_калориф_день", "КД_калориф_день", "Нач_знач_интегр_ошибки_калориф_день",
                           "Период_ПИД_калориф_день", "КП_калориф_ночь", "КИ_калориф_ночь", "КД_калориф_ночь"};
    const TSpaceVar *type = devicetypes::byShortName(QStringLiteral("Zelvar"));
    QStringList v;
    for (const char *n : names) {
        const TVariable &t = type->FValue[type->indexOfName(QString::fromUtf8(n))];
        v << QString::fromUtf8(n) + QStringLiteral(":%1/%2").arg(t.Types + QStringLiteral("0.") + QString::number(t.AdrVarInPrib), t.DefaultFormat);
    }
    return v;
}

// 20 module variables in six runs of side-by-side registers: its identity,
// its clock, three inputs' scale, decimal point and sample, the first supply
// voltage. Between the runs lie registers the module does not serve.
QStringList dorvikSideBySide()
{
    QStringList names = {"Тип_прибора", "Версия_ПО", "Версия_прибора", "Год", "Месяц", "День", "Час", "Минута", "Секунда",
                         "Power_U1_Signed", "Power_U1_Float"};
    for (int n = 1; n <= 3; ++n)
        for (const char *k : {"AIn%1_Value10", "AIn%1_DP", "AIn%1_Sample"})
            names << QString::fromLatin1(k).arg(n);
    const TSpaceVar *type = devicetypes::byShortName(QStringLiteral("Dorvik"));
    QStringList v;
    for (const QString &n : names)
        v << n + QLatin1Char(':') + type->FValue[type->indexOfName(n)].Ident;
    return v;
}

// 20 module values side by side: the display block of the first inputs,
// which the module lays out one after another once the display items are
// switched on.
QStringList dorvikDisplay()
{
    const TSpaceVar *type = devicetypes::byShortName(QStringLiteral("Dorvik"));
    QStringList v;
    for (int n = 1; n <= 4; ++n)
        for (const char *k : {"Code_ADC", "Signed_U", "Float_U", "Signed_Value", "Float_Value", "Mark_Time_Sample"}) {
            const QString name = QStringLiteral("AIn%1_%2_D").arg(n).arg(QLatin1String(k));
            if (v.size() < 20)
                v << name + QLatin1Char(':') + type->FValue[type->indexOfName(name)].Ident;
        }
    return v;
}

// 50 controller variables: every setpoint, the PID blocks, I/O points and
// condition constants 16 bytes apart.
QStringList zelvarMixed()
{
    const TSpaceVar *type = devicetypes::byShortName(QStringLiteral("Zelvar"));
    QStringList v;
    for (const TVariable &t : type->FValue) {
        if (v.size() >= 40)
            break;
        if (isMemoryType(t.Types) && t.AdrVarInPrib >= 346 && t.AdrVarInPrib < 600 && t.Image.isEmpty())
            v << t.Name + QStringLiteral(":%1/%2").arg(t.Types + QStringLiteral("0.") + QString::number(t.AdrVarInPrib), t.DefaultFormat);
    }
    for (int i = 0; i < 4; ++i)
        v << QStringLiteral("Вход%1:AIn0.%2/float").arg(i).arg(i) << QStringLiteral("Выход%1:DOut0.%2/bool").arg(i).arg(i);
    for (int n = 1; n <= 2; ++n)
        v << QStringLiteral("Условие%1_константа_БВ:VD0.%2/float").arg(n).arg(632 + 16 * (n - 1));
    return v;
}

// 20 controller variables none of which lie near another.
QStringList zelvarScattered()
{
    QStringList v;
    for (int n = 1; n <= 10; ++n)
        v << QStringLiteral("Условие%1_константа_БВ:VD0.%2/float").arg(n).arg(632 + 16 * (n - 1));
    for (int i = 0; i < 5; ++i)
        v << QStringLiteral("Вход%1:AIn0.%2/float").arg(i).arg(i) << QStringLiteral("Выход%1:DOut0.%2/bool").arg(i).arg(2 * i);
    return v;
}

// A raw value as a number: two bytes a 16-bit integer, four a float or a
// 32-bit integer by the variable's format (little-endian, as the device keeps them).
double number(const TVarVisual &item, const QByteArray &raw)
{
    if (raw.size() == 2)
        return item.DefaultFormat == QLatin1String("unsigned") ? double(qFromLittleEndian<quint16>(raw.constData()))
                                                              : double(qFromLittleEndian<qint16>(raw.constData()));
    if (raw.size() == 4 && item.DefaultFormat == QLatin1String("float"))
        return double(qFromLittleEndian<float>(raw.constData()));
    if (raw.size() == 4)
        return double(qFromLittleEndian<qint32>(raw.constData()));
    return raw.isEmpty() ? 0 : double(quint8(raw[0]));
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
    QStringList args = app.arguments().mid(1);
    const bool merged = args.removeAll(QStringLiteral("--merge")) > 0;
    const int delay = args.size() > 0 ? args[0].toInt() : 10;
    const int seconds = args.size() > 1 ? args[1].toInt() : 20;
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

    if (merged) {
        // Single reads, merged reads, single reads again: a value that moves
        // between passes counts as equal when it equals either single pass.
        struct Case
        {
            const char *what;
            QStringList vars;
            bool modbus;
            double bound;
        };
        const Case cases[] = {{"20 controller setpoints and PID values", zelvarSetpointsAndPid(), false, 0.35},
                              {"20 module display values side by side ", dorvikDisplay(), true, 0.35},
                              {"20 module variables in six runs       ", dorvikSideBySide(), true, 1.05},
                              {"50 mixed controller variables         ", zelvarMixed(), false, 0.35},
                              {"20 controller variables, none adjacent", zelvarScattered(), false, 1.05}};
        bool allEqual = true;
        for (const Case &c : cases) {
            TSpaceVar *t = c.modbus ? dType : zType;
            DeviceTables tables(t, nullptr);
            declare(tables, c.vars);
            ReadMerging merge;
            merge.on = true;
            merge.monitor = &monitor;
            auto run = [&](bool withMerge) {
                if (c.modbus)
                    QueryModBus(tables.visual(), t, target, true, withMerge ? &merge : nullptr);
                else
                    QueryArdax(tables.visual(), t, ardax, withMerge ? &merge : nullptr);
                QList<QByteArray> values;
                for (const TVarVisual &v : tables.visual().poll.FValue)
                    values << v.Value;
                return values;
            };
            if (c.modbus) {
                serial.SetupModbusLine(8, 9600, 0, 0);
                // The six display items on, as the engineer switches them on.
                for (quint32 coil = 40043; coil <= 40048; ++coil) {
                    TMBStruct on;
                    on.TypeModBus = target.format;
                    on.SlaveAddress = target.slave;
                    on.Func = 5;
                    on.RegAddress = coil;
                    on.NumberPoints = 1;
                    on.Bufer = {1};
                    if (!modbus.ModBusAction(on).isEmpty())
                        return 1;
                }
            } else
                serial.SetupArdaxLine();
            run(false); // the line warmed up
            QList<QByteArray> before, during, after;
            const Measure single = measure([&] { before = run(false); });
            const Measure joined = measure([&] { during = run(true); });
            after = run(false);
            // Measured values move from pass to pass: those that held still
            // over the two single passes must be equal, and those that moved
            // must lie between the two (they move slowly and one way).
            int still = 0, equal = 0, moved = 0, between = 0, unread = 0;
            for (int i = 0; i < during.size(); ++i) {
                if (before.value(i) == after.value(i)) {
                    ++still;
                    equal += during[i] == before.value(i);
                } else if (!during[i].isEmpty()) {
                    ++moved;
                    const TVarVisual &item = tables.visual().poll.FValue[i];
                    const double lo = number(item, before.value(i)), hi = number(item, after.value(i));
                    const double v = number(item, during[i]);
                    between += v >= std::min(lo, hi) && v <= std::max(lo, hi);
                }
                unread += during[i].isEmpty();
            }
            allEqual = allEqual && equal == still && between == moved && unread == 0;
            std::printf("%s: single %d requests %.3f s (budget %.3f s); merged %d requests %.3f s = %.3f of the budget "
                        "(bound %.2f); values equal %d of the %d that held still, between the single passes' %d of the %d "
                        "that moved (of %d), not read %d\n",
                        c.what, single.requests, single.elapsed, single.budget, joined.requests, joined.elapsed,
                        joined.elapsed / single.budget, c.bound, equal, still, between, moved, int(during.size()), unread);
        }
        sim.terminate();
        sim.waitForFinished();
        return allEqual ? 0 : 1;
    }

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
