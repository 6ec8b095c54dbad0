/*
 * Helpers shared by the benchmarks: a machine description, order statistics, and CPU and memory
 * figures read from /proc, plus the RESULT and note lines every benchmark prints. runEventsUntil
 * lets a benchmark wait on the Qt event loop without spinning. BenchWindow moves the working
 * directory to a temporary one before it builds the MainWindow, so the config.ini it writes there
 * is the one Connect reads. SimProcess starts the simulator executable and reads its standard
 * output until a line names the TCP port or pseudo-terminal to use.
 */
#include "bench_support.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "mainwindow.h"

QString machineDescription()
{
    QString model = QStringLiteral("unknown CPU");
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(cpuinfo.readAll());
        // Only the first "model name" line is taken; on a machine with several cores they usually
        // repeat.
        const auto m = QRegularExpression(QStringLiteral("model name\\s*:\\s*(.*)")).match(text);
        if (m.hasMatch())
            model = m.captured(1).trimmed();
    }
    return QStringLiteral("%1 cores (nproc), %2").arg(QThread::idealThreadCount()).arg(model);
}

double median(QVector<double> values)
{
    return percentile(std::move(values), 0.5);
}

double percentile(QVector<double> values, double p)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // Nearest rank, rounding half up: the median of 4 values is index int(0.5*3+0.5) = 2, the
    // upper middle one, and of 5 values index 2, the true middle.
    const int at = qBound(0, int(p * (values.size() - 1) + 0.5), values.size() - 1);
    return values.at(at);
}

double cpuSeconds(qint64 pid)
{
    QFile stat(pid ? QStringLiteral("/proc/%1/stat").arg(pid) : QStringLiteral("/proc/self/stat"));
    // An unreadable stat file gives 0 seconds, so a difference of two readings is then meaningless
    // rather than an error.
    if (!stat.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray line = stat.readAll();
    // The command name may hold blanks; the fields follow its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0.0;
    // After the closing parenthesis and its blank, field 0 is the state, so utime and stime, the
    // 14th and 15th fields of the line, land at 11 and 12; both are in clock ticks.
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();   // utime, stime
    return ticks / double(sysconf(_SC_CLK_TCK));
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second statm field is resident pages, turned into bytes by the page size; 0 if it is
    // missing.
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

void reportResult(const QString &name, double value, const QString &unit, const QString &reference,
                  double ratio, bool met)
{
    // The value keeps four significant digits and the ratio three decimals, for example "ratio
    // 0.420 | target met".
    QTextStream(stdout) << QStringLiteral("RESULT %1: %2 %3 | %4 | ratio %5 | %6\n")
                               .arg(name)
                               .arg(value, 0, 'g', 4)
                               .arg(unit, reference)
                               .arg(ratio, 0, 'f', 3)
                               .arg(met ? QStringLiteral("target met") : QStringLiteral("TARGET MISSED"));
    // Flushed at once so the lines of a benchmark that later crashes or hangs are still collected.
    std::fflush(stdout);
}

void reportNote(const QString &text)
{
    QTextStream(stdout) << QStringLiteral("  %1\n").arg(text);
    std::fflush(stdout);
}

bool runEventsUntil(const std::function<bool()> &done, int timeoutMs)
{
    // QCoreApplication::processEvents(flags, ms) never blocks, so a loop on it
    // would spin and bill its own CPU to the tool; QEventLoop::processEvents
    // with WaitForMoreEvents sleeps until something happens, and the timer
    // makes sure something happens by the deadline.
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.setSingleShot(true);
    // A coarse timer may fire before the deadline and leave the loop asleep.
    wake.setTimerType(Qt::PreciseTimer);
    // The single-shot timer's only job is to post an event at the deadline, so the blocking
    // processEvents below wakes and the deadline check can return false.
    wake.start(timeoutMs);
    QEventLoop loop;
    // done() is checked before the first wait, so a condition that already holds returns true
    // without processing any event.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return true;
}

BenchWindow::BenchWindow(bool shown)
{
    previousDir_ = QDir::currentPath();
    // The working directory is switched before the window exists, so whatever the window reads or
    // writes by relative path lands in the temporary directory.
    QDir::setCurrent(dir_.path());
    window_ = std::make_unique<MainWindow>();
    if (shown)
        window_->show();
}

BenchWindow::~BenchWindow()
{
    // The window goes first, while the temporary directory is still the working directory; only
    // then is the previous one restored.
    window_.reset();
    QDir::setCurrent(previousDir_);
}

bool BenchWindow::writeConfig(const QString &text)
{
    // Truncates any earlier config.ini, so each connect sees only the text given here.
    QFile f(QDir(dir_.path()).filePath(QStringLiteral("config.ini")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(text.toUtf8());
    return true;
}

bool BenchWindow::linkUp() const
{
    return window_->connectAction->text() == QLatin1String("Disonnect");
}

bool BenchWindow::writeTcpConfig(quint16 port, const QString &protocol, const QString &controller)
{
    return writeConfig(QStringLiteral("[common]\ncommunication_mode=Wifi\ncommunication_protocol=%1\n"
                                      "[type]\ncontroller_type=%2\n"
                                      "[Wifi]\nip_address=127.0.0.1\nip_port=%3\n")
                           .arg(protocol, controller)
                           .arg(port));
}

void BenchWindow::pressConnect()
{
    window_->connectAction->trigger();
}

bool BenchWindow::connectTcp(quint16 port, const QString &protocol, const QString &controller)
{
    if (!writeTcpConfig(port, protocol, controller))
        return false;
    pressConnect();
    return runEventsUntil([this] { return linkUp(); }, 5000);
}

bool BenchWindow::connectSerial(const QString &path, int baud, const QString &protocol,
                                const QString &controller, const QString &more)
{
    const QString config = QStringLiteral("[common]\ncommunication_mode=Serial\ncommunication_protocol=%1\n"
                                          "[type]\ncontroller_type=%2\n"
                                          "[serial]\nserial_port=%3\nserial_baud=%4\nserial_address=1\n")
                               .arg(protocol, controller, path)
                               .arg(baud)
                           + more;
    if (!writeConfig(config))
        return false;
    window_->connectAction->trigger();
    // Returns the state right after Connect without waiting; a caller that needs the link waits
    // with runEventsUntil, as connectTcp does.
    return linkUp();
}

void BenchWindow::disconnectLink()
{
    if (linkUp())
        window_->connectAction->trigger();
    // 50 ms of events let the disconnect settle before the next step of the benchmark.
    runEventsUntil([] { return false; }, 50);
}

void BenchWindow::holdRefreshCycle()
{
    window_->core.refreshTimer.stop();
}

SimProcess::~SimProcess()
{
    // Asks the simulator to terminate, kills it if it has not ended within 2 s, then waits again
    // so no process outlives the object.
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(2000))
            process_.kill();
        process_.waitForFinished(2000);
    }
}

bool SimProcess::startTcp(const QStringList &arguments)
{
    QStringList all = arguments;
    // Port 0 lets the simulator pick a free port, which it then prints.
    if (!all.contains(QStringLiteral("--tcp-port")))
        all << QStringLiteral("--tcp-port") << QStringLiteral("0");
    const QString port = start(all, QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    // An empty capture converts to 0, so a simulator that never printed its port makes startTcp
    // return false.
    port_ = quint16(port.toUInt());
    return port_ != 0;
}

QString SimProcess::startPty(const QStringList &arguments)
{
    return start(arguments + QStringList{QStringLiteral("--pty")}, QStringLiteral("pty: (\\S+)"));
}

// What the simulator prints first that matches said, its first capture.
QString SimProcess::start(const QStringList &arguments, const QString &said)
{
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral(SOLAR_SIM_EXE), arguments);
    if (!process_.waitForStarted(5000))
        return QString();
    const QRegularExpression pattern(said);
    QDeadlineTimer deadline(5000);
    QByteArray out;
    // Output is accumulated across reads, so a line split over two reads still matches; the loop
    // ends at the first match, after 5 s, or when no more output comes.
    while (!deadline.hasExpired() && process_.waitForReadyRead(int(deadline.remainingTime()))) {
        out += process_.readAllStandardOutput();
        const auto m = pattern.match(QString::fromLatin1(out));
        if (m.hasMatch())
            return m.captured(1);
    }
    return QString();
}
