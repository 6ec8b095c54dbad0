// The entities beyond the live values, against a real mosquitto: energy
// today and the lifetime energy across a midnight and a restart with a real
// history file, the link
// figures of solar-logger, and the load switch over MQTT with the simulator,
// refused unless [mqtt] commands=true.
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "code_tables.h"
#include "day_energy.h"
#include "history_store.h"
#include "logger_process.h"
#include "monitor_core.h"
#include "mqtt_extras_feeds.h"
#include "mqtt_fixture.h"
#include "mqtt_publisher.h"
#include "simulated_controller.h"
#include "simulated_device.h"
#include "temp_workdir.h"

namespace {

// One recorded reading, given as a time of day on the first day or the day after, with constant PV
// and load power.
struct Reading
{
    // Adds to firstDay, so 1 with 00:00:10 falls just after midnight.
    int day;   // 0 or 1, after the first day
    int hh, mm, ss;
    int pvWatts, loadWatts;
};

// Builds the LiveSample that a poll of device address 1 would have produced at that local time.
LiveSample sampleAt(const QDate &firstDay, const Reading &r)
{
    LiveSample s;
    s.address = 1;
    // QDateTime built from a date and a time uses local time, so the sample falls at that clock
    // time in the test's time zone.
    s.timeMs = QDateTime(firstDay.addDays(r.day), QTime(r.hh, r.mm, r.ss)).toMSecsSinceEpoch();
    // The offset is taken for the sample's own instant, so readings on different days each carry
    // the offset in force at their time.
    s.utcOffsetSeconds = QDateTime::fromMSecsSinceEpoch(s.timeMs).offsetFromUtc();
    // Power counts are ten per watt here, so 1200 W becomes 12000.
    s.counts[PvPower] = r.pvWatts * 10;
    s.counts[LoadPower] = r.loadWatts * 10;
    s.counts[BatteryVoltage] = 1300;
    return s;
}

// Leaves enabled and commands at their defaults. commandsNeedTheirProgram turns commands on
// separately.
MqttConfig localConfig(quint16 port)
{
    MqttConfig c;
    c.host = QStringLiteral("127.0.0.1");
    c.port = port;
    c.clientId = QStringLiteral("tst-extras");
    c.qos = 1;
    return c;
}

// "solar/<device>" once the logger's lamps came, else empty.
QByteArray deviceBase(const TestSubscriber &sub)
{
    // Returns the first lamps topic received. With several devices on a bus, that need not be the
    // device under test.
    for (const ReceivedMessage &m : sub.messages())
        if (m.topic.startsWith("solar/") && m.topic.endsWith("/lamps"))
            return m.topic.left(m.topic.size() - 6);
    return QByteArray();
}

// The [mqtt] section goes after the link settings. more is appended last, so it can add [mqtt]
// keys or begin a section of its own, such as "commands=true\n[bus]\naddresses=1,2\n".
QString loggerConfig(quint16 simPort, const QString &protocol, quint16 brokerPort, const QString &more = QString())
{
    return tcpConfigText(simPort, protocol, QStringLiteral("MPPT"))
           + QStringLiteral("[mqtt]\nenabled=true\nhost=127.0.0.1\nport=%1\nclient_id=logger\n%2")
                 .arg(brokerPort)
                 .arg(more);
}

// The load switch's frame among what the simulator was sent: Define command
// 0x03, or a Modbus TCP write (0x10) of register 54.
QByteArrayList loadFrames(const SimulatedController &sim, ProtocolKind protocol)
{
    // Frames in the order the simulator received them.
    QByteArrayList out;
    for (const SimRequest &r : sim.requests()) {
        const QByteArray &f = r.frame;
        // The Define test needs a 16-byte frame with command 0x03. The other branch reads Modbus
        // TCP offsets: function code at byte 7 and the low byte of the start register at byte 9.
        if (protocol == ProtocolDefine ? f.size() == 16 && quint8(f.at(2)) == 0x03
                                       : f.size() > 9 && quint8(f.at(7)) == 0x10 && quint8(f.at(9)) == 54)
            out << f;
    }
    return out;
}

// Modbus TCP frames carry a transaction id of their own in bytes 0 and 1.
QByteArray comparable(const QByteArray &frame, ProtocolKind protocol)
{
    // Strips the transaction id so that two links' frames for the same request compare equal.
    return protocol == ProtocolModbusTcp ? frame.mid(2) : frame;
}

// The frame the window's "Load on"/"Load off" buttons send: the core's load
// switch request, on a link of its own.
QByteArray windowLoadFrame(ProtocolKind protocol)
{
    // A separate simulator and core, so the reference frame is built apart from the logger under
    // test.
    SimulatedController sim(protocol, ControllerMppt);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    QFile f(path);
    // Every failure returns an empty frame, which the caller's QVERIFY rejects.
    if (!f.open(QIODevice::WriteOnly))
        return QByteArray();
    f.write(tcpConfigText(sim.listenTcp(), configProtocol(protocol), QStringLiteral("MPPT")).toUtf8());
    f.close();
    MonitorCore core;
    core.configPath = path;
    core.connectLink();
    if (!QTest::qWaitFor([&] { return core.linkIsUp(); }, 5000))
        return QByteArray();
    // No refresh cycle runs once the link is up.
    core.refreshTimer.stop();
    // Retried until the core lets the action begin within 5 s, so a request already in flight can
    // finish first.
    if (!QTest::qWaitFor([&] { return core.beginParameterAction(); }, 5000))
        return QByteArray();
    // Only requests made after the action began are searched for the load frame.
    sim.clearRequests();
    core.requestLoadSwitch();
    core.endParameterAction();
    const QByteArrayList frames = loadFrames(sim, protocol);
    core.disconnectLink();
    // The last matching frame, or empty when the core sent none.
    return frames.isEmpty() ? QByteArray() : frames.last();
}

} // namespace

class tst_mqtt_extras : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before any test slot runs.
        QCoreApplication::setApplicationName(QStringLiteral("tst_mqtt_extras"));
    }
    void linkWindow_data();
    void linkWindow();
    void energyTodayAcrossMidnightAndRestart();
    void loggerLinkFiguresAndEnergyToday();
    void loadSwitch_data();
    void loadSwitch();
    void commandsOffByDefault();
    void commandsNeedTheirProgram();
};

void tst_mqtt_extras::linkWindow_data()
{
    // Per note: seconds, answered, finished, timed out (the counters then).
    QTest::addColumn<QVector<QVector<qint64>>>("notes");
    // For example, "all answered" notes 12 finished requests between the first and last note, so
    // 12 are expected.
    QTest::addColumn<qint64>("finished");      // within the window, after the last note
    QTest::addColumn<double>("answerRate");
    QTest::addColumn<double>("perMinute");
    QTest::newRow("nothing yet") << QVector<QVector<qint64>>{{0, 0, 0, 0}} << qint64(0) << 0.0 << 0.0;
    QTest::newRow("all answered") << QVector<QVector<qint64>>{{0, 0, 0, 0}, {5, 12, 12, 0}} << qint64(12) << 100.0
                                  << 0.0;
    // 3 of 4 finished requests were answered, so 75%. One timeout in the first 5 s counts as 1 a
    // minute, not the 12 that scaling 5 s up to a minute would give.
    QTest::newRow("one early timeout is one a minute, not twelve")
        << QVector<QVector<qint64>>{{0, 0, 0, 0}, {5, 3, 4, 1}} << qint64(4) << 75.0 << 1.0;
    // 24 of 30 answered gives 80%. Six timeouts over 180 s gives 2 a minute.
    QTest::newRow("steady: six timeouts in three minutes")
        << QVector<QVector<qint64>>{{0, 0, 0, 0}, {60, 8, 10, 2}, {120, 16, 20, 4}, {180, 24, 30, 6}} << qint64(30)
        << 80.0 << 2.0;
    // At 700 s the five-minute window begins at the 400 s note, so answered 19-10=9, finished
    // 70-60=10 and timeouts 53-50=3. That gives 90% and 3 per five minutes, i.e. 0.6 a minute.
    QTest::newRow("older than five minutes is forgotten")
        << QVector<QVector<qint64>>{{0, 0, 0, 0}, {60, 0, 50, 50}, {400, 10, 60, 50}, {700, 19, 70, 53}}
        << qint64(10) << 90.0 << 0.6;
    // At 120 s the counters fall from 40 to 3, so that note becomes the base. At 125 s this gives
    // answered 2, finished 3 and one timeout: 66.7% and 1 a minute.
    QTest::newRow("a reset of the statistics starts afresh")
        << QVector<QVector<qint64>>{{0, 0, 0, 0}, {60, 0, 40, 40}, {120, 3, 3, 0}, {125, 5, 6, 1}} << qint64(3)
        << 2.0 / 3 * 100 << 1.0;
}

void tst_mqtt_extras::linkWindow()
{
    QFETCH(QVector<QVector<qint64>>, notes);
    QFETCH(qint64, finished);
    QFETCH(double, answerRate);
    QFETCH(double, perMinute);
    LinkWindow window;
    LinkWindow::Figures f;
    // Times are passed in milliseconds. The counters are cumulative, as the engine keeps them.
    // Only the figures after the last note are checked.
    for (const QVector<qint64> &n : notes)
        f = window.note(n.at(0) * 1000, quint64(n.at(1)), quint64(n.at(2)), quint64(n.at(3)));
    QCOMPARE(qint64(f.finished), finished);
    // QCOMPARE on doubles is fuzzy in QTest, so 2.0 / 3 * 100 matches the computed rate.
    QCOMPARE(f.answerRate, answerRate);
    QCOMPARE(f.timeoutsPerMinute, perMinute);
}

void tst_mqtt_extras::energyTodayAcrossMidnightAndRestart()
{
    TestBroker broker;
    QVERIFY(broker.start());
    TestSubscriber sub;
    QVERIFY(sub.connectTo(broker.port(), "#"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("history.sqlite"));
    // Three days back, so both days of the runs are past dates.
    const QDate firstDay = QDate::currentDate().addDays(-3);

    // 1200 W of PV and 600 W of load: 10 and 5 Wh each half minute. The
    // program stops after 23:59:00 and starts again before midnight.
    const QVector<Reading> runs[2] = {
        {{0, 23, 58, 0, 1200, 600}, {0, 23, 58, 30, 1200, 600}, {0, 23, 59, 0, 1200, 600}},
        {{0, 23, 59, 40, 1200, 600}, {1, 0, 0, 10, 1200, 600}, {1, 0, 0, 40, 1200, 600}},
    };
    // The running total of today messages that should have arrived: 3 after the first run, 6 after
    // the second, 7 after the lower totals.
    int sent = 0;
    for (const QVector<Reading> &run : runs) {
        // Each run opens the same file with a new store, publisher and sink, as a restarted
        // program would.
        HistoryStore store;
        QVERIFY2(store.open(file), qPrintable(store.errorString()));
        MqttPublisher pub;
        pub.setExtras(MqttPublisher::EnergyTodayEntities);
        QVERIFY(pub.start(localConfig(broker.port()), 1));
        QTRY_VERIFY_WITH_TIMEOUT(pub.isConnected(), 5000);
        EnergyTodaySink energy(store, pub);
        for (const Reading &r : run) {
            // As the logger hands them on: store, state; the energy once committed.
            const LiveSample s = sampleAt(firstDay, r);
            store.append(s);
            pub.publishSample(s);
            energy.writeSample(s);
            // Flushed after each reading, so the store holds every row the energy figure depends
            // on.
            QVERIFY(store.flush());
        }
        // The first figure waits for the device's release at the second reading.
        sent += run.size();
        QTRY_COMPARE_WITH_TIMEOUT(sub.on("solar/addr1/today").size(), sent, 5000);
        // The second run is recognised by its address in runs.
        if (&run == &runs[1]) {
            // A lower lifetime figure (a file set back) is never published.
            EnergyTotals lower;
            lower.address = 1;
            lower.generatedWh = 1;
            lower.consumedWh = 1;
            // The seventh message still carries pvEnergy 0.040 and loadEnergy 0.020 rather than
            // 0.001, while both today figures fall to 0.
            energy.energyCommitted(lower);
            ++sent;
            QTRY_COMPARE_WITH_TIMEOUT(sub.on("solar/addr1/today").size(), sent, 5000);
        }
        // The publisher is stopped before the next run opens the file again.
        pub.stop();
    }

    // Across the restart nothing is lost and the downtime counts nothing;
    // the interval across midnight goes to both days by its time in each.
    const QVector<QVector<double>> expected{
        // generated today, consumed today, PV energy, load energy (kWh)
        {0, 0, 0, 0},           {0.010, 0.005, 0.010, 0.005}, {0.020, 0.010, 0.020, 0.010},
        {0.020, 0.010, 0.020, 0.010}, {0.003, 0.002, 0.030, 0.015}, {0.013, 0.007, 0.040, 0.020},
        {0, 0, 0.040, 0.020},
    };
    // Each today message is reduced to its four figures, in the order of expected.
    QVector<QVector<double>> got;
    for (const ReceivedMessage &m : sub.on("solar/addr1/today")) {
        // Exactly four keys, each a number with three decimals.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\{(\"\\w+\":\\d+\\.\\d{3},?){4}\\}$"))
                     .match(QString::fromUtf8(m.payload)).hasMatch(), m.payload.constData());
        const QJsonObject o = QJsonDocument::fromJson(m.payload).object();
        got.append({o.value("generatedEnergyToday").toDouble(-1), o.value("consumedEnergyToday").toDouble(-1),
                    o.value("pvEnergy").toDouble(-1), o.value("loadEnergy").toDouble(-1)});
    }
    // 30 s at 1200 W is 10 Wh, i.e. 0.010. Across midnight the 30 s are split 20 s before and 10 s
    // after. Today therefore restarts at 3.33 Wh, shown as 0.003, and load at 1.67 Wh, shown as
    // 0.002, while the lifetime totals gain the full 10 and 5 Wh.
    QCOMPARE(got, expected);

    // Each of the four figures has its own discovery config, and all four point at the same today
    // topic.
    for (const char *key : {"generatedEnergyToday", "consumedEnergyToday", "pvEnergy", "loadEnergy"}) {
        const QJsonObject config = QJsonDocument::fromJson(
            sub.last(QByteArray("homeassistant/sensor/addr1/") + key + "/config")).object();
        QCOMPARE(config.value("unit_of_measurement").toString(), QStringLiteral("kWh"));
        QCOMPARE(config.value("device_class").toString(), QStringLiteral("energy"));
        QCOMPARE(config.value("state_class").toString(), QStringLiteral("total_increasing"));
        QCOMPARE(config.value("suggested_display_precision").toInt(), 3);
        QCOMPARE(config.value("state_topic").toString(), QStringLiteral("solar/addr1/today"));
        QVERIFY(!config.contains("last_reset_value_template"));
    }
    QCOMPARE(QJsonDocument::fromJson(sub.last("homeassistant/sensor/addr1/pvEnergy/config"))
                 .object().value("name").toString(), QStringLiteral("PV energy"));
    QCOMPARE(QJsonDocument::fromJson(sub.last("homeassistant/sensor/addr1/generatedEnergyToday/config"))
                 .object().value("name").toString(), QStringLiteral("Generated energy today"));
}

void tst_mqtt_extras::loggerLinkFiguresAndEnergyToday()
{
    TestBroker broker;
    QVERIFY(broker.start());
    TestSubscriber sub;
    QVERIFY(sub.connectTo(broker.port()));
    TempWorkDir dir;
    SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
    QVERIFY(dir.writeConfig(loggerConfig(sim.listenTcp(), QStringLiteral("TCP Modbus"), broker.port())));
    // The real logger program, recording to a history file in the work directory.
    LoggerProcess logger({QStringLiteral("--db"), dir.path() + QStringLiteral("/history.sqlite")});
    QByteArray base;
    // The logger's lamps topic is taken as the device's topic base. On a timeout, the logger's
    // stderr is shown.
    QVERIFY2(QTest::qWaitFor([&] { return !(base = deviceBase(sub)).isEmpty(); }, 15000), logger.err().constData());
    // Drops "solar/" (6 characters) to leave the device name used in discovery topics.
    const QByteArray name = base.mid(6);

    // Every request answered (the bus scan's silent addresses left out).
    QJsonObject link;
    // Waits until the link figures show every request answered and include the timeout rate.
    QVERIFY2(QTest::qWaitFor([&] {
        link = QJsonDocument::fromJson(sub.last(base + "/link")).object();
        return link.value("answerRate").toDouble() == 100.0 && link.contains("timeoutsPerMinute");
    }, 15000), sub.last(base + "/link").constData());
    QCOMPARE(link.value("timeoutsPerMinute").toDouble(), 0.0);
    for (const char *key : {"answerRate", "timeoutsPerMinute"}) {
        const QJsonObject o = QJsonDocument::fromJson(
            sub.last("homeassistant/sensor/" + name + "/" + key + "/config")).object();
        QCOMPARE(o.value("entity_category").toString(), QStringLiteral("diagnostic"));
        QCOMPARE(o.value("state_topic").toString(), QString::fromUtf8(base + "/link"));
    }
    // Recording: the energy from the simulator's PV power, once committed.
    QJsonObject energy;
    // Waits for a today figure above zero, which only comes once recorded energy is committed.
    QVERIFY2(QTest::qWaitFor([&] {
        energy = QJsonDocument::fromJson(sub.last(base + "/today")).object();
        return energy.value("generatedEnergyToday").toDouble() > 0;
    }, 20000), sub.last(base + "/today").constData());
    // The PV energy figure is never below the generated energy today.
    QVERIFY(energy.value("pvEnergy").toDouble() >= energy.value("generatedEnergyToday").toDouble());

    // A silent controller: the timeouts show, the answer rate falls.
    SimFaults silent;
    // With the simulator silent, requests time out while the logger keeps polling.
    silent.silence = true;
    sim.setFaults(silent);
    QVERIFY2(QTest::qWaitFor([&] {
        link = QJsonDocument::fromJson(sub.last(base + "/link")).object();
        return link.value("timeoutsPerMinute").toDouble() > 0 && link.value("answerRate").toDouble() < 100;
    }, 20000), sub.last(base + "/link").constData());
    // The faults are cleared before the logger is stopped.
    sim.clearFaults();
    QVERIFY(logger.stop());
}

void tst_mqtt_extras::loadSwitch_data()
{
    // The protocol is passed as an int and cast back in the test.
    QTest::addColumn<int>("protocolKind");
    QTest::addColumn<QString>("bus");
    QTest::newRow("Define") << int(ProtocolDefine) << QString();
    QTest::newRow("Modbus TCP") << int(ProtocolModbusTcp) << QString();
    // On a bus the command takes its turn between the devices' steps.
    QTest::newRow("Modbus TCP, [bus]") << int(ProtocolModbusTcp) << QStringLiteral("[bus]\naddresses=1,2\n");
}

void tst_mqtt_extras::loadSwitch()
{
    QFETCH(int, protocolKind);
    QFETCH(QString, bus);
    const ProtocolKind protocol = ProtocolKind(protocolKind);
    // The reference frame is built first, on its own link, before the logger starts.
    const QByteArray windowFrame = windowLoadFrame(protocol);
    QVERIFY(!windowFrame.isEmpty());

    TestBroker broker;
    // Subscription logging is turned on before the broker starts.
    broker.logSubscriptions();
    QVERIFY(broker.start());
    TestSubscriber sub;
    QVERIFY(sub.connectTo(broker.port()));
    TempWorkDir dir;
    SimulatedController sim(protocol, ControllerMppt);
    SimulatedDevice *device = sim.device(1);
    // The load starts on, so the first command, "OFF", changes something.
    device->setStatusBit(SimStatus::LoadOff, false);
    if (!bus.isEmpty())
        sim.addDevice(2)->setSerialNumber(QStringLiteral("SECOND"));
    QVERIFY(dir.writeConfig(loggerConfig(sim.listenTcp(), configProtocol(protocol), broker.port(),
                                         QStringLiteral("commands=true\n") + bus)));
    // Runs the logger without a history file.
    LoggerProcess logger({QStringLiteral("--no-record")});
    QByteArray base;
    // On a bus, the device the commands are for among the line's.
    const QByteArray own = "solar/" + device->serialNumber().toUtf8();
    QVERIFY2(QTest::qWaitFor([&] {
        base = bus.isEmpty() ? deviceBase(sub) : sub.on(own + "/lamps").isEmpty() ? QByteArray() : own;
        return !base.isEmpty();
    }, 15000), logger.err().constData());
    const QByteArray name = base.mid(6);
    QTRY_VERIFY_WITH_TIMEOUT(!sub.last("homeassistant/switch/" + name + "/loadSwitch/config").isEmpty(), 5000);
    const QJsonObject config =
        QJsonDocument::fromJson(sub.last("homeassistant/switch/" + name + "/loadSwitch/config")).object();
    QCOMPARE(config.value("command_topic").toString(), QString::fromUtf8(base + "/load/set"));
    QCOMPARE(config.value("state_topic").toString(), QString::fromUtf8(base + "/lamps"));
    // The logger subscribes to the command topic with a wildcard over devices.
    QVERIFY2(broker.log().contains(QLatin1String("solar/+/load/set")), qPrintable(broker.log()));

    // A new result is detected by the count growing past the count before publishing. A timeout
    // gives an empty object, so later comparisons fail.
    auto command = [&](const QByteArray &payload) {
        const int before = sub.on(base + "/load/result").size();
        sub.publish(base + "/load/set", payload);
        if (!QTest::qWaitFor([&] { return sub.on(base + "/load/result").size() > before; }, 10000))
            return QJsonObject();
        return QJsonDocument::fromJson(sub.last(base + "/load/result")).object();
    };

    // Cleared before each command, so loadFrames sees only that command's frames.
    sim.clearRequests();
    QJsonObject answer = command("OFF");
    QCOMPARE(answer.value("command").toString(), QStringLiteral("OFF"));
    QCOMPARE(answer.value("result").toString(), QStringLiteral("done"));
    QVERIFY(!device->loadOn());
    QTRY_COMPARE_WITH_TIMEOUT(QJsonDocument::fromJson(sub.last(base + "/lamps")).object().value("load").toString(),
                              QStringLiteral("OFF"), 10000);
    // Exactly one load frame per command: no retry and no repeat.
    const QByteArrayList offFrames = loadFrames(sim, protocol);
    QCOMPARE(offFrames.size(), 1);

    sim.clearRequests();
    answer = command("ON");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("done"));
    QVERIFY(device->loadOn());
    const QByteArrayList onFrames = loadFrames(sim, protocol);
    QCOMPARE(onFrames.size(), 1);
    // "ON" is the window's load button frame; "OFF" the same with the load-off bit.
    QCOMPARE(comparable(onFrames.first(), protocol), comparable(windowFrame, protocol));
    QVERIFY(offFrames.first() != onFrames.first());
    QCOMPARE(offFrames.first().size(), onFrames.first().size());

    // Nothing but ON and OFF: refused without a frame.
    sim.clearRequests();
    // Any payload other than ON or OFF is refused before a frame is built.
    answer = command("toggle");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("refused"));
    QVERIFY(loadFrames(sim, protocol).isEmpty());
    QVERIFY(device->loadOn());

    // The controller does not take it: refused, with why.
    SimFaults refusing;
    // Rewrites replies only for load requests. Define requests go unanswered. Any Modbus 0x10
    // write gets an exception answer.
    refusing.rewrite = [protocol](const QByteArray &request, const QByteArray &reply) {
        const bool load = protocol == ProtocolDefine ? quint8(request.at(2)) == 0x03
                                                     : request.size() > 9 && quint8(request.at(7)) == 0x10;
        if (!load)
            return reply;
        if (protocol == ProtocolDefine)
            return QByteArray();   // no answer
        // The MBAP header is kept, with its length field set to 3: unit id, function code and
        // exception code.
        QByteArray exception = request.left(7);
        exception[4] = 0;
        exception[5] = 3;
        // 0x90 is function 0x10 with the exception bit set, followed by exception code 4.
        exception += char(0x90);
        exception += char(4);
        return exception;
    };
    sim.setFaults(refusing);
    answer = command("OFF");
    // Cleared straight away, so later steps get normal replies.
    sim.clearFaults();
    QCOMPARE(answer.value("result").toString(), QStringLiteral("refused"));
    // The reason text depends on how the controller refused.
    QCOMPARE(answer.value("reason").toString(),
             protocol == ProtocolDefine ? QStringLiteral("no answer") : QStringLiteral("exception answer 4"));

    // The link down: said so, nothing sent. (The refused request above may
    // have been carried out, its answer lost: the load is set on again.)
    device->setStatusBit(SimStatus::LoadOff, false);
    // Closing the simulator's transports takes the logger's link down.
    sim.closeTransports();
    // The test waits for the logger to report the lost link before sending the command.
    QVERIFY(QTest::qWaitFor([&] { return logger.err().contains("link down"); }, 10000));
    answer = command("OFF");
    QCOMPARE(answer.value("result").toString(), QStringLiteral("link down"));
    // With the link down, no frame reached the device and the load stays on.
    QVERIFY(device->loadOn());
    QVERIFY(logger.stop());
}

void tst_mqtt_extras::commandsOffByDefault()
{
    TestBroker broker;
    broker.logSubscriptions();
    QVERIFY(broker.start());
    TestSubscriber sub;
    QVERIFY(sub.connectTo(broker.port()));
    TempWorkDir dir;
    SimulatedController sim(ProtocolDefine, ControllerMppt);
    SimulatedDevice *device = sim.device(1);
    device->setStatusBit(SimStatus::LoadOff, false);
    QVERIFY(dir.writeConfig(loggerConfig(sim.listenTcp(), QStringLiteral("Define"), broker.port())));
    // The config has no commands key, so load commands are refused by default.
    LoggerProcess logger({QStringLiteral("--no-record")});
    QByteArray base;
    QVERIFY2(QTest::qWaitFor([&] { return !(base = deviceBase(sub)).isEmpty(); }, 15000), logger.err().constData());
    sim.clearRequests();
    sub.publish(base + "/load/set", "OFF");
    // A fixed wait, because the test expects nothing to happen and there is nothing to wait for.
    QTest::qWait(2000);
    QVERIFY(device->loadOn());
    QVERIFY(loadFrames(sim, ProtocolDefine).isEmpty());
    QVERIFY(sub.on(base + "/load/result").isEmpty());
    // No switch discovery config is announced either.
    for (const ReceivedMessage &m : sub.messages())
        QVERIFY2(!m.topic.startsWith("homeassistant/switch/"), m.topic.constData());
    const QString log = broker.log();
    // The broker log does record subscriptions, so the missing load/set subscription below shows
    // the logger never subscribed.
    QVERIFY2(log.contains(QLatin1String("homeassistant/status")), qPrintable(log));   // subscriptions are logged
    QVERIFY2(!log.contains(QLatin1String("load/set")), qPrintable(log));
    QVERIFY(logger.stop());
}

void tst_mqtt_extras::commandsNeedTheirProgram()
{
    // commands=true alone (the window reads the same [mqtt]) offers no switch:
    // only a program that carries commands out turns them on.
    TestBroker broker;
    QVERIFY(broker.start());
    TestSubscriber sub;
    QVERIFY(sub.connectTo(broker.port()));
    MqttConfig c = localConfig(broker.port());
    c.commands = true;
    MqttPublisher pub;
    // Records every load switch request the publisher passes on.
    QSignalSpy asked(&pub, &MqttPublisher::loadSwitchRequested);
    QVERIFY(pub.start(c, 1));
    QTRY_VERIFY_WITH_TIMEOUT(pub.isConnected(), 5000);
    // Two samples one second apart, 1 W each. The lamps topic is awaited after the second.
    LiveSample s = sampleAt(QDate::currentDate(), {0, 12, 0, 0, 1, 1});
    pub.publishSample(s);
    s.timeMs += 1000;
    pub.publishSample(s);
    QTRY_VERIFY_WITH_TIMEOUT(!sub.last("solar/addr1/lamps").isEmpty(), 5000);
    // commands=true in the config is not enough: commands stay off until the entity is enabled.
    QVERIFY(!pub.commandsEnabled());
    // No switch config is offered for device 1.
    for (const MqttPublisher::Discovery &d : pub.discoveryConfigs(1))
        QVERIFY2(!d.topic.contains("/switch/"), d.topic.constData());
    QVERIFY(sub.publish("solar/addr1/load/set", "OFF"));
    QTest::qWait(500);
    // The command published while commands were off reached no one.
    QCOMPARE(asked.size(), 0);

    // Served: subscribed at once, and only announced devices and ON/OFF count.
    pub.setExtras(MqttPublisher::LoadSwitchEntity);
    QVERIFY(pub.commandsEnabled());
    // Gives the new subscription time to reach the broker before the commands are published.
    QTest::qWait(300);
    QVERIFY(sub.publish("solar/addr9/load/set", "OFF"));
    QVERIFY(sub.publish("solar/addr1/load/set", QByteArray(4096, 'O')));
    // Of these three, only "off" for the announced device 1 becomes a request. Device 9 was never
    // announced, and the 4096-byte payload is refused.
    QVERIFY(sub.publish("solar/addr1/load/set", "off"));
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 3000);
    QCOMPARE(asked.at(0).at(0).toInt(), 1);
    // The request is for address 1, with false meaning off.
    QCOMPARE(asked.at(0).at(1).toBool(), false);
    // The answer goes through the broker: it may come in after the request.
    QTRY_COMPARE_WITH_TIMEOUT(sub.on("solar/addr1/load/result").size(), 1, 3000);   // the long one, refused
    QCOMPARE(QJsonDocument::fromJson(sub.last("solar/addr1/load/result")).object().value("result").toString(),
             QStringLiteral("refused"));
    // An unannounced device gets no answer at all.
    QVERIFY(sub.on("solar/addr9/load/result").isEmpty());
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_mqtt_extras)
#include "tst_mqtt_extras.moc"
