/*
 * Finds another process that has a serial device open, so it can be named to the user.
 * otherProgramOnPort first resolves the path with serialDevicePath and requires a character
 * device. It then reads the pid from the device's lock file under /var/lock. Failing that, it
 * walks the numeric /proc entries and stats each open descriptor to compare device numbers. For a
 * /dev/pts/N device, a process that also holds a descriptor whose fdinfo carries tty-index N is
 * skipped as the other end of the pseudo-terminal. A hit is reported as "process PID" plus its
 * comm name when readable.
 */
#include "serial_port_owner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char LockDirectory[] = "/var/lock";
const QString PtsPrefix = QStringLiteral("/dev/pts/");

QString firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // An unreadable or missing file gives an empty string, which callers treat as "nothing known";
    // at most one line of up to 256 bytes is read.
    return QString::fromLocal8Bit(file.readLine(256)).trimmed();
}

bool isRunning(qint64 pid)
{
    // Signal 0 only probes for existence; EPERM means the process exists under another user, so it
    // still counts as running. Pids of zero or below are rejected before kill sees them.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

QString describe(qint64 pid)
{
    // The comm file vanishes with the process or may be unreadable, in which case only the pid is
    // shown.
    const QString name = firstLine(QStringLiteral("/proc/%1/comm").arg(pid));
    return name.isEmpty() ? QStringLiteral("process %1").arg(pid)
                          : QStringLiteral("process %1 (%2)").arg(pid).arg(name);
}

// The lock QSerialPort and the uucp tools take: LCK.. and the name under /dev
// with '/' as '_'; its first line is the holder's pid.
qint64 lockHolder(const QString &device)
{
    // Example: "/dev/ttyUSB0" becomes "ttyUSB0" and the lock file "/var/lock/LCK..ttyUSB0"; a
    // nested "/dev/a/b" becomes "LCK..a_b".
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    bool ok = false;
    const qint64 pid = firstLine(QStringLiteral("%1/LCK..%2").arg(QLatin1String(LockDirectory), name))
                           .toLongLong(&ok);
    // An unparsable lock file or one left by a dead process yields 0, the same as no lock.
    return ok && isRunning(pid) ? pid : 0;
}

struct Descriptors
{
    bool device = false;       // the port itself
    bool otherEnd = false;     // the master of the same pseudo-terminal
};

Descriptors descriptorsOf(const QString &pidDir, dev_t device, int ptyIndex)
{
    Descriptors found;
    const QString fdDir = pidDir + QStringLiteral("/fd");
    const QStringList fds = QDir(fdDir).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &fd : fds) {
        struct stat st;
        // stat follows the /proc fd link to the opened file; descriptors that closed meanwhile or
        // that this user may not inspect fail and are skipped.
        if (::stat(QFile::encodeName(fdDir + QLatin1Char('/') + fd).constData(), &st) != 0
            || !S_ISCHR(st.st_mode))
            continue;
        if (st.st_rdev == device) {
            found.device = true;
        } else if (ptyIndex >= 0) {
            // Only descriptors that are not the port itself are searched, and only for a numeric
            // pts index, for the line "tty-index:<tab>N".
            const QString info = QStringLiteral("%1/fdinfo/%2").arg(pidDir, fd);
            QFile file(info);
            if (file.open(QIODevice::ReadOnly)
                && file.readAll().contains(QStringLiteral("tty-index:\t%1\n").arg(ptyIndex).toLatin1()))
                found.otherEnd = true;
        }
    }
    return found;
}

} // namespace

QString serialDevicePath(const QString &path)
{
    const QString full = path.startsWith(QLatin1Char('/')) || path.isEmpty()
                             ? path : QStringLiteral("/dev/") + path;
    // A relative name is taken under /dev ("ttyUSB0" gives "/dev/ttyUSB0"); canonicalFilePath is
    // empty when nothing exists there, and then the caller's own text is returned.
    const QString canonical = QFileInfo(full).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QString otherProgramOnPort(const QString &path)
{
    const QString device = serialDevicePath(path);
    struct stat st;
    // A missing path or one that is not a character device reports no owner at all.
    if (device.isEmpty() || ::stat(QFile::encodeName(device).constData(), &st) != 0
        || !S_ISCHR(st.st_mode))
        return QString();
    const qint64 self = ::getpid();
    const qint64 locked = lockHolder(device);
    // A lock held by this very process is ignored, and the /proc scan still runs.
    if (locked && locked != self)
        return describe(locked);

    bool isNumber = false;
    // "/dev/pts/3" gives 3; a non-numeric suffix leaves isNumber false, so -1 is passed and the
    // other-end check is off.
    const int ptyIndex = device.startsWith(PtsPrefix) ? device.mid(PtsPrefix.size()).toInt(&isNumber) : -1;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : pids) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid == self)
            continue;
        const Descriptors held = descriptorsOf(QStringLiteral("/proc/") + entry, st.st_rdev,
                                               isNumber ? ptyIndex : -1);
        // The first process holding the device, other than the pty's other end, is returned and
        // the scan stops.
        if (held.device && !held.otherEnd)
            return describe(pid);
    }
    return QString();
}
