/*
 * Builds Ardax request frames in the link's request buffer, runs one exchange per step and reads
 * answers back byte by byte from the link's answer buffer. Each public command takes the link
 * context lock for its whole run, and returns empty or false while the line is busy. The private
 * transact, transitSend and transitFetch take no lock, so a multi-step transit runs inside one
 * command's lock. Variable groups and transit answers are copied into ArrKod, and the caller may
 * point ArrKod at an outside buffer. Mask bytes and link keys come from a replaceable random
 * source.
 */
#include "ArdaxCommands.h"

#include "ArdaxCrc.h"
#include "ArdaxLink.h"
#include "ByteList.h"
#include "link/Clock.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"

#include <QRandomGenerator>
#include <QTime>

#include <cstring>

namespace kelvo {
namespace {

// Low byte first: 0x012345 becomes 45 23 01.
QByteArray address24(quint32 a)
{
    return bytes({int(a & 0xFF), int((a >> 8) & 0xFF), int((a >> 16) & 0xFF)});
}

} // namespace

// Every public command holds the link for its whole run.
#define ARDAX_LOCK()                                    \
    LinkContext::Lock lock_(m_link.context());          \
    if (!lock_) {                                       \
        m_link.context().monitor().MonitorLine(QStringLiteral("Линия занята: команда отклонена.")); \
        return {};                                      \
    }

ArdaxCommands::ArdaxCommands(ArdaxLink &link) : m_link(link)
{
    // The default source gives a uniform byte 0..255. setRandom replaces it.
    m_random = [] { return quint8(QRandomGenerator::global()->bounded(256)); };
}

quint8 ArdaxCommands::at(int i) const
{
    return m_link.ArdaxAnswer[size_t(i)];
}

// Answer frames carry the code at byte 2, after the address and length bytes. The length is the
// whole frame, check byte included.
bool ArdaxCommands::answerIs(quint8 code, int length) const
{
    return m_link.ArdaxAnswerLength == length && at(2) == code;
}

bool ArdaxCommands::transact(quint8 code, const QByteArray &data, bool answer, bool newMask, std::optional<quint8> answerFrom)
{
    // The request is laid out as address without the top bit, length minus one, mask byte, code,
    // data and CRC-8 of everything before it. Example: PollNotice's two data bytes give length 7,
    // so byte 1 is 6 and the check byte sits at byte 6.
    const int length = int(data.size()) + 5;
    if (length > ArdaxLink::kFrameSize)
        return false;
    // Commands that pass newMask false send the mask byte of the previous request again.
    if (newMask)
        m_link.ArdaxMaskByte = m_random();
    auto &r = m_link.ArdaxRequest;
    r.fill(0);
    r[0] = address & 0x7F;
    r[1] = quint8(length - 1);
    r[2] = m_link.ArdaxMaskByte;
    r[3] = code;
    std::memcpy(r.data() + 4, data.constData(), size_t(data.size()));
    r[size_t(length - 1)] = ArdaxCrc8(r.data(), length - 1);
    m_link.ArdaxRequestLength = length;
    // The value 1 only tells the exchange that an answer is expected. A full read replaces it with
    // the received frame length.
    m_link.ArdaxAnswerLength = answer ? 1 : 0;
    // Stale bytes of an earlier answer are never handed back.
    m_link.ArdaxAnswer.fill(0);
    if (!m_link.ArdaxExchange())
        return false;
    // Without an expected answer, a successful send is success. Otherwise the address and check
    // byte decide.
    return !answer || m_link.CheckArdaxAnswer(answerFrom.value_or(address));
}

std::optional<ArdaxCommands::Notice> ArdaxCommands::PollNotice()
{
    ARDAX_LOCK();
    if (!transact(0x01, bytes({0xFF, 0x01})))
        return std::nullopt;
    const int l = m_link.ArdaxAnswerLength;
    Notice n;
    // Code 0x0C keeps the whole frame. Code 0x0E keeps bytes 3 up to the check byte: a 10-byte
    // answer gives 6 data bytes. Any other code must come as a 6-byte answer whose two data bytes
    // are kept, and it is not acknowledged.
    if (at(2) == 0x0C) {
        n.kind = 1;
        n.data = QByteArray(reinterpret_cast<const char *>(m_link.ArdaxAnswer.data()), l);
    } else if (at(2) == 0x0E) {
        n.kind = 2;
        n.data = QByteArray(reinterpret_cast<const char *>(m_link.ArdaxAnswer.data()) + 3, std::max(0, l - 4));
    } else {
        if (l != 6)
            return std::nullopt;
        n.data = bytes({at(3), at(4)});
    }
    if (n.kind != 0)
        transact(0x03, bytes({0, 0}), false); // the notice is acknowledged at once
    return n;
}

bool ArdaxCommands::Acknowledge()
{
    ARDAX_LOCK();
    return transact(0x03, bytes({0, 0}), false);
}

std::optional<ArdaxCommands::Identity> ArdaxCommands::ReadDeviceIdentity(quint8 board)
{
    ARDAX_LOCK();
    // The previous mask byte is kept for this query.
    if (!transact(0x0D, bytes({0, board}), true, false))
        return std::nullopt;
    // Code 0x00 with 7 or 8 bytes. The version is little-endian, so bytes C9 00 give 201. The
    // eighth byte, when present, is the extra field.
    if (at(2) != 0x00 || (m_link.ArdaxAnswerLength != 7 && m_link.ArdaxAnswerLength != 8))
        return std::nullopt;
    return Identity{at(3), quint16(at(4) | (at(5) << 8)), m_link.ArdaxAnswerLength == 8 ? at(6) : quint8(0)};
}

std::optional<std::pair<quint8, quint8>> ArdaxCommands::ReadVersionSuffix(quint8 board)
{
    ARDAX_LOCK();
    if (!transact(0x53, bytes({0, board}), true, false) || !answerIs(0x54, 6))
        return std::nullopt;
    return std::pair{at(3), at(4)};
}

bool ArdaxCommands::ChangeArdaxAddress(quint8 newAddress)
{
    ARDAX_LOCK();
    // The answer is checked against the new address, since the device answers from it. Both data
    // bytes must echo it.
    return transact(0x0F, bytes({newAddress, newAddress}), true, true, newAddress) && answerIs(0x10, 6)
           && at(3) == newAddress && at(4) == newAddress;
}

quint8 ArdaxCommands::newLinkKey()
{
    // The random byte is mixed with the current second of the clock.
    return quint8(m_random() ^ QTime::currentTime().second());
}

bool ArdaxCommands::SendLinkKey(quint8 key)
{
    ARDAX_LOCK();
    if (!transact(0x11, bytes({key, key})) || !answerIs(0x12, 6) || at(3) != key || at(4) != key)
        return false;
    // CheckArdaxAnswer uses this key with the mask byte to unmask answers whose address byte has
    // the top bit set.
    m_link.ArdaxLinkKey = key;
    return true;
}

bool ArdaxCommands::SetDiscreteVariable(quint8 number, bool value)
{
    ARDAX_LOCK();
    return transact(0x15, bytes({number, value ? 1 : 0})) && answerIs(0x16, 6) && at(3) == number
           && at(4) == (value ? 1 : 0);
}

bool ArdaxCommands::SetFloatVariable(quint8 number, float value)
{
    ARDAX_LOCK();
    // 0x80 in place of the value byte marks a float. The four float bytes follow, which makes a
    // 6-byte data part and an 11-byte request.
    QByteArray data = bytes({number, 0x80});
    data.append(reinterpret_cast<const char *>(&value), 4); // little-endian, as the host
    return transact(0x15, data) && answerIs(0x16, 6) && at(3) == number && at(4) == 0x80;
}

bool ArdaxCommands::RestartDevice()
{
    ARDAX_LOCK();
    return transact(0x17, bytes({0, 0})) && answerIs(0x18, 4);
}

std::optional<quint8> ArdaxCommands::ReadDeviceStatus()
{
    ARDAX_LOCK();
    if (!transact(0x19, bytes({0, 0})) || !answerIs(0x1A, 5))
        return std::nullopt;
    return at(3);
}

bool ArdaxCommands::WriteDeviceClock(const std::array<quint8, 6> &t)
{
    ARDAX_LOCK();
    return transact(0x29, QByteArray(reinterpret_cast<const char *>(t.data()), 6)) && answerIs(0x2A, 6) && at(3) == t[0]
           && at(4) == t[1];
}

std::optional<std::array<quint8, 6>> ArdaxCommands::ReadDeviceClock()
{
    ARDAX_LOCK();
    if (!transact(0x35, bytes({0, 0})) || !answerIs(0x36, 10))
        return std::nullopt;
    return std::array<quint8, 6>{at(3), at(4), at(5), at(6), at(7), at(8)};
}

bool ArdaxCommands::WriteParameter(quint8 parameter, quint16 value)
{
    ARDAX_LOCK();
    // The answer echoes the parameter and the value. Only the low value byte at answer byte 4 is
    // compared.
    return transact(0x3D, bytes({parameter, value & 0xFF, value >> 8})) && answerIs(0x3E, 7) && at(4) == (value & 0xFF);
}

std::optional<quint16> ArdaxCommands::ReadParameter(quint8 parameter)
{
    ARDAX_LOCK();
    if (!transact(0x3F, bytes({parameter, 0})) || !answerIs(0x3E, 7) || at(3) != parameter)
        return std::nullopt;
    return quint16(at(4) | (at(5) << 8));
}

bool ArdaxCommands::WriteDeviceMemory(quint32 address, const QByteArray &data)
{
    ARDAX_LOCK();
    // Empty writes and writes above 248 bytes are refused before the line is used. 248 data bytes
    // with 3 address bytes fill a 256-byte request.
    if (data.isEmpty() || data.size() > kMaxMemoryWrite)
        return false;
    return transact(0x41, address24(address) + data) && answerIs(0x42, 6) && at(3) == 0 && at(4) == 0;
}

std::optional<QByteArray> ArdaxCommands::ReadDeviceMemory(quint32 address, int count)
{
    ARDAX_LOCK();
    if (count < 1 || count > kMaxMemoryRead)
        return std::nullopt;
    // The answer is code 0x44, the count at byte 3, then the data from byte 4 and the check byte.
    // Reading 16 bytes therefore needs a 21-byte answer.
    if (!transact(0x43, address24(address) + bytes({count})) || !answerIs(0x44, count + 5) || at(3) != count)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(m_link.ArdaxAnswer.data()) + 4, count);
}

bool ArdaxCommands::ReadVariableGroup(quint8 kind, quint8 valueType, const QByteArray &numbers)
{
    ARDAX_LOCK();
    // Example: three numbers of value type 1 expect 5 + 4*3 = 17 answer bytes. The 13 bytes
    // between code and check byte, kind first, land in ArrKod.
    const int item = valueType == 3 ? 7 : 4;
    const int length = 5 + item * int(numbers.size());
    // The second test keeps the copied length-4 bytes within ArrKod's 131 bytes.
    if (numbers.isEmpty() || length > ArdaxLink::kFrameSize || 1 + item * numbers.size() > kArrKodSize)
        return false;
    if (!transact(0x57, bytes({kind, valueType, 0}) + numbers) || !answerIs(0x58, length))
        return false;
    ArrKod().fill(0);
    std::memcpy(ArrKod().data(), m_link.ArdaxAnswer.data() + 3, size_t(length - 4));
    return true;
}

QByteArray ArdaxCommands::innerReadMemory(quint8 slave, quint32 a, quint8 count)
{
    // Bits 12..15 of the address are not carried.
    return bytes({slave, 0x43, int(a & 0xFF), int((a >> 8) & 0x0F), int((a >> 16) & 0xFF), count});
}

QByteArray ArdaxCommands::innerWriteMemory(quint8 slave, quint32 a, const QByteArray &data)
{
    return bytes({slave, 0x41, int(a & 0xFF), int((a >> 8) & 0x0F), int((a >> 16) & 0xFF)}) + data;
}

QByteArray ArdaxCommands::innerReadVariables(quint8 slave, quint8 kind, quint8 valueType, const QByteArray &numbers)
{
    return bytes({slave, 0x57, kind, valueType, 0}) + numbers;
}

bool ArdaxCommands::TransitSend(const QByteArray &inner)
{
    ARDAX_LOCK();
    // The private step runs under the lock taken here.
    return transitSend(inner);
}

std::optional<quint8> ArdaxCommands::TransitStatus()
{
    ARDAX_LOCK();
    if (!transact(0xFB, bytes({0, 0})) || !answerIs(0xFC, 5))
        return std::nullopt;
    return at(3);
}

bool ArdaxCommands::TransitFetch()
{
    ARDAX_LOCK();
    return transitFetch();
}

bool ArdaxCommands::transitSend(const QByteArray &inner)
{
    return transact(0xFD, inner) && answerIs(0xFE, 6) && at(3) == 0 && at(4) == 0;
}

bool ArdaxCommands::transitFetch()
{
    // The answer's byte 4 is the relayed count, and the frame must be exactly that count plus 4
    // bytes. ArrKod[0] gets answer byte 3, ArrKod[1] the count byte itself, and the copy ends just
    // before the check byte.
    if (!transact(0xF9, bytes({0, 0})) || at(2) != 0xFA || m_link.ArdaxAnswerLength < 5)
        return false;
    const int relayed = at(4);
    if (m_link.ArdaxAnswerLength != relayed + 4)
        return false;
    ArrKod().fill(0);
    std::memcpy(ArrKod().data(), m_link.ArdaxAnswer.data() + 3, size_t(std::min(relayed, kArrKodSize)));
    return true;
}

bool ArdaxCommands::SlaveTransit(const QByteArray &inner)
{
    ARDAX_LOCK();
    if (!transitSend(inner))
        return false;
    // A failed status query only uses up one of the 11 tries. No wait is made between them here.
    for (int i = 0; i < 11; ++i) {
        if (!transact(0xFB, bytes({0, 0})) || !answerIs(0xFC, 5))
            continue;
        // 0x55 means the slave's answer is ready at the controller.
        if (at(3) == 0x55)
            return transitFetch();
    }
    return false;
}

bool ArdaxCommands::SlaveTransitTimed(const QByteArray &inner, QString *message)
{
    ARDAX_LOCK();
    auto failWith = [&](const char16_t *text) {
        if (message)
            *message = QString::fromUtf16(text);
        return false;
    };
    // Each step has its own message, so the caller can tell where the transit stopped.
    if (!transitSend(inner))
        return failWith(u"нет raOk 1");
    m_link.context().clock().wait(600);
    if (!transact(0xFB, bytes({0, 0})) || !answerIs(0xFC, 5))
        return failWith(u"нет raOk 2");
    if (at(3) != 0x55)
        return failWith(u"данные не получены");
    m_link.context().clock().wait(50);
    if (!transitFetch())
        return failWith(u"нет raOk 3");
    return true;
}

std::optional<QByteArray> ArdaxCommands::ReadSlaveMemory(quint8 slave, quint32 address, quint8 count, QString *message)
{
    // The lock is taken and released inside SlaveTransitTimed. ArrKod is then read as it was left.
    if (!SlaveTransitTimed(innerReadMemory(slave, address, count), message))
        return std::nullopt;
    // The relayed frame must carry code 0x44 and echo the count at ArrKod[3]. The data follows
    // from ArrKod[4].
    if (ArrKod()[2] != 0x44 || ArrKod()[3] != count || 4 + count > kArrKodSize)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(ArrKod().data()) + 4, count);
}

bool ArdaxCommands::WriteSlaveMemory(quint8 slave, quint32 address, const QByteArray &data, QString *message)
{
    // A write counts only when the relayed answer is code 0x42 followed by two zero bytes.
    return SlaveTransitTimed(innerWriteMemory(slave, address, data), message) && ArrKod()[2] == 0x42 && ArrKod()[3] == 0
           && ArrKod()[4] == 0;
}

#undef ARDAX_LOCK

} // namespace kelvo
