#pragma once

#include <QString>
#include <QStringList>

namespace kelvo::vars {

// A variable name: digits, Latin letters, "_" and Cyrillic letters (А..я,
// Ё and ё). The empty name is valid.
bool CheckVarName(const QString &name);

// The parts of an identifier such as "VD0.346": type letters, device
// address, "." and address in the device.
struct IdentParts
{
    QString Types;
    QString AdrPrib;
    QString AdrVarInPrb;
    int adrPrib() const { return AdrPrib.toInt(); }
    int adrVarInPrib() const { return AdrVarInPrb.toInt(); }
};

// Splits and checks an identifier against the device type's variable types
// (case-sensitive). The parts are answered valid or not: an unknown type
// becomes the first of `typeIDs`; an empty identifier stands for the first
// type at device 255, address 0. Numbers are bounded by what the protocols
// carry: device address at most 255, an I/O point at most 255 (one byte), a
// memory variable within the 64 KiB live bank, and below 4096 for a slave
// reached through the controller's transit (12 address bits).
bool CheckVarIdent(const QString &ident, const QStringList &typeIDs, IdentParts &parts);

// The identifier text of the parts.
inline QString identText(const QString &types, int adrPrib, int address)
{
    return types + QString::number(adrPrib) + QLatin1Char('.') + QString::number(address);
}

// Bytes of a variable of a type: VD 4, VW 2, VB 1, AIn/AOut 4, DIn/DOut 1; 0 for others.
int typeWidth(const QString &types);
bool isPointType(const QString &types); // DIn, DOut, AIn, AOut
bool isMemoryType(const QString &types); // VD, VW, VB

// The cell text before its first ":" (the variable's name).
inline QString namePart(const QString &cell)
{
    const qsizetype colon = cell.indexOf(QLatin1Char(':'));
    return colon < 0 ? cell : cell.left(colon);
}

} // namespace kelvo::vars
