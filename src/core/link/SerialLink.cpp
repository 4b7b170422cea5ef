/*
 * Drives one serial port through QSerialPort as a Line and traces every open, set-up and close to
 * the monitor. The port must be opened first; SetupArdaxLine or SetupModbusLine then applies the
 * settings and stores the time-outs that write and read use. read waits in a nested event loop,
 * and m_wait both points at that loop and marks that a read is in progress. A port error meaning
 * the device is gone sets m_lost, and the port is then closed either at once or when the waiting
 * read returns. portLostChanged hears of the loss and of the recovery.
 */
#include "SerialLink.h"

#include "Clock.h"
#include "Monitor.h"
#include "Operator.h"
#include "text/Numbers.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kelvo {
namespace {

const QString kRule = QStringLiteral("================================");
// The close line spells COM with Cyrillic letters, the open line with Latin ones.
const QString kCyrillicCom = QStringLiteral("\u0421\u041E\u041C");
constexpr quint32 kLineErrorMask = 0x08;
constexpr int kAbortOnErrorFlag = 0x4000;
constexpr int kBinaryFlag = 0x0001;

QSerialPort::Parity parityOf(int code)
{
    // Parity code 1 gives odd and 2 gives even; any other code gives no parity.
    return code == 1 ? QSerialPort::OddParity : code == 2 ? QSerialPort::EvenParity : QSerialPort::NoParity;
}

} // namespace

SerialLink::SerialLink(Monitor &monitor, Operator &op, Clock &clock, QObject *parent)
    : QObject(parent), m_monitor(monitor), m_op(op), m_clock(clock)
{
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::onPortError);
}

bool SerialLink::hungUp() const
{
    // A poll with a zero time-out only inspects the descriptor without waiting, and a negative
    // handle counts as no hang-up.
    pollfd p{int(m_port.handle()), POLLIN, 0};
    return p.fd >= 0 && ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

void SerialLink::onPortError(QSerialPort::SerialPortError e)
{
    // The port itself gone (an adapter unplugged, the far end of a terminal
    // closed), not a bad frame: the line is closed so that nothing is written
    // into the void, and opened again later.
    const bool gone = e == QSerialPort::ResourceError
                      || ((e == QSerialPort::ReadError || e == QSerialPort::WriteError) && hungUp());
    // Only the first sign of loss on an open port acts; bad frames, errors on a closed port and
    // repeated errors are ignored.
    if (!gone || !m_port.isOpen() || m_lost)
        return;
    m_lost = true;
    m_lostReason = lastErrorText();
    if (!m_wait)
        closeLostPort(); // otherwise the waiting read closes it when it returns
}

void SerialLink::closeLostPort()
{
    // Because this returns early once the port is closed, the loss line and the handler call
    // happen at most once per loss.
    if (!m_port.isOpen())
        return;
    m_port.close();
    m_monitor.MonitorLine(QStringLiteral("<!!!> COM%1 недоступен, порт закрыт ( %2 )").arg(portNumber).arg(m_lostReason));
    if (portLostChanged)
        portLostChanged(QStringLiteral("COM%1 недоступен").arg(portNumber));
}

SerialLink::~SerialLink()
{
    if (m_wait)
        m_wait->quit();
    m_port.close();
}

bool SerialLink::isPseudoTerminal(const QString &path)
{
    struct stat st {};
    // canonicalFilePath resolves links and is empty for a missing path, and a missing path counts
    // as no pseudo-terminal.
    const QByteArray local = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    if (local.isEmpty() || ::stat(local.constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // Unix98 pseudo-terminal slaves have majors 136..143.
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

QString SerialLink::lastErrorText() const
{
    return portPath + QStringLiteral(": ") + m_port.errorString();
}

bool SerialLink::OpenSerialLink()
{
    if (linkKind != QLatin1String("COM"))
        return false;
    if (m_port.isOpen())
        return true;
    m_port.setPortName(portPath);
    m_pseudoTerminal = isPseudoTerminal(portPath);
    if (!m_port.open(QIODevice::ReadWrite)) {
        if (m_lost)
            return false; // still gone: tried again at the next cycle, without a word
        const QString reason = lastErrorText();
        // A first failure stops the whole exchange before the operator is told.
        m_monitor.StopExchange();
        m_op.inform(QStringLiteral("COM%1 занят или не существует! \r\n( %2 )").arg(portNumber).arg(reason));
        return false;
    }
    m_clock.wait(100);
    m_monitor.MonitorLine(kRule);
    m_monitor.MonitorLine(QStringLiteral("<<< ОТКРЫТИЕ COM%1 >>>").arg(portNumber));
    m_monitor.MonitorLine(kRule);
    // An open that follows a loss clears the loss and passes an empty text to the handler to say
    // the port is back.
    if (m_lost) {
        m_lost = false;
        if (portLostChanged)
            portLostChanged(QString());
    }
    return true;
}

bool SerialLink::ApplyCommState(const LineParams &p, bool abortOnError)
{
    m_monitor.MonitorLine(QStringLiteral("<<<SETCOMMSTATE>>>"));
    // The chain stops at the first setting the port rejects. m_params and m_abortOnError change
    // only when every setting succeeds.
    const bool ok = m_port.isOpen()
                    && accepted(m_port.setBaudRate(p.baudRate))
                    && accepted(m_port.setDataBits(QSerialPort::DataBits(p.dataBits)))
                    && accepted(m_port.setParity(parityOf(p.parity)))
                    && accepted(m_port.setStopBits(p.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop))
                    && accepted(m_port.setFlowControl(QSerialPort::NoFlowControl));
    if (!ok) {
        m_monitor.MonitorLine(QStringLiteral("Ошибка SetCommState"));
        m_monitor.stopOnErrorIfTicked();
        return false;
    }
    m_params = p;
    m_abortOnError = abortOnError;
    m_monitor.MonitorLine(QStringLiteral("SetCommState:"));
    m_monitor.MonitorLine(QStringLiteral("   BaudRate=%1").arg(p.baudRate));
    m_monitor.MonitorLine(QStringLiteral("   Parity=%1").arg(p.parity));
    m_monitor.MonitorLine(QStringLiteral("   StopBits=%1").arg(p.stopBits));
    // Flags is only traced: it is the binary bit, plus the abort bit when abortOnError is set.
    m_monitor.MonitorLine(QStringLiteral("   Flags=%1").arg(kBinaryFlag | (abortOnError ? kAbortOnErrorFlag : 0)));
    return true;
}

bool SerialLink::ApplyCommTimeouts(const LineTimeouts &t)
{
    m_monitor.MonitorLine(QStringLiteral("<<<SETCOMMTIMEOUTS>>"));
    // The time-outs are only stored here; read and write apply them with their own timers and
    // waits.
    const bool ok = m_port.isOpen();
    if (ok) {
        m_timeouts = t;
        m_monitor.MonitorLine(QStringLiteral("SetCommTimeOuts"));
        m_monitor.MonitorLine(QStringLiteral("   ReadIntervalTimeout=%1").arg(t.ReadIntervalTimeout));
        m_monitor.MonitorLine(QStringLiteral("   ReadTotalTimeoutMultiplier=%1").arg(t.ReadTotalTimeoutMultiplier));
        m_monitor.MonitorLine(QStringLiteral("   ReadTotalTimeoutConstant=%1").arg(t.ReadTotalTimeoutConstant));
        m_monitor.MonitorLine(QStringLiteral("   WriteTotalTimeoutMultiplier=%1").arg(t.WriteTotalTimeoutMultiplier));
        m_monitor.MonitorLine(QStringLiteral("   WriteTotalTimeoutConstant=%1").arg(t.WriteTotalTimeoutConstant));
    } else {
        m_monitor.MonitorLine(QStringLiteral("Ошибка SetCommTimeOuts"));
        m_monitor.stopOnErrorIfTicked();
    }
    m_monitor.MonitorLine(QString());
    return ok;
}

int SerialLink::SetupArdaxLine()
{
    // Codes: 1 means the port is not open, 2 the state was rejected, 16 the time-outs were
    // rejected, and each code is also kept in ardaxErrorCode.
    ardaxErrorCode = 0;
    if (!m_port.isOpen())
        return int(ardaxErrorCode = 1);
    if (!ApplyCommState({8, 9600, 0, 0}, false))
        return int(ardaxErrorCode = 2);
    if (!ApplyCommTimeouts(ArdaxLineTimeouts))
        return int(ardaxErrorCode = 16);
    return 0;
}

int SerialLink::SetupModbusLine(int dataBits, int baudRate, int parity, int stopBits)
{
    // Same order as the Ardax set-up, but a closed port gives 128 and the state is applied with
    // abortOnError set.
    modbusErrorCode = 0;
    if (!m_port.isOpen())
        return int(modbusErrorCode = 128);
    if (!ApplyCommState({dataBits, baudRate, parity, stopBits}, true))
        return int(modbusErrorCode = 2);
    if (!ApplyCommTimeouts(ModbusLineTimeouts))
        return int(modbusErrorCode = 16);
    return 0;
}

QString SerialLink::setupErrorLine(const QDateTime &when, int code, int portNumber, const QString &osText)
{
    return dateTimeText(when) + QStringLiteral(" ошибка %1 применения настроек ").arg(code) + kCyrillicCom
           + QStringLiteral("%1 ( %2 )").arg(portNumber).arg(osText);
}

bool SerialLink::CloseSerialLink()
{
    if (m_lost) {
        // Closed already when it went; the exchange has stopped waiting for it.
        m_lost = false;
        if (portLostChanged)
            portLostChanged(QString());
    }
    // m_lost is cleared even when the port is already closed, so a later failed open is reported
    // to the operator again.
    if (linkKind != QLatin1String("COM") || !m_port.isOpen())
        return false;
    if (m_wait)
        m_wait->quit();
    // Both buffers are discarded before closing, so unsent and unread bytes are dropped rather
    // than flushed.
    purgeReceive();
    purgeTransmit();
    m_port.close();
    m_monitor.MonitorLine(kRule);
    m_monitor.MonitorLine(QStringLiteral("<<< ЗАКРЫТИЕ ") + kCyrillicCom + QStringLiteral("%1 >>>").arg(portNumber));
    m_monitor.MonitorLine(kRule);
    return true;
}

void SerialLink::purgeReceive()
{
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Input);
}

void SerialLink::purgeTransmit()
{
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Output);
}

bool SerialLink::write(const QByteArray &bytes)
{
    if (!m_port.isOpen() || m_port.write(bytes) != bytes.size())
        return false;
    m_port.flush();
    // Whatever flush leaves queued is waited for up to the write constant plus the multiplier per
    // byte; with the Ardax time-outs and 8 bytes, that is 500 + 10 × 8 = 580 ms.
    if (m_port.bytesToWrite() > 0)
        return m_port.waitForBytesWritten(m_timeouts.WriteTotalTimeoutConstant
                                          + m_timeouts.WriteTotalTimeoutMultiplier * int(bytes.size()));
    return true;
}

Line::ReadResult SerialLink::read(int count)
{
    ReadResult result;
    // A read is refused while m_wait is set, so code running inside the nested loop cannot start a
    // second one.
    if (count < 1 || count > kMaxRead || !m_port.isOpen() || m_wait) {
        result.refused = true;
        return result;
    }
    // An answer already waiting whole (the rest of one whose head was just
    // read, as a rule) needs no event loop and no timers set up.
    result.data = m_port.read(count);
    // A lost port always goes through the path below, so that closeLostPort runs at its end.
    if (result.data.size() >= count && !m_lost)
        return result;
    QEventLoop loop;
    QTimer total;
    QTimer gap;
    total.setSingleShot(true);
    gap.setSingleShot(true);
    total.setTimerType(Qt::PreciseTimer);
    gap.setTimerType(Qt::PreciseTimer);

    auto pull = [&] {
        // Only the missing bytes are asked for, so data never grows past count.
        const QByteArray got = m_port.read(count - result.data.size());
        if (got.isEmpty())
            return;
        result.data += got;
        // Each chunk that falls short restarts the gap timer, while the total timer runs on from
        // its single start.
        if (result.data.size() >= count)
            loop.quit();
        else if (m_timeouts.ReadIntervalTimeout > 0)
            gap.start(m_timeouts.ReadIntervalTimeout);
    };
    const auto onData = connect(&m_port, &QSerialPort::readyRead, &loop, pull);
    // Read and resource errors end the wait with the error bit set; any other error lets it go on.
    const auto onError = connect(&m_port, &QSerialPort::errorOccurred, &loop, [&](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ReadError || e == QSerialPort::ResourceError) {
            result.errors |= kLineErrorMask;
            loop.quit();
        }
    });
    connect(&total, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&gap, &QTimer::timeout, &loop, &QEventLoop::quit);

    if (!result.data.isEmpty() && m_timeouts.ReadIntervalTimeout > 0)
        gap.start(m_timeouts.ReadIntervalTimeout); // part of it was waiting: the gap runs from now
    pull(); // bytes that came meanwhile
    if (result.data.size() < count) {
        // For example, with the Modbus time-outs and count 8, the budget is 500 + 1 × 8 = 508 ms,
        // with 20 ms allowed between bytes once some have come.
        total.start(m_timeouts.readBudget(count));
        m_wait = &loop;
        loop.exec();
        m_wait = nullptr;
    }
    // The lambdas capture this call's locals, so they must be disconnected before those locals go
    // out of scope.
    disconnect(onData);
    disconnect(onError);
    // onPortError defers the close during a wait, so it is done here after m_wait has been
    // cleared.
    if (m_lost)
        closeLostPort();
    return result;
}

} // namespace kelvo
