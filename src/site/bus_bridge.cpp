/*
 * Shows one bus line as a device of its own on the MQTT broker, over a connection of its own.
 * start opens the connection with a "-bridge" client id and sets an "offline" will on the
 * availability topic before connecting. Each connect, and each birth message, runs announce, which
 * publishes the retained discovery config of a connectivity sensor and then "online". deviceConfig
 * gives each controller on the line its own client id and a link back to this bridge. stop
 * publishes "offline" when connected and closes the connection.
 */
#include "bus_bridge.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "mqtt_discovery.h"
#include "mqtt_topics.h"

namespace {

QString clientBase(const MqttConfig &config)
{
    // The bridge and every controller build their client ids from this one base.
    return config.clientId.isEmpty()
               ? QStringLiteral("solar-logger-%1").arg(QCoreApplication::applicationPid())
               : config.clientId;
}

} // namespace

BusBridge::BusBridge(const MqttConfig &config, const QString &line)
    : config_(config), line_(line), name_(QStringLiteral("bridge_") + MqttTopics::level(line))
{
    // With connection_ as the context object, these lambdas are dropped when connection_ is
    // destroyed.
    QObject::connect(&connection_, &MqttConnection::connected, &connection_, [this] { announce(); });
    // Home Assistant back from a restart gets the line's entity again.
    QObject::connect(&connection_, &MqttConnection::birth, &connection_, [this] { announce(); });
}

BusBridge::~BusBridge()
{
    stop();
}

QByteArray BusBridge::availabilityTopic() const
{
    return MqttTopics::of(config_.topicPrefix, name_, "availability");
}

// One broker connection per controller: a client id of its own each, or
// the broker would throw one out for the next.
MqttConfig BusBridge::deviceConfig(int address) const
{
    MqttConfig c = config_;
    // With base "solar-logger-1234", address 5 gives "solar-logger-1234-addr5".
    c.clientId = clientBase(config_) + QStringLiteral("-addr%1").arg(address);
    c.viaDevice = identifier();
    c.bridgeAvailability = QString::fromUtf8(availabilityTopic());
    return c;
}

bool BusBridge::start()
{
    if (!connection_.open(config_, (clientBase(config_) + QStringLiteral("-bridge")).toUtf8())) {
        error_ = connection_.errorString();
        return false;
    }
    // The will is set before start so the broker holds it from the first connect.
    connection_.setWill(availabilityTopic(), "offline");
    if (!connection_.start()) {
        error_ = connection_.errorString();
        return false;
    }
    return true;
}

void BusBridge::stop()
{
    // A clean close does not trigger the MQTT will, so "offline" is published by hand first,
    // retained.
    if (connection_.isConnected())
        connection_.publish(availabilityTopic(), "offline", connection_.reliableQos(), true);
    connection_.close();
}

// A connectivity sensor makes the line a device of its own in Home
// Assistant; it shows whether the logger is there.
void BusBridge::announce()
{
    MqttSubject subject;
    subject.name = name_;
    subject.device = QJsonObject{{QStringLiteral("identifiers"), QJsonArray{identifier()}},
                                 {QStringLiteral("name"), QStringLiteral("Solar bus %1").arg(line_)},
                                 {QStringLiteral("model"), QStringLiteral("solar-logger")},
                                 {QStringLiteral("sw_version"), QCoreApplication::applicationVersion()}};
    MqttEntity line;
    line.component = "binary_sensor";
    line.key = QStringLiteral("connectivity");
    line.name = QStringLiteral("Line");
    line.leaf = "availability";
    line.deviceClass = "connectivity";
    line.diagnostic = true;
    line.payloadOn = "online";
    line.payloadOff = "offline";
    const QByteArray payload =
        QJsonDocument(MqttDiscovery::config(config_, subject, line)).toJson(QJsonDocument::Compact);
    // Both messages are retained, so subscribers that arrive later still get the entity and its
    // state.
    const int qos = connection_.reliableQos();
    connection_.publish(MqttDiscovery::topic(config_, line.component, name_, line.key), payload, qos, true);
    // "online" follows the config, so the entity already exists when its state arrives.
    connection_.publish(availabilityTopic(), "online", qos, true);
}
