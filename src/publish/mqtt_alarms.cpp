// The publisher's alarm entities: a binary sensor per rule and device, and
// the raise and clear events beside them.
#include "mqtt_publisher.h"

#include "mqtt_topics.h"

// Both lists are rebuilt in step, so index i names the same rule in each; entities() hands out
// pointers into m_alarmLeaves, which stay valid only until the next call here.
void MqttPublisher::setAlarmRules(const QStringList &rules)
{
    m_alarmRules.clear();
    m_alarmLeaves.clear();
    for (const QString &rule : rules) {
        m_alarmRules.append(MqttTopics::level(rule));
        // The leaf matches the topic that publishAlarm uses for the binary sensor's state.
        m_alarmLeaves.push_back("alarms/" + m_alarmRules.constLast().toUtf8());
    }
}

QVector<MqttEntity> MqttPublisher::entities() const
{
    QVector<MqttEntity> out = MqttDiscovery::controllerEntities(entityKinds());
    for (int i = 0; i < m_alarmRules.size(); ++i) {
        MqttEntity e;
        e.component = "binary_sensor";
        e.key = QStringLiteral("alarm_") + m_alarmRules[i];
        e.name = QStringLiteral("Alarm ") + m_alarmRules[i];
        e.leaf = m_alarmLeaves[size_t(i)].constData();
        e.deviceClass = "problem";
        e.payloadOn = "ON";
        e.payloadOff = "OFF";
        out.append(e);
    }
    return out;
}

void MqttPublisher::publishAlarm(int address, const QString &rule, bool raised, const QByteArray &event)
{
    if (!m_conn->isOpen())
        return;
    Device &d = device(address);
    const QString level = MqttTopics::level(rule);
    // value() gives false for a rule not yet seen, so a first raise counts as a change and a first
    // clear does not.
    const bool changed = d.alarms.value(level) != raised;
    d.alarms.insert(level, raised);
    if (!event.isEmpty()) {
        // The queue is capped at AlarmQueueLimit; the oldest event is dropped to make room and
        // counted in m_dropped.
        if (int(d.alarmEvents.size()) >= AlarmQueueLimit) {
            d.alarmEvents.pop_front();
            ++m_dropped;
        }
        d.alarmEvents.push_back(event);
    }
    // State and queued events are kept even while offline, so nothing is lost before announcement.
    if (!d.announced || !m_connected)
        return;   // announce() sends it all
    if (changed)
        publish(topic(d.name, ("alarms/" + level.toUtf8()).constData()), raised ? "ON" : "OFF",
                m_conn->reliableQos(), true);
    sendAlarms(d);
}

// The events that wait, in order, and at a (re)announcement every state.
void MqttPublisher::sendAlarms(Device &d)
{
    if (!d.announced || !m_connected)
        return;
    const QByteArray events = topic(d.name, "alarm");
    while (!d.alarmEvents.empty()) {
        // Events go out at QoS 1, not retained; on the first failed publish the event stays at the
        // front and is retried on the next call, keeping the order.
        if (!publish(events, d.alarmEvents.front(), 1, false))
            return;
        d.alarmEvents.pop_front();
    }
}
