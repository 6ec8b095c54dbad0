// Alarms of a site polling the simulated controller, with a real broker and
// the metrics endpoint: a battery that falls and recovers gives one raise and
// one clear on every channel, a device that falls silent raises "offline",
// and a restart with an alarm raised says nothing of it again.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "config_file.h"
#include "event_wait.h"
#include "history_store.h"
#include "http_receiver.h"
#include "metrics_endpoint.h"
#include "mqtt_fixture.h"
#include "simulated_controller.h"
#include "site.h"
#include "site_alarms.h"
#include "temp_workdir.h"

namespace {

// A site as the logger makes it, with its alarms and metrics.
struct AlarmSite
{
    // Builds the site from the config file, then the alarms from the same file. The connections
    // collect every spoken text in said and every battery voltage in batteries. On each alarm
    // signal, they replace the endpoint's alarm list with a fresh copy of states().
    AlarmSite(const QString &configPath, const QString &dbPath)
    {
        SiteOptions options;
        options.configPath = configPath;
        readBusConfig(ConfigFile(configPath), options.bus);
        options.dbPath = dbPath;
        site = std::make_unique<Site>(options);
        alarms = std::make_unique<SiteAlarms>(*site, readAlarmConfig(ConfigFile(configPath)));
        // The short check interval lets held and offline rules be judged soon after their time
        // runs out; silentDeviceRaisesOffline expects its raise within 3 s.
        alarms->engine().setCheckInterval(50);
        QObject::connect(alarms.get(), &SiteAlarms::said, [this](const QString &t) { said.append(t); });
        QObject::connect(site.get(), &Site::sampleTaken, [this](const LiveSample &s) {
            batteries.append(s.value(BatteryVoltage));
        });
        QObject::connect(alarms.get(), &SiteAlarms::alarm, [this] {
            std::vector<MetricsEndpoint::AlarmState> states;
            for (const SiteAlarms::State &s : alarms->states())
                states.push_back({s.address, s.rule.toStdString(), s.raised});
            metrics.setAlarms(states);
        });
    }
    // Stops and then finishes the site when the fixture leaves scope. restartSaysNothingAgain
    // relies on this to end the first run before a second opens the same database.
    ~AlarmSite()
    {
        site->stop();
        site->finish();
    }
    // Counts from the samples already taken and waits for more on top of them. For example, with 5
    // samples so far and more=20, it waits until 25 have arrived or ms runs out, and returns false
    // on timeout.
    bool readings(int more, int ms = 10000)
    {
        const int until = batteries.size() + more;
        return processEventsUntil([&] { return batteries.size() >= until; }, ms);
    }
    // Substring match, case-sensitive, over every text spoken so far.
    QStringList saidWith(const QString &part) const { return said.filter(part); }

    std::unique_ptr<Site> site;
    std::unique_ptr<SiteAlarms> alarms;
    MetricsEndpoint metrics;
    QStringList said;
    QVector<double> batteries;
};

// Sets up a single address polled back to back, with a 0.2 offline interval and MQTT to the local
// broker. defaults=false turns the built-in rules off, so only the given rules act. arg fills %1
// before the rules are appended, so a "%" in rules is left as written.
QString configFor(quint16 simPort, quint16 brokerPort, const QString &rules)
{
    return tcpConfigText(simPort, QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))
           + QStringLiteral("[bus]\naddresses=1\ninterval=0\noffline_interval=0.2\n"
                            "[mqtt]\nenabled=true\nhost=127.0.0.1\nport=%1\nclient_id=alarms\n"
                            "[alarms]\ndefaults=false\n")
                 .arg(brokerPort)
           + rules;
}

// Raises below 11.8 and clears only from 12.2. A value between the two changes nothing, and for=1
// requires the low value to last a second.
const QString batteryRule = QStringLiteral("[alarm.battery_low]\nvalue=batteryVoltage\nbelow=11.8\nclear=12.2\nfor=1\n");

} // namespace

class TstSiteAlarms : public QObject
{
    Q_OBJECT

private slots:
    void fallAndRecoverOnEveryChannel();
    void silentDeviceRaisesOffline();
    void restartSaysNothingAgain();
    void notifyUrlAwayWhilePolling();
};

// Register values are hundredths of a volt, as the spoken texts show: 1150 is said as 11.50.
void TstSiteAlarms::fallAndRecoverOnEveryChannel()
{
    TestBroker broker;
    QVERIFY(broker.start());
    TestSubscriber subscriber;
    QVERIFY(subscriber.connectTo(broker.port()));
    SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
    sim.device(1)->setReg(SimReg::BatteryVoltage, 1260);
    TempWorkDir dir;
    QTemporaryDir data;
    // The notify command keeps every notice it is given, a line each.
    const QString kept = data.filePath(QStringLiteral("notices"));
    // The script appends its standard input to the file named by its first argument. The
    // owner-execute bit lets the notify command run it.
    const QString script = data.filePath(QStringLiteral("keep.sh"));
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\ncat >> \"$1\"\n");
    f.close();
    QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    // Both paths are quoted, so a temporary folder with spaces still gives the command two
    // arguments.
    dir.writeConfig(configFor(sim.listenTcp(), broker.port(), batteryRule)
                    + QStringLiteral("[notify]\ncommand=\"%1\" \"%2\"\n").arg(script, kept));
    const QString db = data.filePath(QStringLiteral("history.sqlite"));
    AlarmSite s(dir.configPath(), db);
    QVERIFY2(s.site->setUp(), qPrintable(s.site->errorString()));
    s.site->start();
    // Five readings at 12.60 V come first, so the state topic settles on OFF before the drop.
    QVERIFY(s.readings(5));
    const QByteArray serial = sim.device(1)->serialNumber().toUtf8();
    const QByteArray events = "solar/" + serial + "/alarm";
    const QByteArray state = "solar/" + serial + "/alarms/battery_low";
    QVERIFY(processEventsUntil([&] { return subscriber.last(state) == "OFF"; }, 10000));
    // The Home Assistant discovery config for the rule must be a problem-class binary sensor whose
    // state topic is the one watched above.
    const QJsonObject sensor = QJsonDocument::fromJson(
        subscriber.last("homeassistant/binary_sensor/" + serial + "/alarm_battery_low/config")).object();
    QCOMPARE(sensor.value("device_class").toString(), QStringLiteral("problem"));
    QCOMPARE(sensor.value("state_topic").toString(), QString::fromUtf8(state));

    // Down: raised a second after the first reading under 11.8 V.
    sim.device(1)->setReg(SimReg::BatteryVoltage, 1150);
    QVERIFY2(processEventsUntil([&] { return !s.saidWith("raised").isEmpty(); }, 10000), qPrintable(s.said.join('\n')));
    // Exactly one event must arrive on the alarm topic, while the state topic turns ON.
    QVERIFY(processEventsUntil([&] { return subscriber.on(events).size() == 1 && subscriber.last(state) == "ON"; }, 10000));
    QVERIFY(s.metrics.render().find("solar_alarm_active{address=\"1\",alarm=\"battery_low\"} 1\n") != std::string::npos);
    // Twenty more readings under 11.8 V follow. The comparisons below of said and the event count
    // show that nothing further was sent during them.
    QVERIFY(s.readings(20));   // held down: nothing more

    // At 12.30 V the value is at or above the 12.2 clear level.
    sim.device(1)->setReg(SimReg::BatteryVoltage, 1230);
    QVERIFY(processEventsUntil([&] { return !s.saidWith("cleared").isEmpty(); }, 10000));
    QVERIFY(processEventsUntil([&] { return subscriber.on(events).size() == 2 && subscriber.last(state) == "OFF"; }, 10000));
    QVERIFY(s.readings(20));

    QCOMPARE(s.said, (QStringList{QStringLiteral("alarm battery_low raised at address 1: batteryVoltage 11.50"),
                                  QStringLiteral("alarm battery_low cleared at address 1: batteryVoltage 12.30")}));
    const QVector<ReceivedMessage> sent = subscriber.on(events);
    QCOMPARE(sent.size(), 2);
    const QJsonObject raise = QJsonDocument::fromJson(sent[0].payload).object();
    QCOMPARE(raise.value("alarm").toString(), QStringLiteral("battery_low"));
    QCOMPARE(raise.value("state").toString(), QStringLiteral("raised"));
    QCOMPARE(raise.value("value").toDouble(), 11.5);
    // Events are not retained, unlike the state topic, so a new subscriber sees only the current
    // state.
    QVERIFY(!sent[0].retained);
    QCOMPARE(QJsonDocument::fromJson(sent[1].payload).object().value("state").toString(), QStringLiteral("cleared"));
    QCOMPARE(subscriber.on(state).size(), 3);   // OFF, ON, OFF
    QVERIFY(s.metrics.render().find("solar_alarm_active{address=\"1\",alarm=\"battery_low\"} 0\n") != std::string::npos);
    QVector<HistoryStore::AlarmRecord> log;
    // A single history record holds both the raise and the clear, and its clear time comes after
    // its raise time.
    QVERIFY(s.site->store()->alarmRecords(10, &log));
    QCOMPARE(log.size(), 1);
    QVERIFY(log[0].clearedMs > log[0].raisedMs);
    // The wait lasts until every notify command has exited, so the file holds both notices before
    // it is read.
    QVERIFY(processEventsUntil([&] { return s.alarms->notifier().runningCommands() == 0; }, 5000));
    QFile notices(kept);
    QVERIFY(notices.open(QIODevice::ReadOnly));
    // trimmed drops the final newline, so split yields exactly one entry per notice.
    const QList<QByteArray> lines = notices.readAll().trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], sent[0].payload);   // the same JSON as on MQTT
    QCOMPARE(lines[1], sent[1].payload);
}

// No broker is used here: the rule is offline=1, and built-in rules are off.
void TstSiteAlarms::silentDeviceRaisesOffline()
{
    SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
    TempWorkDir dir;
    QTemporaryDir data;
    dir.writeConfig(tcpConfigText(sim.listenTcp(), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))
                    + QStringLiteral("[bus]\naddresses=1\ninterval=0\noffline_interval=0.2\n"
                                     "[alarms]\ndefaults=false\n[alarm.silent]\noffline=1\n"));
    AlarmSite s(dir.configPath(), data.filePath(QStringLiteral("history.sqlite")));
    // A 100 ms response timeout makes each unanswered request fail quickly, so silence is noticed
    // well within the offline second.
    s.site->line().setResponseTimeout(100);
    QVERIFY(s.site->setUp());
    s.site->start();
    QVERIFY(s.readings(3));
    QVERIFY(s.said.isEmpty());

    SimDeviceFaults silent;
    silent.silent = true;
    sim.setDeviceFaults(1, silent);
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(processEventsUntil([&] { return !s.said.isEmpty(); }, 10000), "no alarm");
    QCOMPARE(s.said, QStringList{QStringLiteral("alarm silent raised at address 1: no answer for 1 s")});
    // A raise within 3 s shows the rule's 1 s was used.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));   // not the 300 s default

    sim.setDeviceFaults(1, SimDeviceFaults());
    QVERIFY(processEventsUntil([&] { return s.said.size() == 2; }, 10000));
    QCOMPARE(s.said.last(), QStringLiteral("alarm silent cleared at address 1: answers again"));
    // Three readings after the clear bring no third text.
    QVERIFY(s.readings(3));
    QCOMPARE(s.said.size(), 2);
}

void TstSiteAlarms::restartSaysNothingAgain()
{
    TestBroker broker;
    QVERIFY(broker.start());
    TestSubscriber subscriber;
    QVERIFY(subscriber.connectTo(broker.port()));
    SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
    // Starting at 11.50 V makes the first run raise at once.
    sim.device(1)->setReg(SimReg::BatteryVoltage, 1150);
    TempWorkDir dir;
    QTemporaryDir data;
    dir.writeConfig(configFor(sim.listenTcp(), broker.port(), batteryRule));
    const QString db = data.filePath(QStringLiteral("history.sqlite"));
    const QByteArray events = "solar/" + sim.device(1)->serialNumber().toUtf8() + "/alarm";
    {
        AlarmSite s(dir.configPath(), db);
        QVERIFY(s.site->setUp());
        s.site->start();
        QVERIFY(processEventsUntil([&] { return subscriber.on(events).size() == 1; }, 10000));
    }
    // Messages from the first run are dropped, so the event count below covers only the second
    // run.
    subscriber.clear();
    AlarmSite s(dir.configPath(), db);
    QVERIFY(s.site->setUp());
    s.site->start();
    QVERIFY(s.readings(30));
    QVERIFY2(s.said.isEmpty(), qPrintable(s.said.join('\n')));
    QVERIFY(subscriber.on(events).isEmpty());
    // The only rule still reads as raised, though nothing was said or sent for it.
    QVERIFY(s.alarms->states().value(0).raised);
    // The broker still shows it raised; the clear, when it comes, is said.
    const QByteArray state = "solar/" + sim.device(1)->serialNumber().toUtf8() + "/alarms/battery_low";
    QVERIFY(processEventsUntil([&] { return subscriber.last(state) == "ON"; }, 10000));
    sim.device(1)->setReg(SimReg::BatteryVoltage, 1260);
    // Going back to 12.60 V clears it, and this clear is both said and sent as a single event.
    QVERIFY(processEventsUntil([&] { return s.said.size() == 1; }, 10000));
    QCOMPARE(s.said[0], QStringLiteral("alarm battery_low cleared at address 1: batteryVoltage 12.60"));
    QVERIFY(processEventsUntil([&] { return subscriber.on(events).size() == 1; }, 10000));
}

// The notice waits for the server while polling keeps its pace, and
// reaches it once it is there.
void TstSiteAlarms::notifyUrlAwayWhilePolling()
{
    SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
    sim.device(1)->setReg(SimReg::BatteryVoltage, 1260);
    TempWorkDir dir;
    QTemporaryDir data;
    // No server listens on this port until the Receiver below opens it, so every notice sent
    // before then fails.
    const quint16 port = freePort();
    dir.writeConfig(tcpConfigText(sim.listenTcp(), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))
                    + QStringLiteral("[bus]\naddresses=1\ninterval=0.1\n[alarms]\ndefaults=false\n")
                    + batteryRule + QStringLiteral("[notify]\nurl=http://127.0.0.1:%1/alarms\n").arg(port));
    AlarmSite s(dir.configPath(), data.filePath(QStringLiteral("history.sqlite")));
    // Short retry delays let the pending notice be retried many times during the readings that
    // follow.
    s.alarms->notifier().setRetryDelays(50, 200);
    QVector<qint64> times;
    QObject::connect(s.site.get(), &Site::sampleTaken, [&times](const LiveSample &x) { times.append(x.timeMs); });
    QVERIFY(s.site->setUp());
    s.site->start();
    QVERIFY(s.readings(3));
    sim.device(1)->setReg(SimReg::BatteryVoltage, 1150);
    // A single "notify url" text shows the failed send was reported once, not on each retry.
    QVERIFY(processEventsUntil([&] { return s.saidWith("notify url").size() == 1; }, 10000));
    const int before = times.size();
    QVERIFY(s.readings(20));
    QCOMPARE(s.alarms->notifier().waiting(), 1);
    // A reading every 100 ms or so all along, as without the notice.
    qint64 longest = 0;
    // The gaps between consecutive samples start after the failure, and each must stay under 1 s
    // while the notice waits.
    for (int i = before + 1; i < times.size(); ++i)
        longest = qMax(longest, times[i] - times[i - 1]);
    QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));

    Receiver receiver(port);
    QVERIFY(processEventsUntil([&] { return s.alarms->notifier().waiting() == 0; }, 5000));
    const auto posts = receiver.received();
    QCOMPARE(int(posts.size()), 1);
    // The URL receives the plain spoken text, not the JSON sent by MQTT and the command.
    QCOMPARE(QString::fromStdString(posts[0].body), QStringLiteral("alarm battery_low raised at address 1: batteryVoltage 11.50"));
}

QTEST_GUILESS_MAIN(TstSiteAlarms)
#include "tst_site_alarms.moc"
