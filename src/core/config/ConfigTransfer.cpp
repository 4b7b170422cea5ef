/*
 * Moves the configuration record between the program and the controller's memory through
 * ArdaxCommands. Reading walks the read blocks of ConfigPacking in their order: it fetches each
 * block with ReadDeviceMemory, copies the bytes into ArrKod and unpacks them into the record.
 * Writing builds one memory image of the whole record and sends the slices named by the write
 * steps. Both first set the commands' device address from the record, pause the link before every
 * request, and report to the progress sink when one is given.
 */
#include "ConfigTransfer.h"

#include "ConfigPacking.h"
#include "VarConf.h"
#include "link/LinkContext.h"
#include "protocols/ArdaxCommands.h"

namespace kelvo::configtransfer {
namespace {

// One progress step: its slices are written in order, and then the version when `version` is set.
struct WriteStep
{
    const char16_t *text;
    QList<std::pair<int, int>> blocks; // address, length
    bool version;                      // then the version
};

// Slices may overlap between steps; 341, for example, appears in several. Every slice is cut from
// the same image, so each repeat writes the same bytes.
QList<WriteStep> writeSteps()
{
    QList<std::pair<int, int>> conditions;
    for (int j = 0; j < 8; ++j)
        conditions.append({620 + 64 * j, 64});
    return {
        {u"Запись датчиков. Запрос ", {{66, 84}}, true},
        {u"Запись аналоговых входов/выходов. Запрос ", {{150, 28}, {178, 12}}, false},
        {u"Запись дискретных входов/выходов. Запрос ", {{190, 64}, {254, 64}}, true},
        {u"Запись СПВ. Запрос ", {{333, 6}, {341, 3}, {346, 8}, {374, 26}, {408, 8}, {468, 10}, {494, 54}}, false},
        {u"Запись отопления. Запрос ", {{341, 3}, {362, 20}, {392, 1}, {416, 16}, {548, 18}, {471, 1}}, false},
        {u"Запись СГВС. Запрос ", {{341, 1}, {354, 4}, {566, 18}}, false},
        {u"Запись технологического процесса. Запрос ", {{341, 1}, {358, 4}, {584, 18}}, false},
        {u"Запись рекуперации. Запрос ", {{341, 1}, {400, 8}, {340, 1}, {602, 18}}, false},
        {u"Запись управления приводов. Запрос ", {{432, 7}}, false},
        {u"Запись общих параметров. Запрос ", {{3, 3}, {318, 28}, {439, 4}, {444, 24}, {478, 16}}, true},
        {u"Запись блока условий. Запрос ", conditions, false},
        {u"Запись календаря. Запрос ", {{1132, 60}}, false},
    };
}

bool readBlock(TVarConf &record, ArdaxCommands &c, LinkContext &ctx, const configpacking::ReadBlock &b, bool &datesBad)
{
    // The conditions come in eight reads of 64, each with its own pause.
    const int piece = b.length > 128 ? 64 : b.length;
    for (int offset = 0; offset < b.length; offset += piece) {
        if (offset > 0)
            ctx.pause();
        const auto bytes = c.ReadDeviceMemory(quint32(b.address + offset), piece);
        if (!bytes)
            return false;
        // ArrKod must hold the longest piece, which is 86 bytes for the block at 346.
        std::copy(bytes->begin(), bytes->end(), record.ArrKod.begin());
        // A bad date does not fail the read; it only raises the flag.
        if (!configpacking::unpackBlock(record, b.address + offset, *bytes))
            datesBad = true;
    }
    return true;
}

} // namespace

ReadOutcome ReadCfg(TVarConf &record, ArdaxCommands &c, LinkContext &ctx, TransferProgress *progress)
{
    ReadOutcome out;
    c.address = record.AddressArdax;
    const QList<configpacking::ReadBlock> &blocks = configpacking::readBlocks();
    if (progress)
        progress->start(QStringLiteral("Kelvo"), QStringLiteral("Чтение данных из прибора"), int(blocks.size()));
    for (const configpacking::ReadBlock &b : blocks) {
        if (progress)
            progress->step();
        bool read = false;
        // A failed piece ends the attempt, and the next attempt starts again at offset 0. Pieces
        // read before the failure are already unpacked into the record.
        for (int attempt = 1; attempt <= 4 && !read; ++attempt) {
            ctx.pause();
            if (progress)
                progress->detail(QString::fromUtf16(b.text) + QString::number(attempt));
            bool datesBad = false;
            read = readBlock(record, c, ctx, b, datesBad);
            if (read && datesBad)
                out.errorsFound = true;
        }
        if (!read)
            out.error = true;
    }
    if (progress)
        progress->finish();
    return out;
}

bool WriteFileConfigToPribor(const TVarConf &record, ArdaxCommands &c, LinkContext &ctx, TransferProgress *progress)
{
    c.address = record.AddressArdax;
    QByteArray image = configpacking::memoryImage(record);
    const QList<WriteStep> steps = writeSteps();
    if (progress)
        progress->start(QStringLiteral("Kelvo"), QStringLiteral("Запись данных в прибор"), int(steps.size()));
    bool error = false;
    for (const WriteStep &s : steps) {
        if (progress)
            progress->step();
        bool done = false;
        // Once any step has failed, each later step gets a single attempt, so a dead link does not
        // cost four tries per step.
        for (int attempt = 1; attempt <= (error ? 1 : 4) && !done; ++attempt) {
            ctx.pause();
            if (progress)
                progress->detail(QString::fromUtf16(s.text) + QString::number(attempt));
            done = true;
            // A failing slice stops the attempt. The next attempt resends the step's slices from
            // the first.
            for (qsizetype k = 0; k < s.blocks.size() && done; ++k) {
                const auto [address, length] = s.blocks[k];
                if (k > 0)
                    ctx.pause();
                QByteArray data = image.mid(address, length);
                // The supply-ventilation step clears the pump time and the reserve;
                // the heating step writes the pump time afterwards.
                if (address == 468)
                    data.replace(3, 3, QByteArray(3, '\0'));
                done = c.WriteDeviceMemory(quint32(address), data);
            }
            if (done && s.version) {
                ctx.pause();
                done = WriteCFGversion(c);
            }
        }
        if (!done)
            error = true;
    }
    if (progress)
        progress->finish();
    return !error;
}

bool ReadVerEEPROM(ArdaxCommands &c, quint16 &version)
{
    const auto bytes = c.ReadDeviceMemory(1192, 2);
    if (!bytes)
        return false;
    // Low byte first.
    version = quint16(quint8((*bytes)[0]) | (quint8((*bytes)[1]) << 8));
    return true;
}

bool WriteCFGversion(ArdaxCommands &c)
{
    // The two bytes are 200 as a little-endian word, the version the header describes at 1192.
    return c.WriteDeviceMemory(1192, QByteArray("\xC8\x00", 2));
}

} // namespace kelvo::configtransfer
