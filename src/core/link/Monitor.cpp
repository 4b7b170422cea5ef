/*
 * Keeps the exchange trace. While the monitor is on, each text, hex or character line is echoed,
 * packed into TraceStore, and the oldest line is dropped once the capacity is passed. TraceStore
 * writes each line as a head byte (the kind in the low two bits, plus flags) followed by seven-bit
 * numbers and raw bytes, and at() decodes the same layout back. A text is split from its trailing
 * number and stored as an index into a shared table while that table has room. An error line may
 * also stop the exchange through the installed handler.
 */
#include "Monitor.h"

#include "text/SafeSave.h"

namespace kelvo {

QString MonitorEntry::toString() const
{
    switch (kind) {
    case Hex:
        return QString::fromLatin1(bytes.toHex().toUpper());
    case Chars:
        return QString::fromLatin1(bytes);
    default:
        return text;
    }
}

QString MonitorEntry::toString(bool withTime) const
{
    if (!withTime)
        return toString();
    // A frame's time is right-aligned in nine columns plus a space, and other lines get ten
    // spaces, so the text column lines up either way.
    return (ms >= 0 ? QStringLiteral("%1 ").arg(ms, 9) : QString(10, QLatin1Char(' '))) + toString();
}

namespace {

// Flags of a packed line's first byte, beside its kind in the low two bits.
constexpr quint8 kKnownText = 0x04; // a number into the table of texts, not the text itself
constexpr quint8 kNumber = 0x08;    // a decimal number follows the text
constexpr quint8 kTime = 0x10;      // a time stamp follows

// Writes v seven bits at a time, lowest first, with the top bit set on every byte except the last.
// For example, 300 is written as 0xAC then 0x02.
void putNumber(std::vector<char> &out, quint64 v)
{
    do {
        const quint8 low = v & 0x7F;
        v >>= 7;
        out.push_back(char(v ? low | 0x80 : low));
    } while (v);
}

// Reads back putNumber's layout and moves p past it, relying on the bytes to end with one whose
// top bit is clear.
quint64 takeNumber(const char *&p)
{
    quint64 v = 0;
    for (int shift = 0;; shift += 7) {
        const quint8 b = quint8(*p++);
        v |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
}

// A text's trailing decimal number, when it reads back the same: no
// leading zero, at most nine digits.
qsizetype numberStart(const QString &text)
{
    qsizetype i = text.size();
    while (i > 0 && text[i - 1].unicode() >= '0' && text[i - 1].unicode() <= '9')
        --i;
    const qsizetype digits = text.size() - i;
    // For example, "Время: 25" gives the index of "2". "id 007" and a ten-digit run give -1,
    // because toULongLong followed by QString::number would not give the same text back.
    if (digits == 0 || digits > 9 || (digits > 1 && text[i] == QLatin1Char('0')))
        return -1;
    return i;
}

} // namespace

TraceStore::Block &TraceStore::writable()
{
    // A new block starts when there is none or the last one holds kBlockLines lines; the full
    // block's spare capacity is released, since it never grows again.
    if (m_blocks.empty() || m_blocks.back()->starts.size() == size_t(kBlockLines)) {
        if (!m_blocks.empty()) {
            m_blocks.back()->data.shrink_to_fit();
        }
        m_blocks.push_back(std::make_unique<Block>());
        m_blocks.back()->starts.reserve(kBlockLines);
    }
    return *m_blocks.back();
}

void TraceStore::append(const MonitorEntry &e)
{
    Block &b = writable();
    // The offset is taken before the line's bytes are written, so starts stays in step with the
    // lines of the block.
    b.starts.push_back(quint32(b.data.size()));
    quint8 head = quint8(e.kind);
    if (e.ms >= 0)
        head |= kTime;
    if (e.kind != MonitorEntry::Text) {
        b.data.push_back(char(head));
        if (e.ms >= 0)
            putNumber(b.data, quint64(e.ms));
        putNumber(b.data, quint64(e.bytes.size()));
        b.data.insert(b.data.end(), e.bytes.begin(), e.bytes.end());
        ++m_size;
        return;
    }
    QString text = e.text;
    quint64 number = 0;
    if (const qsizetype at = numberStart(text); at >= 0) {
        number = text.mid(at).toULongLong();
        text.truncate(at);
        head |= kNumber;
    }
    auto id = m_textIds.constFind(text);
    // A text joins the table only if it is new, the table is under kMaxTexts and the text is at
    // most kMaxTextLength characters; otherwise it is stored inline as UTF-8 with its length.
    if (id == m_textIds.cend() && m_texts.size() < kMaxTexts && text.size() <= kMaxTextLength) {
        id = m_textIds.insert(text, quint32(m_texts.size()));
        m_texts << text;
        m_textBytes += 2 * text.size() + 64; // the text, its copy as the key, the table's own share
    }
    if (id != m_textIds.cend())
        head |= kKnownText;
    b.data.push_back(char(head));
    if (e.ms >= 0)
        putNumber(b.data, quint64(e.ms));
    if (id != m_textIds.cend()) {
        putNumber(b.data, *id);
    } else {
        const QByteArray utf8 = text.toUtf8();
        putNumber(b.data, quint64(utf8.size()));
        b.data.insert(b.data.end(), utf8.begin(), utf8.end());
    }
    if (head & kNumber)
        putNumber(b.data, number);
    ++m_size;
}

MonitorEntry TraceStore::at(int i) const
{
    // i counts from the oldest kept line, and m_skip lines of the first block are already gone.
    // For example, with skip 1000 and i 30, k is 1030, which is block 1, slot 6.
    const int k = i + m_skip;
    const Block &b = *m_blocks.at(size_t(k / kBlockLines));
    const char *p = b.data.data() + b.starts.at(size_t(k % kBlockLines));
    const quint8 head = quint8(*p++);
    MonitorEntry e;
    e.kind = MonitorEntry::Kind(head & 0x03);
    if (head & kTime)
        e.ms = qint64(takeNumber(p));
    if (e.kind != MonitorEntry::Text) {
        const auto n = qsizetype(takeNumber(p));
        e.bytes = QByteArray(p, n);
        return e;
    }
    if (head & kKnownText) {
        e.text = m_texts.at(qsizetype(takeNumber(p)));
    } else {
        const auto n = qsizetype(takeNumber(p));
        e.text = QString::fromUtf8(p, n);
        p += n;
    }
    if (head & kNumber)
        e.text += QString::number(takeNumber(p));
    return e;
}

void TraceStore::dropFront()
{
    if (m_size == 0)
        return;
    --m_size;
    // A dropped line is only skipped until the whole first block has been dropped; then that
    // block's memory is freed at once and the skip count restarts.
    if (++m_skip == kBlockLines) {
        m_blocks.pop_front();
        m_skip = 0;
    }
}

void TraceStore::clear()
{
    m_blocks.clear();
    m_skip = 0;
    m_size = 0;
    m_textIds.clear();
    m_texts.clear();
    m_textBytes = 0;
}

qint64 TraceStore::memoryBytes() const
{
    // Each block is charged for its struct and its slot in the deque, plus the capacity of its
    // vectors rather than their size.
    qint64 bytes = m_textBytes + qint64(m_blocks.size()) * qint64(sizeof(Block) + sizeof(void *));
    for (const auto &b : m_blocks)
        bytes += qint64(b->data.capacity()) + qint64(b->starts.capacity() * sizeof(quint32));
    return bytes;
}

Monitor::Monitor(QObject *parent) : QObject(parent)
{
    m_started.start();
}

void Monitor::append(MonitorEntry e)
{
    if (!m_on)
        return;
    if (m_echo)
        m_echo(e.toString(m_timeColumn));
    m_lines.append(e);
    // After the cap is reached the line count stays the same, but serial still grows, so views
    // still see the change.
    if (m_lines.size() > kCapacity)
        m_lines.dropFront();
    ++m_serial;
}

void Monitor::MonitorLine(const QString &text)
{
    append({MonitorEntry::Text, text, {}});
}

void Monitor::hexLine(const QByteArray &bytes)
{
    append({MonitorEntry::Hex, {}, bytes, m_started.elapsed()});
}

void Monitor::charsLine(const QByteArray &bytes)
{
    append({MonitorEntry::Chars, {}, bytes, m_started.elapsed()});
}

void Monitor::errorLine(const QString &text)
{
    // The marker is added only when it is missing, so a text that is already marked is not marked
    // twice.
    MonitorLine(text.startsWith(QLatin1String("<!!!>")) ? text : QStringLiteral("<!!!>") + text);
    stopOnErrorIfTicked();
}

void Monitor::stopOnErrorIfTicked()
{
    if (m_stopOnError)
        StopExchange();
}

void Monitor::StopExchange()
{
    if (m_stopExchange)
        m_stopExchange();
    emit exchangeStopped();
}

QString Monitor::text() const
{
    QString out;
    if (m_timeColumn)
        out += QStringLiteral("    время\r\n");
    for (int i = 0; i < m_lines.size(); ++i)
        out += m_lines.at(i).toString(m_timeColumn) + QStringLiteral("\r\n");
    return out;
}

bool Monitor::saveTo(const QString &path, QString *error) const
{
    return saveFileSafely(path, text().toUtf8(), error);
}

void Monitor::clearAll()
{
    m_lines.clear();
    // Raising serial makes views refresh even though the trace is now empty.
    ++m_serial;
    FrameErrorCount = AddressErrorCount = CrcErrorCount = 0;
}

} // namespace kelvo
