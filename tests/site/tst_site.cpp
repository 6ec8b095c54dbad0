// The site on a simulated bus over TCP with a real broker: a device switched
// on after the start is found by a rescan and gets everything the listed ones
// get (its MQTT entities, its metrics series, its history), and a device
// removed takes all of it with it; MQTT settings that cannot be started
// with stop it before the line; one supervisor for a device alone and a bus.
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "config_file.h"
#include "event_wait.h"
#include "history_store.h"
#include "metrics_endpoint.h"
#include "mqtt_fixture.h"
#include "mqtt_publisher.h"
#include "recorder.h"
#include "simulated_controller.h"
#include "site.h"
#include "temp_workdir.h"

namespace {

// Raw register counts in hundredths of a volt, so address 3 gives 1203, which the site reports as
// 12.03 V. Every sample's voltage is checked against batteryOf of its own address, so a reading
// filed under the wrong device fails the comparison.
quint16 batteryOf(int address)
{
    return quint16(1200 + address);   // 12.00 V + address/100: whose reading it is
}

// Collects every line of a metrics text whose series starts with the given name and has address as
// its first label, each line cut at its next newline. The head keeps the closing quote, so address
// 1 does not match address="10". It leaves out the closing brace, so further labels may follow. An
// empty result means no series of that name for that device.
std::string seriesOf(const std::string &metrics, const std::string &name, int address)
{
    std::string out;
    const std::string head = name + "{address=\"" + std::to_string(address) + "\"";
    for (size_t at = metrics.find(head); at != std::string::npos; at = metrics.find(head, at + 1))
        out += metrics.substr(at, metrics.find('\n', at) - at) + "\n";
    return out;
}

} // namespace

// Each private slot is a Qt Test case, and a slot ending in _data supplies that case's rows.
class tst_site : public QObject
{
    Q_OBJECT

private slots:
    void deviceSwitchedOnLaterGetsItsEntitiesAndMetrics();
    void mqttThatCannotStartRefusesTheSetUp_data();
    void mqttThatCannotStartRefusesTheSetUp();
    void silentLineBegunAnewAndPolledAgain_data();
    void silentLineBegunAnewAndPolledAgain();
};

void tst_site::deviceSwitchedOnLaterGetsItsEntitiesAndMetrics()
{
    // The broker and subscriber are up before the site exists, so the subscriber is already
    // connected when the site publishes. Later checks read the last payload it holds per topic.
    TestBroker broker;
    QVERIFY(broker.start());
    TestSubscriber subscriber;
    QVERIFY(subscriber.connectTo(broker.port()));
    // At first the simulator holds only device 1; device 3 is added while the site runs.
    SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
    sim.device(1)->setReg(SimReg::BatteryVoltage, batteryOf(1));
    TempWorkDir dir;
    QTemporaryDir data;
    // addresses=scan makes the site find its devices by scanning rather than from a list, and the
    // MQTT section points at the test broker's port.
    dir.writeConfig(tcpConfigText(sim.listenTcp(), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))
                    + QStringLiteral("[bus]\naddresses=scan\ninterval=0\n"
                                     "[mqtt]\nenabled=true\nhost=127.0.0.1\nport=%1\nclient_id=site\n")
                          .arg(broker.port()));
    SiteOptions options;
    options.configPath = dir.configPath();
    // readBusConfig fills options.bus and returns an empty string when the file reads without
    // error.
    QCOMPARE(readBusConfig(ConfigFile(options.configPath), options.bus), QString());
    options.dbPath = data.filePath(QStringLiteral("history.sqlite"));
    Site site(options);
    site.line().setResponseTimeout(50);   // a scan of 32 addresses in about 2 s
    // A rescan every 500 ms, so a device switched on later is found well within the waits below.
    site.setRescanInterval(500);
    QStringList said;
    connect(&site, &Site::said, this, [&said](const QString &text) { said.append(text); });
    QList<int> appeared, removed;
    connect(&site, &Site::deviceAppeared, this, [&appeared](int a) { appeared.append(a); });
    connect(&site, &Site::deviceRemoved, this, [&removed](int a) { removed.append(a); });
    // Battery voltages per address, one entry per sample. The list sizes also count how often each
    // device was polled.
    QMap<int, QList<double>> batteries;
    connect(&site, &Site::sampleTaken, this, [&batteries](const LiveSample &s) {
        batteries[s.address].append(s.value(BatteryVoltage));
    });
    // The feed follows the site, so endpoint.render() shows series for whatever devices the site
    // has at that moment.
    MetricsEndpoint endpoint;
    MetricsFeed feed(endpoint, {});
    feed.follow(site);

    QVERIFY2(site.setUp(), qPrintable(site.errorString()));
    // With scan, no address is known until the first scan after start().
    QVERIFY(site.addresses().isEmpty());
    site.start();
    // On a timeout, everything the site said is printed as the failure message.
    QVERIFY2(processEventsUntil([&] { return batteries.value(1).size() >= 2; }, 15000), qPrintable(said.join('\n')));
    QVERIFY2(said.contains(QStringLiteral("scan of 1..32: 1 answered, polling 1 from now on")),
             qPrintable(said.join('\n')));

    // Switched on now: the next rescan finds it.
    sim.addDevice(3, ControllerMppt)->setReg(SimReg::BatteryVoltage, batteryOf(3));
    // Three samples from address 3 mean a rescan found it and it is being polled repeatedly, not
    // just once.
    QVERIFY2(processEventsUntil([&] { return batteries.value(3).size() >= 3; }, 15000), qPrintable(said.join('\n')));
    // deviceAppeared fires once per address, in the order found: 1 from the first scan, then 3.
    QCOMPARE(appeared, (QList<int>{1, 3}));
    QCOMPARE(site.addresses(), (QList<int>{1, 3}));
    for (int a : {1, 3})
        for (double v : batteries.value(a))
            QCOMPARE(v, batteryOf(a) / 100.0);

    // Its metrics series, under its own serial.
    const QByteArray serial = sim.device(3)->serialNumber().toUtf8();
    // The exact label set, address then serial, that the feed gives a device's series.
    const std::string labels = "{address=\"3\",serial=\"" + serial.toStdString() + "\"}";
    QVERIFY(processEventsUntil([&] { return endpoint.render().find("solar_up" + labels + " 1\n") != std::string::npos; },
                               5000));
    // 12.03 is batteryOf(3) = 1203 divided by 100.
    QVERIFY2(endpoint.render().find("solar_battery_voltage_volts" + labels + " 12.03\n") != std::string::npos,
             endpoint.render().c_str());
    QVERIFY(!seriesOf(endpoint.render(), "solar_requests_total", 3).empty());

    // Its MQTT entities, behind the line's bridge, and its states.
    const QByteArray config = "homeassistant/sensor/" + serial + "/batteryVoltage/config";
    // The Home Assistant discovery topic is keyed by the device's serial and the entity's name.
    QVERIFY(processEventsUntil([&] { return !subscriber.last(config).isEmpty(); }, 10000));
    const QJsonObject sensor = QJsonDocument::fromJson(subscriber.last(config)).object();
    // via_device ties the new device's entities to the line's bridge device.
    QVERIFY(sensor.value("device").toObject().value("via_device").toString().startsWith("solar_bridge_"));
    QVERIFY(processEventsUntil([&] { return !subscriber.last("solar/" + serial + "/state").isEmpty(); }, 10000));
    QCOMPARE(QJsonDocument::fromJson(subscriber.last("solar/" + serial + "/state")).object().value("batteryVoltage").toDouble(),
             batteryOf(3) / 100.0);
    QVERIFY(processEventsUntil([&] { return subscriber.last("solar/" + serial + "/availability") == "online"; }, 10000));
    QVERIFY(!subscriber.last("homeassistant/sensor/" + serial + "/answerRate/config").isEmpty());
    // The site gives the new device its own publisher, the recorder uses that same publisher, and
    // the recorder writes into the site's one store.
    QVERIFY(site.publisher(3) && site.recorder(3)->publisher() == site.publisher(3));
    QCOMPARE(site.recorder(3)->store(), site.store());

    // Removed: its series, its entities' availability and its polling go with it.
    // Switched off first, or the next rescan finds it again: two more scans,
    // the second begun after it went.
    sim.removeDevice(3);
    // Counts scan messages so the wait depends on scans done rather than on time.
    const auto scansSaid = [&said] { return said.filter(QStringLiteral("scan of ")).size(); };
    const int scansBefore = scansSaid();
    QVERIFY(processEventsUntil([&] { return scansSaid() >= scansBefore + 2; }, 15000));
    // Removal is asked of the site directly. deviceRemoved must then fire once, for 3 only, and
    // the line must poll address 1 alone.
    site.removeDevice(3);
    QCOMPARE(removed, QList<int>{3});
    QCOMPARE(site.line().addresses(), QList<int>{1});
    // Availability flips to offline, so subscribers see the entities go unavailable.
    QVERIFY(processEventsUntil([&] { return subscriber.last("solar/" + serial + "/availability") == "offline"; }, 10000));
    const int before3 = batteries.value(3).size();
    const int before1 = batteries.value(1).size();
    // Three further samples of device 1 with no new sample of device 3 show that polling of 3
    // stopped while 1 went on.
    QVERIFY(processEventsUntil([&] { return batteries.value(1).size() >= before1 + 3; }, 10000));
    QCOMPARE(batteries.value(3).size(), before3);
    // No series with address 3 may remain, while device 1's are still rendered.
    const std::string metrics = endpoint.render();
    QVERIFY2(metrics.find("address=\"3\"") == std::string::npos, metrics.c_str());
    QVERIFY(!seriesOf(metrics, "solar_up", 1).empty());

    // The site is stopped and finished before the database is opened here a second time.
    site.stop();
    QVERIFY(site.finish());
    HistoryStore store;
    QVERIFY(store.open(options.dbPath));
    for (int a : {1, 3}) {
        // The window ends a second past now. History of device 3 outlives its removal, and every
        // stored voltage is still that device's own.
        const QVector<LiveSample> recorded = store.readRange(0, QDateTime::currentMSecsSinceEpoch() + 1000, a);
        QVERIFY(!recorded.isEmpty());
        for (const LiveSample &s : recorded)
            QCOMPARE(s.value(BatteryVoltage), batteryOf(a) / 100.0);
    }
}

void tst_site::mqttThatCannotStartRefusesTheSetUp_data()
{
    // The bus text is appended to the config; an empty row gives a site with one device and no bus
    // section.
    QTest::addColumn<QString>("bus");
    QTest::addColumn<bool>("notStarted");   // else the bridge's own words
    QTest::newRow("one device") << QString() << true;
    QTest::newRow("a bus") << QStringLiteral("[bus]\naddresses=1,2\n") << false;
}

// Settings the broker connection cannot be set up with stop the site before
// anything goes on the line, with the reason said.
void tst_site::mqttThatCannotStartRefusesTheSetUp()
{
    QFETCH(QString, bus);
    QFETCH(bool, notStarted);
    TempWorkDir dir;
    // The CA file is never created, so the MQTT settings cannot be started.
    const QString ca = dir.path() + QStringLiteral("/missing-ca.pem");
    // The site must fail on the MQTT settings before the line is connected, which the check on
    // linkIsUp below confirms.
    dir.writeConfig(tcpConfigText(9, QStringLiteral("TCP Modbus"), QStringLiteral("MPPT")) + bus
                    + QStringLiteral("[mqtt]\nenabled=true\nhost=127.0.0.1\nca_file=%1\n").arg(ca));
    SiteOptions options;
    options.configPath = dir.configPath();
    QCOMPARE(readBusConfig(ConfigFile(options.configPath), options.bus), QString());
    // No recording, so this case needs no database path.
    options.record = false;
    Site site(options);
    QStringList said;
    connect(&site, &Site::said, this, [&said](const QString &text) { said.append(text); });
    QVERIFY(!site.setUp());
    const QString cannotRead = QStringLiteral("MQTT: the CA file %1 cannot be read").arg(ca);
    // With one device, setUp's error points at the [mqtt] section of the config and the CA reason
    // comes through said. With a bus, the bridge's CA message itself is the error.
    if (notStarted) {
        QCOMPARE(site.errorString(), QStringLiteral("not started: see [mqtt] in %1").arg(options.configPath));
        QVERIFY2(said.contains(cannotRead), qPrintable(said.join('\n')));
    } else {
        QCOMPARE(site.errorString(), cannotRead);
    }
    QVERIFY(!site.line().linkIsUp());
    // finish must still succeed after a refused setUp.
    QVERIFY(site.finish());
}

void tst_site::silentLineBegunAnewAndPolledAgain_data()
{
    // words is the start of the silence message, which differs between one device and a bus.
    QTest::addColumn<QString>("bus");
    QTest::addColumn<QString>("words");
    QTest::newRow("one device") << QString() << QStringLiteral("no answer for ");
    QTest::newRow("a bus") << QStringLiteral("[bus]\naddresses=1\ninterval=0\n")
                           << QStringLiteral("no answer on the line for ");
}

// One supervisor for both: a line that answers nothing for the silence time
// is dropped, said in its words, connected again after the first pause,
// and polled again once the device answers.
void tst_site::silentLineBegunAnewAndPolledAgain()
{
    QFETCH(QString, bus);
    QFETCH(QString, words);
    SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
    TempWorkDir dir;
    dir.writeConfig(tcpConfigText(sim.listenTcp(), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT")) + bus);
    SiteOptions options;
    options.configPath = dir.configPath();
    QCOMPARE(readBusConfig(ConfigFile(options.configPath), options.bus), QString());
    options.record = false;
    // firstRetryMs is the pause before the first reconnect, hence "retrying in 100 ms" below.
    // silenceMs is how long the line may answer nothing before it is dropped.
    options.timing.firstRetryMs = 100;
    options.timing.silenceMs = 800;
    Site site(options);
    // isBus is true only when the config has a bus section.
    QCOMPARE(site.isBus(), !bus.isEmpty());
    QStringList said;
    connect(&site, &Site::said, this, [&said](const QString &text) { said.append(text); });
    QList<MonitorCore::LinkState> states;
    connect(&site, &Site::linkChanged, this, [&states](const MonitorCore::LinkEvent &e) { states.append(e.state); });
    int samples = 0;
    connect(&site, &Site::sampleTaken, this, [&samples] { ++samples; });
    QVERIFY(site.setUp());
    // address 1 is known right after setUp, with no scan, in both rows.
    QCOMPARE(site.addresses(), QList<int>{1});
    site.start();
    QVERIFY(processEventsUntil([&] { return samples >= 2; }, 10000));

    SimFaults silent;
    silent.silence = true;
    // With silence set, the simulator stops answering while the connection stays open.
    sim.setFaults(silent);
    // reconnects() counts how often the supervisor began the line anew.
    QVERIFY2(processEventsUntil([&] { return site.supervisor().reconnects() >= 1; }, 10000), qPrintable(said.join('\n')));
    // Finds the first message starting with the row's words; at stays -1 if none does.
    int at = -1;
    for (int i = 0; i < said.size() && at < 0; ++i)
        if (said.at(i).startsWith(words))
            at = i;
    QVERIFY2(at >= 0, qPrintable(said.join('\n')));
    // The two messages right after it must be the link going down, closed by the site itself, and
    // then the retry delay of firstRetryMs.
    QVERIFY2(said.value(at + 1).startsWith(QLatin1String("link down: ClosedByUser")), qPrintable(said.join('\n')));
    QCOMPARE(said.value(at + 2), QStringLiteral("retrying in 100 ms"));
    QCOMPARE(states.last(), MonitorCore::LinkState::Down);

    // Default faults let the device answer again.
    sim.setFaults(SimFaults());
    const int before = samples;
    QVERIFY2(processEventsUntil([&] { return samples >= before + 2; }, 10000), qPrintable(said.join('\n')));
    // Exactly two "link up" messages: the first connect and the one reconnect.
    QCOMPARE(said.filter(QRegularExpression(QStringLiteral("^link up: "))).size(), 2);
    QCOMPARE(site.supervisor().reconnects(), 1);
    site.stop();
    // stop() leaves the line disconnected.
    QVERIFY(!site.line().linkIsUp());
    QVERIFY(site.finish());
}

QTEST_GUILESS_MAIN(tst_site)
#include "tst_site.moc"
