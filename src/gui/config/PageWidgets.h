#pragma once

#include <memory>

namespace kelvo::cfgpages {
class TCfgPage;
}

namespace kelvo::gui {

class TCfgPageWidget;

// The widget of a page model. A page without a widget of its own in the
// table of PageWidgets.cpp gets one built from its fields.
TCfgPageWidget *createPageWidget(cfgpages::TCfgPage &page);

} // namespace kelvo::gui
