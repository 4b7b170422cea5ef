#pragma once

#include <QString>

namespace kelvo {

// One variable of a device type's variable space (also the record of the
// variable tables). The protocol flags keep the Cyrillic "с" of their names.
struct TVariable
{
    QString Variable; // Name + ":" + Ident
    QString DefValue;
    QString Name;
    QString Ident; // Types + AdrPrib + "." + AdrVarInPrib
    QString Types; // AIn, AOut, DIn, DOut, VB, VW, VD
    int AdrPrib = 0;
    int AdrVarInPrib = 0;
    int AdrBit = 0;
    QString Rem;
    QString Group; // NameOnly, NameIdent, HardNameIdent
    int Number = 0;
    QString RW; // "R", "RW" or ""
    QString Image;
    QString ActionByWrite;
    QString ActionByRead;
    QString Control;
    QString DefaultFormat;
    QString Format;
    QString GroupConfig;
    bool InConfig = false;
    bool InVisible = false;
    bool ProtoсolArdax = false;
    bool ProtoсolMBRTU = false;
    bool ProtoсolMBASCII = false;
    int AdrRegMB = 0;
    quint8 FuncReadMB = 0;
    quint8 FuncWriteMB = 0;
};

} // namespace kelvo
