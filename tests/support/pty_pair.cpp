/*
 * Gives a test a pseudo-terminal: the test keeps the master end, and other code opens the slave
 * end by the path openpty() reported. Both ends are close-on-exec and the line is raw, so bytes
 * pass unchanged. The master is non-blocking, and every read and write loop runs the Qt event loop
 * in 5 ms slices, so objects in the same thread that use the slave end keep being served while the
 * test waits. After a failed openpty() or after closeMaster(), master_ is -1, the reads return
 * empty and write() returns false.
 */
#include "pty_pair.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    char name[128] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    slavePath_ = QString::fromLocal8Bit(name);
    // Programs the test starts must not hold its ends.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    termios raw;
    if (tcgetattr(slave_, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair()
{
    closeSlave();
    closeMaster();
}

// Returns true only when every byte went out within 2 s. A full buffer (EAGAIN) is waited out by
// running events; any other error ends the call at once.
bool PtyPair::write(const QByteArray &bytes)
{
    int done = 0;
    QElapsedTimer clock;
    clock.start();
    while (master_ >= 0 && done < bytes.size() && clock.elapsed() < 2000) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += int(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done == bytes.size();
}

// Never asks for more than n minus the bytes already read, so anything beyond n stays in the pty
// for the next read. Fewer than n bytes come back on timeout.
QByteArray PtyPair::readExactly(int n, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (master_ >= 0 && got.size() < n && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 2) <= 0)
            continue;
        char chunk[512];
        const ssize_t r = ::read(master_, chunk, size_t(qMin(n - got.size(), int(sizeof chunk))));
        if (r > 0)
            got.append(chunk, int(r));
    }
    return got;
}

// Always waits the whole timeoutMs, gathering whatever arrives.
QByteArray PtyPair::readFor(int timeoutMs)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (master_ >= 0 && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 2) <= 0)
            continue;
        char chunk[512];
        const ssize_t r = ::read(master_, chunk, sizeof chunk);
        if (r > 0)
            got.append(chunk, int(r));
    }
    return got;
}

bool PtyPair::lineSettings(termios *out) const
{
    return slave_ >= 0 && tcgetattr(slave_, out) == 0;
}

void PtyPair::closeMaster()
{
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

void PtyPair::closeSlave()
{
    if (slave_ >= 0)
        ::close(slave_);
    slave_ = -1;
}
