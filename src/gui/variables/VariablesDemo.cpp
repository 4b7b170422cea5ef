#include "VariablesDemo.h"

#include "devices/SpaceVar.h"
#include "project/Pribor.h"
#include "variables/DeviceTables.h"

namespace kelvo {

using namespace vars;

void fillDemoVariables(TPribor &device)
{
    if (!device.FSpaceVar)
        return;
    VariablesSide &v = device.tables().visual();
    QStringList names;
    QList<std::pair<QString, QString>> own; // name, identifier, for variables of the engineer's own
    QString ownFormat;
    if (device.FSpaceVar->isZelvar()) {
        names = {"Уставка_Тканальная", "СПВ_Тканала", "Т_нар_воздуха", "СОт_Тпрям_воды", "СПВ_Вент_ПРИТОЧНЫЙ_старт", "КП_СОт"};
        own = {{QStringLiteral("Уставка_ведомого"), QStringLiteral("VD2.346")}};
    } else if (device.FSpaceVar->isDorvik()) {
        names = {"Год", "BaudRate", "AIn1_Float_U", "AIn2_Float_U", "DOut1", "DOut1_Active"};
    } else {
        names = {"Напряжение_АБ", "Ток_Потребления", "Формат", "Реле_Время", "БуферСоб_0"};
    }
    TTabless &var = *v.tableVar;
    int row = 1;
    for (const QString &name : std::as_const(names))
        var.commitNameBox(0, row++, name);
    for (const auto &[name, ident] : own) {
        var.setCell(0, row, col::Name, name);
        var.setCell(0, row++, col::Ident, ident);
    }
    var.CheckTableVar();
    TTabless &watch = *v.tableVis;
    TTabless &tracks = *v.tableGraph;
    int track = 0;
    for (int r = 1; r < row; ++r) {
        const QString name = var.cell(0, r, col::Name);
        const int i = v.varList.lastIndexOfName(name);
        if (i < 0)
            continue;
        const TVariable &item = v.varList.FValue[i];
        watch.setCell(0, r, col::Variable, item.Name + QLatin1Char(':') + item.Ident);
        watch.setCell(0, r, col::Format, item.DefaultFormat.isEmpty() ? QStringLiteral("float") : item.DefaultFormat);
        watch.setCell(0, r, col::VisRem, item.Rem);
        if (track < tracks.rowCount(0) && (item.DefaultFormat == QLatin1String("float"))) {
            static const char *const colours[] = {"255", "32768", "16711680", "8388736"};
            tracks.setCell(0, track, col::Colour, QString::fromLatin1(colours[track % 4]));
            tracks.setCell(0, track++, col::TrackName, item.Name + QLatin1Char(':') + item.Ident);
        }
    }
    var.ImageVarInTable();
}

} // namespace kelvo
