#pragma once

#include <QString>

namespace kelvo::cfgpages {
class TCfgPage;
}

namespace kelvo::gui {

class TCfgPageWidget;

// The widget of a page model. A page without a widget of its own in the
// table of PageWidgets.cpp gets one built from its fields.
TCfgPageWidget *createPageWidget(cfgpages::TCfgPage &page);

// Whether a page is an outer tab of the window, beside "Конфигурация
// процесса пользователя" (the slave operations "Ведомые" and
// "Системная конфигурация" are), rather than one of the pages inside it.
bool isOuterPage(const QString &id);

} // namespace kelvo::gui
