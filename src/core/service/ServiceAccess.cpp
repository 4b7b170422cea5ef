#include "ServiceAccess.h"

#include "Operator.h"
#include "devices/SpaceVar.h"
#include "exchange/ExchangeCycle.h"
#include "link/Line.h"
#include "link/LineParams.h"
#include "project/Pribor.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "protocols/ArdaxCommands.h"

namespace kelvo::service {

ServiceAccess::ServiceAccess(Project &project, ExchangeCycle &cycle, LinkContext &ctx)
    : m_project(project), m_cycle(cycle), m_ctx(ctx)
{
}

TPribor *ServiceAccess::device() const
{
    TParamsProject &p = m_project.params();
    TPribor *cur = m_project.CurrentPribor();
    if (p.LocationMark == 0 || !cur || cur->FVirtuals || !cur->FSpaceVar || !cur->FSpaceVar->isZelvar() || !cur->FParamsPrib)
        return nullptr;
    // Only the device the line was opened for: the current one may be another.
    return tags::deviceTagOf(p, cur->FParamsPrib) == p.LocationMark ? cur : nullptr;
}

int ServiceAccess::mark() const
{
    return m_project.params().LocationMark;
}

ServiceAccess::State ServiceAccess::state() const
{
    if (!device() || !isArdaxFormat(m_project.params().ProtocolAndFormatCurrent) || !m_ctx.line() || !m_ctx.line()->isOpen())
        return State::NoLine;
    if (m_cycle.running() || m_ctx.busy() || m_ctx.held())
        return State::Busy;
    return State::Ready;
}

QString ServiceAccess::refusal(State state)
{
    switch (state) {
    case State::Busy:
        return QStringLiteral("Линия занята обменом с прибором. Повторите команду позже.");
    case State::NoLine:
        return QStringLiteral("Нет связи с контроллером: установите метку на Zelvar на линии \"ARDAX 8N1\".");
    default:
        return {};
    }
}

ArdaxCommands *ServiceAccess::ready(Operator &op)
{
    if (const State s = state(); s != State::Ready) {
        op.inform(refusal(s));
        return nullptr;
    }
    return commands();
}

ArdaxCommands *ServiceAccess::commands()
{
    TPribor *dev = device();
    if (!dev)
        return nullptr;
    ArdaxCommands &c = m_cycle.ardax();
    c.address = dev->VarConfig.AddressArdax;
    return &c;
}

} // namespace kelvo::service
