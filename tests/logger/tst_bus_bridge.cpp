// The line's bridge against a real mosquitto: started while no broker
// listens, it keeps trying and announces the line once one comes; a clean
// stop says "offline".
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "bus_bridge.h"
#include "mqtt_fixture.h"

class TstBusBridge : public QObject
{
    Q_OBJECT

private slots:
    void connectsOnceTheBrokerComes()
    {
        // freePort gives a port nothing listens on yet, so the bridge's first connection attempts
        // are refused until the broker below is started on this same port.
        const quint16 port = TestBroker::freePort();
        MqttConfig c;
        c.enabled = true;
        c.host = QStringLiteral("127.0.0.1");
        c.port = port;
        c.clientId = QStringLiteral("tst-bridge");
        BusBridge bridge(c, QStringLiteral("/dev/ttyUSB0"));
        // The name comes from the serial path with each slash turned into an underscore:
        // "/dev/ttyUSB0" gives "_dev_ttyUSB0", and with the "bridge_" prefix that makes the double
        // underscore.
        QCOMPARE(bridge.name(), QStringLiteral("bridge__dev_ttyUSB0"));
        QVERIFY2(bridge.start(), qPrintable(bridge.errorString()));
        QTest::qWait(1500);   // the first attempts are refused

        TestBroker broker;
        QVERIFY(broker.start(port));
        TestSubscriber subscriber;
        // The "#" filter receives every topic, so both the availability and the discovery config
        // can be read back by topic name.
        QVERIFY(subscriber.connectTo(port, "#"));
        const QByteArray availability = bridge.availabilityTopic();
        QCOMPARE(availability, QByteArray("solar/bridge__dev_ttyUSB0/availability"));
        // The test never prods the bridge again: it must connect and say "online" by its own
        // retries, and the long timeout leaves room for its pauses.
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.last(availability), QByteArray("online"), 15000);
        const QJsonObject line = QJsonDocument::fromJson(
            subscriber.last("homeassistant/binary_sensor/bridge__dev_ttyUSB0/connectivity/config")).object();
        QCOMPARE(line.value("device").toObject().value("identifiers").toArray().first().toString(),
                 bridge.identifier());
        QCOMPARE(line.value("state_topic").toString(), QString::fromUtf8(availability));
        QCOMPARE(line.value("payload_on").toString(), QStringLiteral("online"));
        QCOMPARE(line.value("device_class").toString(), QStringLiteral("connectivity"));
        QVERIFY(!line.contains("availability_topic"));   // it is the availability

        // A clean stop must publish "offline" itself, and it must arrive as the last value on the
        // availability topic.
        bridge.stop();
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.last(availability), QByteArray("offline"), 5000);
    }
};

QTEST_GUILESS_MAIN(TstBusBridge)
#include "tst_bus_bridge.moc"
