#pragma once

#include <QByteArray>

#include <initializer_list>

namespace kelvo {

// A frame or field written out byte by byte: bytes({0x7F, 6, 0, 0x0D}).
inline QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    b.reserve(int(list.size()));
    for (int v : list)
        b.append(char(v));
    return b;
}

} // namespace kelvo
