#pragma once

#include <QtGlobal>

namespace kelvo {

// The Zelvar configuration record. For now it holds the link bytes that the
// project file and the marked device share; the memory map joins them later.
struct TVarConf
{
    quint8 MB_Params = 128; // bits 0-1 baud, 4-5 frame, 7 float word order
    quint8 Ardax_Modbus = 0;
    quint8 AddressArdax = 0; // where memory commands go; not in the device memory
    quint8 MB_Address = 0;
};

} // namespace kelvo
