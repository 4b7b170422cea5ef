#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo::test {

// A pseudo-terminal pair: the program under test opens `path`, the test
// plays the device on the master side.
class Pty
{
public:
    Pty();
    ~Pty();
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool ok() const { return m_master >= 0; }
    const QString &path() const { return m_path; }
    bool send(const QByteArray &bytes);                        // as the device
    QByteArray receive(int maxBytes = 4096, int waitMs = 200); // what the program wrote

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

} // namespace kelvo::test
