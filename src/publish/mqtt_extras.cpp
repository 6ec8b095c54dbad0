// The publisher's optional entities: energy today, the link figures and the
// load switch. Each is announced only when the program feeds it (setExtras),
// so a publisher without them sends exactly the live-value entities.
#include "mqtt_publisher.h"

#include <QJsonDocument>

namespace {

using MqttDiscovery::answerRateKey;
using MqttDiscovery::consumedTodayKey;
using MqttDiscovery::EnergyDecimals;
using MqttDiscovery::generatedTodayKey;
using MqttDiscovery::loadEnergyKey;
using MqttDiscovery::pvEnergyKey;
using MqttDiscovery::timeoutsKey;

// A command is a word; anything longer is not one of ours.
constexpr int MaxCommandBytes = 16;

// Fixed-point formatting with exactly the given number of decimals: 1.23456 at 3 decimals gives
// "1.235".
void appendNumber(QByteArray &out, double value, int decimals)
{
    out += QByteArray::number(value, 'f', decimals);
}

} // namespace

// Resends the cached payloads that were built by publishEnergy and publishLinkFigures. An empty
// cache means that figure has not been fed yet.
void MqttPublisher::sendExtras(const Device &d)
{
    if (!d.announced || !m_connected)
        return;
    if (!d.today.isEmpty())
        publish(topic(d.name, "today"), d.today, m_config.qos, m_config.retain);
    if (!d.link.isEmpty())
        publish(topic(d.name, "link"), d.link, m_config.qos, m_config.retain);
}

// The payload is kept in the device even while disconnected or unannounced, so sendExtras can send
// the newest one after announce.
void MqttPublisher::publishEnergy(int address, double generatedTodayKwh, double consumedTodayKwh,
                                  double pvKwh, double loadKwh)
{
    if (!m_conn->isOpen() || !(m_extras & EnergyTodayEntities))
        return;
    Device &d = device(address);
    QByteArray &out = d.today;
    out.clear();
    const std::pair<const char *, double> values[] = {{generatedTodayKey, generatedTodayKwh},
                                                      {consumedTodayKey, consumedTodayKwh},
                                                      {pvEnergyKey, pvKwh},
                                                      {loadEnergyKey, loadKwh}};
    for (const auto &v : values) {
        // The first key opens the object and each later key is prefixed with a comma, giving for
        // example {"generatedEnergyToday":1.250,"consumedEnergyToday":0.800,...}.
        out += out.isEmpty() ? "{\"" : ",\"";
        out += v.first;
        out += "\":";
        appendNumber(out, v.second, EnergyDecimals);
    }
    out += '}';
    // Only the newest figure matters: it waits for the announcement, not in the queue.
    if (d.announced && m_connected)
        publish(topic(d.name, "today"), out, m_config.qos, m_config.retain);
}

// Both figures use one decimal, for example {"answerRate":97.5,"timeoutsPerMinute":0.3}.
void MqttPublisher::publishLinkFigures(int address, double answerRatePercent, double timeoutsPerMinute)
{
    if (!m_conn->isOpen() || !(m_extras & LinkEntities))
        return;
    Device &d = device(address);
    QByteArray &out = d.link;
    out.clear();
    out += "{\"";
    out += answerRateKey;
    out += "\":";
    appendNumber(out, answerRatePercent, 1);
    out += ",\"";
    out += timeoutsKey;
    out += "\":";
    appendNumber(out, timeoutsPerMinute, 1);
    out += '}';
    if (d.announced && m_connected)
        publish(topic(d.name, "link"), out, m_config.qos, m_config.retain);
}

// The "+" wildcard matches any single device level. The connection keeps the filter and renews it
// at every connect.
void MqttPublisher::subscribeCommands()
{
    if (commandsEnabled() && m_conn->isOpen())
        m_conn->subscribe((m_config.topicPrefix + QStringLiteral("/+/load/set")).toUtf8());
}

// Only topics of the form <prefix>/.../load/set count as commands; other messages are ignored.
void MqttPublisher::handleMessage(const QByteArray &t, const QByteArray &payload)
{
    if (t.startsWith((m_config.topicPrefix + QLatin1Char('/')).toUtf8()) && t.endsWith("/load/set"))
        handleCommand(t, payload);
}

void MqttPublisher::handleCommand(const QByteArray &t, const QByteArray &payload)
{
    if (!commandsEnabled())
        return;
    // <prefix>/<device>/load/set: only a device announced under that name is ours.
    const QByteArray prefix = (m_config.topicPrefix + QLatin1Char('/')).toUtf8();
    // The 9 is the length of "/load/set". For example, prefix "solar/" and topic
    // "solar/1234/load/set" give mid(6, 19 - 6 - 9 = 4), which is "1234".
    const QString name = QString::fromUtf8(t.mid(prefix.size(), t.size() - prefix.size() - 9));
    int address = -1;
    // Only a released device can match the name, so a device still held back from announcement
    // cannot be commanded.
    for (auto it = m_devices.constBegin(); it != m_devices.constEnd(); ++it)
        if (it->released && it->name == name)
            address = it.key();
    if (address < 0)
        return;
    // Case and surrounding blanks are ignored, so " on " becomes "ON". Payloads over
    // MaxCommandBytes become empty and are refused.
    const QByteArray word = payload.size() <= MaxCommandBytes ? payload.trimmed().toUpper() : QByteArray();
    if (word != "ON" && word != "OFF") {
        // The refusal is sent unretained on load/result; no switch request is emitted.
        QByteArray answer("{\"result\":\"refused\",\"reason\":\"not ON or OFF\"}");
        publish(topic(name, "load/result"), answer, m_conn->reliableQos(), false);
        return;
    }
    // The outcome of the request comes back through answerLoadSwitch.
    emit loadSwitchRequested(address, word == "ON");
}

// Publishes for example {"command":"ON","result":"done"}, unretained at the reliable QoS. Refused
// results also carry the reason.
void MqttPublisher::answerLoadSwitch(int address, bool on, CommandResult result, const QString &reason)
{
    if (!m_conn->isOpen())
        return;
    const Device &d = device(address);
    QJsonObject answer{{QStringLiteral("command"), on ? QStringLiteral("ON") : QStringLiteral("OFF")}};
    switch (result) {
    case CommandResult::Done:
        answer.insert(QStringLiteral("result"), QStringLiteral("done"));
        break;
    case CommandResult::Refused:
        answer.insert(QStringLiteral("result"), QStringLiteral("refused"));
        answer.insert(QStringLiteral("reason"), reason);
        break;
    case CommandResult::LinkDown:
        answer.insert(QStringLiteral("result"), QStringLiteral("link down"));
        break;
    }
    publish(topic(d.name, "load/result"), QJsonDocument(answer).toJson(QJsonDocument::Compact),
            m_conn->reliableQos(), false);
}
