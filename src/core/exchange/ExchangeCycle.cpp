#include "ExchangeCycle.h"

#include "tasks/DeviceTasks.h"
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
#include "text/Numbers.h"
#include "CycleSteps.h"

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
    // A search over a driver that does not answer its ping ends: its window notices.
    m_driver->pingFailed = [this] { SearchActive = false; };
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
    if (word == QLatin1String("All") || word == QLatin1String("NoVisual")) {
        SearchActive = false;
        slavetools::cancelPendingCommands(); // a calibration or capacity command asked for and not sent
    }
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
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_running};

    // While visualisation runs, a cycle that does not poll leaves no old
    // values on show.
    m_polled = false;
    struct Stale
    {
        ExchangeCycle &cycle;
        ~Stale()
        {
            if (cycle.VisualisationRunning && !cycle.m_polled)
                if (TPribor *d = cycle.device())
                    vars::cyclesteps::stale(*d);
        }
    } stale{*this};

    if (!prepareLine()) {
        // A search that gets no line ends (its window notices); over the
        // driver it waits while the ping is out, as the marked device does.
        if (!(m_connect.accessPoint == QLatin1String("DRIVER") && StepDriver == 2))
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
        m_tasks.WriteConfig = true;
        m_tasks.WriteConfigIndex = -1;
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

void ExchangeCycle::runTasks(TPribor &device)
{
    const bool zelvar = device.FSpaceVar->isZelvar();
    TVarConf &image = device.VarConfig;
    m_ardax.address = device.address.ardax;

    if (m_tasks.ToArdax) {
        m_ctx.pause();
        toArdax(device);
        m_tasks.ToArdax = false;
    }
    if (m_tasks.ResetArdax) {
        m_ctx.pause();
        m_op.inform(m_ardax.RestartDevice() ? QStringLiteral("     Сброс выполнен!     ")
                                            : QStringLiteral("     Сброс не выполнен!     "));
        m_tasks.ResetArdax = false;
    }
    // The system settings page's tasks: the controller speaks them over Ardax only.
    m_mbParamsRead = false;
    systemTasksFailed = 0;
    if (zelvar && isArdaxFormat(m_project.params().ProtocolAndFormatCurrent)) {
        systemtasks::Target target{systemPage(), m_ardax, m_ctx, m_op, m_tasks, m_project.params(), device.FParamsPrib, &image,
                                     &device.address};
        const auto run = systemtasks::runSystemTasks(target);
        m_mbParamsRead = run.mbParamsRead;
        systemTasksFailed = run.failed;
    } else {
        m_tasks.ReadDateTime = m_tasks.WriteDateTime = m_tasks.ReadDelay = m_tasks.WriteDelay = false;
        m_tasks.ReadAddress = m_tasks.WriteAddress = m_tasks.ReadMBParams = m_tasks.WriteMBParams = m_tasks.Sound = false;
    }
    if (m_tasks.ReadConfig) {
        m_tasks.ReadConfig = false;
        m_ctx.pause();
        if (zelvar)
            readConfiguration(device);
        else
            m_op.inform(vars::cyclesteps::readConfigTable(device, m_project.params().ProtocolAndFormatCurrent, m_modbus,
                                                          hooks.progress));
    }
    if (m_tasks.WriteConfig) {
        const int index = m_tasks.WriteConfigIndex;
        m_tasks.WriteConfig = false;
        m_tasks.WriteConfigIndex = -1;
        m_ctx.pause();
        if (zelvar)
            writeConfiguration(device);
        else
            m_op.inform(vars::cyclesteps::writeConfigTable(device, m_project.params().ProtocolAndFormatCurrent, m_modbus,
                                                           hooks.progress, index));
    }
    if (VisualisationRunning && m_project.params().LocationMark != 0) {
        const QString error = vars::cyclesteps::visualPass(device, m_project.params().ProtocolAndFormatCurrent, m_ardax, m_modbus,
                                                                &mergeReads);
        m_polled = true;
        if (!error.isEmpty() && hooks.logLine)
            hooks.logLine(error);
    }
    if (m_tasks.ReadEvents) {
        m_tasks.ReadEvents = false;
        m_ctx.pause();
        // The file written becomes the device's event file; one the read left alone keeps its old name.
        const auto written = [&](const QString &file) {
            if (device.FParamsPrib)
                device.FParamsPrib->NameEvent = file;
            if (hooks.eventsRead)
                hooks.eventsRead(file);
        };
        events::ReadEventsTask(m_ardax, m_ctx, m_op, m_tasks, hooks.progress, written, hooks.logLine);
    }
    // A calibration of a Dorvik or a capacity command of a Ferrel left pending by its dialog.
    if (TSpaceVar *type = devicetypes::byName(device.FSpaceVar->FSVName))
        slavetools::RunPendingCommands(*type, m_modbus, m_project.params().ProtocolAndFormatCurrent, device.address.modbus, m_op,
                                       [this] { m_ctx.pause(); });
    if (m_tasks.ToModbus) {
        m_ctx.pause();
        toModbus(device);
        m_tasks.ToModbus = false;
    }
    if (m_tasks.ResetModbus) {
        m_ctx.pause();
        const QString result = m_modbus.ResetModBus(device.FSpaceVar->FSVName, m_project.params().ProtocolAndFormatCurrent,
                                                    device.address.modbus);
        m_op.inform(result.isEmpty() ? QStringLiteral("Сброс выполнен!") : QStringLiteral("Сброс не выполнен!"));
        m_tasks.ResetModbus = false;
    }
}

void ExchangeCycle::readConfiguration(TPribor &device)
{
    TVarConf &image = device.VarConfig;
    // A read starts with a clean slate: a failed one must not leave an
    // earlier read's errors for a later write to claim it corrected.
    ConfigErrorsFound = false;
    if (!m_configVersionRead) {
        m_op.inform(QStringLiteral("     Ошибка чтения конфигурации!     "));
        return;
    }
    if (image.CfgVersion != TVarConf::kVersion) {
        askVersionQuestions(false);
        return;
    }
    image.AddressArdax = device.address.ardax; // the transfer goes where the cycle reaches the device
    const auto outcome = configtransfer::ReadCfg(image, m_ardax, m_ctx, hooks.progress);
    if (outcome.error) {
        m_op.inform(QStringLiteral("     Ошибка чтения конфигурации!     "));
        return;
    }
    ConfigErrorsFound = outcome.errorsFound;
    if (hooks.configurationRead)
        hooks.configurationRead();
    if (ConfigErrorsFound) {
        m_op.inform(QStringLiteral("     Конфигурация прочитана!     "));
        if (m_op.ask(QStringLiteral("Конфигурация контроллера содержит ошибки.\rИсправить ошибки сейчас?"))
            == Answer::Yes) {
            m_tasks.WriteConfig = true;
            m_tasks.WriteConfigIndex = -1;
        }
    }
}

void ExchangeCycle::writeConfiguration(TPribor &device)
{
    TVarConf &image = device.VarConfig;
    // A repair write puts real dates and times where the device held none,
    // so that "corrected" is true when it is said.
    const bool repair = ConfigErrorsFound && !image.datesValid();
    if (repair)
        image.repairDates();
    // The transfer goes where the cycle reaches the device, and its address byte keeps that address.
    image.AddressArdax = device.address.ardax;
    if (!configtransfer::WriteFileConfigToPribor(image, m_ardax, m_ctx, hooks.progress)) {
        m_op.inform(QStringLiteral("Ошибка записи конфигурации!"));
        return;
    }
    image.CfgVersion = TVarConf::kVersion;
    if (ConfigErrorsFound) {
        ConfigErrorsFound = false;
        m_op.inform(QStringLiteral("Конфигурация контроллера исправлена."));
    } else {
        m_op.inform(QStringLiteral("Конфигурация записана!"));
    }
    if (repair && hooks.configurationRead)
        hooks.configurationRead(); // the pages show the repaired dates
}

void ExchangeCycle::toArdax(TPribor &device)
{
    switch (m_modbus.ToArdax(device.address.modbus)) {
    case ModbusLink::Switch::Done:
        ArdaxParamsToProject(m_project.params(), device.FParamsPrib);
        m_op.inform(QStringLiteral("Прибор переведен на протокол \"АРДАКС\"."));
        break;
    case ModbusLink::Switch::NoAnswer:
    case ModbusLink::Switch::OtherAnswer: // an exception answer: retrying every cycle would say nothing
        m_op.inform(QStringLiteral("Переход не выполнен! Попробуйте вручную устнановить\r\nпротокол \"АРДАКС\" в ветке \"Связь\"!"));
        break;
    }
}

void ExchangeCycle::toModbus(TPribor &device)
{
    // Only to a line read from the controller in this very cycle: a device
    // switched to settings the program does not know could not be reached.
    if (!m_mbParamsRead) {
        m_op.inform(QStringLiteral("     Ошибка перехода!     "));
        return;
    }
    QString why;
    const auto settings = systemPage().modbusSettings(&why);
    if (!settings) {
        m_op.inform(why);
        return;
    }
    if (!m_ardax.WriteDeviceMemory(4, QByteArray(1, char(0x55)))) {
        m_op.inform(QStringLiteral("     Ошибка перехода!     "));
        return;
    }
    m_ctx.pause();
    if (!m_ardax.RestartDevice()) {
        m_op.inform(QStringLiteral("Сброс не выполнен! Произведите сброс прибора вручную!"));
        return;
    }
    MB_ParamsToProject(m_project.params(), device.FParamsPrib, settings->params, settings->address);
    // The next identification asks there; the image holds what the device now does.
    device.address.modbus = settings->address;
    device.address.params = device.FParamsPrib ? device.FParamsPrib->MBParams : settings->params;
    device.VarConfig.MB_Params = settings->params;
    device.VarConfig.MB_Address = settings->address;
    m_op.inform(QStringLiteral("Прибор переведен на протокол ModBus.\r\nПараметры связи с прибором помещены в ветку "
                               "\"Связь\".\r\nСохраните файл проекта для сохранения параметров связи."));
}

} // namespace kelvo
