#include "ExchangeCycle.h"

#include "DriverSteps.h"
#include "Operator.h"
#include "config/ConfigTransfer.h"
#include "SystemTasks.h"
#include "config/pages/SystemPage.h"
#include "devices/SpaceVar.h"
#include "events/EventRead.h"
#include "link/Clock.h"
#include "link/LineParams.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "project/MarkParams.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "protocols/VersionTexts.h"
#include "settings/ConnectSettings.h"
#include "devices/Calibration.h"
#include "text/ActionLog.h"
#include "text/Numbers.h"
#include "CycleSteps.h"
#include "ConfigTableTransfer.h"

#include <time.h>

namespace kelvo {

namespace {

const QString kVersionQuestion1 = QStringLiteral(
    "Параметры конфигурации в Зельвар не соответствуют заданным!\rПараметры необходимо обновить.\rОбновить сейчас?");
const QString kVersionQuestion2 = QStringLiteral(
    "ВНИМАНИЕ!!!\rВсе предыдущие параметры конфигурации будут безвозвратно потеряны!\rУдалить?");

// The resolution of the tick the pauses are measured with, in milliseconds.
QString tickIncrement()
{
    timespec res{};
    clock_getres(CLOCK_MONOTONIC, &res);
    return floatToStr(double(res.tv_sec) * 1000.0 + double(res.tv_nsec) / 1.0e6);
}

} // namespace

ExchangeCycle::ExchangeCycle(Project &project, LinkContext &ctx, PortControl &port, Operator &op, DeviceTasks &tasks,
                             const ConnectSettings &connect)
    : m_project(project), m_ctx(ctx), m_port(port), m_op(op), m_tasks(tasks), m_connect(connect), m_ardaxLink(ctx),
      m_ardax(m_ardaxLink), m_modbus(ctx),
      m_driver(std::make_unique<DriverSteps>(ctx.monitor(), ctx.clock(), op, connect, StepDriver, DriverAvailable))
{
    mergeReads.monitor = &ctx.monitor();
    m_driver->stopExchange = [this] { stopExchange(); };
    // 10 ms while the driver's answer to the ping is awaited, 500 ms once it answered.
    m_driver->taskInterval = [this](int ms) {
        m_taskInterval = ms;
        if (hooks.taskInterval)
            hooks.taskInterval(ms);
    };
    // A search over a driver that does not answer its ping ends: its window
    // notices; the values on show are no longer the device's.
    m_driver->pingFailed = [this] {
        SearchActive = false;
        staleIfVisualising();
    };
    addSteps();
}

ExchangeCycle::~ExchangeCycle() = default;

void ExchangeCycle::setSystemPage(cfgpages::TSystemPage *page)
{
    m_systemPage = page;
    if (page)
        page->attach(&m_tasks, &VisualisationRunning, &m_op);
}

cfgpages::TSystemPage &ExchangeCycle::systemPage()
{
    if (m_systemPage)
        return *m_systemPage;
    if (!m_ownSystemPage) {
        m_ownSystemPage = std::make_unique<cfgpages::TSystemPage>();
        m_ownSystemPage->attach(&m_tasks, &VisualisationRunning, &m_op);
    }
    return *m_ownSystemPage;
}

void ExchangeCycle::staleIfVisualising()
{
    if (VisualisationRunning && !m_polled)
        if (TPribor *d = device())
            vars::cyclesteps::stale(*d);
}

TPribor *ExchangeCycle::device() const
{
    if (m_project.params().LocationMark == 0)
        return nullptr;
    TPribor *p = m_project.CurrentPribor();
    return p && !p->FVirtuals && p->FSpaceVar ? p : nullptr;
}

int ExchangeCycle::errorTotal() const
{
    const Monitor &m = m_ctx.monitor();
    return identificationsStarted - identificationsCompleted + m.FrameErrorCount + m.AddressErrorCount
           + m.CrcErrorCount;
}

void ExchangeCycle::cancel(const QString &word)
{
    m_tasks.cancel(word, VisualisationRunning);
    if (word == QLatin1String("All") || word == QLatin1String("NoVisual"))
        SearchActive = false;
}

void ExchangeCycle::stopExchange()
{
    if (hooks.stopExchange) {
        hooks.stopExchange();
        return;
    }
    m_project.params().LocationMark = 0;
    LinkConnected = false;
    cancel(QStringLiteral("All"));
}

void ExchangeCycle::tick()
{
    // A window's command is on the line: this tick skips, the next one runs.
    if (m_ctx.busy() || m_ctx.held())
        return;
    if (m_project.params().LocationMark == 0 && !SearchActive) {
        if (m_port.isOpen() || m_port.waitingForPort())
            m_port.close();
        m_driver->close();
        return;
    }
    const qint64 start = m_ctx.clock().nowMs();
    run();
    m_ctx.monitor().MonitorLine(QStringLiteral("Общее время: %1").arg(m_ctx.clock().nowMs() - start));
    m_ctx.monitor().MonitorLine(QString());
}

bool ExchangeCycle::prepareLine()
{
    const QString &kind = m_connect.accessPoint;
    if (kind == QLatin1String("DRIVER")) {
        // Two cycles: one pings the driver, the next (after its answer) sets the line up.
        return m_driver->open() && setupLine(*m_driver);
    }
    if (kind != QLatin1String("COM"))
        return true; // "CONFIG" opens no line: the requests find none
    if (!m_port.isOpen() && !m_port.open()) {
        // A port that went away keeps the mark: the next cycle looks for it again.
        if (m_port.waitingForPort())
            LinkConnected = false;
        else
            stopExchange();
        return false;
    }
    return setupLine(m_port);
}

bool ExchangeCycle::setupLine(PortControl &port)
{
    m_ctx.setLine(port.line());
    const TParamsProject &p = m_project.params();
    bool ok = false;
    if (isArdaxFormat(p.ProtocolAndFormatCurrent)) {
        ok = port.setupArdax();
    } else if (const auto params = lineParamsFor(p.ProtocolAndFormatCurrent, p.BaudRateCurrent)) {
        ok = port.setupModbus(*params);
    } else if (hooks.logLine) {
        hooks.logLine(QStringLiteral("Неизвестный формат линии: %1 %2").arg(p.ProtocolAndFormatCurrent, p.BaudRateCurrent));
    }
    if (!ok)
        port.close();
    return ok;
}

void ExchangeCycle::run()
{
    if (m_running)
        return; // a cycle never starts inside another one
    m_running = true;
    lastResults.clear();
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_running};

    // While visualisation runs, a cycle that does not poll leaves no old
    // values on show. A cycle that only waits for the driver's answer to its
    // ping has failed at nothing: over the driver every other cycle is one
    // (the link lives for one exchange), and emptying the values there would
    // wipe each pass's values before the window could show them. A ping that
    // goes unanswered empties them (the watchdog's pingFailed).
    m_polled = false;
    bool waitingForPing = false;
    struct Stale
    {
        ExchangeCycle &cycle;
        const bool &waiting;
        ~Stale()
        {
            if (!waiting)
                cycle.staleIfVisualising();
        }
    } stale{*this, waitingForPing};

    if (!prepareLine()) {
        // A search that gets no line ends (its window notices); over the
        // driver it waits while the ping is out, as the marked device does.
        waitingForPing = m_connect.accessPoint == QLatin1String("DRIVER") && StepDriver == 2;
        if (!waitingForPing)
            SearchActive = false;
        return;
    }
    Monitor &monitor = m_ctx.monitor();
    monitor.MonitorLine(QStringLiteral("<<< НАЧАЛО СЕАНСА СВЯЗИ>>>"));
    if (SearchActive && hooks.runSearch)
        hooks.runSearch(); // the whole search, before the marked device's turn
    // The device is resolved once: the tasks run on the device identified.
    TPribor *dev = device();
    m_configVersionRead = false;
    if (dev) {
        if (isArdaxFormat(m_project.params().ProtocolAndFormatCurrent))
            identifyArdax(*dev);
        else
            identifyModbus(*dev);
    } else {
        cancel(QStringLiteral("All"));
    }
    if (hooks.errorTotal)
        hooks.errorTotal(errorTotal());
    // A mark taken off during the identification ends the cycle's work.
    if (dev && LinkConnected && m_project.params().LocationMark != 0)
        runTasks(*dev);
    monitor.MonitorLine(QStringLiteral("<<< КОНЕЦ СЕАНСА СВЯЗИ  >>>>"));
    monitor.MonitorLine(QStringLiteral("Для справки: TimeIncrement = ") + tickIncrement());
    m_driver->finish(); // a driver link lives for one exchange
}

void ExchangeCycle::identifyArdax(TPribor &device)
{
    if (!device.FSpaceVar->isZelvar()) {
        // Only the controller speaks Ardax.
        LinkConnected = false;
        return;
    }
    TVarConf &image = device.VarConfig;
    m_ardax.address = device.address.ardax;
    ++identificationsStarted;
    m_ctx.pause();
    const auto id = m_ardax.ReadDeviceIdentity(0);
    if (!id) {
        LinkConnected = false;
        return;
    }
    if (id->type != 32) {
        m_op.inform(QStringLiteral("Обнаруженный прибор на линии не является Зельвар! Установить метку невозможно."));
        LinkConnected = false;
        stopExchange();
        return;
    }
    LinkConnected = true;
    m_ctx.pause();
    if (const auto notice = m_ardax.PollNotice())
        ZelvarWarning = notice->kind == 1;
    m_ctx.pause();
    if (const auto suffix = m_ardax.ReadVersionSuffix(0))
        VersionText1 = versiontexts::zelvar(id->version, suffix->first, suffix->second);
    else
        VersionText1 = QStringLiteral("Zelvar вер.") + versionText(id->version);
    if (id->version <= 200) {
        m_op.inform(QStringLiteral("Версия обнаруженного прибора Зельвар ниже 2.01! Установить метку невозможно."));
        stopExchange();
        return;
    }
    m_ctx.pause();
    VersionText2.clear();
    if (const auto panel = m_ardax.ReadDeviceIdentity(1); panel && panel->version != 0) {
        m_ctx.pause();
        const auto suffix = m_ardax.ReadVersionSuffix(1);
        VersionText2 = versiontexts::panel(panel->version, suffix ? suffix->second : 0);
    }
    m_ctx.pause();
    quint16 version = 0;
    m_configVersionRead = configtransfer::ReadVerEEPROM(m_ardax, version);
    if (!m_configVersionRead) {
        // Nothing of an earlier answer stays on show as if it were this one's.
        VersionText3.clear();
        image.CfgVersion = 0;
        return;
    }
    ++identificationsCompleted;
    image.CfgVersion = version;
    VersionText3 = versiontexts::configuration(version);
    if (version != TVarConf::kVersion && !ConfigVersionDeclined)
        askVersionQuestions(true);
}

void ExchangeCycle::askVersionQuestions(bool rememberNo)
{
    if (m_op.ask(kVersionQuestion1) == Answer::Yes && m_op.ask(kVersionQuestion2) == Answer::Yes) {
        m_tasks.ask(DeviceTask::writeConfig());
    } else if (rememberNo) {
        ConfigVersionDeclined = true;
    }
}

void ExchangeCycle::identifyModbus(TPribor &device)
{
    ++identificationsStarted;
    m_ctx.pause();
    const auto id = m_modbus.identify(m_project.params().ProtocolAndFormatCurrent, device.address.modbus,
                                      ModbusLink::identityRegisters(device.FSpaceVar->isZelvar()));
    if (!id) {
        LinkConnected = false;
        return;
    }
    ++identificationsCompleted;
    if (id->type == 32) {
        LinkConnected = true;
        VersionText1 = QStringLiteral("Zelvar вер.") + versionText(id->version);
        VersionText2 = id->panel != 0 ? QStringLiteral(" ,панель вер. ") + versionText(id->panel) : QString();
        VersionText3.clear(); // the configuration version is read over Ardax only
    } else if (const TSpaceVar *type = devicetypes::byCode(id->type); type && (id->type == 62 || id->type == 64)) {
        LinkConnected = true;
        VersionText1 = type->FPrName + QStringLiteral(" вер. ") + versionText(id->version);
        VersionText2.clear();
        VersionText3.clear();
    } else {
        LinkConnected = false;
    }
}

TaskResult ExchangeCycle::shown(TaskKind kind, TaskStatus status, const QString &message, const QVariant &value)
{
    if (!message.isEmpty())
        m_op.inform(message);
    return TaskResult{kind, status, value, message};
}

void ExchangeCycle::runTasks(TPribor &device)
{
    m_ardax.address = device.address.ardax;
    m_mbParamsRead = false;
    m_taskDevice = &device;
    struct Clear
    {
        TPribor *&device;
        ~Clear() { device = nullptr; }
    } clear{m_taskDevice};
    m_steps.run(m_tasks, [this](const TaskResult &result) {
        lastResults.append(result);
        if (hooks.taskFinished)
            hooks.taskFinished(result);
    });
}

void ExchangeCycle::addSteps()
{
    const auto format = [this] { return m_project.params().ProtocolAndFormatCurrent; };
    const auto zelvar = [this] { return m_taskDevice->FSpaceVar->isZelvar(); };

    m_steps.add(TaskKind::ToArdax, [this](const DeviceTask &) {
        m_ctx.pause();
        return toArdax(*m_taskDevice);
    });
    m_steps.add(TaskKind::ResetArdax, [this](const DeviceTask &) {
        m_ctx.pause();
        return m_ardax.RestartDevice() ? shown(TaskKind::ResetArdax, TaskStatus::Done, QStringLiteral("     Сброс выполнен!     "))
                                       : shown(TaskKind::ResetArdax, TaskStatus::Failed, QStringLiteral("     Сброс не выполнен!     "));
    });
    // The system settings page's tasks: the controller speaks them over Ardax only.
    for (const systemtasks::Routine &routine : systemtasks::routines()) {
        m_steps.add(routine.kind, [this, routine, zelvar, format](const DeviceTask &) {
            if (!zelvar() || !isArdaxFormat(format()))
                return TaskResult{routine.kind, TaskStatus::Refused, {}, {}};
            m_ctx.pause();
            TPribor &device = *m_taskDevice;
            systemtasks::Target target{systemPage(), m_ardax, m_ctx, m_op, m_tasks, m_project.params(), device.FParamsPrib,
                                       &device.VarConfig, &device.address};
            const TaskResult result = routine.run(target);
            if (routine.kind == TaskKind::ReadMBParams)
                m_mbParamsRead = result.done();
            return result;
        });
    }
    m_steps.add(TaskKind::ReadConfig, [this, zelvar, format](const DeviceTask &) {
        m_ctx.pause();
        if (zelvar())
            return readConfiguration(*m_taskDevice);
        const QString message = vars::cyclesteps::readConfigTable(*m_taskDevice, format(), m_modbus, hooks.progress);
        return shown(TaskKind::ReadConfig, message == vars::configtable::kRead ? TaskStatus::Done : TaskStatus::Failed, message);
    });
    m_steps.add(TaskKind::WriteConfig, [this, zelvar, format](const DeviceTask &task) {
        const WriteConfigParams *p = task.get<WriteConfigParams>();
        const int index = p ? p->index : -1;
        m_ctx.pause();
        if (zelvar())
            return writeConfiguration(*m_taskDevice);
        const QString message = vars::cyclesteps::writeConfigTable(*m_taskDevice, format(), m_modbus, hooks.progress, index);
        return shown(TaskKind::WriteConfig, message == vars::configtable::kWritten ? TaskStatus::Done : TaskStatus::Failed,
                     message);
    });
    m_steps.addStanding(
        TaskKind::Visualisation, [this] { return VisualisationRunning && m_project.params().LocationMark != 0; },
        [this, format] {
            const QString error = vars::cyclesteps::visualPass(*m_taskDevice, format(), m_ardax, m_modbus, &mergeReads);
            m_polled = true;
            if (!error.isEmpty() && hooks.logLine)
                hooks.logLine(error);
        });
    m_steps.add(TaskKind::ReadEvents, [this](const DeviceTask &task) {
        m_ctx.pause();
        TPribor &device = *m_taskDevice;
        // The file written becomes the device's event file; one the read left alone keeps its old name.
        const auto written = [&](const QString &file) {
            if (device.FParamsPrib)
                device.FParamsPrib->NameEvent = file;
            if (hooks.eventsRead)
                hooks.eventsRead(file);
        };
        const ReadEventsParams none;
        const ReadEventsParams *p = task.get<ReadEventsParams>();
        const auto read = events::ReadEventsTask(m_ardax, m_ctx, m_op, p ? *p : none, hooks.progress, written, hooks.logLine);
        const TaskStatus status = read.complete ? TaskStatus::Done
                                  : (p && !p->file.isEmpty() && p->file != kNoFile) ? TaskStatus::Failed
                                                                                      : TaskStatus::Refused;
        return TaskResult{TaskKind::ReadEvents, status, read.records, read.message};
    });
    // A calibration of a Dorvik or a capacity command of a Ferrel asked for by its dialog.
    const auto fromCommand = [](TaskKind kind, const slavetools::CommandOutcome &o) {
        const TaskStatus status = o.status == slavetools::CommandOutcome::Done     ? TaskStatus::Done
                                  : o.status == slavetools::CommandOutcome::Failed ? TaskStatus::Failed
                                                                                   : TaskStatus::Refused;
        return TaskResult{kind, status, {}, o.message};
    };
    m_steps.add(TaskKind::Calibration, [this, format, fromCommand](const DeviceTask &task) {
        const CalibrationParams *p = task.get<CalibrationParams>();
        const TSpaceVar *type = m_taskDevice->FSpaceVar;
        if (!p || !type)
            return TaskResult{TaskKind::Calibration, TaskStatus::Refused, {}, {}};
        return fromCommand(TaskKind::Calibration,
                           slavetools::RunCalibration(*type, p->variable, p->millivolts, m_modbus, format(),
                                                      m_taskDevice->address.modbus, m_op, [this] { m_ctx.pause(); }));
    });
    m_steps.add(TaskKind::Capacity, [this, format, fromCommand](const DeviceTask &task) {
        const CapacityParams *p = task.get<CapacityParams>();
        const TSpaceVar *type = m_taskDevice->FSpaceVar;
        if (!p || !type)
            return TaskResult{TaskKind::Capacity, TaskStatus::Refused, {}, {}};
        return fromCommand(TaskKind::Capacity,
                           slavetools::RunCapacity(*type, p->variable, p->command, p->seconds, m_modbus, format(),
                                                   m_taskDevice->address.modbus, m_op, [this] { m_ctx.pause(); }));
    });
    m_steps.add(TaskKind::ToModbus, [this](const DeviceTask &) {
        m_ctx.pause();
        return toModbus(*m_taskDevice);
    });
    m_steps.add(TaskKind::ResetModbus, [this, format](const DeviceTask &) {
        m_ctx.pause();
        TPribor &device = *m_taskDevice;
        const QString result = m_modbus.ResetModBus(device.FSpaceVar->FSVName, format(), device.address.modbus);
        return result.isEmpty() ? shown(TaskKind::ResetModbus, TaskStatus::Done, QStringLiteral("Сброс выполнен!"))
                                : shown(TaskKind::ResetModbus, TaskStatus::Failed, QStringLiteral("Сброс не выполнен!"));
    });
}

TaskResult ExchangeCycle::readConfiguration(TPribor &device)
{
    TVarConf &image = device.VarConfig;
    // A read starts with a clean slate: a failed one must not leave an
    // earlier read's errors for a later write to claim it corrected.
    ConfigErrorsFound = false;
    const QString failed = QStringLiteral("     Ошибка чтения конфигурации!     ");
    if (!m_configVersionRead)
        return shown(TaskKind::ReadConfig, TaskStatus::Failed, failed);
    if (image.CfgVersion != TVarConf::kVersion) {
        // Another version is not read: the questions offer to overwrite it instead.
        askVersionQuestions(false);
        return TaskResult{TaskKind::ReadConfig, TaskStatus::Refused, {}, {}};
    }
    image.AddressArdax = device.address.ardax; // the transfer goes where the cycle reaches the device
    const auto outcome = configtransfer::ReadCfg(image, m_ardax, m_ctx, hooks.progress);
    if (outcome.error)
        return shown(TaskKind::ReadConfig, TaskStatus::Failed, failed);
    ConfigErrorsFound = outcome.errorsFound;
    if (hooks.configurationRead)
        hooks.configurationRead();
    if (!ConfigErrorsFound)
        return TaskResult{TaskKind::ReadConfig, TaskStatus::Done, {}, {}};
    const TaskResult result = shown(TaskKind::ReadConfig, TaskStatus::Done, QStringLiteral("     Конфигурация прочитана!     "));
    if (m_op.ask(QStringLiteral("Конфигурация контроллера содержит ошибки.\rИсправить ошибки сейчас?")) == Answer::Yes)
        m_tasks.ask(DeviceTask::writeConfig());
    return result;
}

TaskResult ExchangeCycle::writeConfiguration(TPribor &device)
{
    TVarConf &image = device.VarConfig;
    // A repair write puts real dates and times where the device held none,
    // so that "corrected" is true when it is said.
    const bool repair = ConfigErrorsFound && !image.datesValid();
    if (repair)
        image.repairDates();
    image.AddressArdax = device.address.ardax; // the transfer goes where the cycle reaches the device
    if (!configtransfer::WriteFileConfigToPribor(image, m_ardax, m_ctx, hooks.progress))
        return shown(TaskKind::WriteConfig, TaskStatus::Failed, QStringLiteral("Ошибка записи конфигурации!"));
    image.CfgVersion = TVarConf::kVersion;
    const bool corrected = ConfigErrorsFound;
    ConfigErrorsFound = false;
    const TaskResult result = shown(TaskKind::WriteConfig, TaskStatus::Done,
                                    corrected ? QStringLiteral("Конфигурация контроллера исправлена.")
                                              : QStringLiteral("Конфигурация записана!"));
    if (repair && hooks.configurationRead)
        hooks.configurationRead(); // the pages show the repaired dates
    return result;
}

TaskResult ExchangeCycle::toArdax(TPribor &device)
{
    switch (m_modbus.ToArdax(device.address.modbus)) {
    case ModbusLink::Switch::Done:
        ArdaxParamsToProject(m_project.params(), device.FParamsPrib);
        return shown(TaskKind::ToArdax, TaskStatus::Done, QStringLiteral("Прибор переведен на протокол \"АРДАКС\"."));
    case ModbusLink::Switch::NoAnswer:
    case ModbusLink::Switch::OtherAnswer: // an exception answer: retrying every cycle would say nothing
        break;
    }
    return shown(TaskKind::ToArdax, TaskStatus::Failed,
                 QStringLiteral("Переход не выполнен! Попробуйте вручную устнановить\r\nпротокол \"АРДАКС\" в ветке \"Связь\"!"));
}

TaskResult ExchangeCycle::toModbus(TPribor &device)
{
    // Only to a line read from the controller in this very cycle: a device
    // switched to settings the program does not know could not be reached.
    const QString failed = QStringLiteral("     Ошибка перехода!     ");
    if (!m_mbParamsRead)
        return shown(TaskKind::ToModbus, TaskStatus::Refused, failed);
    QString why;
    const auto settings = systemPage().modbusSettings(&why);
    if (!settings)
        return shown(TaskKind::ToModbus, TaskStatus::Refused, why);
    if (!m_ardax.WriteDeviceMemory(4, QByteArray(1, char(0x55))))
        return shown(TaskKind::ToModbus, TaskStatus::Failed, failed);
    m_ctx.pause();
    if (!m_ardax.RestartDevice())
        return shown(TaskKind::ToModbus, TaskStatus::Failed, QStringLiteral("Сброс не выполнен! Произведите сброс прибора вручную!"));
    MB_ParamsToProject(m_project.params(), device.FParamsPrib, settings->params, settings->address);
    // The next identification asks there; the image holds what the device now does.
    device.address.modbus = settings->address;
    device.address.params = device.FParamsPrib ? device.FParamsPrib->MBParams : settings->params;
    device.VarConfig.MB_Params = settings->params;
    device.VarConfig.MB_Address = settings->address;
    return shown(TaskKind::ToModbus, TaskStatus::Done,
                 QStringLiteral("Прибор переведен на протокол ModBus.\r\nПараметры связи с прибором помещены в ветку "
                                "\"Связь\".\r\nСохраните файл проекта для сохранения параметров связи."),
                 int(settings->address));
}

} // namespace kelvo
