/*
 * Keeps the configuration pages in one table of ids and factory functions. createPages builds them
 * all in table order, and createPage, pageIds and findPage look entries up in the same table.
 * showsDifferently shows two records one after another on a freshly built page and compares the
 * page's snapshots. demoRecord fills a sample configuration record.
 */
#include "PageRegistry.h"

#include "AssignPage.h"
#include "CalendarPage.h"
#include "ConditionsPage.h"
#include "DriveGeneralPages.h"
#include "SensorsPage.h"
#include "SlavesPage.h"
#include "StrategyPages.h"
#include "SystemPage.h"

#include <cstring>

namespace kelvo::cfgpages {
namespace {

struct Entry
{
    const char *id;
    // Each call builds a new page that the caller owns.
    std::unique_ptr<TCfgPage> (*create)();
};

template <class P>
std::unique_ptr<TCfgPage> make()
{
    return std::make_unique<P>();
}

// Table order is the window's order. createPage returns the first id that matches, so ids must be
// distinct. Pages built by named constructors are wrapped in lambdas.
const Entry kPages[] = {
    {"sensors", &make<TSensorsPage>},
    {"ainout", [] { return std::unique_ptr<TCfgPage>(TAssignPage::analog()); }},
    {"dinout", [] { return std::unique_ptr<TCfgPage>(TAssignPage::discrete()); }},
    {"spv", &make<TSpvPage>},
    {"heat", &make<THeatPage>},
    {"hwp", [] { return std::unique_ptr<TCfgPage>(TSetpointPidPage::hotWater()); }},
    {"tp", [] { return std::unique_ptr<TCfgPage>(TSetpointPidPage::process()); }},
    {"recup", &make<TRecupPage>},
    {"drives", &make<TDrivePage>},
    {"general", &make<TGeneralPage>},
    {"conditions", &make<TConditionsPage>},
    {"calendar", &make<TCalendarPage>},
    {"slaves", &make<TSlavesPage>},
    {"system", &make<TSystemPage>},
};

} // namespace

std::vector<std::unique_ptr<TCfgPage>> createPages()
{
    std::vector<std::unique_ptr<TCfgPage>> pages;
    for (const Entry &e : kPages)
        pages.push_back(e.create());
    return pages;
}

std::unique_ptr<TCfgPage> createPage(const QString &id)
{
    for (const Entry &e : kPages)
        if (id == QLatin1String(e.id))
            return e.create();
    return nullptr;
}

QStringList pageIds()
{
    QStringList ids;
    for (const Entry &e : kPages)
        ids << QLatin1String(e.id);
    return ids;
}

std::unique_ptr<TCfgPage> findPage(const QString &name)
{
    for (const Entry &e : kPages) {
        // A candidate page is built just to read its id and caption. Pages that do not match are
        // destroyed at the end of each iteration.
        auto page = e.create();
        // Both sides are trimmed and compared without case, so "  SENSORS " finds the page whose
        // id is "sensors".
        if (name.trimmed().compare(page->id(), Qt::CaseInsensitive) == 0
            || name.trimmed().compare(page->caption().trimmed(), Qt::CaseInsensitive) == 0)
            return page;
    }
    return nullptr;
}

bool showsDifferently(const QString &pageId, const TVarConf &a, const TVarConf &b)
{
    auto page = createPage(pageId);
    // An unknown id counts as no difference.
    if (!page)
        return false;
    // The page works on a copy, so `a` is never modified. The copy lives until the function
    // returns, for as long as the page points at it.
    TVarConf copy = a;
    page->setRecord(&copy);
    page->show();
    const QStringList before = page->snapshot();
    // Assigning in place keeps the page's record pointer valid while the page now reads `b`.
    copy = b;
    page->show();
    return page->snapshot() != before;
}

TVarConf demoRecord()
{
    TVarConf c;
    // Fills the kind, TypeClb, R0, line value and FValue bytes of one sensor entry.
    auto sensor = [&](int i, quint8 kind, quint8 clb, float rbegin, float rline, std::array<quint8, 4> fvalue) {
        SensorEntry &s = c.ArrSensors[size_t(i)];
        s.KindSensor = kind, s.TypeClb = clb, s.Rbegin = rbegin, s.Rline = rline, s.FValue = fvalue;
    };
    sensor(0, 0, 3, 1000.0f, 2.2f, {2, 2, 0, 0});  // Pt 1000, two-wire
    // FValue[0] 3 marks three wires, so shownKinds shows the next sensor as 255.
    sensor(1, 0, 1, 100.0f, 0.5f, {3, 0, 0, 0});   // Cu 100, three-wire: takes sensor 3's line
    float tmax = 50.0f;
    std::array<quint8, 4> b{};
    // For a current sensor, FValue's four bytes hold the Tmax single.
    std::memcpy(b.data(), &tmax, 4);
    sensor(3, 4, 7, 200.0f, -20.0f, b); // 4-20 mA
    sensor(4, 2, 5, 0.0f, 100.0f, {});  // 0-10 V
    for (int i = 0; i < 4; ++i)
        c.TargetAInputs[size_t(i)] = {0, quint8(i + 1)};
    c.TargetAOutputs[0] = {0, 1};
    c.TargetAOutputs[2] = {0, 2};
    for (int i = 0; i < 6; ++i)
        c.TargetDInputs[size_t(i)] = {0, quint8(i + 1)};
    for (int i = 0; i < 8; ++i)
        c.TargetDOutputs[size_t(i)] = {0, quint8(i + 1)};
    // Flags are combined by OR into the record's bit fields.
    c.KindSystems = 0x03 | 0x20; // ventilation, heating, rotary recuperator
    c.Options = 0x8000 | 0x0004 | 0x0008;
    c.setpoints[0] = 21.5f;
    c.SPVPIDKoef[0] = {2.5f, 0.15f, 0.0f, 10.0f, 4};
    c.PIDKoef[0] = {1.8f, 0.1f, 0.05f, 5.0f, 8};
    c.PIDKoef[3] = {1.0f, 0.2f, 0.0f, 0.0f, 2};
    c.DCFlags = 0x01;
    // A loop controller and a second controller on the slave line.
    c.Slaves[0] = {8, 9, 1};
    c.Slaves[1] = {2, 32, 1};
    // The hall's lights after the supply fan, a frost alarm by the outdoor
    // temperature, a pump that runs on a timer.
    auto condition = [&](int r, std::array<quint8, 12> bytes, float notch) {
        c.Conditions[size_t(r)].b = bytes;
        c.Conditions[size_t(r)].Notch = notch;
    };
    condition(0, {8, 0, 3, 0x00, 0x08, 0, 0x80 | 5, 1, 0, 0x40, 0x21, 0}, 0.0f);   // 16 s after input 3: D5
    condition(1, {1, 0, 2, 255, 0, 0, 2, 45, 0, 0x60, 0x10, 0}, 5.0f);              // outdoor below 5: A2 4,5 V
    condition(2, {12, 0x30, 0x00, 0x58, 0x00, 8, 0x80 | 1, 1, 0, 0xC1, 0x11, 0}, 0.0f); // on 06:00, off 11:00; after entry 2
    return c;
}

} // namespace kelvo::cfgpages
