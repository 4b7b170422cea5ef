#pragma once

#include <QString>

namespace kelvo::events {

// The filter group of an event code: configuration writes, the technological
// process, service events, and every other code.
enum class EventGroup { Config, Process, Service, Other };

EventGroup groupOf(quint8 code);

// The event column's text: "(" + code + ")  " and the code's own text with its
// parameter; a code without a text of its own reads "Код=" + code + " Опция " + parameter.
QString eventText(quint8 code, quint8 param);

} // namespace kelvo::events
