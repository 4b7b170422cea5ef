// The service tools in the main window: the "ВН" mode's device service
// window, the slave line and loop-controller windows, the memory dump, and
// the one link they share with the exchange cycle.
#include "FormMainIDE.h"

#include "config/FCfg.h"

#include "Operator.h"
#include "SmallWindows.h"
#include "config/FormShowEEPROM.h"
#include "devices/SpaceVar.h"
#include "events/FormBlackBox.h"
#include "engine/Engine.h"
#include "exchange/ExchangeCycle.h"
#include "link/FormCommunicationExtra.h"
#include "project/Pribor.h"
#include "project/Project.h"
#include "project/WorkFiles.h"
#include "protocols/FormDeviceService.h"
#include "service/ServiceAccess.h"
#include "slavetools/FrmCFGRilko.h"
#include "slavetools/FrmSlaveT.h"

#include <QApplication>
#include <QMenuBar>
#include <QStackedWidget>

namespace kelvo {

void TFormMainIDE::setupServiceWindows()
{
    m_serviceAccess = &m_engine->service();
    // A command waiting for the exchange on the line shows the busy cursor.
    m_serviceAccess->waiting = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    m_serviceAccess->transferRunning = [this] { return m_info && m_info->isVisible(); };

    m_serviceWindow = new gui::TFormDeviceService(*m_serviceAccess, *m_op);
    m_modes->addWidget(m_serviceWindow);
    m_serviceWindow->setProgress(m_info);
    m_serviceWindow->setEventFolder([this] { return m_project->projectDir(); });
    service::DeviceService &core = m_serviceWindow->core();
    core.portNumber = [this] { return m_connect.portNumber; };
    core.setPortNumber = [this](int n) {
        // The port of a marked device is open: it changes with the mark off, as in "Связь".
        if (m_project->params().LocationMark != 0) {
            m_op->inform(QStringLiteral("Порт можно сменить, когда метка снята."));
            return false;
        }
        m_connect.portNumber = n;
        refresh();
        return true;
    };
    m_serviceWindow->sync();
    connect(m_serviceWindow, &gui::TFormDeviceService::configurationRequested, this, [this] {
        m_files->readConfigFromDevice(0);
        setMode(ViewMode::Configuration);
    });
    connect(m_serviceWindow, &gui::TFormDeviceService::configurationWindowRequested, this, &TFormMainIDE::showConfiguration);
    connect(m_serviceWindow, &gui::TFormDeviceService::eventReadRequested, this, [this] {
        if (const TPribor *cur = m_project->CurrentPribor(); cur && cur->FParamsPrib)
            readEvents(cur->FParamsPrib->BrenchEvent);
    });
    connect(m_serviceWindow, &gui::TFormDeviceService::eventFileRequested, this, [this] {
        if (const TPribor *cur = m_project->CurrentPribor(); cur && cur->FParamsPrib && m_files->chooseAndOpenEventFile(cur->FParamsPrib->BrenchEvent))
            setMode(ViewMode::Events);
    });
    connect(m_serviceWindow, &gui::TFormDeviceService::eventsFileRead, this, [this](const QString &path) {
        m_events->loadFile(path);
        setMode(ViewMode::Events);
    });

    m_slaveLine = new gui::TFrmSlaveT(*m_serviceAccess, *m_op, this);
    m_loopController = new gui::TFrmCFGRilko(*m_serviceAccess, *m_op, this);
    // The configuration window's slave page opens the slave windows.
    connect(m_cfg, &gui::TFCfg::slaveLineRequested, m_slaveLine, &gui::TFrmSlaveT::showInFront);
    connect(m_cfg, &gui::TFCfg::loopControllerRequested, m_loopController, &gui::TFrmCFGRilko::showInFront);
    m_memoryDump = new gui::TFShowEEPROM(*m_op, this);
    m_memoryDump->setRecordSource([this]() -> const TVarConf * {
        const TPribor *cur = m_project->CurrentPribor();
        return cur && cur->FSpaceVar && cur->FSpaceVar->isZelvar() ? &cur->VarConfig : nullptr;
    });
    connect(m_communicationExtra, &TFormCommunicationExtra::memoryDumpRequested, m_memoryDump, &gui::TFShowEEPROM::showOnTop);

    // The service window's hidden button and the slave page's two buttons,
    // reachable from one menu until their places hold them.
    QMenu *menu = menuBar()->addMenu(QStringLiteral("Сервис"));
    menu->setObjectName(QStringLiteral("MenuService"));
    // In and out of the "ВН" mode; a click on the window's free area leaves it too.
    menu->addAction(QStringLiteral("Сервисное окно (ВН)"), this, [this] {
        if (m_ide.regim == ViewMode::Service)
            leaveServiceWindow();
        else
            setMode(ViewMode::Service);
    });
    menu->addAction(QStringLiteral("Ведомый  Zelvar"), m_slaveLine, &gui::TFrmSlaveT::showInFront);
    menu->addAction(QStringLiteral("Ведомый  Рилко"), m_loopController, &gui::TFrmCFGRilko::showInFront);
    menu->addAction(QStringLiteral("Дамп памяти конфигурации"), m_memoryDump, &gui::TFShowEEPROM::showOnTop);
}

// The configuration of the current device, brought with its tab so that
// the tab strip never names another file than the work area shows.
void TFormMainIDE::showConfiguration()
{
    const TPribor *cur = m_project->CurrentPribor();
    const int tag = cur && cur->FParamsPrib ? cur->FParamsPrib->BrenchConfigTab : 0;
    if (const int i = tag ? m_workTabs.indexOfTag(tag) : -1; i >= 0 && m_workTabs.activeIndex() != i) {
        m_files->activateTab(i);
        afterCommand();
        return;
    }
    setMode(ViewMode::Configuration);
}

// Out of "ВН": back to the file of the tab in front, whatever its kind.
void TFormMainIDE::leaveServiceWindow()
{
    if (m_workTabs.count() > 0 && m_workTabs.activeTag() != 0 && m_files->tabAllowed(m_workTabs.activeIndex())) {
        m_files->viewWorkFile(m_workTabs.activeTag());
        afterCommand();
        return;
    }
    setMode(ViewMode::Configuration);
}

} // namespace kelvo
