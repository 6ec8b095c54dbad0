/*
 * Publishes solar controllers' live samples, lamps, extra figures and Home Assistant discovery
 * over one MqttConnection. Each controller is a Device keyed by bus address. Its states are held
 * until a second sample gives its cycle; then it is released. It is announced (discovery configs,
 * availability) once per connection, and after that it sends state and lamps. While disconnected,
 * state payloads go to a bounded queue that handleConnected drains in order, while lamps and
 * extras keep only their newest payload. The connection's signals drive handleConnected,
 * handleAttemptEnded and answerBirth. start must come first, and every publishing call returns
 * early while the connection is closed.
 */
#include "mqtt_publisher.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "code_tables.h"
#include "mqtt_topics.h"

namespace {

// A device polled faster than this still gets some slack before it expires.
constexpr int MinExpireAfterSeconds = 10;

// Gives the free helpers the "MqttPublisher" translation context.
QString tr(const char *text, const char *disambiguation = nullptr, int n = -1)
{
    return QCoreApplication::translate("MqttPublisher", text, disambiguation, n);
}

} // namespace

MqttPublisher::MqttPublisher(QObject *parent) : QObject(parent), m_conn(new MqttConnection(this))
{
    connect(m_conn, &MqttConnection::connected, this, &MqttPublisher::handleConnected);
    connect(m_conn, &MqttConnection::attemptEnded, this, &MqttPublisher::handleAttemptEnded);
    connect(m_conn, &MqttConnection::birth, this, &MqttPublisher::answerBirth);
    connect(m_conn, &MqttConnection::messageArrived, this, &MqttPublisher::handleMessage);
    connect(m_conn, &MqttConnection::messageDelivered, this, &MqttPublisher::messageDelivered);
}

MqttPublisher::~MqttPublisher()
{
    stop();
}

// Repeats of the current error text emit nothing.
void MqttPublisher::reportError(const QString &text)
{
    if (text == m_error)
        return;
    m_error = text;
    emit errorOccurred(text);
}

// For example, two Failed attempts that both give "Connection refused" signal only once. Failed
// and Lost states also become the reported error.
void MqttPublisher::setLink(const MqttLinkStatus &status)
{
    // Attempts that end as the one before them change nothing worth a word.
    if (status.state == m_link.state && status.reason == m_link.reason)
        return;
    m_link = status;
    if (status.state == MqttLinkStatus::Failed || status.state == MqttLinkStatus::Lost)
        reportError(status.text);
    emit linkChanged(m_link);
}

// Lowering the limit drops the oldest entries now. For example, 80 queued messages with a new
// limit of 60 lose the 20 oldest, counted in m_dropped.
void MqttPublisher::setQueueLimit(int messages)
{
    m_queueLimit = qMax(1, messages);
    while (int(m_queue.size()) > m_queueLimit) {
        m_queue.pop_front();
        ++m_dropped;
    }
}

void MqttPublisher::setExtras(int extras)
{
    m_extras = extras;
    subscribeCommands();
}

void MqttPublisher::setReconnectDelays(int minSeconds, int maxSeconds)
{
    m_conn->setReconnectDelays(minSeconds, maxSeconds);
}

// stop comes first, so calling start again sends offline for each device and closes the old client
// before the new settings apply.
bool MqttPublisher::start(const MqttConfig &config, int address)
{
    stop();
    m_config = config;
    m_willAddress = address;
    m_error.clear();
    const QByteArray clientId = config.clientId.isEmpty()
                                    ? QByteArray("solar-monitor-") + QByteArray::number(QCoreApplication::applicationPid())
                                    : config.clientId.toUtf8();
    if (!m_conn->open(config, clientId)) {
        reportError(m_conn->errorString());
        return false;
    }
    subscribeCommands();
    // Creates the will device's entry, so its name exists when connectClient builds the will
    // topic.
    device(address);
    MqttLinkStatus connecting;
    connecting.state = MqttLinkStatus::Connecting;
    connecting.text = tr("MQTT: connecting to %1").arg(m_conn->endpoint());
    setLink(connecting);
    return connectClient();
}

// The will marks the will device's availability "offline" if the client vanishes without a clean
// goodbye.
bool MqttPublisher::connectClient()
{
    m_conn->setWill(topic(device(m_willAddress).name, "availability"), "offline");
    if (m_conn->start())
        return true;
    reportError(m_conn->errorString());
    return false;
}

// The connection is going: nothing is announced on it any more.
void MqttPublisher::dropConnection()
{
    m_connected = false;
    for (Device &d : m_devices)
        d.announced = false;
}

// The offline messages are retained and go out before close, and only while connected. Closing
// while disconnected sends nothing.
void MqttPublisher::stop()
{
    if (!m_conn->isOpen())
        return;
    const bool was = m_connected;
    if (m_connected) {
        for (Device &d : m_devices)
            publish(topic(d.name, "availability"), "offline", m_conn->reliableQos(), true);
    }
    m_conn->close();
    dropConnection();
    m_link = MqttLinkStatus();
    if (was)
        emit connectedChanged(false);
}

// Stale names are withdrawn before the renamed devices are announced. Then the queue drains oldest
// first, stopping at the first failed publish so the rest stay queued.
void MqttPublisher::handleConnected()
{
    m_connected = true;
    m_error.clear();
    for (const QString &name : qAsConst(m_staleNames))
        withdraw(name);
    m_staleNames.clear();
    for (Device &d : m_devices) {
        d.announced = false;
        announce(d);
    }
    while (!m_queue.empty() && m_connected) {
        const Message &m = m_queue.front();
        if (!publish(m.topic, m.payload, m_config.qos, m_config.retain))
            break;
        m_queue.pop_front();
    }
    // The lamps are not queued: only the newest word matters.
    for (const Device &d : qAsConst(m_devices))
        if (d.announced && !d.lastState.isEmpty())
            sendLamps(d);
    for (const Device &d : qAsConst(m_devices))
        if (d.announced)
            sendExtras(d);
    MqttLinkStatus up;
    up.state = MqttLinkStatus::Connected;
    up.text = tr("MQTT: connected to %1, publishing under %2/%3")
                  .arg(m_conn->endpoint(), m_config.topicPrefix, deviceName(m_willAddress));
    setLink(up);
    emit connectedChanged(true);
}

// Any failed attempt or lost connection drops every device's announced flag, so the next connect
// announces them again.
void MqttPublisher::handleAttemptEnded(const MqttLinkStatus &status)
{
    const bool was = m_connected;
    dropConnection();
    setLink(status);
    if (was)
        emit connectedChanged(false);
}

QByteArray MqttPublisher::topic(const QString &name, const char *leaf) const
{
    return MqttTopics::of(m_config.topicPrefix, name, leaf);
}

// Creates an entry on first use, named for example "addr3" for address 3. Several callers rely on
// this, so asking about an unknown address adds it.
MqttPublisher::Device &MqttPublisher::device(int address)
{
    auto it = m_devices.find(address);
    if (it == m_devices.end()) {
        Device d;
        d.identity.address = address;
        d.name = QStringLiteral("addr%1").arg(address);
        d.stateTopic = topic(d.name, "state");
        it = m_devices.insert(address, d);
    }
    return *it;
}

// Unlike device, this lookup never adds an entry.
QString MqttPublisher::deviceName(int address) const
{
    const auto it = m_devices.constFind(address);
    return it != m_devices.constEnd() ? it->name : QStringLiteral("addr%1").arg(address);
}

// A non-empty serial number becomes the topic name; otherwise the name stays "addr<N>". announced
// is cleared so announce sends the new device block.
void MqttPublisher::setIdentity(const DeviceIdentity &identity)
{
    Device &d = device(identity.address);
    const QString serial = MqttTopics::level(identity.serialNumber);
    const QString name = serial.isEmpty() ? QStringLiteral("addr%1").arg(identity.address) : serial;
    const QString old = d.name;
    const bool renamed = name != old;
    d.identity = identity;
    d.name = name;
    d.stateTopic = topic(name, "state");
    d.announced = false;
    // When the device was announced under the old name, that name's retained entities are
    // withdrawn now if connected. If the connection is open but not up, the name waits in
    // m_staleNames.
    if (renamed && d.retainedUnderName) {
        // Only a device announced before its identity came leaves entities behind.
        if (m_connected)
            withdraw(old);
        else if (m_conn->isOpen())
            m_staleNames.append(old);   // removed once connected
        d.retainedUnderName = false;
    }
    if (!m_conn->isOpen())
        return;
    // Renaming the will device reconnects instead of announcing; handleConnected announces it
    // after the restart.
    if (renamed && identity.address == m_willAddress) {
        // The last will is fixed at connect time: reconnect so it names the new topic.
        const bool wasConnected = m_connected;
        dropConnection();
        m_conn->setWill(topic(name, "availability"), "offline");
        m_conn->restart();
        if (wasConnected)
            emit connectedChanged(false);
        return;
    }
    announce(d);   // the device block carries the identity
}

QStringList MqttPublisher::statusKeys()
{
    return MqttDiscovery::lampKeys();
}

// Walks the same entity list that announce does, so every retained config under that name is
// cleared.
void MqttPublisher::withdraw(const QString &name)
{
    // Empty retained payloads remove the old entities and availability.
    for (const MqttEntity &e : entities())
        publish(MqttDiscovery::topic(m_config, e.component, name, e.key), QByteArray(), m_conn->reliableQos(), true);
    publish(topic(name, "availability"), QByteArray(), m_conn->reliableQos(), true);
}

// For example, model "XY" and name "1234" give the device name "XY 1234". Fields that are blank
// after trimming are left out.
QJsonObject MqttPublisher::deviceBlock(const Device &d)
{
    const QString model = d.identity.model.trimmed();
    QJsonObject block{
        {QStringLiteral("identifiers"), QJsonArray{QStringLiteral("solar_") + d.name}},
        {QStringLiteral("name"), model.isEmpty() ? QStringLiteral("Solar controller %1").arg(d.name)
                                                 : QStringLiteral("%1 %2").arg(model, d.name)},
    };
    auto add = [&block](const char *key, const QString &value) {
        if (!value.trimmed().isEmpty())
            block.insert(QLatin1String(key), value.trimmed());
    };
    add("model", model);
    add("manufacturer", d.identity.factoryInfo);
    add("serial_number", d.identity.serialNumber);
    add("sw_version", d.identity.version);
    return block;
}

// Maps the publisher's extras onto discovery kinds. The load switch counts only when commands are
// enabled.
int MqttPublisher::entityKinds() const
{
    int kinds = m_extras & (EnergyTodayEntities | LinkEntities);
    if (commandsEnabled())
        kinds |= LoadSwitchEntity;
    return kinds;
}

QVector<MqttPublisher::Discovery> MqttPublisher::discoveryConfigs(const Device &d) const
{
    MqttSubject subject;
    subject.name = d.name;
    subject.device = deviceBlock(d);
    subject.availability = topic(d.name, "availability");
    subject.expireAfterSeconds = d.expireAfterSeconds;
    QVector<Discovery> out;
    for (const MqttEntity &e : entities())
        out.append(Discovery{MqttDiscovery::topic(m_config, e.component, d.name, e.key),
                             MqttDiscovery::config(m_config, subject, e)});
    return out;
}

// Unknown and unreleased devices give no configs.
QVector<MqttPublisher::Discovery> MqttPublisher::discoveryConfigs(int address) const
{
    const auto it = m_devices.constFind(address);
    return it == m_devices.constEnd() || !it->released ? QVector<Discovery>() : discoveryConfigs(*it);
}

// Only a change is acted on. An unannounced device's flag is used when it is announced.
void MqttPublisher::setAvailable(int address, bool available)
{
    Device &d = device(address);
    if (d.unavailable == !available)
        return;
    d.unavailable = !available;
    if (d.announced && m_connected)
        publish(topic(d.name, "availability"), available ? "online" : "offline", m_conn->reliableQos(), true);
}

// Does nothing when the device is already announced, still held, or disconnected. Setting
// retainedUnderName lets a later rename withdraw these configs.
void MqttPublisher::announce(Device &d)
{
    if (d.announced || !d.released || !m_connected)
        return;
    for (const Discovery &c : discoveryConfigs(d))
        publish(c.topic, QJsonDocument(c.config).toJson(QJsonDocument::Compact), m_conn->reliableQos(), true);
    publish(topic(d.name, "availability"), d.unavailable ? "offline" : "online", m_conn->reliableQos(), true);
    d.announced = true;
    d.retainedUnderName = true;
    sendExtras(d);
    // One retained ON/OFF message per alarm rule, under alarms/<rule>.
    for (const QString &rule : qAsConst(m_alarmRules))
        publish(topic(d.name, ("alarms/" + rule.toUtf8()).constData()), d.alarms.value(rule) ? "ON" : "OFF",
                m_conn->reliableQos(), true);
    sendAlarms(d);
}

// Home Assistant's "online" makes every released device republish everything: announced is forced
// false so the configs go out again, then the last state and lamps follow.
void MqttPublisher::answerBirth()
{
    if (!m_connected)
        return;
    for (Device &d : m_devices) {
        if (!d.released)
            continue;
        d.announced = false;
        announce(d);
        if (!d.lastState.isEmpty()) {
            publish(d.stateTopic, d.lastState, m_config.qos, m_config.retain);
            sendLamps(d);
        }
    }
}

bool MqttPublisher::publish(const QByteArray &t, const QByteArray &payload, int qos, bool retain, int *mid)
{
    return m_conn->publish(t, payload, qos, retain, mid);
}

// A full queue drops its oldest message; with a limit of 1, only the newest state is kept.
void MqttPublisher::enqueue(const QByteArray &t, const QByteArray &payload)
{
    if (int(m_queue.size()) >= m_queueLimit) {
        m_queue.pop_front();
        ++m_dropped;
    }
    m_queue.push_back(Message{t, payload});
}

// Builds the lamps payload in a reused member buffer. A size above 1 means something follows the
// '{', so a comma is needed. The LoadOff bit is inverted: set gives "load":"OFF".
void MqttPublisher::sendLamps(const Device &d)
{
    m_lamps.clear();
    m_lamps += '{';
    for (const StatusBit &bit : StatusBits::table) {
        const bool set = (d.statusWord & bit.mask) != 0;
        if (m_lamps.size() > 1)
            m_lamps += ',';
        m_lamps += '"';
        if (bit.mask == StatusBits::LoadOff) {
            m_lamps += "load\":";
            m_lamps += set ? "\"OFF\"" : "\"ON\"";
        } else {
            m_lamps += bit.key;
            m_lamps += "\":";
            m_lamps += set ? "\"ON\"" : "\"OFF\"";
        }
    }
    m_lamps += '}';
    publish(topic(d.name, "lamps"), m_lamps, m_config.qos, m_config.retain);
}

// lastState is recorded first so a reconnect or Home Assistant's birth can resend it. The return
// value is the message id, or -1 when the state was queued or dropped.
int MqttPublisher::sendState(Device &d, const QByteArray &payload)
{
    d.lastState = payload;
    if (m_connected) {
        announce(d);
        int mid = -1;
        if (publish(d.stateTopic, payload, m_config.qos, m_config.retain, &mid)) {
            sendLamps(d);
            return mid;
        }
    }
    // Backlog mode never queues; a state that could not go out is simply not sent.
    if (!m_backlogMode)
        enqueue(d.stateTopic, payload);   // the lamps follow the newest state at connect
    return -1;
}

// The held states go out in arrival order, each through sendState.
void MqttPublisher::release(Device &d)
{
    d.released = true;
    const QVector<QByteArray> held = d.held;
    d.held.clear();
    for (const QByteArray &payload : held)
        sendState(d, payload);
}

// For example, samples at 0 ms and 2500 ms give cycleMs 2500, so (7500 + 999) / 1000 = 8 s, raised
// to the minimum of 10. A 5000 ms cycle gives 15 s.
int MqttPublisher::publishSample(const LiveSample &sample)
{
    if (!m_conn->isOpen())
        return -1;
    Device &d = device(sample.address);
    m_payload.clear();
    appendLiveSampleJson(m_payload, sample);
    d.statusWord = sample.statusWord;
    if (d.released)
        return sendState(d, m_payload);
    // The first two samples: the second shows the device's cycle, and by then
    // the schedule has read the identity if it can.
    if (d.samples++ == 0)
        d.firstSampleMs = sample.timeMs;
    if (!m_backlogMode)
        d.held.append(m_payload);
    if (d.samples < 2)
        return -1;
    const qint64 cycleMs = qMax<qint64>(0, sample.timeMs - d.firstSampleMs);
    d.expireAfterSeconds = qMax(MinExpireAfterSeconds, int((3 * cycleMs + 999) / 1000));
    release(d);
    // Backlog mode held nothing: this one goes out as the state.
    return m_backlogMode ? sendState(d, m_payload) : -1;
}

// History goes to its own leaf at QoS 1, unretained and never queued. It is sent only while
// connected and for released devices.
int MqttPublisher::publishHistory(const LiveSample &sample)
{
    if (!m_conn->isOpen() || !m_connected)
        return -1;
    Device &d = device(sample.address);
    if (!d.released)
        return -1;
    m_payload.clear();
    appendLiveSampleJson(m_payload, sample);
    int mid = -1;
    return publish(topic(d.name, "history"), m_payload, 1, false, &mid) ? mid : -1;
}
