/*
 * Writes and reads the graph archive files. archiveBytes writes the JSON layout by hand through
 * ArchiveText from a range of samples. readArchive parses it back: it checks the header and the
 * four single-pair parts in their fixed order, and checks every count against the arrays present
 * before filling an ArchiveData. loadArchive rebuilds the tracks from that data. blockStart and
 * archiveFileName decide which samples share a file and what that file is called.
 */
#include "ArchiveFile.h"

#include "GraphTime.h"
#include "text/Cp1251.h"
#include "text/Json.h"
#include "text/Numbers.h"
#include "text/SafeSave.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

#include <algorithm>
#include <charconv>

namespace kelvo::graphs {
namespace {

// readArchiveFile refuses anything larger than 64 MiB before parsing.
constexpr qint64 kMaxArchiveSize = 64 * 1024 * 1024;
// The reader demands these exact texts, so a file with another TypeFile or Version is rejected.
const QString kTypeFile = QStringLiteral("Archive");
const QString kVersion = QStringLiteral("1.00");

// The program's JSON layout written as it goes: two blanks a level, CR LF,
// every value a string.
struct ArchiveText
{
    // The text built so far; every helper appends to it in place.
    QByteArray b;
    void pad(int level) { b.append(2 * level, ' '); }
    void eol() { b.append("\r\n", 2); }
    void quoted(const QString &s)
    {
        b.append('"');
        b.append(cp1251::encode(json::ShildJSONString(s)));
        b.append('"');
    }
    // A text of digits and separators only (a date): nothing to escape.
    void plain(const QString &s)
    {
        b.append('"');
        b.append(s.toLatin1());
        b.append('"');
    }
    // A single as the files print it: up to 15 significant digits of its
    // double value, decimal comma.
    void number(float v)
    {
        char buf[40];
        // The float is widened to double and printed to 15 significant digits, so 0.1f prints as
        // 0.100000001490116 and is written 0,100000001490116; very small values take exponent form
        // such as 1e-07.
        const auto r = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::general, 15);
        std::replace(buf, r.ptr, '.', ',');
        b.append('"');
        b.append(buf, r.ptr - buf);
        b.append('"');
    }
    // An array at `level`, its items written by item(i) one level in.
    template <typename F>
    void array(int level, qsizetype n, F item)
    {
        // An empty array stays on one line as [], with no line breaks inside.
        if (n == 0) {
            b.append("[]");
            return;
        }
        b.append('[');
        eol();
        for (qsizetype i = 0; i < n; ++i) {
            pad(level + 1);
            item(i);
            // Every item but the last gets a comma before its CR LF.
            if (i + 1 < n)
                b.append(',');
            eol();
        }
        pad(level);
        b.append(']');
    }
    // An object at `level` of one pair, its value written by value().
    template <typename F>
    void onePair(int level, const QString &key, F value)
    {
        b.append('{');
        eol();
        pad(level + 1);
        quoted(key);
        b.append(": ");
        value();
        eol();
        pad(level);
        b.append('}');
    }
};

// The single pair of an object, or nullptr.
const JsonValue::Member *soleMember(const JsonValue &v)
{
    // An object with zero or several pairs gives nullptr, so a part with extra keys is rejected.
    return v.isObject() && v.members().size() == 1 ? &v.members().first() : nullptr;
}

// The first `count` texts of an array; false when it is not an array of at least that many scalars.
bool texts(const JsonValue &array, qsizetype count, const std::function<bool(const QString &)> &take)
{
    // Only the first count items are looked at; further items are ignored, so an array longer than
    // NumberPoint yields just NumberPoint values.
    if (!array.isArray() || array.items().size() < count)
        return false;
    for (qsizetype i = 0; i < count; ++i) {
        const JsonValue &item = array.items()[i];
        // take may refuse a text, such as a number that does not parse, and that ends the walk
        // with false.
        if (!item.isScalar() || !take(item.text()))
            return false;
    }
    return true;
}

} // namespace

qsizetype blockStart(qsizetype n)
{
    if (n <= 0)
        return 0;
    const qsizetype rest = n % kBlockSize;
    // With 600 per block: n=1 gives 0; n=600 gives 0, since a full block is still the one being
    // written; n=601 gives 600; n at or below 0 gives 0.
    return rest == 0 ? n - kBlockSize : n - rest;
}

QString archiveFileName(const QString &templ, qint64 first, qint64 last)
{
    const QFileInfo info(templ);
    QString path = info.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    const QString suffix = info.suffix();
    // A bare template such as rec.arc has path ".", so the name becomes
    // ./rec_с_<first>_до_<last>.arc; a template without an extension gets no dot.
    return path + info.completeBaseName() + QStringLiteral("_с_") + fileNameTimeText(first) + QStringLiteral("_до_")
           + fileNameTimeText(last) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

QByteArray archiveBytes(const TTracks &tracks, qsizetype from, qsizetype to, const QStringList &names)
{
    // Written straight out in the layout of the program's JSON files (the
    // archive is rewritten every second; a document tree of its 6000
    // values would cost more than the rest of the tick).
    ArchiveText t;
    const int n = tracks.trackCount();
    // Both ends count: from=0, to=599 gives 600 points.
    const qsizetype points = to - from + 1;
    // Room is reserved by a rough per-value estimate so the buffer seldom grows while writing.
    t.b.reserve(64 + points * (n * 24 + 32));
    t.b.append('{');
    t.eol();
    // Each header pair ends with a comma, because the Tracks array follows them.
    auto member = [&t](const char *key, const QString &value) {
        t.pad(1);
        t.quoted(QString::fromLatin1(key));
        t.b.append(": ");
        t.quoted(value);
        t.b.append(',');
        t.eol();
    };
    member("TypeFile", kTypeFile);
    member("Version", kVersion);
    member("NumberTracks", QString::number(n));
    member("NumberPoint", QString::number(points));
    t.pad(1);
    t.b.append("\"Tracks\": ");
    // Tracks is written as four one-pair objects in the fixed order names, colours, data, times,
    // the order readArchive checks by index.
    t.array(1, 4, [&](qsizetype part) {
        switch (part) {
        case 0:
            t.onePair(2, QStringLiteral("NameTracks"), [&] {
                // A name from `names` is used only where that list has an entry at k; otherwise
                // the track's own NameTracks[k] is written.
                t.array(3, n, [&](qsizetype k) { t.quoted(names.value(k, tracks.NameTracks[k])); });
            });
            break;
        case 1:
            t.onePair(2, QStringLiteral("ColorTracks"), [&] { t.array(3, n, [&](qsizetype k) { t.quoted(tracks.ColorTracks[k]); }); });
            break;
        case 2:
            t.onePair(2, QStringLiteral("Data"), [&] {
                t.array(3, n, [&](qsizetype k) {
                    const TrackSeries &series = tracks.Data[size_t(k)];
                    // Each track's data object is keyed by NameTracks[k] even when `names` gave it
                    // another name above; the reader ignores this key.
                    t.onePair(4, tracks.NameTracks[k], [&] { t.array(5, points, [&](qsizetype i) { t.number(series[from + i]); }); });
                });
            });
            break;
        default:
            t.onePair(2, QStringLiteral("DataTime"), [&] {
                t.array(3, points, [&](qsizetype i) { t.plain(fileDateTimeText(tracks.time(from + i))); });
            });
            break;
        }
    });
    t.eol();
    t.b.append('}');
    t.eol();
    return t.b;
}

ArchiveRead readArchive(const QByteArray &bytes)
{
    ArchiveRead out;
    // Returns out with only error set, so data stays empty on every failure.
    auto fail = [&out](const QString &message) {
        out.error = message;
        return out;
    };
    // The bytes are decoded as file text first; anything that is not a JSON object gives kBadJson.
    const std::optional<JsonValue> root = json::parse(cp1251::decodeFileText(bytes));
    if (!root || !root->isObject())
        return fail(archivetexts::kBadJson);
    const JsonValue *type = root->find(QStringLiteral("TypeFile"));
    const JsonValue *version = root->find(QStringLiteral("Version"));
    // A missing TypeFile and a wrong one both give kNotArchive; the version is checked only after
    // the type matched.
    if (!type || !version || !type->isScalar() || type->text() != kTypeFile)
        return fail(archivetexts::kNotArchive);
    if (!version->isScalar() || version->text() != kVersion)
        return fail(archivetexts::kVersion);

    const JsonValue *trackCount = root->find(QStringLiteral("NumberTracks"));
    const JsonValue *pointCount = root->find(QStringLiteral("NumberPoint"));
    const JsonValue *parts = root->find(QStringLiteral("Tracks"));
    // -1 stands for a count that is missing, not a scalar or not a number, and fails the check
    // below.
    int nTracks = -1, nPoints = -1;
    if (trackCount && trackCount->isScalar())
        nTracks = parseInt(trackCount->text()).value_or(-1);
    if (pointCount && pointCount->isScalar())
        nPoints = parseInt(pointCount->text()).value_or(-1);
    // More than four parts is accepted; only the first four are read.
    if (nTracks < 0 || nPoints < 0 || !parts || !parts->isArray() || parts->items().size() < 4)
        return fail(archivetexts::kReadError);
    static const QString keys[] = {QStringLiteral("NameTracks"), QStringLiteral("ColorTracks"), QStringLiteral("Data"),
                                   QStringLiteral("DataTime")};
    static const QString *const messages[] = {&archivetexts::kNames, &archivetexts::kColours, &archivetexts::kData,
                                              &archivetexts::kTimes};
    const JsonValue *arrays[4];
    for (int i = 0; i < 4; ++i) {
        // Each part must be a one-pair object with its expected key; a mismatch at index i gives
        // that part's own message, so a misnamed data part gives kData.
        const JsonValue::Member *m = soleMember(parts->items()[i]);
        if (!m || m->first != keys[i])
            return fail(*messages[i]);
        arrays[i] = &m->second;
    }

    ArchiveData data;
    const qsizetype tracks = nTracks;
    const qsizetype points = nPoints;
    if (!texts(*arrays[0], tracks, [&](const QString &s) { data.names << s; return true; })
        || !texts(*arrays[1], tracks, [&](const QString &s) { data.colours << s; return true; })
        || !arrays[2]->isArray() || arrays[2]->items().size() < tracks)
        return fail(archivetexts::kReadError);
    // Sized by what the file holds, never by what its counts claim.
    if (!arrays[3]->isArray() || arrays[3]->items().size() < points)
        return fail(archivetexts::kReadError);
    // One vector per track, each filled below with exactly `points` values.
    data.values.resize(size_t(tracks));
    for (qsizetype k = 0; k < tracks; ++k) {
        // The key of a track's data is not looked at: the names come first.
        const JsonValue::Member *m = soleMember(arrays[2]->items()[k]);
        if (!m)
            return fail(archivetexts::kReadError);
        std::vector<float> &values = data.values[size_t(k)];
        // Space is reserved only once the array is known to hold enough items, so a huge
        // NumberPoint over a short array allocates nothing.
        if (m->second.isArray() && m->second.items().size() >= points)
            values.reserve(size_t(points));
        if (!texts(m->second, points, [&](const QString &s) {
                const auto v = sampleOfText(s);
                if (v)
                    values.push_back(*v);
                return v.has_value();
            }))
            return fail(archivetexts::kReadError);
    }
    data.times.reserve(size_t(points));
    if (!texts(*arrays[3], points, [&](const QString &s) {
            const auto t = parseFileDateTime(s);
            if (t)
                data.times.push_back(*t);
            return t.has_value();
        }))
        return fail(archivetexts::kReadError);
    // Data is set only after every array read in full.
    out.data = std::move(data);
    return out;
}

std::optional<QByteArray> readArchiveFile(const QString &path)
{
    return readWholeFile(path, kMaxArchiveSize);
}

void loadArchive(TTracks &tracks, const ArchiveData &data)
{
    // The tracks are built afresh and moved in at the end, so the old tracks are replaced as a
    // whole.
    TTracks fresh;
    for (qsizetype k = 0; k < data.names.size(); ++k)
        fresh.addTrack(data.names[k], data.colours.value(k));
    // One sample of every track, gathered across the per-track vectors, which must each hold at
    // least count() values as readArchive builds them.
    std::vector<float> row(size_t(data.names.size()));
    for (qsizetype i = 0; i < data.count(); ++i) {
        for (size_t k = 0; k < row.size(); ++k)
            row[k] = data.values[k][size_t(i)];
        fresh.append(data.times[size_t(i)], row.data());
    }
    tracks = std::move(fresh);
}

} // namespace kelvo::graphs
