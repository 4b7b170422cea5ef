#pragma once

#include "config/VarConf.h"
#include "devices/DeviceAddress.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

class TSpaceVar;
struct TParamsPrib;
namespace vars {
class DeviceTables;
}

// A device of the open project as the program works with it. It refers to its
// type and its project record without owning them, and owns its configuration
// record (the configuration window shows and edits that record).
class TPribor
{
public:
    explicit TPribor(const TSpaceVar *type);
    ~TPribor();

    const TSpaceVar *FSpaceVar;
    bool FVirtuals = false;
    TParamsPrib *FParamsPrib = nullptr;
    // How the exchange cycle reaches it. Apart from the configuration image:
    // opening or reading a configuration changes the image's Modbus address
    // and parameters, never where the requests go.
    DeviceAddress address;
    TVarConf VarConfig;
    // The configuration file's bytes as last read or written; none when the
    // record was never saved. The record is unsaved while it differs.
    std::optional<QByteArray> ConfigFileImage;

    // Its variable lists and tables, both sides; made when first asked for.
    vars::DeviceTables &tables();
    bool hasTables() const { return bool(m_tables); }

private:
    std::unique_ptr<vars::DeviceTables> m_tables;
};

// The owning list of device objects. Index 0 is the virtual device, which
// stands in while the project has no device; `current` always names an entry.
class PriborList
{
public:
    int count() const { return int(m_items.size()); }
    TPribor *at(int i) const { return m_items.at(size_t(i)).get(); }
    TPribor *current() const { return m_items.empty() ? nullptr : m_items.at(size_t(m_current)).get(); }
    int currentIndex() const { return m_current; }
    void setCurrent(int i);

    int append(std::unique_ptr<TPribor> p);
    void removeAt(int i); // destroys the object; keeps `current` on a valid entry
    void clear();

private:
    std::vector<std::unique_ptr<TPribor>> m_items;
    int m_current = 0;
};

} // namespace kelvo
