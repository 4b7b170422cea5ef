/*
 * Reads the controller's event log from device memory block by block into a file that replaces the
 * old one only on commit. Zero records, a cancel or a write error leave the old file as it was,
 * while a partial read is committed and reported as such. ReadEventsTask wraps this with a check
 * for a chosen file, operator messages and the shown/logged callbacks.
 */
#include "EventRead.h"

#include "EventRecord.h"
#include "Operator.h"
#include "config/ConfigTransfer.h"
#include "tasks/DeviceTasks.h"
#include "link/Clock.h"
#include "link/LinkContext.h"
#include "protocols/ArdaxCommands.h"
#include "text/ActionLog.h"
#include "text/SafeSave.h"

#include <QDateTime>

#include <algorithm>

namespace kelvo::events {

// The service window's variant: its own texts, no success message, no pause before each attempt,
// and a 10 ms wait after each block.
EventReadOptions EventReadOptions::serviceWindow()
{
    EventReadOptions o;
    o.title = QStringLiteral("Чтение \"Журнала событий\"");
    o.failureText = QStringLiteral("5 безуспешных попыток прочитать...");
    o.successText.clear();
    o.pauseBeforeAttempt = false;
    o.waitAfterRecordMs = 10;
    return o;
}

EventReadResult ReadEventLog(ArdaxCommands &c, LinkContext &ctx, TransferProgress *progress, const QString &target,
                             const EventReadOptions &options)
{
    EventReadResult result;
    // The old file stays until something better replaces it.
    SafeFile file(target);
    if (!file.open()) {
        result.message = options.failureText + QStringLiteral("\r\nНе удалось создать файл ") + target
                         + QStringLiteral(": ") + file.errorString();
        return result;
    }
    // A block size outside 1..kMaxBlock is clamped, so a block of 0 reads one record at a time.
    const int block = std::clamp(options.block, 1, kMaxBlock);
    if (progress)
        progress->start(options.caption, options.title, kLogRecords);
    bool failed = false;
    bool writeFailed = false;
    for (int first = 0; first < kLogRecords && !failed; first += block) {
        // The last block is shortened to the records that remain.
        const int count = std::min(block, kLogRecords - first);
        // Progress advances by the block's records before the read, so the bar moves even for a
        // block that then fails.
        for (int i = 0; i < count && progress; ++i)
            progress->step();
        std::optional<QByteArray> bytes;
        // Up to options.attempts reads, with attempts numbered from 0 in the progress detail. The
        // block's address is kLogAddress plus kRecordSize times the first record.
        for (int k = 0; k < options.attempts && !bytes; ++k) {
            if (progress)
                progress->detail(readtexts::kAttempt + QString::number(k));
            if (options.pauseBeforeAttempt)
                ctx.pause();
            bytes = c.ReadDeviceMemory(kLogAddress + quint32(kRecordSize * first), kRecordSize * count);
            // A failed read while the exchange is off counts as a cancel and stops the retries.
            // Other failures keep retrying.
            if (!bytes && !ctx.exchangeOn()) {
                result.cancelled = true;
                break;
            }
        }
        // A block that still fails ends the loop, but the records written before it are kept and
        // committed below.
        if (!bytes) {
            failed = true;
            break;
        }
        if (!file.write(*bytes)) {
            failed = writeFailed = true;
            break;
        }
        // `records` counts only the records written to the file.
        result.records += count;
        if (options.waitAfterRecordMs > 0)
            ctx.clock().wait(options.waitAfterRecordMs);
    }
    if (progress)
        progress->finish();

    const QString failure = options.failureText + QStringLiteral("\r\n");
    if (writeFailed) {
        // Records that cannot all be kept are not kept at all: a file cut
        // by a full disk would pass for the log's newest records.
        result.message = failure + QStringLiteral("Не удалось сохранить файл ") + target + QStringLiteral(": ")
                         + file.errorString() + QStringLiteral("; файл событий не изменен.");
        return result;
    }
    // Cancelling the file keeps the previous event file in place.
    if (result.cancelled || result.records == 0) {
        file.cancel();
        result.message = failure + (result.cancelled ? QStringLiteral("Чтение прервано") : QStringLiteral("Ни одна запись не прочитана"))
                         + QStringLiteral("; файл событий ") + target + QStringLiteral(" не изменен.");
        return result;
    }
    if (!file.commit()) {
        result.message = failure + QStringLiteral("Не удалось сохранить файл ") + target + QStringLiteral(": ")
                         + file.errorString();
        return result;
    }
    result.replaced = true;
    // Whole only once the file holding it is in place.
    result.complete = result.records == kLogRecords;
    // For the service window the success text is empty, so ReadEventsTask informs the operator of
    // nothing.
    if (result.complete)
        result.message = options.successText;
    else
        result.message = failure + QStringLiteral("Прочитано записей: %1 из %2; они сохранены в файле ")
                                       .arg(result.records)
                                       .arg(kLogRecords)
                         + target + QLatin1Char('.');
    return result;
}

EventReadResult ReadEventsTask(ArdaxCommands &commands, LinkContext &ctx, Operator &op, const ReadEventsParams &task,
                               TransferProgress *progress, const std::function<void(const QString &)> &shown,
                               const std::function<void(const QString &)> &logLine)
{
    EventReadOptions options;
    options.block = task.block;
    const QString file = task.file;
    // Both an empty name and the no-file marker count as no file, and the operator is told without
    // any read.
    if (file.isEmpty() || file == kNoFile) {
        // Raised without a file chosen: there is nowhere to put the log.
        EventReadResult none;
        none.message = options.failureText + QStringLiteral("\r\nНе выбран файл событий.");
        op.inform(none.message);
        return none;
    }
    const EventReadResult read = ReadEventLog(commands, ctx, progress, file, options);
    // The view is pointed at the file and the save is logged only when the file was actually
    // replaced. An empty message skips the operator notice.
    if (read.replaced && shown)
        shown(file);
    if (!read.message.isEmpty())
        op.inform(read.message);
    if (read.replaced && logLine)
        logLine(actionLogLine(QDateTime::currentDateTime(), QStringLiteral("сохранение файла - "), file));
    return read;
}

} // namespace kelvo::events
