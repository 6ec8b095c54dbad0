// MQTT publishing cost: what one state message costs the polling thread, with
// a real mosquitto broker on 127.0.0.1 and a subscriber counting what arrives.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include "bench_support.h"
#include "mqtt_fixture.h"
#include "mqtt_publisher.h"

int main(int argc, char **argv)
{
    // The second argument of start is 1 here and 2 below, and each run's loop sets address to
    // match it.
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "machine: " << machineDescription() << Qt::endl;
    // Without the broker the run ends with exit code 1 before any figure is printed.
    TestBroker broker;
    if (!broker.start()) {
        out << "mosquitto did not start\n";
        return 1;
    }
    TestSubscriber sub;
    // The wildcard subscription would also catch the second run's states; only the first run waits
    // for them.
    sub.connectTo(broker.port(), "solar/+/state");
    MqttConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = broker.port();
    config.clientId = QStringLiteral("bench-publisher");
    MqttPublisher publisher;
    // A limit of 1000000, fifty times the 20000 messages sent in one burst below.
    publisher.setQueueLimit(1000000);
    publisher.start(config, 1);
    // Up to 5 s for the connection before any timing starts, so connecting is never part of the
    // figure.
    if (!runEventsUntil([&] { return publisher.isConnected(); }, 5000)) {
        out << "no connection: " << publisher.errorString() << "\n";
        return 1;
    }
    LiveSample s;
    s.address = 1;
    s.utcOffsetSeconds = 3600;
    s.chargeStageText = QStringLiteral("MPPT");
    s.pvStateText = QStringLiteral("Generating");
    const int n = 20000;
    const double cpu0 = cpuSeconds();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        // Every message differs: timestamps 1577 ms apart, PV voltage cycling through 300 values,
        // battery voltage through 150, and the energy total stepping by one every 1000 messages.
        s.timeMs = 1767225600000 + qint64(i) * 1577;
        s.counts[PvVoltage] = 1500 + i % 300;
        s.counts[BatteryVoltage] = 1250 + i % 150;
        s.counts[GeneratedEnergyTotal] = 17 + i / 1000;
        publisher.publishSample(s);
    }
    // Wall time per publishSample call, taken before any wait for delivery: the cost to the
    // calling thread only.
    const double us = double(t.nsecsElapsed()) / 1000.0 / n;
    // Waits up to 20 s for all n to arrive, so the CPU figure taken after it also covers the
    // sending done on the network thread.
    runEventsUntil([&] { return sub.messages().size() >= n; }, 20000);
    const double cpuUs = (cpuSeconds() - cpu0) * 1e6 / n;
    reportNote(QStringLiteral("%1 state messages of %2 bytes, QoS 0; %3 arrived at the subscriber;"
                              " process CPU incl. the network thread %4 us each")
                   .arg(n).arg(sub.messages().isEmpty() ? 0 : sub.messages().last().payload.size())
                   .arg(sub.messages().size()).arg(cpuUs, 0, 'f', 2));
    // The ratio is the time over the 100 us target: 42 us gives 0.42.
    reportResult(QStringLiteral("mqtt publish per state message"), us, QStringLiteral("us"),
                 QStringLiteral("target <= 100 us"), us / 100.0, us <= 100.0);
    publisher.stop();

    // The logger while it records: each state with its energy figures (the
    // logger sends them once a batch is committed; here with every state).
    MqttPublisher withToday;
    withToday.setQueueLimit(1000000);
    withToday.setExtras(MqttPublisher::EnergyTodayEntities);
    withToday.start(config, 2);
    if (!runEventsUntil([&] { return withToday.isConnected(); }, 5000))
        return 1;
    s.address = 2;
    t.restart();
    for (int i = 0; i < n; ++i) {
        s.timeMs = 1767225600000 + qint64(i) * 1577;
        s.counts[PvVoltage] = 1500 + i % 300;
        withToday.publishSample(s);
        // Two publishes per round, yet the figure divides by n, so it is the cost of one state
        // together with its energy figures.
        withToday.publishEnergy(2, i * 0.0004, i * 0.0002, 1234.5 + i * 0.0004, 987.6 + i * 0.0002);
    }
    // No wait for delivery and no CPU figure in this run; only the calling thread's wall time.
    const double withUs = double(t.nsecsElapsed()) / 1000.0 / n;
    reportResult(QStringLiteral("mqtt publish per state message with energy today"), withUs, QStringLiteral("us"),
                 QStringLiteral("target <= 100 us"), withUs / 100.0, withUs <= 100.0);
    withToday.stop();
    return 0;
}
