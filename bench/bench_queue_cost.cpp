// What the line's queue costs per request: one Modbus TCP device polled as
// fast as it answers, by a core on its own (its timer, its wait) and by the
// same core through a line's queue, in alternating rounds; CPU time of this
// process per request (the simulator runs in a process of its own), and
// the median of the per-round ratios, so a busy machine weighs on both.
#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench_support.h"
#include "bus_line.h"

namespace {

constexpr int Rounds = 8;
constexpr double TargetPercent = 1.0;

struct Figure
{
    double cpuPerRequestUs = 0;
    qint64 requests = 0;
};

LinkConfig tcpLink(quint16 port)
{
    LinkConfig link;
    link.mode = QStringLiteral("Wifi");
    link.protocol = QStringLiteral("TCP Modbus");
    link.controller = QStringLiteral("MPPT");
    link.host = QStringLiteral("127.0.0.1");
    link.port = port;
    return link;
}

Figure measure(MonitorCore &counted, int ms)
{
    const quint16 t0 = counted.mainEngine.transactionId;
    const double cpu0 = cpuSeconds();
    runEventsUntil([] { return false; }, ms);
    Figure f;
    f.requests = quint16(counted.mainEngine.transactionId - t0);
    f.cpuPerRequestUs = f.requests > 0 ? (cpuSeconds() - cpu0) * 1e6 / f.requests : 0;
    return f;
}

Figure alone(quint16 port, int ms)
{
    MonitorCore core;
    core.setPollTiming(0, 1);
    core.setBlockingWait(true);
    core.setQuietTime(0);
    core.connectLink(tcpLink(port));
    runEventsUntil([&] { return core.linkIsUp(); }, 5000);
    runEventsUntil([] { return false; }, 300);
    const Figure f = measure(core, ms);
    core.refreshTimer.stop();
    core.disconnectLink();
    return f;
}

Figure queued(quint16 port, int ms)
{
    BusLine line;
    line.setCycleInterval(BusLine::LinePace);
    MonitorCore *core = line.addDevice(1);
    line.connectLink(tcpLink(port));
    runEventsUntil([&] { return line.linkIsUp(); }, 5000);
    runEventsUntil([] { return false; }, 300);
    const Figure f = measure(*core, ms);
    line.disconnectLink();
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const int roundMs = qMax(1000, (qEnvironmentVariableIntValue("BENCH_SECONDS") ?: 32) * 1000 / (2 * Rounds));
    reportNote(machineDescription());
    SimProcess sim;
    // Every address the core's own scan probes answers, as the queue's
    // device does: no probe waits out a timeout on either side.
    if (!sim.startTcp({QStringLiteral("--protocol"), QStringLiteral("tcp"), QStringLiteral("--address"),
                       QStringLiteral("1-32"), QStringLiteral("--no-motion")})) {
        reportNote(QStringLiteral("the simulator did not start"));
        return 1;
    }
    QVector<double> ratios;
    double aloneUs = 0, queuedUs = 0;
    for (int i = 0; i < Rounds; ++i) {
        const Figure a = alone(sim.port(), roundMs);
        const Figure q = queued(sim.port(), roundMs);
        if (a.cpuPerRequestUs <= 0 || q.cpuPerRequestUs <= 0)
            continue;
        ratios.append(q.cpuPerRequestUs / a.cpuPerRequestUs);
        aloneUs += a.cpuPerRequestUs / Rounds;
        queuedUs += q.cpuPerRequestUs / Rounds;
        reportNote(QStringLiteral("round %1: alone %2 us/request (%3 requests), queued %4 us/request (%5 requests)")
                       .arg(i + 1).arg(a.cpuPerRequestUs, 0, 'f', 1).arg(a.requests)
                       .arg(q.cpuPerRequestUs, 0, 'f', 1).arg(q.requests));
    }
    if (ratios.isEmpty()) {
        reportNote(QStringLiteral("no round polled"));
        return 1;
    }
    const double costPercent = (median(ratios) - 1.0) * 100.0;
    reportResult(QStringLiteral("the queue's cost per request (Modbus TCP, one device)"), costPercent,
                 QStringLiteral("% CPU per request (mean %1 us alone, %2 us queued)")
                     .arg(aloneUs, 0, 'f', 1).arg(queuedUs, 0, 'f', 1),
                 QStringLiteral("<= %1 %, median of %2 interleaved rounds").arg(TargetPercent).arg(ratios.size()),
                 costPercent / TargetPercent, costPercent <= TargetPercent);
    return 0;
}
