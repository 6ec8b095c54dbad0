// The window on a bus of 32 controllers polled at the line's rate: the
// simulator emulates the wire (Modbus RTU on a pseudo-terminal, 10 bit times
// a byte, a 10 ms turnaround) in a process of its own, the window is shown
// and connected with [bus] addresses=1-32 interval=0, and its CPU over
// BENCH_SECONDS is a share of one core, once with the live values in front
// and once with the Site tab, whose rows change with every reading; each the
// median of five stretches.
#include <QApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTabWidget>
#include <QTextStream>
#include <QVector>

#include "bench_support.h"
#include "mainwindow.h"
#include "site.h"
#include "window_site.h"

namespace {

constexpr int Devices = 32;
constexpr int TurnaroundMs = 10;
constexpr double Target = 0.05;

struct Figures
{
    double share = -1;
    double readingsPerSecond = 0;
};

// The median share of Windows windows: a moment the virtual machine spends
// elsewhere weighs on one of them only.
Figures measure(BenchWindow &bw, int seconds)
{
    constexpr int Windows = 5;
    Figures f;
    Site *site = bw.w().site()->site();
    if (!site)
        return f;
    int readings = 0;
    const QMetaObject::Connection counting =
        QObject::connect(site, &Site::sampleTaken, site, [&readings](const LiveSample &) { ++readings; });
    QVector<double> shares;
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < Windows; ++i) {
        const double cpu0 = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        runEventsUntil([] { return false; }, seconds * 1000 / Windows);
        shares.append((cpuSeconds() - cpu0) / (clock.nsecsElapsed() / 1e9));
    }
    QObject::disconnect(counting);
    f.share = median(shares);
    f.readingsPerSecond = readings / (all.nsecsElapsed() / 1e9);
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIntValue("BENCH_SECONDS") > 0
                            ? qMax(5, qEnvironmentVariableIntValue("BENCH_SECONDS") / 2)
                            : 15;
    QTextStream out(stdout);
    out << "bench_site_window: " << machineDescription() << ", " << Devices << " devices, " << seconds
        << " s a case\n";
    out.flush();
    bool met = true;
    for (int baud : {9600, 115200}) {
        SimProcess sim;
        const QString path = sim.startPty({QStringLiteral("--protocol"), QStringLiteral("rtu"),
                                           QStringLiteral("--devices"), QStringLiteral("1-%1:mppt").arg(Devices),
                                           QStringLiteral("--no-motion"), QStringLiteral("--line-timing"),
                                           QStringLiteral("--baud"), QString::number(baud),
                                           QStringLiteral("--turnaround-ms"), QString::number(TurnaroundMs)});
        if (path.isEmpty()) {
            reportNote(QStringLiteral("simulator did not start"));
            return 1;
        }
        BenchWindow bw(true);
        bw.connectSerial(path, baud, QStringLiteral("Modbus"), QStringLiteral("MPPT"),
                         QStringLiteral("[bus]\naddresses=1-%1\ninterval=0\n").arg(Devices));
        if (!runEventsUntil([&] { return bw.linkUp(); }, 5000)) {
            reportNote(QStringLiteral("the window did not connect"));
            return 1;
        }
        // Past the identity reads: every device has read its live values.
        QSet<int> read;
        QObject::connect(bw.w().site()->site(), &Site::sampleTaken, bw.w().site()->site(),
                         [&read](const LiveSample &s) { read.insert(s.address); });
        runEventsUntil([&] { return read.size() == Devices; }, 60000);
        auto *tabs = bw.w().findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        for (const char *page : {"tabBase_info", "tabSite"}) {
            QWidget *shown = tabs->findChild<QWidget *>(QLatin1String(page));
            if (shown)
                tabs->setCurrentWidget(shown);
            const Figures f = measure(bw, seconds);
            const QString name = QStringLiteral("window CPU, %1 devices at %2 baud, %3 in front")
                                     .arg(Devices)
                                     .arg(baud)
                                     .arg(QLatin1String(page) == QLatin1String("tabSite") ? QStringLiteral("Site tab")
                                                                                          : QStringLiteral("live values"));
            reportNote(QStringLiteral("%1: %2 readings/s").arg(name).arg(f.readingsPerSecond, 0, 'f', 1));
            reportResult(name, f.share, QStringLiteral("of one core"),
                         QStringLiteral("target <= %1").arg(Target), f.share / Target, f.share >= 0 && f.share <= Target);
            met = met && f.share >= 0 && f.share <= Target;
        }
        bw.disconnectLink();
    }
    return met ? 0 : 1;
}
