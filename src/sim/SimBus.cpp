/*
 * Simulates a shared serial line. feed or request finds a whole frame, and frameAt decides whether
 * it is Ardax, Modbus RTU or Modbus ASCII. answer then picks the device that claims the address,
 * lets it build its reply, passes that through spoil and splits it into timed chunks. The bus owns
 * its devices, keeps a plain pointer list in the order they were added, and gives each device the
 * bus clock before every request. Faults sit in a list that spoil walks in order, so several can
 * act on one answer, and each counts down its own remaining uses.
 */
#include "SimBus.h"

#include "SimFrames.h"
#include "SimZelvar.h"

namespace kelvo::sim {
namespace {

// The order must match Fault::Kind, because kindNamed returns the index as the kind.
const char *const kFaultNames[] = {"silence",    "cut",       "pause",           "foreign-address",
                                   "bad-check",  "wrong-code", "short-answer",    "length-byte",
                                   "fail-range", "transit-never-ready", "modbus-exception", "bit-errors"};

QByteArray withArdaxCheck(QByteArray f)
{
    // The check byte over the frame so far goes at the end.
    f.append(char(ardaxCheck(f)));
    return f;
}

QByteArray withCrc(QByteArray f)
{
    const quint16 c = crc16(f);
    // The CRC goes low byte first, the order frameAt reads it back in.
    f.append(char(c & 0xFF));
    f.append(char(c >> 8));
    return f;
}

} // namespace

std::optional<Fault::Kind> Fault::kindNamed(const QString &name)
{
    for (int i = 0; i < int(std::size(kFaultNames)); ++i)
        if (name == QLatin1String(kFaultNames[i]))
            return Kind(i);
    return std::nullopt;
}

QByteArray Reply::bytes() const
{
    QByteArray all;
    for (const Chunk &c : chunks)
        all += c.bytes;
    return all;
}

SimBus::SimBus()
{
    // Wall-clock milliseconds unless a test replaces now; answer passes this function on to each
    // device.
    now = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

SimDevice *SimBus::add(std::unique_ptr<SimDevice> device)
{
    // The bus keeps ownership; the returned pointer lives as long as the bus.
    m_devices.push_back(std::move(device));
    m_deviceList << m_devices.back().get();
    return m_deviceList.last();
}

SimDevice *SimBus::find(const QString &kind) const
{
    // The first device added with that kind wins.
    for (SimDevice *d : m_deviceList)
        if (d->kind() == kind)
            return d;
    return nullptr;
}

std::optional<std::pair<SimBus::Proto, int>> SimBus::frameAt(const QByteArray &buf) const
{
    if (buf.isEmpty())
        return std::nullopt;
    // An ASCII frame runs from ':' up to and including CRLF; until the CRLF arrives, nothing is
    // taken.
    if (buf[0] == ':') {
        const qsizetype end = buf.indexOf("\r\n");
        if (end < 0)
            return std::nullopt;
        return std::pair{Proto::Ascii, int(end + 2)};
    }
    std::optional<int> ardax;
    if (buf.size() >= 2) {
        // Ardax's second byte is the frame length minus one, so 4 means a five-byte frame, the
        // shortest accepted, whose last byte must be the check over the first four.
        const int l = quint8(buf[1]) + 1;
        if (l >= 5 && buf.size() >= l && ardaxCheck(buf.left(l - 1)) == quint8(buf[l - 1]))
            ardax = l;
    }
    std::optional<int> rtu;
    if (buf.size() >= 2) {
        const quint8 fn = quint8(buf[1]);
        int l = 0;
        // Modbus functions 1 to 6 have 8-byte requests. Functions 15 and 16 carry a byte count at
        // offset 6 plus 9 bytes of header and CRC, so a count of 4 gives 13 bytes. Other functions
        // never frame as RTU.
        if (fn >= 1 && fn <= 6)
            l = 8;
        else if ((fn == 15 || fn == 16) && buf.size() >= 7)
            l = 9 + quint8(buf[6]);
        if (l && buf.size() >= l) {
            const quint16 c = crc16(buf.left(l - 2));
            if (quint8(buf[l - 2]) == (c & 0xFF) && quint8(buf[l - 1]) == (c >> 8))
                rtu = l;
        }
    }
    // Both readings can hold; the one that takes the whole buffer wins.
    if (ardax && rtu)
        return rtu == buf.size() && ardax != buf.size() ? std::pair{Proto::Rtu, *rtu} : std::pair{Proto::Ardax, *ardax};
    if (ardax)
        return std::pair{Proto::Ardax, *ardax};
    if (rtu)
        return std::pair{Proto::Rtu, *rtu};
    // Nothing valid yet: the caller waits for more bytes.
    return std::nullopt;
}

QList<Reply> SimBus::feed(const QByteArray &bytes)
{
    m_buffer += bytes;
    QList<Reply> replies;
    // Several frames arriving together are answered in turn, their replies listed in the same
    // order.
    while (const auto f = frameAt(m_buffer)) {
        const QByteArray frame = m_buffer.left(f->second);
        m_buffer.remove(0, f->second);
        replies << answer(f->first, frame);
    }
    // Bytes that never frame are dropped once more than 600 pile up, so stray bytes cannot block
    // later frames for ever.
    if (m_buffer.size() > 600)
        m_buffer.clear();
    return replies;
}

void SimBus::idle()
{
    // Clears a partial frame as well as garbage.
    m_buffer.clear();
}

Reply SimBus::request(const QByteArray &frame)
{
    const auto f = frameAt(frame);
    // A frame followed by extra bytes gets an empty reply.
    if (!f || f->second != frame.size())
        return {};
    return answer(f->first, frame);
}

Reply SimBus::answer(Proto proto, const QByteArray &frame)
{
    Reply reply;
    SimDevice *device = nullptr;
    int address = 0;
    int code = 0;
    std::optional<quint32> memory;
    QByteArray pdu;
    if (proto == Proto::Ardax) {
        // The top bit of the Ardax address byte is masked off.
        address = quint8(frame[0]) & 0x7F;
        code = quint8(frame[3]);
        // For commands 0x41 and 0x43 with at least 8 bytes, bytes 4 to 6 give a little-endian
        // memory address for FailRange faults: 00 08 00 gives 2048.
        if ((code == 0x41 || code == 0x43) && frame.size() >= 8)
            memory = quint32(quint8(frame[4]) | (quint8(frame[5]) << 8) | (quint8(frame[6]) << 16));
        // There is no break, so when two devices claim an address the last one added answers.
        for (SimDevice *d : m_deviceList)
            if (d->answersArdax(quint8(address)))
                device = d;
    } else {
        QByteArray raw = frame;
        if (proto == Proto::Ascii) {
            raw = QByteArray::fromHex(frame.mid(1, frame.size() - 3));
            // The hex between ':' and CRLF must decode in full to at least three bytes, and the
            // last byte must be the LRC of the rest; otherwise nothing answers.
            if (raw.size() < 3 || raw.size() * 2 != frame.size() - 3 || lrc(raw.left(raw.size() - 1)) != quint8(raw.back()))
                return reply;
            raw.chop(1);
        } else {
            raw.chop(2);
        }
        address = quint8(raw[0]);
        pdu = raw.mid(1);
        code = quint8(pdu[0]);
        // Unit 0 finds no device, so such requests get no answer.
        if (address != 0)
            for (SimDevice *d : m_deviceList)
                if (d->answersModbus(quint8(address)))
                    device = d;
    }
    if (!device)
        return reply;
    // Devices read the same clock as the bus.
    device->now = now;
    if (auto *z = dynamic_cast<SimZelvar *>(device)) {
        // Recomputed for every request: it is set while any matching TransitNeverReady fault has
        // uses left and cleared otherwise; spoil never counts such a fault down.
        z->transitNeverReady = false;
        for (const Fault &f : std::as_const(faults))
            if (f.kind == Fault::TransitNeverReady && (f.device < 0 || f.device == address) && f.count != 0)
                z->transitNeverReady = true;
    }

    std::optional<QByteArray> out;
    if (proto == Proto::Ardax) {
        out = device->ardaxRequest(frame);
    } else if (const auto answerPdu = device->modbusRequest(pdu)) {
        // The answer PDU is wrapped again in the request's own framing.
        out = proto == Proto::Rtu ? rtuFrame(quint8(address), *answerPdu) : asciiFrame(quint8(address), *answerPdu);
    }
    if (!out)
        return reply;
    int pauseAt = -1, pauseMs = 0;
    // The unspoiled answer is kept for the answered callback.
    const QByteArray made = *out;
    out = spoil(proto, *out, address, code, memory, pauseAt, pauseMs);
    if (answered)
        answered(proto == Proto::Ardax, frame, made, out.value_or(QByteArray()));
    // Silence, or a cut to zero bytes, sends nothing.
    if (!out || out->isEmpty())
        return reply;

    // Timing: the device's reply delay, then the bytes at the line's pace.
    const int delay = device->replyDelayMs();
    // Ten bits per byte: 9600 baud gives about 1.04 ms a byte, and 0 turns pacing off.
    const double charMs = paceBaud > 0 ? 10000.0 / paceBaud : 0.0;
    // Without pacing or a pause, the whole answer is one chunk after the reply delay.
    if (charMs <= 0 && pauseAt < 0) {
        reply.chunks << Reply::Chunk{delay, *out};
        return reply;
    }
    double owed = delay;
    // owed carries fractions of a millisecond from byte to byte, and each chunk takes the whole
    // part. With a 5 ms delay at 9600 baud, byte 0 gets 6 ms and keeps 0.04; byte 1 gets 1 ms with
    // 0.08 left.
    for (int i = 0; i < out->size(); ++i) {
        if (i == pauseAt)
            owed += pauseMs;
        owed += charMs;
        const int whole = int(owed);
        // Without pacing, only the first byte and the pause byte start chunks, and the rest join
        // the chunk before.
        if (charMs > 0 || i == 0 || i == pauseAt) {
            reply.chunks << Reply::Chunk{whole, out->mid(i, 1)};
            owed -= whole;
        } else {
            reply.chunks.last().bytes.append(out->at(i));
        }
    }
    return reply;
}

std::optional<QByteArray> SimBus::spoil(Proto proto, QByteArray a, int device, int code, std::optional<quint32> memory,
                                         int &pauseAt, int &pauseMs)
{
    // Faults act in list order on the output of the ones before them, so a Cut before a BadCheck
    // changes which byte gets flipped.
    for (Fault &f : faults) {
        if (f.count == 0 || (f.device >= 0 && f.device != device) || (f.code >= 0 && f.code != code))
            continue;
        if (f.kind == Fault::TransitNeverReady)
            continue; // the controller itself keeps that one
        // FailRange concerns only memory requests whose address lies within from..to, both ends
        // included.
        if (f.kind == Fault::FailRange && (!memory || *memory < f.from || *memory > f.to))
            continue;
        if (f.kind == Fault::ModbusException && proto == Proto::Ardax)
            continue;
        const bool ardax = proto == Proto::Ardax;
        // reframe rebuilds RTU with a fresh CRC, or ASCII with a fresh LRC in upper-case hex, so
        // the altered answer still passes its check.
        auto reframe = [&](QByteArray body) { // body: a Modbus frame without its check
            if (proto == Proto::Rtu)
                return withCrc(body);
            QByteArray raw = body;
            raw.append(char(lrc(raw)));
            return ':' + raw.toHex().toUpper() + "\r\n";
        };
        // Gives the Modbus frame without its check: RTU drops the two CRC bytes, and ASCII decodes
        // the hex and drops the LRC.
        auto modbusBody = [&]() -> QByteArray {
            if (proto == Proto::Rtu)
                return a.left(a.size() - 2);
            QByteArray raw = QByteArray::fromHex(a.mid(1, a.size() - 3));
            raw.chop(1);
            return raw;
        };
        // A fault that reworks the frame needs a whole one: an earlier fault may have cut it.
        const bool reworks = f.kind == Fault::ForeignAddress || f.kind == Fault::BadCheck || f.kind == Fault::WrongCode
                             || f.kind == Fault::ShortAnswer || f.kind == Fault::LengthByte || f.kind == Fault::ModbusException;
        // A too-short answer skips the fault without using up one of its counts.
        if (reworks && (ardax ? a.size() < 3 : modbusBody().size() < 2))
            continue;
        // A count of -1 never runs out; a positive count falls to 0, after which the first test
        // skips the fault.
        if (f.count > 0)
            --f.count;
        switch (f.kind) {
        case Fault::Silence:
        case Fault::FailRange:
            // Silence ends the walk, so the faults after it neither act nor count down.
            return std::nullopt;
        case Fault::Cut:
            // A k of 0 leaves nothing, which answer treats as silence.
            a = a.left(f.k);
            break;
        case Fault::Pause:
            // A later Pause overrides an earlier one.
            pauseAt = f.k;
            pauseMs = f.pauseMs;
            break;
        case Fault::ForeignAddress:
            if (ardax) {
                // The address byte becomes 6 if it was 5 and 5 otherwise, so it always changes;
                // Ardax keeps the top bit, and both kinds get a fresh check.
                const quint8 other = (a[0] & 0x7F) == 5 ? 6 : 5;
                a[0] = char((quint8(a[0]) & 0x80) | other);
                a = withArdaxCheck(a.left(a.size() - 1));
            } else {
                QByteArray b = modbusBody();
                b[0] = char(quint8(b[0]) == 5 ? 6 : 5);
                a = reframe(b);
            }
            break;
        case Fault::BadCheck:
            // In ASCII the third character from the end is the LRC's low hex digit, set to '1' if
            // it was '0' and to '0' otherwise; RTU and Ardax invert the last byte.
            if (proto == Proto::Ascii)
                a[a.size() - 3] = a[a.size() - 3] == '0' ? '1' : '0';
            else
                a[a.size() - 1] = char(~quint8(a[a.size() - 1]));
            break;
        case Fault::WrongCode:
            if (ardax) {
                // Ardax flips the low bit of byte 2, while Modbus swaps in function 0x11, or 0x12
                // when it was already 0x11.
                a[2] = char(quint8(a[2]) ^ 0x01);
                a = withArdaxCheck(a.left(a.size() - 1));
            } else {
                QByteArray b = modbusBody();
                b[1] = char(quint8(b[1]) == 0x11 ? 0x12 : 0x11);
                a = reframe(b);
            }
            break;
        case Fault::ShortAnswer:
            // Ardax drops the last data byte and writes a length byte and check that fit the
            // shorter frame; Ardax answers under 5 bytes are left as they are.
            if (ardax && a.size() >= 5) {
                QByteArray b = a.left(a.size() - 2);
                b[1] = char(b.size());
                a = withArdaxCheck(b);
            } else if (!ardax) {
                QByteArray b = modbusBody();
                b.chop(1);
                a = reframe(b);
            }
            break;
        case Fault::LengthByte:
            if (ardax) {
                // A k of 2 leaves a three-byte frame of address, length and check. Other k values
                // overwrite the length byte and keep the old check. Modbus answers pass unchanged,
                // though a count is still used.
                if (f.k == 2)
                    a = withArdaxCheck(QByteArray(1, a[0]) + QByteArray(1, char(2)));
                else
                    a[1] = char(f.k);
            }
            break;
        case Fault::ModbusException: {
            QByteArray b = modbusBody();
            // The exception answer is the unit, the function with its top bit set, and the
            // exception code.
            a = reframe(b.left(1) + QByteArray(1, char(quint8(b[1]) | 0x80)) + QByteArray(1, char(f.exception)));
            break;
        }
        case Fault::BitErrors:
            // The generator is seeded, so the same scenario flips the same bits on every run.
            for (char &c : a)
                for (int bit = 0; bit < 8; ++bit)
                    if (m_random.generateDouble() < f.rate)
                        c = char(quint8(c) ^ (1 << bit));
            break;
        case Fault::TransitNeverReady:
            break;
        }
    }
    return a;
}

} // namespace kelvo::sim
