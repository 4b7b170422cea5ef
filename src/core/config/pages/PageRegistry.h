#pragma once

#include "CfgPage.h"

#include <memory>
#include <vector>

namespace kelvo::cfgpages {

// The pages of the configuration window in their order. A new page adds one
// entry to the table in PageRegistry.cpp (and one widget in the window).
std::vector<std::unique_ptr<TCfgPage>> createPages();
// One page by its id ("sensors", "spv", ...); nullptr when there is none.
std::unique_ptr<TCfgPage> createPage(const QString &id);
// The ids in the window's order.
QStringList pageIds();
// The page a script names: its id or its caption, trimmed, in any case.
std::unique_ptr<TCfgPage> findPage(const QString &name);

// Whether a page shows anything differently for record `b` than for `a`.
bool showsDifferently(const QString &pageId, const TVarConf &a, const TVarConf &b);

// A configuration as an engineer might have set it up, for pictures and demos.
TVarConf demoRecord();

} // namespace kelvo::cfgpages
