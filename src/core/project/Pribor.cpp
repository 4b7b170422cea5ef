/*
 * Lazily creates a device's tables, and keeps the device list's current index valid as entries are
 * added and removed.
 */
#include "Pribor.h"

#include "DeviceTables.h"

namespace kelvo {

TPribor::TPribor(const TSpaceVar *type) : FSpaceVar(type)
{
}

TPribor::~TPribor() = default;

vars::DeviceTables &TPribor::tables()
{
    // Made on the first call, with the type and a pointer to this object's VarConfig.
    if (!m_tables)
        m_tables = std::make_unique<vars::DeviceTables>(FSpaceVar, &VarConfig);
    return *m_tables;
}

void PriborList::setCurrent(int i)
{
    // Out-of-range indices are ignored.
    if (i >= 0 && i < count())
        m_current = i;
}

int PriborList::append(std::unique_ptr<TPribor> p)
{
    m_items.push_back(std::move(p));
    return count() - 1;
}

void PriborList::removeAt(int i)
{
    if (i < 0 || i >= count())
        return;
    m_items.erase(m_items.begin() + i);
    // Keeps current on the same entry when an earlier one goes: with 3 items and current 2,
    // removeAt(0) leaves current 1. Removing the current entry when it is the last steps back one.
    if (m_current > i || m_current >= count())
        m_current = std::max(0, m_current - 1);
}

void PriborList::clear()
{
    m_items.clear();
    m_current = 0;
}

} // namespace kelvo
