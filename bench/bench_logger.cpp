// The headless logger polling the simulator (its own process) as it would
// for months: the logger's CPU share of one core and its resident memory,
// and the heap allocations of one poll in steady state, beside a bare
// restart of the refresh timer that every tick does.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include "bench_support.h"
#include "counting_malloc.h"
#include "site.h"
#include "line_sink.h"
#include "poll_schedule.h"

namespace {
long timerAllocations = 0;

// Whether the allocation under way comes from registering a timer with the
// event dispatcher (every QTimer::start does one).
void noteTimerAllocation()
{
    void *frames[10];
    const int n = backtrace(frames, 10);
    for (int i = 1; i < n; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) && info.dli_sname && std::strstr(info.dli_sname, "registerTimer")) {
            ++timerAllocations;
            return;
        }
    }
}
} // namespace

namespace {

constexpr double CpuTargetPercent = 0.5;
constexpr double RssTargetMb = 20.0;

qint64 residentBytesOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

QString tcpConfig(quint16 port)
{
    return QStringLiteral("[common]\ncommunication_mode=Wifi\ncommunication_protocol=TCP Modbus\n"
                          "[type]\ncontroller_type=MPPT\n[Wifi]\nip_address=127.0.0.1\nip_port=%1\n")
        .arg(port);
}

bool writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) > 0;
}

// The program as a service runs it: default timing, lines to a file.
void measureProcess(const QString &dir, quint16 port, int seconds)
{
    const QString config = dir + QStringLiteral("/config.ini");
    writeFile(config, tcpConfig(port));
    QProcess logger;
    logger.setStandardErrorFile(QProcess::nullDevice());
    logger.start(QStringLiteral(LOGGER_EXE),
                 {QStringLiteral("--config"), config, QStringLiteral("--out"), dir + QStringLiteral("/out.jsonl")});
    if (!logger.waitForStarted(5000)) {
        reportNote(QStringLiteral("solar-logger did not start"));
        return;
    }
    // Past start-up and the first cycles.
    runEventsUntil([] { return false; }, 3000);
    const double cpu0 = cpuSeconds(logger.processId());
    QElapsedTimer wall;
    wall.start();
    qint64 peakRss = 0;
    while (wall.elapsed() < seconds * 1000) {
        runEventsUntil([] { return false; }, 500);
        peakRss = qMax(peakRss, residentBytesOf(logger.processId()));
    }
    const double cpu = cpuSeconds(logger.processId()) - cpu0;
    const double percent = 100.0 * cpu / (wall.elapsed() / 1000.0);
    QFile out(dir + QStringLiteral("/out.jsonl"));
    out.open(QIODevice::ReadOnly);
    const int lines = out.readAll().count('\n');
    ::kill(pid_t(logger.processId()), SIGTERM);
    logger.waitForFinished(3000);

    reportNote(QStringLiteral("solar-logger over Modbus TCP, default timing, %1 s: %2 lines written")
                   .arg(seconds).arg(lines));
    reportResult(QStringLiteral("logger CPU while polling"), percent, QStringLiteral("% of one core"),
                 QStringLiteral("target <= %1 %").arg(CpuTargetPercent), percent / CpuTargetPercent,
                 percent <= CpuTargetPercent);
    const double mb = peakRss / (1024.0 * 1024.0);
    reportResult(QStringLiteral("logger resident memory"), mb, QStringLiteral("MB"),
                 QStringLiteral("target <= %1 MB").arg(RssTargetMb), mb / RssTargetMb, mb <= RssTargetMb);
}

// A logger's site on config, recording nothing.
SiteOptions siteOptions(const QString &config)
{
    SiteOptions options;
    options.configPath = config;
    options.record = false;
    return options;
}

// In this process: allocations of this thread while the logger polls, per
// request, against one bare stop and start of a timer.
void measureAllocations(const QString &dir, quint16 port)
{
    const QString config = dir + QStringLiteral("/alloc.ini");
    writeFile(config, tcpConfig(port));
    const int fd = ::open("/dev/null", O_WRONLY);
    LineSink lines(fd, LineSink::Format::JsonLines, true);
    Site logger(siteOptions(config));
    logger.setUp();
    feedSink(logger, lines);
    MonitorCore &core = *logger.core(logger.addresses().value(0));
    logger.start();
    // Warm: every decoded text and buffer has had its largest value.
    runEventsUntil([] { return false; }, 6000);

    void *warm[2];
    backtrace(warm, 2);   // loads what backtrace needs before counting starts
    const quint16 t0 = core.mainEngine.transactionId;
    timerAllocations = 0;
    // Counting starts inside the loop, past the loop's own timer and event
    // loop, so only the logger's allocations are counted.
    QTimer::singleShot(0, [] { CountingMalloc::start(noteTimerAllocation); });
    runEventsUntil([] { return false; }, 6000);
    const long polled = CountingMalloc::stop();
    const long polledForTimers = timerAllocations;
    const int requests = quint16(core.mainEngine.transactionId - t0);

    QTimer bare;
    bare.start(100);
    CountingMalloc::start();
    for (int i = 0; i < 100; ++i) {
        bare.stop();
        bare.start(100);
    }
    const long bareAllocations = CountingMalloc::stop();
    const double perTimer = bareAllocations / 100.0;
    logger.stop();
    ::close(fd);

    const double perRequest = requests > 0 ? double(polled - polledForTimers) / requests : 0;
    reportNote(QStringLiteral("%1 requests in 6 s: %2 allocations, %3 of them the timers' (a bare "
                              "timer restart makes %4)")
                   .arg(requests).arg(polled).arg(polledForTimers).arg(perTimer));
    reportResult(QStringLiteral("logger heap allocations per poll beyond the timers'"), perRequest,
                 QStringLiteral("per request"), QStringLiteral("target 0"), perRequest,
                 perRequest < 0.05);
}

// The single-device logger's cycle against the line time its requests take
// (from each frame sent to the engine's outcome) and its pace (a tick per
// step): it may pay no wait of its own beyond those.
void measureCycle(const QString &dir, quint16 port)
{
    const QString config = dir + QStringLiteral("/cycle.ini");
    writeFile(config, tcpConfig(port));
    Site logger(siteOptions(config));
    logger.setUp();
    MonitorCore &core = *logger.core(logger.addresses().value(0));
    QVector<qint64> runDataAt;
    qint64 lineNs = 0;
    QElapsedTimer clock, sent;
    clock.start();
    QObject::connect(&core, &MonitorCore::stepAnswered, &logger,
                     [&](MonitorCore::StepResult r, const DeviceData &) {
                         if (r == MonitorCore::StepResult::ModbusRunData)
                             runDataAt.append(clock.nsecsElapsed());
                     });
    QObject::connect(&core, &MonitorCore::frameSent, &logger, [&](const QByteArray &frame) {
        if (!frame.isEmpty())
            sent.start();
    });
    QObject::connect(&core, &MonitorCore::replyOutcome, &logger, [&](bool) {
        if (sent.isValid())
            lineNs += sent.nsecsElapsed();
        sent.invalidate();
    });
    logger.start();
    runEventsUntil([&] { return runDataAt.size() >= 2; }, 10000);
    const qint64 fromNs = runDataAt.isEmpty() ? 0 : runDataAt.last();
    const int fromCount = runDataAt.size();
    lineNs = 0;
    runEventsUntil([&] { return runDataAt.size() >= fromCount + 8; }, 30000);
    logger.stop();
    const int cycles = runDataAt.size() - fromCount;
    if (cycles <= 0) {
        reportNote(QStringLiteral("logger cycle: no cycle completed"));
        return;
    }
    const double cycleMs = (runDataAt.last() - fromNs) / 1e6 / cycles;
    const double lineMs = lineNs / 1e6 / cycles;
    const double paceMs = double(pollScheduleLength(core.mainEngine)) * core.tickInterval();
    const double limitMs = 1.1 * lineMs + paceMs;
    reportResult(QStringLiteral("single-device logger cycle (Modbus TCP)"), cycleMs, QStringLiteral("ms"),
                 QStringLiteral("<= 1.1 x line time %1 ms + pace %2 ms = %3 ms")
                     .arg(lineMs, 0, 'f', 1).arg(paceMs, 0, 'f', 0).arg(limitMs, 0, 'f', 1),
                 cycleMs / limitMs, cycleMs <= limitMs);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const int seconds = qMax(5, qEnvironmentVariableIntValue("BENCH_SECONDS") ?: 20);
    reportNote(machineDescription());

    SimProcess sim;
    if (!sim.startTcp({QStringLiteral("--protocol"), QStringLiteral("tcp")})) {
        reportNote(QStringLiteral("the simulator did not start"));
        return 1;
    }
    QTemporaryDir dir;
    measureProcess(dir.path(), sim.port(), seconds);
    measureAllocations(dir.path(), sim.port());
    measureCycle(dir.path(), sim.port());
    return 0;
}
