#ifndef MQTT_PUBLISHER_H
#define MQTT_PUBLISHER_H

#include <QMetaType>
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <deque>

#include "live_sample.h"
#include "mqtt_connection.h"
#include "mqtt_discovery.h"
#include "recording_config.h"


// Publishes live samples to an MQTT broker, for Home Assistant, Node-RED and
// the like:
//
//   MqttPublisher publisher;
//   publisher.start(readMqttConfig(config), address);   // false: bad settings, see errorString()
//   publisher.setIdentity(identity);     // the device topic becomes the serial number
//   publisher.publishSample(sample);     // <prefix>/<device>/state, the logger's JSON line
//   publisher.stop();                    // "offline", then a clean disconnect
//
// <device> is the serial number once known, else "addr<N>". Nothing of a device
// goes out (its states wait) until its identity has been set and a second
// sample has come, or without an identity until that second sample, a full
// polling cycle later: a normal start names each entity once, never first
// "addr<N>" and then the serial number. The fault lamps and the load switch go
// to <prefix>/<device>/lamps ("ON"/"OFF" under StatusBits' keys, "load" for
// the load) beside every state. Availability goes to
// <prefix>/<device>/availability ("online"/"offline", retained) with the last will
// on it, so a killed process turns "offline" too; the will covers the address
// given to start(). Home Assistant discovery configs (retained) are sent at every
// connect for each value of every device seen, and again with the latest
// state a random moment (up to 5 s) after Home Assistant says "online" on
// <discovery_prefix>/status, so it gets them back after its restart. While the broker is away the
// state messages wait in a bounded queue (oldest dropped first and counted).
//
// The broker is reached whenever it becomes reachable, however an attempt
// failed (MqttConnection retries); linkChanged() says each change of the
// link once. The entities are MqttDiscovery's list.
class MqttPublisher : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultQueueLimit = 1000;

    explicit MqttPublisher(QObject *parent = nullptr);
    ~MqttPublisher() override;

    bool start(const MqttConfig &config, int address);
    void stop();
    bool isStarted() const { return m_conn->isOpen(); }
    bool isConnected() const { return m_connected; }

    void setIdentity(const DeviceIdentity &identity);
    // The message id of the state sent, or -1 when it was queued, held or
    // (in backlog mode) not sent.
    int publishSample(const LiveSample &sample);

    // Backlog mode, for a publisher whose samples are also recorded: a state
    // that cannot go out at once is neither queued nor held (the history
    // store has it and publishHistory() sends it later), so <device>/state
    // only ever carries a reading as it is taken.
    void setBacklogMode(bool on) { m_backlogMode = on; }
    // A recorded sample on <prefix>/<device>/history (QoS 1, not retained),
    // the state's JSON line with its own time. The message id, or -1 when not
    // connected or the device's name is not settled yet.
    int publishHistory(const LiveSample &sample);
    // A device that stopped answering is said "offline" on its availability
    // topic until it answers again (a bus takes silent devices offline).
    void setAvailable(int address, bool available);

    // A retained discovery config: where it goes and what it says.
    struct Discovery
    {
        QByteArray topic;
        QJsonObject config;
    };
    // The discovery configs of a device once its name is settled (else none).
    QVector<Discovery> discoveryConfigs(int address) const;
    // The keys of <device>/lamps, in StatusBits' order.
    static QStringList statusKeys();

    // "<serial>" or "addr<N>", as used in the topics.
    QString deviceName(int address) const;
    QString errorString() const { return m_error; }
    int queuedMessages() const { return int(m_queue.size()); }
    qint64 droppedMessages() const { return m_dropped; }
    void setQueueLimit(int messages);
    // Reconnect delay: starts at minSeconds, doubles up to maxSeconds.
    void setReconnectDelays(int minSeconds, int maxSeconds);
    // The longest random pause before answering Home Assistant's "online".
    void setBirthDelayMax(int ms) { m_conn->setBirthDelayMax(ms); }
    const MqttLinkStatus &linkStatus() const { return m_link; }

    // Entities beyond the live values, each announced only by a program that
    // feeds it (mqtt_extras.cpp); set before the first samples.
    enum Extra {
        EnergyTodayEntities = MqttDiscovery::EnergyToday,   // energy today and the lifetime PV and load energy
        LinkEntities = MqttDiscovery::Link,
        LoadSwitchEntity = MqttDiscovery::LoadSwitch,   // only with [mqtt] commands=true
    };
    void setExtras(int extras);
    bool commandsEnabled() const { return (m_extras & LoadSwitchEntity) && m_config.commands; }
    // Today's generated and consumed energy and the lifetime PV and load
    // energy, in kWh; the caller sees that a lifetime figure never falls.
    void publishEnergy(int address, double generatedTodayKwh, double consumedTodayKwh, double pvKwh,
                       double loadKwh);
    void publishLinkFigures(int address, double answerRatePercent, double timeoutsPerMinute);
    enum class CommandResult { Done, Refused, LinkDown };
    // The answer on <device>/load/result to a loadSwitchRequested().
    void answerLoadSwitch(int address, bool on, CommandResult result, const QString &reason = QString());

    // Alarms (mqtt_alarms.cpp): a binary sensor per rule, "ON" while raised
    // on <prefix>/<device>/alarms/<rule> (retained), and each raise and clear
    // as the event's JSON on <prefix>/<device>/alarm (QoS 1, nothing else
    // there). The rules are set before the first samples; events wait for the
    // device's name to settle and for the broker, a bounded few.
    static constexpr int AlarmQueueLimit = 100;
    void setAlarmRules(const QStringList &rules);
    void publishAlarm(int address, const QString &rule, bool raised, const QByteArray &event);

signals:
    // "ON" or "OFF" arrived on <prefix>/<device>/load/set (commands enabled only).
    void loadSwitchRequested(int address, bool on);
    void connectedChanged(bool connected);
    // Setup errors, and the link's failures (the same text as linkChanged).
    void errorOccurred(const QString &text);
    void linkChanged(const MqttLinkStatus &status);
    // The broker took the message (PUBACK for QoS 1; sent out for QoS 0).
    void messageDelivered(int mid);

private:
    struct Device
    {
        DeviceIdentity identity;
        QString name;
        QByteArray stateTopic;
        bool announced = false;   // discovery and "online" sent on this connection
        bool released = false;    // its name is settled and it may be announced
        bool retainedUnderName = false;   // something retained went out under name
        int samples = 0;
        qint64 firstSampleMs = 0;
        int expireAfterSeconds = 0;
        QVector<QByteArray> held; // states that came before the release
        QByteArray lastState;
        quint32 statusWord = 0;
        QByteArray today;         // the newest <device>/today, sent once announced
        QByteArray link;          // the newest <device>/link
        bool unavailable = false;  // setAvailable(false)
        QHash<QString, bool> alarms;        // rule -> raised
        std::deque<QByteArray> alarmEvents; // not out yet
    };
    struct Message
    {
        QByteArray topic;
        QByteArray payload;
    };

    bool connectClient();
    void handleConnected();
    void handleAttemptEnded(const MqttLinkStatus &status);
    void handleMessage(const QByteArray &topic, const QByteArray &payload);
    void answerBirth();
    void dropConnection();
    void setLink(const MqttLinkStatus &status);
    void release(Device &device);
    int sendState(Device &device, const QByteArray &payload);
    void sendLamps(const Device &device);
    QVector<Discovery> discoveryConfigs(const Device &device) const;
    int entityKinds() const;
    QVector<MqttEntity> entities() const;
    void sendAlarms(Device &device);
    // mqtt_extras.cpp
    void sendExtras(const Device &d);
    void subscribeCommands();
    void handleCommand(const QByteArray &topic, const QByteArray &payload);
    static QJsonObject deviceBlock(const Device &device);
    Device &device(int address);
    void announce(Device &device);
    void withdraw(const QString &name);
    QByteArray topic(const QString &name, const char *leaf) const;
    bool publish(const QByteArray &topic, const QByteArray &payload, int qos, bool retain,
                 int *mid = nullptr);
    void enqueue(const QByteArray &topic, const QByteArray &payload);
    void reportError(const QString &text);

    MqttConfig m_config;
    MqttConnection *m_conn;
    int m_willAddress = 0;
    bool m_connected = false;
    QString m_error;
    MqttLinkStatus m_link;
    QHash<int, Device> m_devices;
    QStringList m_staleNames;         // renamed before the broker took us
    std::deque<Message> m_queue;
    int m_queueLimit = DefaultQueueLimit;
    qint64 m_dropped = 0;
    QByteArray m_payload;
    QByteArray m_lamps;
    int m_extras = 0;
    bool m_backlogMode = false;
    QStringList m_alarmRules;
    std::deque<QByteArray> m_alarmLeaves;   // "alarms/<rule>", kept for MqttEntity::leaf
};

#endif
