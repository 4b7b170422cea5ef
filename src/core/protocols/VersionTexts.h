#pragma once

#include <QString>

namespace kelvo::versiontexts {

// The texts of status panel 3 for an identified controller.
// "Zelvar вер.2,01:3(4)": the version, then the version suffix's two bytes.
QString zelvar(quint16 version, quint8 suffix1, quint8 suffix2);
// ", панель вер. 1,05(2)"; empty when the panel reports no version.
QString panel(quint16 version, quint8 suffix2);
// ", конфигурация вер. 2,00"; empty for the value -1 (an erased memory).
QString configuration(quint16 version);

} // namespace kelvo::versiontexts
