#pragma once

#include <QString>

#include <functional>

namespace kelvo {
class ArdaxCommands;
class LinkContext;
class Operator;
class TransferProgress;
struct ReadEventsParams;
} // namespace kelvo

namespace kelvo::events {

constexpr int kMaxBlock = 27; // 243 bytes, within the 251 bytes one memory read may carry

namespace readtexts {
inline const QString kTitle = QStringLiteral("Чтение событий из прибора");
inline const QString kFailed = QStringLiteral("Ошибка чтения файла событий!");
inline const QString kDone = QStringLiteral("Файл событий прочитан и сохранен!");
inline const QString kAttempt = QStringLiteral("Количество перезапросов  ");
} // namespace readtexts

// How one read of the controller's event log goes: the exchange cycle's
// task and the service window's direct read differ only in these.
struct EventReadOptions
{
    QString caption = QStringLiteral("Kelvo");
    QString title = readtexts::kTitle;
    QString failureText = readtexts::kFailed;
    QString successText = readtexts::kDone; // empty: nothing to say on success
    bool pauseBeforeAttempt = true;         // a pause of its own before each attempt
    int waitAfterRecordMs = 0;
    int attempts = 6;
    int block = 1; // records per memory read, 1..kMaxBlock

    // The service window's read: its own title and failure text, no pause of
    // its own before an attempt, 10 ms after each record.
    static EventReadOptions serviceWindow();
};

struct EventReadResult
{
    int records = 0;        // records read
    bool complete = false;  // the whole log
    bool cancelled = false; // the exchange was switched off during the read
    bool replaced = false;  // the file now holds the records read
    QString message;        // what to tell the person; empty when there is nothing to say
};

// Reads the whole log (682 records) into `target`. The records go to a
// temporary file beside it, which replaces the target when the read ends
// with at least one record; a read that fails at the first record, is
// cancelled, or cannot write the file leaves the old file as it was.
EventReadResult ReadEventLog(ArdaxCommands &commands, LinkContext &ctx, TransferProgress *progress, const QString &target,
                             const EventReadOptions &options = {});

// The exchange cycle's ReadEvents task: the read into the task's file with
// its block size; then the view shows the file (`shown`), the person is told
// the result and, when the file was replaced, the message list gets
// "сохранение файла - " with its name (`logLine`).
EventReadResult ReadEventsTask(ArdaxCommands &commands, LinkContext &ctx, Operator &op, const ReadEventsParams &task,
                               TransferProgress *progress, const std::function<void(const QString &)> &shown,
                               const std::function<void(const QString &)> &logLine);

} // namespace kelvo::events
