/*
 * Moves a configuration table between the grid and the device one variable at a time. read and
 * write walk the device type's variable list, find each variable's row by name and try up to
 * kAttempts times. They then put the value or kUnknownValue into the value column. Progress gets
 * one step per attempt, against a total of four per variable. finish closes the progress window
 * and brings forward the page of the last failure. In a full transfer, any row naming a variable
 * the type does not know marks the whole transfer failed before any exchange.
 */
#include "ConfigTableTransfer.h"

#include "variables/Conversions.h"
#include "QueryPass.h"
#include "variables/Tabless.h"
#include "config/ConfigTransfer.h"
#include "devices/SpaceVar.h"
#include "protocols/ByteList.h"
#include "text/Numbers.h"

namespace kelvo::vars::configtable {
namespace {

constexpr int kAttempts = 4;

bool readable(const TVariable &v)
{
    // read() handles write-only variables before calling this. So in practice this only drops rows
    // that have neither a nonzero read function nor a read action.
    return v.RW != QLatin1String("W") && (v.FuncReadMB != 0 || !v.ActionByRead.isEmpty());
}

bool writable(const TVariable &v)
{
    return v.RW == QLatin1String("RW") || v.RW == QLatin1String("W");
}

std::optional<QString> readOnce(TSpaceVar &type, const TVariable &v, const ModbusTarget &target)
{
    // A read action takes precedence over the Modbus function, and its text is used as it stands.
    if (!v.ActionByRead.isEmpty()) {
        QString text;
        if (!type.ActionsByRead(v, text, target))
            return std::nullopt;
        return text;
    }
    QList<qint16> values;
    if (!modbusRequest(target, v.FuncReadMB, v.AdrRegMB, 1, values) || values.isEmpty())
        return std::nullopt;
    // The register arrives as a signed 16-bit value. It is reinterpreted as unsigned and split low
    // byte first: -2 becomes 0xFFFE, bytes FE FF.
    const quint16 w = quint16(values[0]);
    // A coil or an input is one bit of one byte.
    const RawValue raw = v.FuncReadMB <= 2 ? bytes({w & 1}) : bytes({w & 0xFF, w >> 8});
    if (!v.Image.isEmpty())
        return type.ValueToImage(raw, v.Image, v.AdrBit);
    return BytesToString(raw, v.DefaultFormat, Side::Configuration);
}

// The end of a transfer: the progress window gone, the page of the last failure in front.
QString finish(TTabless &table, TransferProgress *progress, int failedPage, bool failed, const QString &ok, const QString &bad)
{
    if (progress)
        progress->finish();
    // failedPage stays -1 when nothing failed, so the active page is left alone.
    if (failedPage >= 0)
        table.setActivePage(failedPage);
    return failed ? bad : ok;
}

// Table rows whose variable the device type does not know cannot be moved.
bool unknownRows(const TTabless &table, const TSpaceVar &type, int *page)
{
    // Stops at the first unknown row, so *page is that row's page. Later failures in read or write
    // move it on.
    for (int p = 0; p < table.pageCount(); ++p)
        for (int r = 0; r < table.rowCount(p); ++r)
            if (const QString name = table.cell(p, r, col::CfgVariable); !name.isEmpty() && type.indexOfName(name) < 0) {
                *page = p;
                return true;
            }
    return false;
}

} // namespace

QString read(TTabless &table, TSpaceVar &type, const ModbusTarget &target, TransferProgress *progress)
{
    if (progress)
        progress->start(QStringLiteral("Kelvo"), QStringLiteral("Чтение данных из прибора"), int(type.FValue.size()) * kAttempts);
    int failedPage = -1;
    bool failed = unknownRows(table, type, &failedPage);
    for (const TVariable &v : type.FValue) {
        // Variables without a row in the table are skipped silently and do not count as failures.
        const auto [page, row] = table.findRow(v.Name);
        if (page < 0)
            continue;
        if (v.RW == QLatin1String("W")) {
            table.setCell(page, row, col::CfgValue, QStringLiteral("-"));
            continue;
        }
        if (!readable(v))
            continue; // the calibration and capacity rows carry a button, not a value
        std::optional<QString> text;
        // Attempts stop at the first success. A variable that never reads gets kUnknownValue in
        // its cell and makes its page the failed one.
        for (int attempt = 1; attempt <= kAttempts && !text; ++attempt) {
            if (progress) {
                progress->step();
                progress->detail(QStringLiteral("Чтение параметра ") + v.Name + QStringLiteral(". Запрос ") + QString::number(attempt));
            }
            text = readOnce(type, v, target);
        }
        if (text) {
            table.setCell(page, row, col::CfgValue, *text);
        } else {
            table.setCell(page, row, col::CfgValue, kUnknownValue);
            failed = true;
            failedPage = page;
        }
    }
    return finish(table, progress, failedPage, failed, kRead, kReadFailed);
}

QString write(TTabless &table, TSpaceVar &type, const ModbusTarget &target, TransferProgress *progress, int only)
{
    if (progress)
        progress->start(QStringLiteral("Kelvo"), QStringLiteral("Запись данных в прибор"), int(type.FValue.size()) * kAttempts);
    int failedPage = -1;
    // A single-variable write (only >= 0) ignores unknown rows elsewhere in the table.
    bool failed = only < 0 && unknownRows(table, type, &failedPage);
    for (int index = 0; index < type.FValue.size(); ++index) {
        if (only >= 0 && index != only)
            continue;
        const TVariable &v = type.FValue[index];
        const auto [page, row] = table.findRow(v.Name);
        if (!writable(v) || page < 0)
            continue;
        const QString text = table.cell(page, row, col::CfgValue);
        // The value the register or the action gets, checked before anything is sent.
        std::optional<qint64> value;
        if (!v.Image.isEmpty()) {
            const RawValue raw = type.ValueFromImage(v.Image, text);
            if (const auto u = unsignedValue(raw); u && raw != "???")
                value = *u;
        } else if (const auto n = parseInt(text)) {
            value = *n;
        }
        // The range admits both signed and unsigned 16-bit readings. For example, 40000 passes and
        // goes out as 0x9C40, and -1 goes out as 0xFFFF.
        if (!value || *value < -32768 || *value > 65535) {
            table.setCell(page, row, col::CfgValue, kUnknownValue);
            if (progress)
                progress->detail(QStringLiteral("Запись параметра ") + v.Name + QStringLiteral(". Ошибка формата"));
            failed = true;
            failedPage = page;
            continue;
        }
        bool ok = false;
        for (int attempt = 1; attempt <= kAttempts && !ok; ++attempt) {
            if (progress) {
                progress->step();
                progress->detail(QStringLiteral("Запись параметра ") + v.Name + QStringLiteral(". Запрос ") + QString::number(attempt));
            }
            if (!v.ActionByWrite.isEmpty()) {
                // An action receives the checked number as text, not the cell's own text.
                ok = type.ActionsByWrite(QString::number(*value), v.Name, target);
                if (!ok && progress)
                    progress->detail(QStringLiteral("Ошибка действия при записи"));
            } else {
                QList<qint16> values{qint16(quint16(*value))};
                ok = modbusRequest(target, v.FuncWriteMB, v.AdrRegMB, 1, values);
            }
        }
        if (!ok) {
            failed = true;
            failedPage = page;
        }
    }
    return finish(table, progress, failedPage, failed, kWritten, kWriteFailed);
}

} // namespace kelvo::vars::configtable
