// Alarms: the cost of ten rules per reading, and the time from the reading
// that completes a rule's `for` to the notice reaching a command and a URL.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpServer>

#include <httplib.h>

#include <atomic>
#include <thread>

#include "alarm_engine.h"
#include "alarm_notifier.h"
#include "bench_support.h"

namespace {

constexpr int Readings = 1000000;
constexpr int Rounds = 5;
constexpr int Notices = 20;

// Builds a Value rule on one live value: `below` picks whether the alarm side is under or over
// `threshold`, `clear` is the level given for leaving it, and `forSeconds` is how long the
// condition must hold.
AlarmRule valueRule(const char *name, LiveValue v, bool below, double threshold, double clear, int forSeconds)
{
    AlarmRule r;
    r.name = QLatin1String(name);
    r.kind = AlarmRule::Value;
    r.value = v;
    r.below = below;
    r.threshold = threshold;
    r.clear = clear;
    r.forSeconds = forSeconds;
    return r;
}

// Named for its count: the default rules plus the seven added here, reported as `rules.size()`
// below.
QVector<AlarmRule> tenRules()
{
    QVector<AlarmRule> rules = defaultAlarmRules();   // battery low, any lamp, silent
    rules << valueRule("pv_high", PvVoltage, false, 90, 85, 10)
          << valueRule("battery_high", BatteryVoltage, false, 14.8, 14.4, 30)
          << valueRule("hot", InternalTemperature, false, 70, 60, 60)
          << valueRule("battery_cold", BatteryTemperature, true, 0, 3, 60)
          << valueRule("load_high", LoadCurrent, false, 20, 18, 5)
          << valueRule("capacity_low", BatteryCapacity, true, 20, 30, 60);
    // A lamp rule for device 1 only, on status bit 0x002, which the samples below set in 5
    // readings of every 300.
    AlarmRule overload;
    overload.name = QStringLiteral("overload");
    overload.kind = AlarmRule::Lamp;
    overload.lampMask = 0x002;
    overload.lampKey = QStringLiteral("overLoad");
    overload.devices = {1};
    rules << overload;
    return rules;
}

// Listening on port 0 lets the system pick a free port; the probe closes on return, so the port is
// only known to have been free at that moment.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    reportNote(machineDescription());

    // --- cost per reading ------------------------------------------------------
    const QVector<AlarmRule> rules = tenRules();
    AlarmEngine engine(rules);
    int notices = 0;
    // Counts raised and cleared notices together, reported beside the timing.
    QObject::connect(&engine, &AlarmEngine::alarm, [&notices] { ++notices; });
    engine.addDevice(1);
    // 1000 distinct samples reused in turn, so the timed loop builds no sample of its own.
    QVector<LiveSample> samples(1000);
    for (int i = 0; i < samples.size(); ++i) {
        LiveSample &s = samples[i];
        s.address = 1;
        // A battery that sags through its threshold and back, lamps now and then.
        s.counts[BatteryVoltage] = 1180 + (i % 200) - 100;
        s.counts[PvVoltage] = 3600 + i;
        s.counts[InternalTemperature] = 35;
        s.counts[BatteryTemperature] = 20;
        s.counts[LoadCurrent] = 500;
        s.counts[BatteryCapacity] = 60;
        s.statusWord = i % 300 < 5 ? 0x002 : 0;
    }
    QVector<double> nsPerReading;
    // One clock across all rounds, one second per reading, so times keep rising and rules with a
    // `for` see real durations.
    qint64 t = 1765600000000;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < Readings; ++i) {
            LiveSample &s = samples[i % samples.size()];
            s.timeMs = t;
            t += 1000;
            engine.takeSample(s);
        }
        // Wall time per reading in ns; the median of the rounds, in µs, must be at most 2.
        nsPerReading << double(clock.nsecsElapsed()) / Readings;
    }
    const double us = median(nsPerReading) / 1000.0;
    reportNote(QStringLiteral("%1 rules, %2 readings a round: %3 notices in all").arg(rules.size()).arg(Readings).arg(notices));
    reportResult(QStringLiteral("ten alarm rules, time per reading (median of %1 rounds)").arg(Rounds), us,
                 QStringLiteral("us"), QStringLiteral("<= 2 us"), us / 2.0, us <= 2.0);

    // --- reading to notice --------------------------------------------------------
    QTemporaryDir dir;
    const QString stamp = dir.filePath(QStringLiteral("stamp"));
    const QString script = dir.filePath(QStringLiteral("stamp.sh"));
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        // The nanosecond time goes to a `.tmp` file and is renamed into place, so the stamp never
        // exists half written; `cat` drains whatever the notifier writes to stdin.
        f.write("#!/bin/sh\ndate +%s%N > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\ncat > /dev/null\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    const quint16 port = freePort();
    // Atomic because the handler runs on the server's thread while the main thread polls it.
    std::atomic<qint64> postedNs{0};
    httplib::Server server;
    server.Post("/alarms", [&postedNs](const httplib::Request &, httplib::Response &res) {
        // Milliseconds scaled to ns so it subtracts directly from `readingNs`; its resolution
        // stays 1 ms.
        postedNs = QDateTime::currentMSecsSinceEpoch() * 1000000LL;
        res.status = 200;
    });
    std::thread serving([&] { server.listen("127.0.0.1", port); });
    // Waits up to 5 s for the server thread to start listening.
    runEventsUntil([&] { return server.is_running(); }, 5000);

    NotifyConfig config;
    config.command = QStringList{script, stamp};
    config.url = QUrl(QStringLiteral("http://127.0.0.1:%1/alarms").arg(port));
    AlarmNotifier notifier(config);
    // One rule with a 60 s `for`, so two readings 60000 ms apart complete it.
    AlarmEngine timed({valueRule("battery_low", BatteryVoltage, true, 11.8, 12.2, 60)});
    QObject::connect(&timed, &AlarmEngine::alarm, &notifier, &AlarmNotifier::notify);
    timed.addDevice(1);
    QVector<double> toCommandMs, toUrlMs;
    qint64 when = QDateTime::currentMSecsSinceEpoch();
    for (int n = 0; n < Notices; ++n) {
        LiveSample s;
        s.address = 1;
        // Even notices raise with 1150 counts, odd ones clear with 1260, so each pass flips the
        // alarm.
        const bool raising = n % 2 == 0;
        s.counts[BatteryVoltage] = raising ? 1150 : 1260;
        // The condition held a minute already; this reading completes it.
        s.timeMs = when;
        timed.takeSample(s);
        s.timeMs = when + 60000;
        // Both markers are reset before the completing reading, so the wait below sees only this
        // notice.
        QFile::remove(stamp);
        postedNs = 0;
        const qint64 readingNs = QDateTime::currentMSecsSinceEpoch() * 1000000LL;
        timed.takeSample(s);
        // A 120 s step keeps the next pair of readings clear of this one.
        when += 120000;
        // Done when the URL has been posted to, the stamp exists and the command has exited; after
        // 5 s the bench fails.
        if (!runEventsUntil([&] { return postedNs != 0 && QFile::exists(stamp) && notifier.runningCommands() == 0; },
                            5000)) {
            reportNote(QStringLiteral("notice %1 did not arrive").arg(n));
            return 1;
        }
        QFile f(stamp);
        f.open(QIODevice::ReadOnly);
        toCommandMs << (f.readAll().trimmed().toLongLong() - readingNs) / 1e6;
        toUrlMs << (postedNs - readingNs) / 1e6;
    }
    server.stop();
    serving.join();
    // The pass mark of 1000 ms applies to the slower of the command and the URL, in the worst
    // notice.
    const double worst = std::max(*std::max_element(toCommandMs.cbegin(), toCommandMs.cend()),
                                  *std::max_element(toUrlMs.cbegin(), toUrlMs.cend()));
    reportNote(QStringLiteral("reading to command: median %1 ms; to the URL's server: median %2 ms")
                   .arg(median(toCommandMs), 0, 'f', 1).arg(median(toUrlMs), 0, 'f', 1));
    reportResult(QStringLiteral("reading that completes a rule to the notice, worst of %1").arg(Notices), worst,
                 QStringLiteral("ms"), QStringLiteral("<= 1000 ms"), worst / 1000.0, worst <= 1000.0);
    return 0;
}
