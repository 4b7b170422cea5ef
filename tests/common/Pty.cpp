/*
 * Opens a pseudo-terminal pair for a test to play a serial device. The program under test opens
 * path(), and the test writes and reads on the master side. If openpty fails, both descriptors
 * stay -1, ok() is false and the path is empty.
 */
#include "Pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace kelvo::test {

Pty::Pty()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    // Raw on both sides: bytes pass unchanged.
    termios t {};
    ::tcgetattr(m_slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_slave, TCSANOW, &t);
    m_path = QString::fromLocal8Bit(name);
}

Pty::~Pty()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool Pty::send(const QByteArray &bytes)
{
    return ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

QByteArray Pty::receive(int maxBytes, int waitMs)
{
    QByteArray out;
    pollfd p{m_master, POLLIN, 0};
    // Only the first poll waits the full waitMs. Later ones wait 20 ms, so the read ends once the
    // device goes quiet. A single read can go past maxBytes by up to 4095 bytes.
    while (out.size() < maxBytes && ::poll(&p, 1, waitMs) > 0) {
        char buf[4096];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, int(n));
        waitMs = 20;
    }
    return out;
}

} // namespace kelvo::test
