/*
 * Simulates the Zelvar controller and the Rilko loop controller answering Ardax frames, and the
 * Zelvar's Modbus mode. Each Ardax request refreshes the drifting measurements and is dispatched
 * by command code to a body whose first byte is the answer code. ardaxAnswer wraps that body and
 * masks it once a key has been exchanged. Configuration lives in bank0 and live settings in bank1,
 * and a restart rereads bank0 to pick the protocol and the address. In Modbus mode a lazily built
 * register space maps float register pairs onto the I/O arrays and bank1 through read and write
 * hooks.
 */
#include "SimZelvar.h"

#include "SimFrames.h"

#include <cmath>
#include <cstring>

namespace kelvo::sim {
namespace {

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

QByteArray floatLe(float f)
{
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &f, 4);
    return b;
}

// A float in two registers: "ord_mant" sends it most significant byte first,
// "mant_ord" least significant byte first.
std::pair<quint16, quint16> floatWords(float f, bool ordMant)
{
    quint8 b[4];
    std::memcpy(b, &f, 4); // b[0] least significant
    // 1.0f is 0x3F800000: ord_mant gives the words 0x3F80 and 0x0000, while mant_ord gives 0x0000
    // and 0x803F.
    if (ordMant)
        return {quint16((b[3] << 8) | b[2]), quint16((b[1] << 8) | b[0])};
    return {quint16((b[0] << 8) | b[1]), quint16((b[2] << 8) | b[3])};
}

float wordsFloat(quint16 w1, quint16 w2, bool ordMant)
{
    quint8 b[4];
    if (ordMant) {
        b[3] = quint8(w1 >> 8), b[2] = quint8(w1), b[1] = quint8(w2 >> 8), b[0] = quint8(w2);
    } else {
        b[0] = quint8(w1 >> 8), b[1] = quint8(w1), b[2] = quint8(w2 >> 8), b[3] = quint8(w2);
    }
    float f;
    std::memcpy(&f, b, 4);
    return f;
}

} // namespace

SimZelvar::SimZelvar(quint8 ardaxAddress) : address(ardaxAddress), bank0(65536, '\0'), bank1(65536, '\0')
{
    // The configuration fills bank0 from address 0 and its first byte is then overwritten with the
    // Ardax address. The event log goes at 2048, and bank1 starts as a copy of the settings.
    const QByteArray cfg = defaultConfiguration();
    bank0.replace(0, cfg.size(), cfg);
    bank0[0] = char(ardaxAddress);
    const QByteArray log = eventLog();
    bank0.replace(2048, log.size(), log);
    bank1.replace(0, cfg.size(), cfg); // the live copy of the settings
    notice = bytes({0x01, 0x00});      // one notice waits to be collected
    for (int i = 0; i < 32; ++i)
        dout[size_t(i)] = i % 5 == 0;
    updateMeasurements();
}

QDateTime SimZelvar::deviceTime() const
{
    return QDateTime::currentDateTime().addMSecs(clockOffsetMs);
}

void SimZelvar::updateMeasurements()
{
    // now() is taken in milliseconds. Analogue input i follows a sine with a period of 2π(60+13i)
    // seconds and its own phase; inputs with a swing of 0 stay at their base.
    const double t = double(now()) / 1000.0;
    // Temperatures and the like that drift as a plant's do.
    const float base[14] = {21.0f, 38.0f, -4.0f, 22.0f, 21.5f, 0.0f, 62.0f, 45.0f, 55.0f, 1.2f, 8.0f, 65.0f, 0.0f, 0.0f};
    const float swing[14] = {1.5f, 3.0f, 2.0f, 0.5f, 0.0f, 0.0f, 4.0f, 3.0f, 1.0f, 0.3f, 1.0f, 5.0f, 0.0f, 0.0f};
    for (int i = 0; i < 14; ++i)
        ain[size_t(i)] = base[i] + swing[i] * float(std::sin(t / (60.0 + 13.0 * i) + i));
    // Each digital input switches pattern every 20+7i seconds: in one phase it is on if i is below
    // 3, in the other only if i is 1 or 17. Input 1 is therefore always on.
    for (int i = 0; i < 32; ++i)
        din[size_t(i)] = quint8((qint64(t) / (20 + 7 * i)) % 2 == 0 ? (i < 3) : (i == 1 || i == 17));
    // Only an output still at exactly 0 gets a demand, so a value written through Ardax or Modbus
    // is kept.
    for (size_t i = 0; i < 6; ++i) // the controlled outputs follow their demands
        if (aout[i] == 0.0f)
            aout[i] = 30.0f + 10.0f * float(i);
}

std::optional<QByteArray> SimZelvar::ardaxRequest(const QByteArray &frame)
{
    received << frame;
    updateMeasurements();
    const quint8 maskByte = quint8(frame[2]);
    const quint8 code = quint8(frame[3]);
    const QByteArray data = frame.mid(4, frame.size() - 5);
    // Masking and the key are fixed before the command runs. The answer to a key exchange (0x11)
    // therefore uses the old key, and the first exchange is answered unmasked unless alwaysMask is
    // set.
    const bool masked = m_keyExchanged || alwaysMask;
    const quint8 keyBefore = linkKey;
    // A restart is applied only after its answer is built, so the reply still carries the old
    // address and key.
    const bool restartAfter = code == 0x17;
    const std::optional<QByteArray> body = command(code, data, maskByte);
    if (!body)
        return std::nullopt;
    const QByteArray answer = ardaxAnswer(address, quint8((*body)[0]), body->mid(1),
                                          masked ? std::optional<quint8>(quint8(keyBefore ^ maskByte)) : std::nullopt);
    if (restartAfter)
        restart();
    return answer;
}

std::optional<QByteArray> SimZelvar::command(quint8 code, const QByteArray &d, quint8 maskByte)
{
    Q_UNUSED(maskByte);
    auto at = [&](int i) { return i < d.size() ? quint8(d[i]) : quint8(0); };
    switch (code) {
    case 0x01:
        // While a notice is pending, a poll returns 0x0C and the notice until a 0x03
        // acknowledgement clears it.
        if (!notice.isEmpty())
            return QByteArray(1, char(0x0C)) + notice;
        return bytes({0x02, 0x00, 0x00});
    case 0x03:
        notice.clear();
        return std::nullopt; // acknowledgements are not answered
    case 0x0D:
        // Byte 1 chooses the board: 0 gives the controller's type and little-endian version plus
        // extra if it is non-zero; anything else gives the display board as type 33.
        if (at(1) == 0) {
            QByteArray b = bytes({0x00, type, version & 0xFF, version >> 8});
            if (extra)
                b.append(char(extra));
            return b;
        }
        return bytes({0x00, 33, panelVersion & 0xFF, panelVersion >> 8});
    case 0x0F:
        // The new address must be sent twice and lie in 1..127. It is also stored in bank0 byte 0
        // so that a restart keeps it.
        if (at(0) != at(1) || at(0) < 1 || at(0) > 127)
            return std::nullopt;
        address = at(0);
        bank0[0] = char(address);
        return bytes({0x10, address, address});
    case 0x11:
        linkKey = at(0);
        m_keyExchanged = true;
        return bytes({0x12, at(0), at(1)});
    case 0x15:
        // Two data bytes set a digital output, where any non-zero value means on. Six bytes with
        // 0x80 second carry a float in memory order for an analogue output, and the index is
        // masked to 0..63.
        if (d.size() == 2) {
            dout[at(0) & 63] = at(1) ? 1 : 0;
            return bytes({0x16, at(0), at(1)});
        }
        if (d.size() == 6 && at(1) == 0x80) {
            float f;
            std::memcpy(&f, d.constData() + 2, 4);
            aout[at(0) & 63] = f;
            return bytes({0x16, at(0), 0x80});
        }
        return std::nullopt;
    case 0x17:
        return bytes({0x18});
    case 0x19:
        return bytes({0x1A, status});
    case 0x29: {
        // The data is hour, minute, second, day, month and year-2000. Only the offset from the
        // computer's clock is kept, so the device time runs on, and an impossible date gets no
        // answer.
        const QDateTime set(QDate(2000 + at(5), at(4), at(3)), QTime(at(0), at(1), at(2)));
        if (!set.isValid())
            return std::nullopt;
        clockOffsetMs = QDateTime::currentDateTime().msecsTo(set);
        return bytes({0x2A, at(0), at(1)});
    }
    case 0x35: {
        const QDateTime t = deviceTime();
        return bytes({0x36, t.time().hour(), t.time().minute(), t.time().second(), t.date().day(), t.date().month(),
                      t.date().year() - 2000});
    }
    case 0x3D:
        // Only parameter 0x14, the reply delay with its low byte first, is kept; other parameters
        // are echoed, and 0x3F reads them back as 0.
        if (at(0) == 0x14)
            replyDelay = quint16(at(1) | (at(2) << 8));
        return bytes({0x3E, at(0), at(1), at(2)});
    case 0x3F: {
        const quint16 v = at(0) == 0x14 ? replyDelay : 0;
        return bytes({0x3E, at(0), v & 0xFF, v >> 8});
    }
    case 0x41:
    case 0x43: {
        // The address is 24 bits with its low byte first: the top byte picks the bank and the low
        // 16 bits the offset, so 01 00 01 is bank 1, offset 1.
        const quint32 a = quint32(at(0) | (at(1) << 8) | (at(2) << 16));
        QByteArray *bank = (a >> 16) == 0 ? &bank0 : (a >> 16) == 1 ? &bank1 : nullptr;
        const int offset = int(a & 0xFFFF);
        if (!bank)
            return std::nullopt;
        if (code == 0x41) {
            const QByteArray payload = d.mid(3);
            // A write must be non-empty and end inside the 64 KiB bank, and each accepted write is
            // logged in memoryWrites.
            if (payload.isEmpty() || offset + payload.size() > 65536)
                return std::nullopt;
            bank->replace(offset, payload.size(), payload);
            memoryWrites << MemoryWrite{a, payload};
            return bytes({0x42, 0, 0});
        }
        // The count is one byte, so a single read returns at most 255 bytes.
        const int n = at(3);
        if (n < 1 || offset + n > 65536)
            return std::nullopt;
        return QByteArray(1, char(0x44)) + QByteArray(1, char(n)) + bank->mid(offset, n);
    }
    case 0x53: {
        const auto &s = at(1) == 0 ? suffixMain : suffixPanel;
        return bytes({0x54, s[0], s[1]});
    }
    case 0x57:
        return QByteArray(1, char(0x58)) + readVariables(at(0), at(1), d.mid(3));
    case 0xFD: {
        // A new transit discards any unfetched answer. The slave is asked at once, but the answer
        // is reported ready only later.
        m_transit = Transit{};
        m_transit.since = now();
        const quint8 slave = at(0);
        const auto it = slaves.find(slave);
        if (it != slaves.end() && d.size() >= 2) {
            // The controller frames the inner request for its own line.
            QByteArray inner;
            inner.append(char(slave));
            // For d = slave, x, y the length byte is 5: the mask byte, the command x, the data y
            // and the check byte.
            inner.append(char(d.size() + 2)); // length byte: the frame less its address byte
            inner.append(char(0));
            inner.append(d.mid(1));
            inner.append(char(ardaxCheck(inner)));
            it->second->now = now;
            if (const auto a = it->second->ardaxRequest(inner)) {
                m_transit.relayed = a->left(a->size() - 1);
                m_transit.answered = true;
            }
        }
        return bytes({0xFE, 0, 0});
    }
    case 0xFB: {
        // A poll reports ready (0x55) once the slave has answered and, counting this poll, either
        // readyAfterQueries polls or readyAfterMs have passed, unless transitNeverReady is set.
        ++m_transit.queries;
        const bool ready = m_transit.answered && !transitNeverReady
                           && (m_transit.queries >= readyAfterQueries || now() - m_transit.since >= readyAfterMs);
        return bytes({0xFC, ready ? 0x55 : 0x00});
    }
    case 0xF9:
        // A fetched answer is handed out once, and a later fetch gets 0xFA 0 0.
        if (!m_transit.answered)
            return bytes({0xFA, 0, 0});
        m_transit.answered = false;
        return QByteArray(1, char(0xFA)) + m_transit.relayed;
    default:
        return std::nullopt;
    }
}

QByteArray SimZelvar::readVariables(quint8 kind, quint8 valueType, const QByteArray &numbers) const
{
    QByteArray out(1, char(kind));
    for (char ch : numbers) {
        const quint8 n = quint8(ch);
        const size_t i = n & 63;
        out.append(char(n));
        // Type 3 answers each number with a 4-byte float: kind 5 gives analogue outputs and other
        // kinds give analogue inputs. Any other type gives one byte: kind 0x0C gives digital
        // outputs and other kinds give digital inputs.
        if (valueType == 3) {
            out.append(char(3));
            out.append(char(4));
            out.append(floatLe(kind == 5 ? aout[i] : ain[i]));
        } else {
            out.append(char(1));
            out.append(char(1));
            out.append(char(kind == 0x0C ? dout[i] : din[i]));
        }
    }
    return out;
}

void SimZelvar::restart()
{
    // Byte 4 equal to 0x55 selects Modbus, byte 0 in 1..127 becomes the address and byte 443 the
    // sound. The key and the transit are dropped, and so is the Modbus space, so the next Modbus
    // request rebuilds it.
    modbusMode = quint8(bank0[4]) == 0x55;
    if (quint8(bank0[0]) >= 1 && quint8(bank0[0]) <= 127)
        address = quint8(bank0[0]);
    soundOn = bank0[443] != 0;
    linkKey = 0;
    m_keyExchanged = false;
    m_transit = Transit{};
    m_modbus.reset();
}

ModbusSpace &SimZelvar::modbus()
{
    if (m_modbus)
        return *m_modbus;
    m_modbus = std::make_unique<ModbusSpace>();
    ModbusSpace &s = *m_modbus;
    // 40000..40027 hold the 14 analogue inputs as read-only float pairs, and 40028..40039 hold the
    // six analogue outputs as writable pairs.
    for (quint16 r = 40000; r < 40040; ++r)
        s.holding[r] = 0;
    for (quint16 r = 40028; r < 40040; ++r)
        s.writableHolding << r;
    for (quint16 r = 41000; r < 41018; ++r)
        s.holding[r] = 0, s.writableHolding << r;
    for (quint16 r = 41100; r < 41170; ++r)
        s.holding[r] = 0, s.writableHolding << r;
    for (quint16 i = 0; i < 32; ++i) {
        s.coils[i] = false;
        s.writableCoils << i;
        s.discrete[quint16(10000 + i)] = false;
    }
    s.holding[60000] = 0;
    s.writableHolding << 60000;
    s.holding[60001] = type;
    s.holding[60002] = version;
    s.holding[60003] = panelVersion;

    // Live memory behind the setpoint and PID registers: byte address of each register pair.
    auto memoryOf = [](quint16 reg) -> int {
        // Setpoints 41000..41017 are nine floats at 346 + 4j in bank1. 41100..41169 are seven
        // blocks of five pairs; for example, 41112 is row 6, block 1, k 1, so 494+18+4 = 516.
        if (reg >= 41000 && reg < 41018)
            return 346 + 4 * ((reg - 41000) / 2);
        if (reg >= 41100 && reg < 41170) {
            const int row = (reg - 41100) / 2, block = row / 5, k = row % 5;
            return 494 + 18 * block + 4 * k;
        }
        return -1;
    };
    // The fifth pair of each block is a period stored as a single byte.
    auto isPeriod = [](quint16 reg) { return reg >= 41100 && reg < 41170 && ((reg - 41100) / 2) % 5 == 4; };

    s.readHook = [this, memoryOf, isPeriod](quint16 reg, bool) -> std::optional<quint16> {
        const bool ordMant = quint8(bank0[3]) & 0x80;
        // Both registers of a pair come from the whole float: the even register gives w1 and the
        // odd one w2. A period gives its byte in the odd register and 0 in the even one.
        const bool second = (reg % 2) == 1;
        const quint16 first = second ? quint16(reg - 1) : reg;
        float f = 0;
        if (first >= 40000 && first < 40028)
            f = ain[(first - 40000) / 2];
        else if (first >= 40028 && first < 40040)
            f = aout[(first - 40028) / 2];
        else if (const int m = memoryOf(first); m >= 0) {
            if (isPeriod(first))
                return second ? quint16(quint8(bank1[m])) : quint16(0);
            std::memcpy(&f, bank1.constData() + m, 4);
        } else {
            return std::nullopt;
        }
        const auto [w1, w2] = floatWords(f, ordMant);
        return second ? w2 : w1;
    };
    s.writeHook = [this, memoryOf, isPeriod](quint16 reg, quint16 value) -> bool {
        ModbusSpace &sp = *m_modbus;
        // Writing 0x55AA clears the Modbus flag in bank0, so the restart goes back to Ardax; any
        // other value restarts in Modbus mode.
        if (reg == 60000) {
            if (value == 0x55AA) // back to Ardax
                bank0[4] = 0;
            restart();
            return true;
        }
        // Addresses below 32 are taken as coils, and only 0xFF00 switches the output on.
        if (reg < 32) {
            dout[reg] = value == 0xFF00;
            return true;
        }
        // The float is rebuilt from both stored halves on each write, so a pair written one
        // register at a time is whole only after its second register.
        sp.holding[reg] = value;
        const quint16 first = (reg % 2) ? quint16(reg - 1) : reg;
        const bool ordMant = quint8(bank0[3]) & 0x80;
        const float f = wordsFloat(sp.holding.value(first), sp.holding.value(quint16(first + 1)), ordMant);
        if (first >= 40028 && first < 40040)
            aout[(first - 40028) / 2] = f;
        else if (const int m = memoryOf(first); m >= 0) {
            if (isPeriod(first))
                bank1[m] = char(sp.holding.value(quint16(first + 1)) & 0xFF);
            else
                bank1.replace(m, 4, floatLe(f));
        }
        return true;
    };
    return s;
}

std::optional<QByteArray> SimZelvar::modbusRequest(const QByteArray &pdu)
{
    received << pdu;
    updateMeasurements();
    ModbusSpace &s = modbus();
    // Coils and discrete inputs 10000..10031 are refreshed from dout and din before every request.
    for (quint16 i = 0; i < 32; ++i) {
        s.coils[i] = dout[i] != 0;
        s.discrete[quint16(10000 + i)] = din[i] != 0;
    }
    return s.handle(pdu);
}

// Loop addresses 1..24 are populated: multiples of 3 are type 7, other odd addresses type 4 and
// other even ones type 2. Counter 11 starts at 12345.
SimRilko::SimRilko(quint8 a) : address(a)
{
    // A populated loop: smoke detectors, heat detectors and meter modules.
    for (int k = 1; k <= 128; ++k)
        loopTypes[size_t(k)] = k <= 24 ? quint8(k % 3 == 0 ? 7 : k % 2 ? 4 : 2) : 0;
    counters[11] = 12345;
}

std::optional<QByteArray> SimRilko::ardaxRequest(const QByteArray &frame)
{
    received << frame;
    const quint8 cmd = quint8(frame[3]);
    const QByteArray d = frame.mid(4, frame.size() - 5);
    auto at = [&](int i) { return i < d.size() ? quint8(d[i]) : quint8(0); };
    QByteArray body;
    // Kind 1 reports the type of each loop number from data byte 3 on: a populated one answers n,
    // 1, 1, type, and an empty or out-of-range one answers n, 0xFF, 0.
    if (cmd == 0x57 && at(0) == 1) {
        body = bytes({0x58, 1});
        for (char ch : d.mid(3)) {
            const quint8 n = quint8(ch);
            const quint8 t = n <= 128 ? loopTypes[n] : 0;
            body += t ? bytes({n, 1, 1, t}) : bytes({n, 0xFF, 0});
        }
    } else if (cmd == 0x57) {
        // Other kinds read one device n: kind 4 gives the float 20+n/4 (22.0 for n 8), kind 7 a
        // fixed word, and anything else a three-byte counter, which is either preset or n*100.
        const quint8 kind = at(0), n = at(3);
        body = bytes({0x58, kind, n});
        if (kind == 4) {
            body += bytes({3, 4});
            body.append(floatLe(20.0f + float(n) / 4.0f));
        } else if (kind == 7) {
            body += bytes({6, 2, 0x80, 0x01}); // 0x0180 / 256 = 1,50
        } else {
            const quint32 v = counters.count(n) ? counters[n] : n * 100u;
            body += bytes({1, 3, int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)});
        }
    } else if (cmd == 0x59 && d.size() >= 8) {
        quint32 v = 0;
        std::memcpy(&v, d.constData() + 4, 4);
        counters[at(1)] = v;
        body = bytes({0x5A, at(0), at(1), 0});
    } else {
        return std::nullopt;
    }
    return ardaxAnswer(address, quint8(body[0]), body.mid(1));
}

} // namespace kelvo::sim
