#pragma once

#include <QString>

namespace kelvo::sim {

class SimBus;

// A simulated line described in JSON:
// {
//   "paceBaud": 9600,
//   "devices": [
//     {"type": "Zelvar", "address": 127, "replyDelay": 5, "alwaysMask": false, "readyAfterQueries": 3,
//      "notice": "0100", "slaves": [{"type": "Zelvar", "address": 2}, {"type": "Rilko", "address": 8}],
//      "memory": [{"bank": 0, "address": 1192, "hex": "C800"}]},
//     {"type": "Dorvik", "address": 16}, {"type": "Ferrel", "address": 127, "replyDelay": 3}
//   ],
//   "faults": [{"kind": "silence", "device": 127, "code": 67, "count": 2},
//              {"kind": "fail-range", "from": 2048, "to": 2200, "count": 3}]
// }
// Fault kinds: silence, cut (k), pause (k, pauseMs), foreign-address, bad-check,
// wrong-code, short-answer, length-byte (k), fail-range (from, to),
// transit-never-ready, modbus-exception (exception), bit-errors (rate).
bool loadScenario(const QString &json, SimBus &bus, QString *error);
// Faults alone: a JSON array of fault objects, or a scenario's "faults".
bool loadFaults(const QString &json, SimBus &bus, QString *error);

// The line of a first run: a controller (Ardax 127) with a slave controller
// (2) and a loop controller (8) on its own line, an I/O module (Modbus 16)
// and a power unit (Modbus 127).
void addDefaultDevices(SimBus &bus, int zelvar = 127, int dorvik = 16, int ferrel = 127);

} // namespace kelvo::sim
